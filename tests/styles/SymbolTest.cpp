// A point symbol: JSON form, pivots, extent under rotation and mirroring, painting checked by
// pixel probes, the preview and the server row.
#include "UserTalk.h"
#include "PinPPI.h"
#include "styles/VLSymbols.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ClientDataSet.h"
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Pen width 0 adds nothing to the extent, and one colour for pen and brush makes a solid block.
// Colours have red in the lowest byte, so 0x0000FF paints red. The symbol owns the figure; the
// returned pointer serves to set a code or layer, and that layer must already be in the symbol.
TSymbolFigure *AddRect(TSymbol &s, TRealPoint a, TRealPoint b, int color = 0x0000FF)
{
    auto f = TSymbolFigure::Create(ftRect, &s, a, nullptr);
    f->Vertex().SetVertex(1, b);
    f->SetPenWidth(0);
    f->SetPenColor(color);
    static_cast<TSymbolFigureRect &>(*f).SetBrushColor(color);
    return s.AddFigure(std::move(f));
}

// Bounding box of the pixels that are not white; empty when there is none.
QRect PaintedBox(const QImage &img)
{
    // A null rectangle joined with another gives the other one, so no special case is needed for
    // the first pixel. A pixel only slightly off white counts too, which is why blended edges can
    // widen the box.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Draws without pivots and with the figures' own colours. With the default empty list, figures
// that have a code or sit on a coded layer stay out of the picture.
QImage PaintSymbol(const TSymbol &s, double scale, double angle, bool fh, bool fv, QPoint at = {100, 100},
                   const QStringList &codes = {})
{
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams v;
    v.Cnv = &p;
    // The offset is subtracted when painting, so the negated position puts the symbol's centre on
    // that pixel.
    v.DeltaX = -at.x();
    v.DeltaY = -at.y();
    v.dScale = scale;
    s.Paint(v, angle, fh, fv, false, codes, -1, -1);
    return img;
}

} // namespace

TEST(Symbol, PivotsAndTheDefaultPivot)
{
    // One unit is one millimetre here, so numbers in the JSON can be compared with positions
    // directly.
    PinPPI pin(25.4);
    TSymbol s;
    ASSERT_EQ(s.PivotsCount(), 1);
    EXPECT_EQ(s.GetPivot(0), (TRealPoint{0, 0}));
    EXPECT_TRUE(s.GetPivotCod(0).isEmpty());
    // An index past the last pivot gives an empty code.
    EXPECT_TRUE(s.GetPivotCod(5).isEmpty());

    // Empty text counts as a successful read. It also removes the pivot a new symbol starts with.
    EXPECT_TRUE(s.FromJSON(QString()));
    EXPECT_EQ(s.PivotsCount(), 0); // an empty text leaves the symbol empty

    // Without a "Pivots" array the symbol gets one uncoded pivot at its centre, here (3, -2).
    EXPECT_TRUE(s.FromJSON(QStringLiteral("{\"Xo\":3,\"Yo\":-2}")));
    ASSERT_EQ(s.PivotsCount(), 1);
    EXPECT_NEAR(s.GetPivot(0).X, 3, 1e-9);
    EXPECT_NEAR(s.GetPivot(0).Y, -2, 1e-9);
    EXPECT_TRUE(s.GetPivotCod(0).isEmpty());

    EXPECT_TRUE(s.FromJSON(QStringLiteral(R"({"Pivots":[{"X":1,"Y":2,"Cod":"abcdefg"},{"X":0,"Y":0,"Cod":"Вход123"},{"X":5}]})")));
    ASSERT_EQ(s.PivotsCount(), 3);
    EXPECT_EQ(s.GetPivotCod(0), QStringLiteral("abcde"));
    // The limit counts characters: "Вход123" keeps five letters and digits although its UTF-8 form
    // needs two bytes for each Cyrillic letter.
    EXPECT_EQ(s.GetPivotCod(1), QStringLiteral("Вход1"));
    EXPECT_NEAR(s.GetPivot(2).X, 5, 1e-9);
    // The centre returns to zero because this text has no "Xo" and "Yo"; the (3, -2) of the
    // previous read must not remain.
    EXPECT_EQ(s.Center(), (TRealPoint{0, 0}));
}

