// Scheme texts: owner rules, the owner's caption shown in place of the text, the angle toggle and
// its normalisation, shared against personal styles, text boxes against QFontMetrics at several
// scales, the connector's corner, and the save of "ByParent" and "Style" (read back by python3
// json) with a style that does not read reported on one message line.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "platform/ClientDataSet.h"
#include "styles/SchemObjectsStyle.h"
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The catalogue's caption styles made afresh for a test and dropped after it.
struct TFreshCaptionStyles
{
    TFreshCaptionStyles() { CreateGostFontStyles(); }
    ~TFreshCaptionStyles() { CreateGostFontStyles(); }
};

TGostSchemUsel *NodeOf(TRecordingSchemeHost &host, const QString &caption, const TRealPoint &at)
{
    auto *n = host.New<TGostSchemUsel>(gobNode);
    n->SetCaption(caption);
    n->SetPosition(at);
    return n;
}

} // namespace

TEST(GostSchemeText, OwnerRulesAndTheOwnersCaptionShownInPlaceOfTheText)
{
    TFreshCaptionStyles styles;
    TRecordingSchemeHost host;
    auto *t = host.New<TGostSchemeText>(gobText);
    EXPECT_EQ(t->GetText(), QStringLiteral("новый"));
    EXPECT_FALSE(t->ByParent());
    EXPECT_TRUE(t->SelfStyle());
    EXPECT_EQ(t->Height(), 12);

    TGostSchemUsel *named = NodeOf(host, QStringLiteral("У-1"), {50, 50});
    TGostSchemUsel *unnamed = NodeOf(host, QString(), {80, 50});
    auto *other = host.New<TGostSchemeText>(gobText);
    auto *line = LineOf(host, {{0, 0}, {100, 0}});
    struct
    {
        const char *Name;
        TGostSchemeObject *Owner;
        bool ByParent;
        QString Shown;
        bool OwnerKept;
    } const cases[] = {
        {"an element with a caption shows it", named, true, QStringLiteral("У-1"), true},
        {"ByParent off shows the text", named, false, QStringLiteral("свой"), true},
        {"an element without a caption leaves the text", unnamed, true, QStringLiteral("свой"), true},
        {"a line's caption keeps its own text", line, true, QStringLiteral("свой"), true},
        {"a text is never an owner", other, true, QStringLiteral("свой"), false},
        {"no owner", nullptr, true, QStringLiteral("свой"), true},
    };
    for (const auto &c : cases) {
        t->SetOwner(nullptr);
        t->SetText(QStringLiteral("свой"));
        t->SetOwner(c.Owner);
        t->SetByParent(c.ByParent);
        EXPECT_EQ(t->GetText(), c.Shown) << c.Name;
        EXPECT_EQ(t->Owner(), c.OwnerKept ? c.Owner : nullptr) << c.Name;
        if (c.Owner)
            EXPECT_EQ(std::count(c.Owner->Captions().begin(), c.Owner->Captions().end(), t), c.OwnerKept ? 1 : 0) << c.Name;
    }
    // Moving to another owner leaves the first one's caption list; the text row edits the stored
    // text while the owner's caption stays shown.
    t->SetOwner(named);
    t->SetOwner(unnamed);
    EXPECT_TRUE(named->Captions().empty());
    ASSERT_EQ(unnamed->Captions().size(), 1u);
    t->SetOwner(named);
    TElemProperties rows = t->GetProperties();
    auto *text = dynamic_cast<TStringProperty *>(rows[3].get());
    ASSERT_TRUE(text);
    EXPECT_EQ(rows[3]->Name, QStringLiteral("Текст"));
    text->SetValue(QStringLiteral("правка"));
    EXPECT_EQ(t->StoredText(), QStringLiteral("правка"));
    EXPECT_EQ(text->UpdateValue(), QStringLiteral("У-1"));
    // An owner freed first leaves a free text with a personal copy of the shared style.
    t->SetSelfStyle(false);
    EXPECT_FALSE(t->SelfStyle());
    host.ElemsArr(gobNode)->Del(named->ArrayId());
    EXPECT_EQ(t->Owner(), nullptr);
    EXPECT_TRUE(t->SelfStyle());
    // A deleted caption leaves its owner's list.
    auto *c2 = host.New<TGostSchemeText>(gobText);
    c2->SetOwner(unnamed);
    ASSERT_EQ(unnamed->Captions().size(), 1u);
    EXPECT_TRUE(c2->DeleteObj(false));
    EXPECT_TRUE(unnamed->Captions().empty());
}

