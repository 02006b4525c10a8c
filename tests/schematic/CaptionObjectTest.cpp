// Element captions: defaults, size estimates, painting by mode and size, the personal style,
// dragging, and the manager's list.
#include "../model/ObjectModelTestKit.h"
#include "schematic/VLCaptionObject.h"
#include "styles/SchemObjectsStyle.h"
#include <QAction>
#include <QImage>
#include <QPainter>
#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Captions : ObjectModelFixture
{
    TCaptionsManadger man;
    TSOTextStyle shared{0x0000FF, 10, false};
    QAction tkCaps;

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        shared.MaxHeight = 15;
        tkCaps.setCheckable(true);
        tkCaps.setChecked(true);
        MainServices.Action = [this](const QString &n) { return n == QLatin1String("acViewTkUzCap") ? &tkCaps : nullptr; };
        ParamSet.ShowSelection = true;
    }
    void TearDown() override
    {
        man.Clear();
        ObjectModelFixture::TearDown();
    }
    TVLCaptionObject *Caption(TSchemObject *o, const QString &text)
    {
        TVLCaptionObject *c = man.Add(o, &shared);
        c->SetCaption(text);
        return c;
    }

    // A white picture painted by Draw through a view of scale 1 and font scale k in that mode.
    static QImage Picture(double k, TObjPaintMode mode, const std::function<void(const TSchemViewParams &)> &Draw)
    {
        TSchemViewParams vp;
        vp.fontScale = k;
        vp.PaintMode = mode;
        return Picture(vp, Draw);
    }
    // The same through a view (its canvas and clip are the picture's).
    static QImage Picture(TSchemViewParams vp, const std::function<void(const TSchemViewParams &)> &Draw)
    {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        vp.Cnv = &p;
        vp.ClipR = {0, 0, 400, 300};
        Draw(vp);
        p.end();
        return img;
    }
    // Each caption the view shows drawn alone, its font made afresh and measured on the painter.
    void DrawEachAlone(const TSchemViewParams &vp)
    {
        QPainter &p = *vp.Cnv;
        p.setBackgroundMode(Qt::TransparentMode);
        for (int i = 0; i < man.Count(); ++i) {
            TVLCaptionObject &c = *man.Get(i);
            TRealRect r;
            QFont f;
            if (!c.Visible() || c.GetCaption().trimmed().isEmpty() || !c.NeedRepaint(vp, r)
                || !c.MakeFont(vp.fontScale, vp.PaintMode != opmPrint, f))
                continue;
            p.save();
            p.setFont(f);
            p.setPen(ColorToQColor(c.Style()->Color));
            c.AngleTextOut(p, RoundToInt(r.Left), RoundToInt(r.Top), false);
            p.restore();
        }
    }
    // The caption drawn alone.
    static QImage Render(TVLCaptionObject &c, double k, TObjPaintMode mode = opmScreen)
    {
        return Picture(k, mode, [&c](const TSchemViewParams &vp) { c.Paint(vp); });
    }
    // The pixels drawn that are not white, by colour.
    static std::map<QRgb, int> Drawn(TVLCaptionObject &c, double k, TObjPaintMode mode = opmScreen)
    {
        const QImage img = Render(c, k, mode);
        std::map<QRgb, int> out;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255))
                    ++out[img.pixel(x, y)];
        return out;
    }
    static int Count(const std::map<QRgb, int> &m)
    {
        int n = 0;
        for (const auto &[c, k] : m)
            n += k;
        return n;
    }
    // The colour most pixels have.
    static QRgb Main(const std::map<QRgb, int> &m)
    {
        QRgb best = 0;
        int most = -1;
        for (const auto &[c, k] : m)
            if (k > most)
                most = k, best = c;
        return best;
    }
};