TEST(Symbol, APivotKeepsFiveCharactersOfItsCodeInTheCodePage)
{
    // a character outside the code page becomes SUB
    const struct
    {
        // A replaced character still takes one of the five places, so "in→out" keeps "in", SUB and
        // "ou". A \x escape swallows all hexadecimal digits after it, so an expected text with a
        // letter from a to f right behind one has to be split into two literals.
        const char *code, *kept;
    } cases[] = {{"", ""},          {"in", "in"},   {"outlet", "outle"},    {"a\tb c", "a\tb c"},
                 {"вход12", "вход1"}, {"№7€", "№7€"}, {"in→out", "in\x1Aou"}, {"日本", "\x1A\x1A"},
                 {"x日", "x\x1A"}};
    for (const auto &c : cases) {
        TSymbol s;
        s.AddPivot({1, 1}, QString::fromUtf8(c.code));
        // Index 1, because index 0 is the pivot each new symbol already has.
        EXPECT_EQ(s.GetPivotCod(1), QString::fromUtf8(c.kept)) << c.code;
    }
}

TEST(Symbol, JSONRoundTripAndEmptyArrays)
{
    PinPPI pin(96);
    TSymbol s;
    s.SetCenter({MMToPix(1), MMToPix(2)});
    // Removes the starting pivot, so that the one added next has index 0.
    s.ClearPivots();
    s.AddPivot({MMToPix(0.5), MMToPix(-1)}, QStringLiteral("in"));
    TSymbolLayer *l = s.AddLayer(3);
    l->Caption = QStringLiteral("Закрыто");
    l->Cod = QStringLiteral("closed");
    l->IsVisible = false;
    AddRect(s, {0, 0}, {MMToPix(4), MMToPix(2)})->SetIdLayer(3);
    auto t = TSymbolFigure::Create(ftText, &s, {MMToPix(1), MMToPix(1)}, nullptr);
    static_cast<TSymbolFigureText &>(*t).SetText(QStringLiteral("Ф"));
    // The figure belongs to the symbol from here on and t is null.
    s.AddFigure(std::move(t));

    const QString text = s.ToJSON();
    TSymbol r;
    ASSERT_TRUE(r.FromJSON(text));
    // Writing the copy again and comparing the texts covers every stored value at once; the checks
    // below name the important ones.
    EXPECT_EQ(r.ToJSON(), text);
    ASSERT_EQ(r.Layers().size(), 1u);
    EXPECT_EQ(r.Layers()[0]->Caption, QStringLiteral("Закрыто"));
    EXPECT_FALSE(r.Layers()[0]->IsVisible);
    ASSERT_EQ(r.Figures().size(), 2u);
    // The pointers must be equal: the figure has to refer to the layer held by r itself, found by
    // its id, and not to a layer of s.
    EXPECT_EQ(r.Figures()[0]->Layer(), r.Layers()[0].get());
    EXPECT_EQ(r.GetPivotCod(0), QStringLiteral("in"));

    const QJsonObject o = s.ToJSONObject();
    EXPECT_EQ(o.value("Xo").toDouble(), 1);
    EXPECT_EQ(o.value("Yo").toDouble(), 2);

    TSymbol empty;
    // A new symbol has a pivot and would write "Pivots". After Clear the lists are empty, and
    // empty lists are left out of the object.
    empty.Clear();
    const QJsonObject e = empty.ToJSONObject();
    EXPECT_FALSE(e.contains("Pivots"));
    EXPECT_FALSE(e.contains("Layers"));
    EXPECT_FALSE(e.contains("elems"));
}