TEST(GostSchemeText, TheAngleTogglesBetweenZeroAndNinetyAndStaysWithinAFullTurn)
{
    TRecordingSchemeHost host;
    auto *t = host.New<TGostSchemeText>(gobText);
    struct
    {
        double From;
        double Toggled;
    } const toggles[] = {{0, 90}, {90, 0}, {45, 0}, {-90, 0}, {270, 0}};
    for (const auto &c : toggles) {
        t->SetAngle(c.From);
        TMessage m = TMessage::Make(elm_ROTATE, 0, 0, 0);
        EXPECT_TRUE(t->MessageHandler(m));
        EXPECT_EQ(t->Angle(), c.Toggled) << c.From;
    }
    struct
    {
        double Set;
        double Stored;
    } const sets[] = {{400, 40}, {360, 0}, {-360, 0}, {-400, -40}, {359, 359}, {-359, -359}};
    for (const auto &c : sets) {
        t->SetAngle(0.5);
        t->SetAngle(c.Set);
        EXPECT_EQ(t->Angle(), c.Stored) << c.Set;
    }
    // The rotate tool toggles on a click.
    host.Op = ooRotate;
    t->SetAngle(0);
    TMessage click = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 0, 0);
    EXPECT_TRUE(t->MessageHandler(click));
    EXPECT_EQ(t->Angle(), 90);
}

TEST(GostSchemeText, ASharedStyleChangeReachesEveryCaptionOfTheKindAndAPersonalOneOnlyItsText)
{
    TFreshCaptionStyles styles;
    TRecordingSchemeHost host;
    TGostSchemUsel *a = NodeOf(host, QStringLiteral("А"), {10, 10});
    TGostSchemUsel *b = NodeOf(host, QStringLiteral("Б"), {60, 10});
    auto *ta = host.New<TGostSchemeText>(gobText);
    auto *tb = host.New<TGostSchemeText>(gobText);
    ta->SetOwner(a);
    tb->SetOwner(b);
    // A caption with a personal style offers the font rows; switching to the shared style takes
    // them away and refills the inspector.
    auto names = [](TGostSchemeText *t) {
        QStringList r;
        for (const auto &p : t->GetProperties())
            r << p->Name;
        return r.join(u'|');
    };
    EXPECT_EQ(names(ta), QStringLiteral("Идентификатор|Тип элемента|Положение, мм|Текст|Размер|Отображать заголовок элемента|"
                                        "Индивидуальный стиль|Наименование шрифта|Размер шрифта|Цвет шрифта|Жирный шрифт|"
                                        "Наклонный шрифт|Подчеркнутый шрифт"));
    ta->SetSelfStyle(false);
    tb->SetSelfStyle(false);
    EXPECT_EQ(host.Refills, 2);
    EXPECT_EQ(names(ta), QStringLiteral("Идентификатор|Тип элемента|Положение, мм|Текст|Размер|Отображать заголовок элемента|Индивидуальный стиль"));
    ta->SetHeight(20);
    EXPECT_EQ(tb->Height(), 20);
    EXPECT_EQ(GostObjTypes(gobNode).FontStyle->Height, 20);
    // A personal copy keeps the shared values and changes alone.
    tb->SetSelfStyle(true);
    EXPECT_EQ(tb->Height(), 20);
    tb->SetHeight(30);
    tb->SetBold(true);
    EXPECT_EQ(ta->Height(), 20);
    EXPECT_FALSE(ta->Bold());
    // A free text has no style switch and keeps its personal style.
    auto *free = host.New<TGostSchemeText>(gobText);
    free->SetSelfStyle(false);
    EXPECT_TRUE(free->SelfStyle());
    EXPECT_FALSE(names(free).contains(QStringLiteral("Индивидуальный стиль")));
}