TEST_F(Captions, ANewCaptionSitsAboveItsElementUnturnedVisibleAndScaled)
{
    TTestObject *o = Make(obZad, 1, 100, 100);
    TVLCaptionObject *c = man.Add(o, &shared);
    EXPECT_EQ(c->Pos().X, 0);
    EXPECT_EQ(c->Pos().Y, -3);
    EXPECT_EQ(c->IntAngle(), 0);
    EXPECT_TRUE(c->Visible());
    EXPECT_TRUE(c->IsScaled());
    EXPECT_FALSE(c->ByCenter());
    EXPECT_FALSE(c->SelfStyle());
    EXPECT_EQ(c->Style(), &shared);
    EXPECT_EQ(c->GetCaption(), QString());
    EXPECT_EQ(c->MaxWidth(), 0);
}

TEST_F(Captions, SizeEstimates)
{
    TTestObject *o = Make(obZad, 1);
    struct Case
    {
        int h, m;
        const char *text;
        int angle;
        double bw, bh, mw, mh;
    } cases[] = {
        {10, 15, "ТК-1", 0, 20, 10, 32, 15},     // half(15) = 8
        {5, 15, "abc", 0, 6, 5, 24, 15},         // half(5) = 2: halves to even
        {7, 9, "abc", 0, 12, 7, 12, 9},          // half(7) = 4, half(9) = 4
        {10, 15, "ТК-1", 90, 10, 20, 15, 32},    // turned: width and height swap
        {10, 15, "ТК-1", -45, 10, 20, 15, 32},
        {10, INT_MAX, "ab", 0, 10, 10, 2147483648.0, double(INT_MAX)}, // 64-bit products
        {10, 15, "   ", 0, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        shared.Height = k.h;
        shared.MaxHeight = k.m;
        TVLCaptionObject *c = Caption(o, QString::fromUtf8(k.text));
        c->SetAngle(k.angle);
        c->SetCapRect();
        EXPECT_EQ(c->BaseWidth(), k.bw) << k.text << " " << k.h << " " << k.angle;
        EXPECT_EQ(c->BaseHeight(), k.bh) << k.text << " " << k.h << " " << k.angle;
        EXPECT_EQ(c->MaxWidth(), k.mw) << k.text << " " << k.h << " " << k.angle;
        EXPECT_EQ(c->MaxHeight(), k.mh) << k.text << " " << k.h << " " << k.angle;
        man.Delete(o);
    }
}

TEST_F(Captions, ViewSizeFollowsTheScaleUpToTheMaximum)
{
    TTestObject *o = Make(obZad, 1);
    TVLCaptionObject *c = Caption(o, QStringLiteral("ТК-1")); // 20 x 10, at most 32 x 15
    double w = 0, h = 0;
    c->GetViewSize(0, 1.4, w, h); // Floor(14) < 15
    EXPECT_DOUBLE_EQ(w, 28);
    EXPECT_DOUBLE_EQ(h, 14);
    c->GetViewSize(0, 1.5, w, h); // Floor(15) reaches the maximum
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 15);
    c->SetIsScaled(false);
    c->GetViewSize(0, 100, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // the rectangle of a view: the anchor above the element, the same size
    c->SetIsScaled(true);
    TSchemViewParams vp;
    vp.dScale = 2;
    vp.DeltaX = 10;
    vp.fontScale = 1.4;
    const TRealRect r = c->GetRect(vp);
    EXPECT_DOUBLE_EQ(r.Left, 50 * 2 - 10);
    EXPECT_DOUBLE_EQ(r.Top, (50 - 3) * 2);
    EXPECT_DOUBLE_EQ(r.Right - r.Left, 28);
    c->SetByCenter(true);
    EXPECT_DOUBLE_EQ(c->GetRect(vp).Left, 50 * 2 - 10 - 14);
}

TEST_F(Captions, PaintedBySizeModeAndSelection)
{
    TTestObject *o = Make(obZad, 1, 100, 100);
    TVLCaptionObject *c = Caption(o, QStringLiteral("ЗАДВИЖКА"));
    shared.Height = 20;
    shared.MaxHeight = 20;
    c->SetCapRect();
    const auto normal = Drawn(*c, 1);
    ASSERT_GT(Count(normal), 20);
    EXPECT_EQ(Main(normal), qRgb(255, 0, 0)) << "the style's colour";
    // a font of 3 pixels or less is not drawn (the box is 4 pixels high), nor a box under 4
    EXPECT_EQ(Count(Drawn(*c, 0.19)), 0);
    EXPECT_EQ(Count(Drawn(*c, 0.14)), 0);
    // on the screen the height stops at the maximum, in print it does not
    shared.MaxHeight = 8;
    c->SetCapRect();
    const int screen = Count(Drawn(*c, 1)), print = Count(Drawn(*c, 1, opmPrint));
    EXPECT_GT(screen, 0);
    EXPECT_GT(print, 2 * screen);
    shared.Height = 20;
    shared.MaxHeight = 20;
    c->SetCapRect();
    // black-and-white modes draw black, a selected parent in the selection colour
    EXPECT_EQ(Main(Drawn(*c, 1, opmScreenBW)), qRgb(0, 0, 0));
    o->Select(false);
    const QRgb sel = Main(Drawn(*c, 1));
    EXPECT_NE(sel, qRgb(255, 0, 0));
    EXPECT_EQ(sel, ColorToQColor(GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000)).rgb());
    EXPECT_EQ(Main(Drawn(*c, 1, opmPrintBW)), qRgb(0, 0, 0));
    // hidden and blank captions are not drawn
    c->SetVisible(false);
    EXPECT_EQ(Count(Drawn(*c, 1)), 0);
    c->SetVisible(true);
    c->SetCaption(QStringLiteral("  "));
    EXPECT_EQ(Count(Drawn(*c, 1)), 0);
    // a font height out of the integer range at an extreme scale is not drawn
    c->SetCaption(QStringLiteral("ЗАДВИЖКА"));
    EXPECT_EQ(Count(Drawn(*c, 1e12, opmPrint)), 0);
}