TEST(Symbol, UnreadableFiguresAreSkippedWithAMessage)
{
    // Collects the messages in Lines and has to exist before the reading that produces them.
    TUserTalk msgs;
    TSymbol s;
    // The id is set first because the message about a figure names the symbol by it.
    s.SetId(12);
    // Four of the five entries are refused, each with its own message: 9 and -1 are out of range,
    // "x" is no number, and 2.5 is not cut down to 2. The reading as a whole still succeeds and
    // keeps the ellipse.
    ASSERT_TRUE(s.FromJSON(QStringLiteral(R"({"elems":[{"Type":9},{"Type":1,"vCount":2},{"Type":"x"},{"Type":2.5},{"Type":-1}]})")));
    ASSERT_EQ(s.Figures().size(), 1u);
    EXPECT_EQ(s.Figures()[0]->aType(), ftEllipse);
    ASSERT_EQ(msgs.Lines.size(), 4);
    EXPECT_TRUE(msgs.Lines[0].contains(QStringLiteral("Символ 12"))) << msgs.Lines[0].toStdString();

    for (const char *bad : {"{not json", "[1,2]", "\"text\"", "{\"Xo\":1} tail"}) {
        SCOPED_TRACE(bad);
        TSymbol b;
        // The symbol has a figure and a pivot beforehand, so a failed read has to clear it;
        // keeping the old drawing would fail the checks. Text after a complete object is an error
        // as well.
        AddRect(b, {0, 0}, {4, 4});
        EXPECT_FALSE(b.FromJSON(QString::fromUtf8(bad)));
        EXPECT_TRUE(b.Figures().empty());
        EXPECT_EQ(b.PivotsCount(), 0);
    }
}

TEST(Symbol, LoadFromBaseOfAnUnreadableRowGivesAnEmptySymbol)
{
    TUserTalk msgs;
    using vlproto::FieldType;
    TClientDataSet ds;
    // The first row's Params stop in the middle of an object and the second row's are empty: a
    // damaged text against one that is merely missing.
    ds.CreateDataSet({{"Id", FieldType::Integer}, {"Caption", FieldType::String}, {"IsScale", FieldType::Boolean},
                      {"BaseScale", FieldType::Integer}, {"Params", FieldType::String}, {"ObjType", FieldType::Integer}},
                     {{41, QStringLiteral("Колодец"), true, 500, QStringLiteral("{\"elems\":[{\"Type\":0"), 3},
                      {42, QStringLiteral("Узел"), false, 0, QString(), 3}});
    TSymbol s;
    AddRect(s, {0, 0}, {4, 4});
    // The set stands on its first row after creation. Id, caption and scale are taken from it even
    // though its drawing cannot be read, and the earlier figure is removed.
    s.LoadFromBase(ds);
    EXPECT_EQ(s.Id(), 41);
    EXPECT_EQ(s.Caption(), QStringLiteral("Колодец"));
    EXPECT_TRUE(s.IsScaled());
    EXPECT_EQ(s.BaseScale(), 500);
    EXPECT_TRUE(s.Figures().empty());
    ASSERT_EQ(msgs.Lines.size(), 1);
    EXPECT_TRUE(msgs.Lines[0].contains(QStringLiteral("41"))) << msgs.Lines[0].toStdString();

    ds.Next();
    s.LoadFromBase(ds);
    EXPECT_EQ(s.Id(), 42);
    EXPECT_EQ(s.PivotsCount(), 0); // an empty text: no figures and no pivots
    // Empty Params are not an error, so the count stays at the one message from the previous row.
    EXPECT_EQ(msgs.Lines.size(), 1);
}

// A code on the figure or on its layer is enough to leave it out. Such figures are drawn on
// request, so they do not shape the symbol's basic size.
TEST(Symbol, ExtentCountsOnlyUncodedFigures)
{
    TSymbol s;
    AddRect(s, {0, 0}, {10, 4})->SetCod(QStringLiteral("on"));
    TSymbolLayer *l = s.AddLayer(1);
    l->Cod = QStringLiteral("night");
    AddRect(s, {-20, -20}, {-10, -10})->SetIdLayer(1);
    s.UpdateRect();
    EXPECT_TRUE(s.GetRect(false, 0, false, false).IsEmpty());
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);

    AddRect(s, {2, 1}, {7, 3});
    // Called again after adding a figure and before Width and Height are read. The new block spans
    // 2 to 7 and 1 to 3, giving 5 by 2, while the coded ones still do not count.
    s.UpdateRect();
    EXPECT_EQ(s.GetRect(false, 0, false, false), (TRealRect{2, 7, 1, 3}));
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 2);
}