TEST(GostSchemeText, TheBoxIsTheTextsExtentAtTheScaleTurnedWithTheText)
{
    TRecordingSchemeHost host;
    auto *t = host.New<TGostSchemeText>(gobText);
    t->SetText(QStringLiteral("Задвижка З-12"));
    t->SetPosition({40, 30});
    t->SetBold(true);
    for (const double angle : {0.0, 90.0, -90.0}) {
        t->SetAngle(angle);
        for (const double sc : {0.25, 0.5, 1.0, 1.7, 4.0}) {
            QFont f(QStringLiteral("Arial"));
            f.setPixelSize(std::max(1, RoundToInt(12 * sc)));
            f.setBold(true);
            const QFontMetrics fm(f);
            const int w = fm.horizontalAdvance(t->GetText()), h = fm.height();
            QSize size;
            const TRealRect r = t->GetAreaRect(sc, size);
            EXPECT_EQ(size, QSize(w, h)) << sc;
            const int bw = angle == 0 ? w : h, bh = angle == 0 ? h : w;
            EXPECT_DOUBLE_EQ(r.Left, 40 * sc) << sc << ' ' << angle;
            EXPECT_DOUBLE_EQ(r.Top, 30 * sc);
            EXPECT_DOUBLE_EQ(r.Right - r.Left, bw) << sc << ' ' << angle;
            EXPECT_DOUBLE_EQ(r.Bottom - r.Top, bh) << sc << ' ' << angle;
            // Hits agree with the box at that scale.
            EXPECT_TRUE(t->HitTest((r.Left + 1) / sc, (r.Top + 1) / sc, sc));
            EXPECT_FALSE(t->HitTest((r.Right + 2) / sc, (r.Bottom + 2) / sc, sc));
        }
    }
    // An empty text: a zero box at its position.
    t->SetText(QString());
    QSize size;
    const TRealRect r = t->GetAreaRect(2, size);
    EXPECT_EQ(size, QSize());
    EXPECT_EQ(r.Left, 80);
    EXPECT_EQ(r.Right, 80);
    EXPECT_EQ(r.Top, 60);
    EXPECT_EQ(r.Bottom, 60);
}

TEST(GostSchemeText, TheConnectorStartsAtTheCornerFacingItsOwner)
{
    const TRealRect box{100, 140, 50, 70};
    struct
    {
        double TX, TY;
        TRealPoint Corner;
    } const cases[] = {
        {200, 200, {140, 70}}, // owner right and below: right bottom
        {120, 60, {100, 50}},  // right edge past the target and bottom below it: left top
        {140, 70, {100, 50}},  // on the edges: left top
        {141, 71, {140, 70}},
        {0, 200, {100, 70}},
        {200, 0, {140, 50}},
    };
    for (const auto &c : cases) {
        const TRealPoint p = TextConnectorCorner(box, c.TX, c.TY);
        EXPECT_EQ(p.X, c.Corner.X) << c.TX << ',' << c.TY;
        EXPECT_EQ(p.Y, c.Corner.Y) << c.TX << ',' << c.TY;
    }
    TRecordingSchemeHost host;
    auto *t = host.New<TGostSchemeText>(gobText);
    t->SetText(QStringLiteral("Т"));
    t->SetPosition({300, 300});
    TRealPoint corner, target;
    EXPECT_FALSE(t->ConnectorPoints(corner, target));
    // A line owner: the point at half its length.
    auto *line = LineOf(host, {{0, 0}, {100, 0}, {100, 50}});
    t->SetOwner(line);
    ASSERT_TRUE(t->ConnectorPoints(corner, target));
    EXPECT_EQ(target.X, 75);
    EXPECT_EQ(target.Y, 0);
    EXPECT_EQ(corner.X, 300);
    EXPECT_EQ(corner.Y, 300);
    // An element owner: chosen against its frame's left and top, drawn to its middle.
    TGostSchemUsel *n = NodeOf(host, QString(), {400, 400});
    t->SetOwner(n);
    ASSERT_TRUE(t->ConnectorPoints(corner, target));
    EXPECT_EQ(target.X, 400);
    EXPECT_EQ(target.Y, 400);
    EXPECT_EQ(corner.X, t->FrameRect().Right);
    EXPECT_EQ(corner.Y, t->FrameRect().Bottom);
    // Hovered: the dashed frame and the connector are drawn, and the repaint takes in the owner.
    QImage img(600, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    host.View.Cnv = &p;
    host.View.ClipR = {0, 0, 600, 600};
    host.Hit = t;
    t->Paint(host.View);
    p.end();
    host.View.Cnv = nullptr;
    int blue = 0;
    for (int y = 290; y <= 400; ++y)
        for (int x = 290; x <= 400; ++x)
            blue += img.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 40) << "the dashed frame and the connector";
    host.Invalidated.clear();
    t->SetPosition({310, 300});
    ASSERT_FALSE(host.Invalidated.empty());
    EXPECT_GE(host.Invalidated.back().Right, 400);
    EXPECT_GE(host.Invalidated.back().Bottom, 400);
    host.Hit = nullptr;
}