TEST_F(Captions, ChamberAndNodeCaptionsFollowTheirViewOption)
{
    shared.Height = shared.MaxHeight = 20;
    TVLCaptionObject *tk = Caption(Make(obTKam, 1, 100, 100), QStringLiteral("ТК-1"));
    TVLCaptionObject *uz = Caption(Make(obUsel, 2, 100, 100), QStringLiteral("У-1"));
    TVLCaptionObject *zad = Caption(Make(obZad, 3, 100, 100), QStringLiteral("З-1"));
    EXPECT_GT(Count(Drawn(*tk, 1)), 0);
    EXPECT_GT(Count(Drawn(*uz, 1)), 0);
    tkCaps.setChecked(false);
    EXPECT_EQ(Count(Drawn(*tk, 1)), 0);
    EXPECT_EQ(Count(Drawn(*uz, 1)), 0);
    EXPECT_GT(Count(Drawn(*zad, 1)), 0);
}

TEST_F(Captions, ATurnedCaptionIsDrawnBesideItsAnchor)
{
    shared.Height = shared.MaxHeight = 20;
    TVLCaptionObject *c = Caption(Make(obZad, 1, 100, 100), QStringLiteral("ЗАДВИЖКА"));
    c->SetAngle(90);
    const QImage img = Render(*c, 1);
    // upright text reads upwards from the anchor's height down to it: everything lies right of
    // the anchor's column and above its row plus the text's length
    int minX = 400, maxY = 0, minY = 300;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 99);
    EXPECT_GE(minY, 96);
    EXPECT_GT(maxY - minY, 40) << "the text runs vertically";
}