TEST(Symbol, ExtentUnderRotationAndMirroring)
{
    // Sine and cosine of 45 degrees. The corner (5, -2) turns to x = (5 + 2) * 0.7071, about 4.95,
    // the largest reach of the 10 x 4 block.
    const double r45 = std::sqrt(0.5);
    const struct
    {
        const char *name;
        TRealPoint center;
        TRealPoint a, b; // one rectangle
        // A pivot counts as a square reaching 4 units each way, which covers the 2 x 2 block in
        // the last row.
        bool pivots;
        double angle;
        // Flips negate coordinates taken from the centre: the block 3 to 13 with centre 1 lies at
        // 2 to 12 and becomes -12 to -2. After a quarter turn the block at 10 to 20 on the right
        // lies at 10 to 20 below, so a horizontal flip no longer moves it; flipping first would
        // put it above.
        bool fh, fv;
        TRealRect rect; // relative to the centre
    } rows[] = {
        {"plain", {0, 0}, {-5, -2}, {5, 2}, false, 0, false, false, {-5, 5, -2, 2}},
        {"quarter turn", {0, 0}, {-5, -2}, {5, 2}, false, 90, false, false, {-2, 2, -5, 5}},
        {"eighth turn", {0, 0}, {-5, -2}, {5, 2}, false, 45, false, false, {-7 * r45, 7 * r45, -7 * r45, 7 * r45}},
        {"horizontal flip", {1, 1}, {3, 0}, {13, 4}, false, 0, true, false, {-12, -2, -1, 3}},
        {"vertical flip", {1, 1}, {3, 0}, {13, 4}, false, 0, false, true, {2, 12, -3, 1}},
        {"both flips undo a half turn", {1, 1}, {3, 0}, {13, 4}, false, 180, true, true, {2, 12, -1, 3}},
        // rotated first, mirrored afterwards: to below the centre, then to its right
        {"quarter turn then horizontal flip", {0, 0}, {10, -2}, {20, 2}, false, 90, true, false, {-2, 2, 10, 20}},
        {"pivot squares", {0, 0}, {-1, -1}, {1, 1}, true, 0, false, false, {-4, 4, -4, 4}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TSymbol s;
        s.SetCenter(r.center);
        // The starting pivot is at (0, 0), not at the row's centre, so it is replaced.
        s.ClearPivots();
        s.AddPivot(r.center);
        AddRect(s, r.a, r.b);
        const TRealRect e = s.GetRect(r.pivots, r.angle, r.fh, r.fv);
        EXPECT_NEAR(e.Left, r.rect.Left, 1e-9);
        EXPECT_NEAR(e.Right, r.rect.Right, 1e-9);
        EXPECT_NEAR(e.Top, r.rect.Top, 1e-9);
        EXPECT_NEAR(e.Bottom, r.rect.Bottom, 1e-9);
    }
}

TEST(Symbol, PaintAgreesWithTheExtent)
{
    TSymbol s;
    // Relative to this centre the block spans 10 to 20 across and -2 to 2 down, the bar 0 to 2 and
    // -10 to -3. With no symmetry between them, a missing flip or a turn the wrong way changes the
    // picture.
    s.SetCenter({5, 3});
    // an asymmetric drawing: a block right of the centre and a thin bar above it
    AddRect(s, {15, 1}, {25, 5}, 0x0000FF);
    AddRect(s, {5, -7}, {7, 0}, 0x00AA00);
    const struct
    {
        double scale, angle;
        bool fh, fv;
    } rows[] = {
        {1, 0, false, false}, {2.5, 0, false, false}, {2, 90, false, false}, {2, 30, false, false},
        {1.5, 180, false, false}, {2, -45, false, false}, {2, 0, true, false}, {2, 0, false, true},
        {2, 90, true, false}, {3, 200, true, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << r.scale << " angle " << r.angle << " flips " << r.fh << r.fv);
        const QImage img = PaintSymbol(s, r.scale, r.angle, r.fh, r.fv);
        const double a = r.angle * M_PI / 180;
        // where the transform puts a point given relative to the centre
        auto placeF = [&](double dx, double dy) {
            // The turn comes first and the flips after it. Y grows downwards, so a positive angle
            // turns clockwise on the screen: at 90 degrees (15, 0) goes to (0, 15), below the
            // centre.
            double x = dx * std::cos(a) - dy * std::sin(a), y = dx * std::sin(a) + dy * std::cos(a);
            if (r.fh)
                x = -x;
            if (r.fv)
                y = -y;
            return QPointF(100 + x * r.scale, 100 + y * r.scale);
        };
        // the figures' own corners, transformed, bound the painted pixels
        double l = 1e9, t = 1e9, rt = -1e9, b = -1e9;
        // All four corners are needed, since after a turn any of them may be the outermost.
        for (const auto &f : s.Figures())
            for (const TRealPoint &c : {f->Vertex().vertex(0), f->Vertex().vertex(1),
                                        TRealPoint{f->Vertex().X(0), f->Vertex().Y(1)}, TRealPoint{f->Vertex().X(1), f->Vertex().Y(0)}}) {
                // The 5 and 3 repeat the centre set above and must change with it.
                const QPointF p = placeF(c.X - 5, c.Y - 3);
                l = std::min(l, p.x());
                rt = std::max(rt, p.x());
                t = std::min(t, p.y());
                b = std::max(b, p.y());
            }
        const QRectF expect(QPointF(l, t), QPointF(rt, b));
        const QRect box = PaintedBox(img);
        EXPECT_NEAR(box.left(), expect.left(), 1.5);
        // The right edge of a QRect is its last pixel, one less than left plus width, hence the +
        // 1. The slack of 1.5 pixels covers rounding and blended edges.
        EXPECT_NEAR(box.right() + 1, expect.right(), 1.5);
        EXPECT_NEAR(box.top(), expect.top(), 1.5);
        EXPECT_NEAR(box.bottom() + 1, expect.bottom(), 1.5);
        // and lie within the extent, which equals them at quarter turns
        const TRealRect e = s.GetRect(false, r.angle, r.fh, r.fv);
        // True for 0, 90 and 180 here; -45 leaves -45 and 200 leaves 20. At slanted angles the
        // extent is checked just for containing the drawing.
        const bool quarter = std::fmod(r.angle, 90) == 0;
        EXPECT_GE(box.left(), 100 + e.Left * r.scale - 1.5);
        EXPECT_LE(box.right() + 1, 100 + e.Right * r.scale + 1.5);
        EXPECT_GE(box.top(), 100 + e.Top * r.scale - 1.5);
        EXPECT_LE(box.bottom() + 1, 100 + e.Bottom * r.scale + 1.5);
        if (quarter) {
            EXPECT_NEAR(box.left(), 100 + e.Left * r.scale, 1.5);
            EXPECT_NEAR(box.bottom() + 1, 100 + e.Bottom * r.scale, 1.5);
        }

        // probes: the middle of the red block where the transform puts it, and its mirror image
        auto place = [&](double dx, double dy) {
            const QPointF p = placeF(dx, dy);
            return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        EXPECT_EQ(img.pixel(place(15, 0)), qRgb(255, 0, 0));
        // The opposite side must be white. Without this probe a drawing painted on both sides, or
        // in a wrong place as well as the right one, could pass.
        EXPECT_EQ(img.pixel(place(-15, 0)), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(place(1, -6)), qRgb(0, 0xAA, 0));
        EXPECT_EQ(img.pixel(place(1, 6)), qRgb(255, 255, 255));
    }
}

TEST(Symbol, PaintSelectsFiguresByCodesAndColours)
{
    TSymbol s;
    AddRect(s, {-10, -10}, {-2, -2}, 0x0000FF);
    AddRect(s, {2, 2}, {10, 10}, 0x00FF00)->SetCod(QStringLiteral("open"));
    QImage img = PaintSymbol(s, 1, 0, false, false);
    // The middle of the first block, -6 from the centre at 100; the coded block has its middle at
    // 106.
    EXPECT_EQ(img.pixel(94, 94), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(106, 106), qRgb(255, 255, 255));
    img = PaintSymbol(s, 1, 0, false, false, {100, 100}, {QStringLiteral("open")});
    EXPECT_EQ(img.pixel(106, 106), qRgb(0, 255, 0));

    // default colours replace the figures' own; -1 keeps them
    QImage bw(40, 40, QImage::Format_RGB32);
    bw.fill(Qt::white);
    {
        QPainter p(&bw);
        TSchemViewParams v;
        v.Cnv = &p;
        v.DeltaX = -20;
        v.DeltaY = -20;
        // Here the pivots are drawn too, and both default colours are given: black outline, white
        // fill.
        s.Paint(v, 0, false, false, true, {}, 0x000000, 0xFFFFFF);
    }
    EXPECT_EQ(bw.pixel(14, 14), qRgb(255, 255, 255)); // inside: white fill
    EXPECT_EQ(bw.pixel(10, 14), qRgb(0, 0, 0));       // outline: black
    // Four pixels above the pivot at (20, 20), where the edge of its square runs. The default
    // colours do not reach the pivot.
    EXPECT_EQ(bw.pixel(20, 16), qRgb(0x00, 0x50, 0x28)); // the pivot's outline...
    EXPECT_EQ(bw.pixel(20, 20), qRgb(0x78, 0xFF, 0xBE)); // ...and its uncoded fill
}

TEST(Symbol, ChordArcPassesThroughItsThirdPoint)
{
    for (bool above : {true, false}) {
        SCOPED_TRACE(above);
        TSymbol s;
        auto f = TSymbolFigure::Create(ftChord, &s, {-20, 0}, nullptr);
        // A chord needs a third point, which Create does not supply. The ends are 40 apart and the
        // point is 20 from their middle, so the arc is a half circle of radius 20.
        f->Vertex().vertexes = {{-20, 0}, {20, 0}, {0, above ? -20.0 : 20.0}};
        f->SetPenWidth(2);
        // Orders the ends for the side the arc is on. It must follow the writing of the vertices,
        // or the arc for a point above could be drawn below.
        static_cast<TSymbolFigureChord &>(*f).UpdateChordGeometry();
        s.AddFigure(std::move(f));
        const QImage img = PaintSymbol(s, 2, 0, false, false);
        // At scale 2 the arc's top is at 100 - 40 = 60 and its bottom would be at 140. The chord
        // itself runs at 100, far from both.
        const int arc = above ? 60 : 140, other = above ? 140 : 60;
        bool onArc = false, onOther = false;
        // The pen is 2 * 2 = 4 pixels wide, so a strip of 3 pixels each way is sure to meet it.
        for (int y = arc - 3; y <= arc + 3; ++y)
            onArc |= img.pixel(100, y) != qRgb(255, 255, 255);
        for (int y = other - 3; y <= other + 3; ++y)
            onOther |= img.pixel(100, y) != qRgb(255, 255, 255);
        EXPECT_TRUE(onArc);
        EXPECT_FALSE(onOther);
    }
}

TEST(Symbol, TextIsDrawnInsideItsExtentAndNotWhenTiny)
{
    TSymbol s;
    auto f = TSymbolFigure::Create(ftText, &s, {-10, -6}, nullptr);
    auto &t = static_cast<TSymbolFigureText &>(*f);
    t.SetText(QStringLiteral("Ж2"));
    t.SetHeight(12);
    s.AddFigure(std::move(f));
    for (double scale : {1.0, 3.0}) {
        SCOPED_TRACE(scale);
        const QImage img = PaintSymbol(s, scale, 0, false, false);
        const TRealRect e = s.GetRect(false, 0, false, false);
        const QRect box = PaintedBox(img);
        ASSERT_FALSE(box.isEmpty());
        // Two pixels of slack, as glyphs may reach slightly over their measured box.
        EXPECT_GE(box.left(), 100 + e.Left * scale - 2);
        EXPECT_LE(box.right(), 100 + e.Right * scale + 2);
        EXPECT_GE(box.top(), 100 + e.Top * scale - 2);
        EXPECT_LE(box.bottom(), 100 + e.Bottom * scale + 2);
        // Shows that the letters grow with the scale: at 3, text drawn in its original size would
        // fill about a third of the extent.
        EXPECT_GT(box.width(), (e.Right - e.Left) * scale / 2);
    }
    // 12 x 0.15 = 1.8 pixels: below 2, nothing is drawn
    EXPECT_TRUE(PaintedBox(PaintSymbol(s, 0.15, 0, false, false)).isEmpty());
}

// The drawing shrinks to fit the picture but is not stretched: 100 x 40 is halved to 50 x 20 and
// starts at (50 - 20) / 2 = 15 from the top, while 20 x 10 could grow 2.5 times but stays and
// starts at (15, 20).
TEST(Symbol, PreviewIsCentredAndNeverEnlarged)
{
    const struct
    {
        const char *name;
        TRealPoint a, b;
        QRect painted; // expected box of the drawing in the 50 x 50 picture
    } rows[] = {
        {"100 wide: half size", {-30, 0}, {70, 40}, QRect(0, 15, 50, 20)},
        {"20 wide: as it is", {0, 0}, {20, 10}, QRect(15, 20, 20, 10)},
        {"no height: as it is", {0, 5}, {30, 5}, QRect(10, 25, 30, 1)},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        TSymbol s;
        // A drawing without height must not take part in a division by that height. Its pen of
        // width 0 still paints a line one pixel thick.
        if (r.a.Y == r.b.Y) {
            auto f = TSymbolFigure::Create(ftLine, &s, r.a, nullptr);
            f->Vertex().SetVertex(1, r.b);
            f->SetPenWidth(0);
            s.AddFigure(std::move(f));
        } else {
            AddRect(s, r.a, r.b);
        }
        const QImage img = s.MakePreview();
        EXPECT_EQ(img.size(), QSize(50, 50));
        const QRect box = PaintedBox(img);
        EXPECT_NEAR(box.left(), r.painted.left(), 1);
        EXPECT_NEAR(box.top(), r.painted.top(), 1);
        EXPECT_NEAR(box.width(), r.painted.width(), 1);
        EXPECT_NEAR(box.height(), r.painted.height(), 1);
    }
    TSymbol empty;
    const QImage img = empty.MakePreview();
    EXPECT_EQ(img.size(), QSize(50, 50));
    // The symbol has its starting pivot, yet the picture is blank, so pivots are not part of a
    // preview.
    EXPECT_TRUE(PaintedBox(img).isEmpty());
}

TEST(Symbol, PictureOfARowFallsBackToThePreview)
{
    using vlproto::FieldType;
    TSymbol s;
    AddRect(s, {0, 0}, {20, 10});
    QImage stored(50, 50, QImage::Format_RGB32);
    // Green cannot be confused with the preview, whose pixel (1, 1) is white because the 20 x 10
    // drawing sits in the middle.
    stored.fill(Qt::green);
    QByteArray bmp;
    {
        QBuffer b(&bmp);
        b.open(QIODevice::WriteOnly);
        stored.save(&b, "BMP");
    }
    TClientDataSet ds;
    // A readable picture, bytes that do not decode, and a null field. The last two must both lead
    // to the preview.
    ds.CreateDataSet({{"Pic", FieldType::Blob}}, {{bmp}, {QByteArray("not a picture")}, {QVariant()}});
    EXPECT_EQ(SymbolPicture(ds.FieldByName("Pic"), s).pixel(1, 1), qRgb(0, 255, 0));
    for (int row : {2, 3}) {
        SCOPED_TRACE(row);
        // Record numbers start at 1, so 2 and 3 are the second and third rows; the first was
        // current after creation.
        ds.SetRecNo(row);
        const QImage img = SymbolPicture(ds.FieldByName("Pic"), s);
        EXPECT_EQ(img, s.MakePreview());
    }
}