TEST_F(GostSchemeServer, ATextsStyleIsStoredOnlyWhenPersonalOrOwnerlessAndReadsBack)
{
    TFreshCaptionStyles styles;
    TRecordingSchemeHost host(stKamera, 1);
    TGostSchemUsel *owner = NodeOf(host, QStringLiteral("У-9"), {200, 200});
    owner->SaveToBase();
    ASSERT_GT(owner->Id(), 0) << talk.Boxes.join(u'|').toStdString();

    auto *free = host.New<TGostSchemeText>(gobText);
    free->SetText(QStringLiteral("Свободный текст"));
    free->SetColor(0x0000FF);
    free->SetHeight(16);
    free->SetItalic(true);
    free->SetAngle(90);
    free->SetPosition({96 / 25.4 * 10, 96 / 25.4 * 15});
    free->SaveToBase();
    auto *shared = host.New<TGostSchemeText>(gobText);
    shared->SetOwner(owner);
    shared->SetSelfStyle(false);
    shared->SetByParent(false);
    shared->SaveToBase();
    auto *personal = host.New<TGostSchemeText>(gobText);
    personal->SetOwner(owner);
    personal->SetHeight(9);
    personal->SaveToBase();
    for (auto *t : {free, shared, personal})
        ASSERT_GT(t->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();

    auto style = [&](int id) { return Scalar(QStringLiteral("SELECT Style FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?"), {id}).toString(); };
    EXPECT_EQ(style(shared->Id()), QString());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ByParent FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?"), {shared->Id()}).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {personal->Id()}).toInt(), owner->Id());
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys
for line in sys.stdin.read().splitlines():
    o = json.loads(line)
    print(o['sName'], o['sHeight'], o['sColor'], o['sBold'], o['sIsItalic'], o['sIsUnderline'])
)")},
                                     style(free->Id()) + u'\n' + style(personal->Id()) + u'\n');
    if (out)
        EXPECT_EQ(out->trimmed(), QStringLiteral("Arial 16 255 False True False\nArial 9 0 False False False"));

    // Read back into another scheme: owners found by the owner's type, the styles as stored.
    TRecordingSchemeHost other(stKamera, 1);
    auto *owner2 = ReadBack<TGostSchemUsel>(other, gobNode, owner->Id());
    auto *free2 = ReadBack<TGostSchemeText>(other, gobText, free->Id());
    auto *shared2 = ReadBack<TGostSchemeText>(other, gobText, shared->Id());
    auto *personal2 = ReadBack<TGostSchemeText>(other, gobText, personal->Id());
    EXPECT_EQ(free2->Owner(), nullptr);
    EXPECT_EQ(free2->Color(), 0x0000FF);
    EXPECT_EQ(free2->Height(), 16);
    EXPECT_TRUE(free2->Italic());
    EXPECT_EQ(free2->Angle(), 90);
    EXPECT_NEAR(free2->Position().X, 96 / 25.4 * 10, 1e-9);
    EXPECT_EQ(shared2->Owner(), owner2);
    EXPECT_FALSE(shared2->ByParent());
    EXPECT_FALSE(shared2->SelfStyle());
    EXPECT_EQ(personal2->Owner(), owner2);
    EXPECT_TRUE(personal2->ByParent());
    EXPECT_TRUE(personal2->SelfStyle());
    EXPECT_EQ(personal2->Height(), 9);
    EXPECT_EQ(personal2->GetText(), QStringLiteral("У-9"));
    EXPECT_EQ(owner2->Captions().size(), 2u);

    // A style that does not read: the default personal style and one line naming the text.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Style = '{broken' WHERE IdObject = 1 AND Id = ?"), {free->Id()});
    talk.Clear();
    free2->SetHeight(40);
    free2->Reload();
    EXPECT_EQ(free2->Height(), 12);
    EXPECT_EQ(free2->Color(), 0);
    EXPECT_TRUE(free2->SelfStyle());
    EXPECT_FALSE(free2->LoadFailed());
    ASSERT_EQ(talk.Lines.size(), 1);
    EXPECT_TRUE(talk.Lines[0].contains(QString::number(free->Id())));
    EXPECT_TRUE(talk.Boxes.isEmpty());

    // The texts come in their own packet, after the elements they may belong to.
    TClientDataSet &ds = DM->cdsLoadSchem;
    auto packet = [&](int code) {
        ds.Close();
        int id = 0, obj = 1, net = 1, mod = code;
        DM->AppServer(QStringLiteral("KameraSchem"), {VarRef(id), VarRef(obj), VarRef(net), 1, 0, VarRef(mod)});
        ds.Open();
        QList<int> tips;
        for (ds.First(); !ds.Eof(); ds.Next())
            tips << ds.FieldByName(u"Tip").AsInteger();
        ds.Close();
        return tips;
    };
    EXPECT_FALSE(packet(51).contains(1000));
    const QList<int> texts = packet(60);
    EXPECT_GE(texts.size(), 3);
    EXPECT_EQ(texts.count(1000), texts.size());
}