TEST_F(Captions, PersonalStyleAndTheFontGroup)
{
    TTestObject *o = Make(obZad, 1);
    ObjTypes()[obZad].fontStyle->Height = 11;
    ObjTypes()[obZad].fontStyle->MaxHeight = 16;
    TVLCaptionObject *c = man.Add(o, ObjTypes()[obZad].fontStyle.get());
    c->SetCaption(QStringLiteral("З-1"));
    TElemProperties props;
    c->AddProperties(props);
    QStringList names;
    for (const auto &p : props)
        names << p->Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Отображать надпись"), QStringLiteral("Надпись - смещение"), QStringLiteral("Надпись - угол"),
                                  QStringLiteral("Индивидуальный стиль надписи")}));
    c->SetSelfStyle(true);
    ASSERT_TRUE(c->SelfStyle());
    EXPECT_NE(c->Style(), ObjTypes()[obZad].fontStyle.get());
    EXPECT_EQ(c->Style()->Height, 11);
    EXPECT_EQ(c->Style()->MaxHeight, 16);
    props.clear();
    c->AddProperties(props);
    ASSERT_EQ(props.size(), 5u);
    auto &font = static_cast<TGroupProperty &>(*props[4]);
    EXPECT_EQ(font.Name, QStringLiteral("Шрифт"));
    QStringList members;
    for (const auto &m : font.Members())
        members << m->Name;
    EXPECT_EQ(members, (QStringList{QStringLiteral("Наименование"), QStringLiteral("Размер"), QStringLiteral("Макс. размер"), QStringLiteral("Цвет"),
                                    QStringLiteral("Жирный"), QStringLiteral("Наклонный"), QStringLiteral("Подчеркнутый")}));
    // "Размер" above "Макс. размер" raises the maximum
    auto &height = static_cast<TIntegerProperty &>(*font.Members()[1]);
    height.FromString(-1, QStringLiteral("30"));
    height.SetElemValue();
    EXPECT_EQ(c->Style()->Height, 30);
    EXPECT_EQ(c->Style()->MaxHeight, 30);
    EXPECT_EQ(c->BaseHeight(), 30);
    EXPECT_EQ(ObjTypes()[obZad].fontStyle->Height, 11) << "the type's style is untouched";
    // off: the type's style again, and the font group's writes change nothing
    c->SetSelfStyle(false);
    EXPECT_EQ(c->Style(), ObjTypes()[obZad].fontStyle.get());
    height.FromString(-1, QStringLiteral("40"));
    height.SetElemValue();
    EXPECT_EQ(ObjTypes()[obZad].fontStyle->Height, 11);
    // measuring segments show no caption entries
    TVLCaptionObject *d = man.Add(Make(obDistance, 2), &shared);
    props.clear();
    d->AddProperties(props);
    EXPECT_TRUE(props.empty());
}

TEST_F(Captions, SettersRepaintTheOldAndNewPlaceOfAReadyParent)
{
    TTestSchemForm &w = AddWindow();
    w.View.fontScale = 1;
    TTestObject *o = Make(obZad, 1, 100, 100);
    TVLCaptionObject *c = Caption(o, QStringLiteral("ЗАДВИЖКА"));
    w.Invalidated.clear();
    c->SetPos({40, -3});
    ASSERT_EQ(w.Invalidated.size(), 1u);
    const TRect r = w.Invalidated[0];
    EXPECT_LE(r.Left, 100) << "the old place";
    EXPECT_GE(r.Right, 140 + 2) << "the new place, widened by 2";
    o->SetIsReady(false);
    c->SetPos({0, -3});
    EXPECT_EQ(w.Invalidated.size(), 1u) << "no repaint while the parent is not ready";
    c->SetVisible(false);
    EXPECT_EQ(w.Invalidated.size(), 2u) << "visibility repaints always";
}

TEST_F(Captions, DraggedByTheMouseInWorldUnits)
{
    TTestObject *o = Make(obZad, 1);
    TVLCaptionObject *c = Caption(o, QStringLiteral("З-1"));
    TPoint cur{10, 10};
    c->DoMouseMove(30, 0, cur, 2);
    EXPECT_DOUBLE_EQ(c->xCap(), 10);
    EXPECT_DOUBLE_EQ(c->yCap(), -8);
    EXPECT_EQ(cur.X, 30);
    EXPECT_EQ(cur.Y, 0);
    c->SetToGlobalPos({60, 70});
    EXPECT_DOUBLE_EQ(c->xCap(), 10);
    EXPECT_DOUBLE_EQ(c->yCap(), 20);
    c->PosToParentCenter();
    EXPECT_DOUBLE_EQ(c->xCap(), 0);
    EXPECT_DOUBLE_EQ(c->yCap(), 0);
}

TEST_F(Captions, DeleteKeepsTheOrder)
{
    std::vector<TTestObject *> o;
    for (int i = 1; i <= 5; ++i)
        o.push_back(Make(obZad, i));
    for (TTestObject *e : o)
        Caption(e, QString::number(e->Id()));
    man.Delete(o[4]);
    man.Delete(o[1]);
    man.Delete(nullptr);
    QStringList left;
    for (int i = 0; i < man.Count(); ++i)
        left << man.Get(i)->GetCaption();
    EXPECT_EQ(left, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
    // orphans go, the last one taking each freed place
    man.Add(nullptr, &shared);
    man.Get(0)->ForgetParent();
    man.ClearWithoutParents();
    left.clear();
    for (int i = 0; i < man.Count(); ++i)
        left << man.Get(i)->GetCaption();
    EXPECT_EQ(left, (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
}

} // namespace

// A frame of captions of several fonts, turned and not, painted by the manager is, pixel for
// pixel, each caption drawn alone with its font made afresh and measured on the painter; again
// after the style changes, and in print, where the height has no cap.
TEST_F(Captions, AFrameOfCaptionsEqualsEachDrawnWithAFreshFont)
{
    TSOTextStyle bold{0x008000, 14, false};
    bold.MaxHeight = 30;
    bold.IsBold = true;
    bold.IsUnderline = true;
    TSOTextStyle italic{0x800080, 9, false};
    italic.MaxHeight = 12;
    italic.IsItalic = true;
    italic.Name = QStringLiteral("Courier");
    shared.Height = 12;
    shared.MaxHeight = 18;
    TSOTextStyle *styles[] = {&shared, &bold, &italic};
    const int angles[] = {0, 0, 90, -45, 0, 30};
    for (int i = 0; i < 24; ++i) {
        TVLCaptionObject *c = man.Add(Make(obZad, i + 1, 20 + 60 * (i % 6), 30 + 60 * (i / 6)), styles[i % 3]);
        c->SetCaption(i == 7 ? QStringLiteral("  ") : QStringLiteral("ТК-%1 ул.").arg(i * 37));
        c->SetAngle(angles[i % 6]);
        c->SetByCenter(i % 5 == 0);
        c->SetIsScaled(i % 7 != 0);
        if (i == 11)
            c->SetVisible(false);
    }
    auto frame = [&](double k, TObjPaintMode mode) {
        return Picture(k, mode, [&](const TSchemViewParams &vp) { man.PaintAll(vp); });
    };
    auto oneByOne = [&](double k, TObjPaintMode mode) {
        return Picture(k, mode, [&](const TSchemViewParams &vp) { DrawEachAlone(vp); });
    };
    for (const double k : {1.0, 1.4, 0.6}) {
        SCOPED_TRACE(k);
        const QImage first = frame(k, opmScreen);
        EXPECT_EQ(first, oneByOne(k, opmScreen));
        EXPECT_EQ(frame(k, opmScreen), first) << "the second frame";
        EXPECT_EQ(frame(k, opmPrint), oneByOne(k, opmPrint));
    }
    bold.Height = 20;
    bold.IsItalic = true;
    italic.Name = QStringLiteral("Arial");
    for (int i = 0; i < man.Count(); ++i)
        man.Get(i)->SetCapRect();
    EXPECT_EQ(frame(1, opmScreen), oneByOne(1, opmScreen)) << "after the styles changed";
}

// Frames of many captions spread wider than the view, panned and zoomed so that captions stand
// across every edge, painted by the manager (which visits only the captions near the view once
// their places hold still) equal each caption drawn in turn; again after a parent moves, a
// caption moves, grows, comes and goes.
TEST_F(Captions, AFrameOfTheCaptionsNearTheViewEqualsEveryCaptionDrawnInTurn)
{
    TSOTextStyle big{0x008000, 16, false};
    big.MaxHeight = 40;
    shared.Height = 11;
    shared.MaxHeight = 14;
    TSOTextStyle *styles[] = {&shared, &big};
    const int angles[] = {0, 0, 90, -45, 0, 30, 0};
    std::uint32_t seed = 99;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<TTestObject *> parents;
    for (int i = 0; i < 400; ++i) {
        parents.push_back(Make(obZad, i + 1, double(next(1600)) - 200, double(next(1200)) - 150));
        TVLCaptionObject *c = man.Add(parents.back(), styles[i % 2]);
        c->SetCaption(QStringLiteral("Кам-%1").arg(i * 13));
        c->SetAngle(angles[i % 7]);
        c->SetByCenter(i % 5 == 0);
        c->SetIsScaled(i % 9 != 0);
        if (i % 11 == 0)
            c->SetPos({double(next(200)) - 100, double(next(200)) - 100}); // far from its element
    }
    struct TView
    {
        double Scale, FontScale;
        int DeltaX, DeltaY;
    };
    const TView views[] = {{1, 1, 0, 0}, {1, 1, 170, 95}, {2, 1.6, 640, 300}, {0.5, 0.5, -40, -30}, {1.5, 0.8, 900, 700}};
    auto picture = [](const TView &v, const std::function<void(const TSchemViewParams &)> &Draw) {
        TSchemViewParams vp;
        vp.dScale = v.Scale;
        vp.fontScale = v.FontScale;
        vp.DeltaX = v.DeltaX;
        vp.DeltaY = v.DeltaY;
        return Picture(vp, Draw);
    };
    auto inTurn = [&](const TView &v) { return picture(v, [&](const TSchemViewParams &vp) { DrawEachAlone(vp); }); };
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        bool drawn = false;
        for (const TView &v : views) {
            SCOPED_TRACE(v.DeltaX);
            const QImage expected = inTurn(v);
            drawn = drawn || expected != picture(v, [](const TSchemViewParams &) {});
            // the first frames find the places new; the later ones go by the anchors
            for (int frame = 0; frame < 3; ++frame)
                EXPECT_EQ(picture(v, [&](const TSchemViewParams &vp) { man.PaintAll(vp); }), expected) << frame;
        }
        EXPECT_TRUE(drawn);
    };
    check("as made");
    for (int i = 0; i < 400; i += 7)
        parents[size_t(i)]->OffsetObj(double(next(300)) - 150, double(next(300)) - 150, false);
    check("after the elements moved");
    for (int i = 1; i < man.Count(); i += 13)
        man.Get(i)->SetPos({double(next(400)) - 200, double(next(400)) - 200});
    check("after the captions moved");
    big.Height = 24;
    big.MaxHeight = 60;
    man.UpdateCaptions();
    for (int i = 0; i < man.Count(); i += 2)
        man.Get(i)->SetCaption(man.Get(i)->GetCaption() + QStringLiteral(" длинная"));
    check("after the captions grew");
    for (int i = 0; i < 30; ++i)
        Caption(Make(obZad, 1000 + i, 100 + 10 * i, 120), QStringLiteral("Новая %1").arg(i));
    for (int i = 0; i < 40; ++i)
        man.Delete(parents[size_t(i * 9)]);
    check("after captions came and went");
}