TEST_F(GostSchemeServer, AFinishedBusBarGetsItsCaptionAboveIt)
{
    TGostClassesInstalled classes;
    const int substation = Scalar(QStringLiteral("SELECT s.Id FROM ElemSchems s JOIN ElemsSchemsContent e ON e.IdObject = s.IdObject AND "
                                                 "e.IdSchem = s.Id WHERE s.IdObject = 1 AND e.Tip = 750 LIMIT 1"))
                               .toInt();
    ASSERT_GT(substation, 0);
    for (const bool horizontal : {true, false}) {
        TRecordingSchemeHost host(stElectric, substation);
        host.WithCaptions = true;
        auto *bar = host.New<TElectro_Shina>(eobShina);
        bar->StartNew({100, 100});
        bar->FinishNew(horizontal ? TRealPoint{300, 110} : TRealPoint{95, 260});
        ASSERT_EQ(bar->Captions().size(), 1u) << horizontal;
        auto *cap = dynamic_cast<TGostSchemeText *>(bar->Captions()[0]);
        ASSERT_TRUE(cap);
        EXPECT_EQ(cap->Owner(), bar);
        EXPECT_GT(cap->Id(), 0);
        EXPECT_FALSE(cap->SelfStyle());
        const double up = bar->WidthPix() + 10;
        EXPECT_EQ(cap->Position().X, bar->MidleX());
        EXPECT_DOUBLE_EQ(cap->Position().Y, 100 - up);
        // Saving the bar stores the caption again with the bar as its owner.
        bar->SetCaption(QStringLiteral("Ш-1"));
        bar->SaveToBase();
        ASSERT_GT(bar->Id(), 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {cap->Id()}).toInt(), bar->Id());
        EXPECT_EQ(cap->GetText(), QStringLiteral("Ш-1"));
    }
    // Without captions for new elements none is made.
    TRecordingSchemeHost host(stElectric, substation);
    auto *bar = host.New<TElectro_Shina>(eobShina);
    bar->StartNew({100, 100});
    bar->FinishNew({300, 100});
    EXPECT_TRUE(bar->Captions().empty());
}
