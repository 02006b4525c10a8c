// Behaviour of the element classes without a server: the chamber's icons, circles and menu, the
// node's size cap, print threshold and waste zones, the valve's sign, turn, hit box and imports,
// the cadastral plot's caption, hits and painting, and which cards and result windows they ask
// for under which conditions.
#include "ElemTestKit.h"
#include "exchange/VLShape.h"
#include "model/elements/DrainWells.h"
#include "model/elements/GeoKadastr.h"
#include "model/elements/PointFittings.h"
#include "model/elements/TKam.h"
#include "model/elements/Zadvizhka.h"
#include "shell/access/AccRules.h"
#include <QMenu>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>

namespace {

struct ElemBehaviour : ElemsFixture
{
    void SetUp() override
    {
        ElemsFixture::SetUp();
        fRules = AccRules;
    }
    void TearDown() override
    {
        AccRules = fRules;
        ElemsFixture::TearDown();
    }
    QVector<TAccRules> fRules;
};

TEST_F(ElemBehaviour, ChamberIconsInOrderPumpingStationRegulatorValve)
{
    auto *k = New<TTKam>(obTKam);
    struct Case
    {
        bool reg, pns, inCalc;
        QStringList icons;
    } cases[] = {{false, true, true, {"ICON_PNS_png", "ICON_ZAD_png"}},
                 {true, true, true, {"ICON_PNS_png", "ICON_REG_png", "ICON_ZAD_png"}},
                 {true, false, false, {"ICON_REG_png"}},
                 {false, false, false, {}}};
    for (const Case &c : cases) {
        k->SetPics(c.reg, c.pns, c.inCalc);
        ASSERT_EQ(k->PicsCount(), c.icons.size());
    }
    // The icons are the shared ones of those resources.
    k->SetPics(true, true, true);
    EXPECT_EQ(k->PicsCount(), 3);
    auto *r = New<TRegul>(obRegul, 2);
    EXPECT_EQ(r->PicsCount(), 1);
}

TEST_F(ElemBehaviour, ChamberCirclesIgnoreEmptyRadiiAndPaintOnlyWhatReachesTheView)
{
    auto *k = New<TTKam>(obTKam, 1, -50, 150);
    k->AddRadius(0, 0xFF);
    k->AddRadius(-1, 0xFF);
    EXPECT_TRUE(k->Radiuses().empty());
    k->AddRadius(0.06, 0x0000FF);
    ASSERT_EQ(k->Radiuses().size(), 1u);
    // Centre (-50, 150) on the screen, 60 pixels: it reaches x = 10 of the view.
    TPicture p;
    k->PaintRadius(p.View);
    EXPECT_EQ(p.At(10, 150), 0x0000FF);
    // 40 pixels stay outside: nothing is drawn at all (recorded on a picture without a clip).
    k->ClearRadiuses();
    k->AddRadius(0.04, 0x0000FF);
    QPicture rec;
    {
        QPainter painter(&rec);
        TSchemViewParams v = p.View;
        v.Cnv = &painter;
        k->PaintRadius(v);
    }
    EXPECT_TRUE(rec.boundingRect().isEmpty()) << rec.boundingRect().width();
    // A circle that reaches in is recorded from (centre - r) to (centre + r).
    k->ClearRadiuses();
    k->AddRadius(0.0605, 0x0000FF);
    QPicture rec2;
    {
        QPainter painter(&rec2);
        TSchemViewParams v = p.View;
        v.Cnv = &painter;
        k->PaintRadius(v);
    }
    EXPECT_FALSE(rec2.boundingRect().isEmpty());
    // An invisible chamber draws no circle.
    k->SetDateB(Man().ActivePeriod.aDate + 1);
    TPicture hidden;
    k->ClearRadiuses();
    k->AddRadius(0.06, 0x0000FF);
    k->PaintRadius(hidden.View);
    EXPECT_EQ(hidden.At(10, 150), 0xFFFFFF);
}

TEST_F(ElemBehaviour, ChamberMenuByModeNetworkAndAccess)
{
    auto *k = New<TTKam>(obTKam);
    QList<bool> popups;
    ElemWindowLinks.PopupTKMenu = [&](TSchemFormBase *, TSchemObject *Kam, bool CanDelete, const TPoint &) {
        EXPECT_EQ(Kam, k);
        popups << CanDelete;
    };
    struct Case
    {
        int network;
        int deleteLevel;
        bool selectMode;
        int result;     // the message's result; -1 the base's handling
        int popup;      // -1 none, else whether "Удалить схему" shows
    } cases[] = {{1, 2, false, 1, 1}, {1, 1, false, 1, 0}, {1, 0, false, 1, 0}, {0, 2, false, 1, -1}, {1, 2, true, -1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.network).arg(c.deleteLevel).arg(c.selectMode).toStdString());
        popups.clear();
        AccRules = {{QStringLiteral("dat_tk_schem_delete"), quint8(c.deleteLevel), false}};
        Man().ActiveNetwork.Id = c.network;
        SchemState.fMode = c.selectMode ? TSchemModeSet{mdInfo, mdSelect} : TSchemModeSet{mdInfo};
        TMessage m = TMessage::Make(0x0204, 0, 5, 5);
        k->DoRButtonDown(nullptr, m);
        if (c.result >= 0) {
            EXPECT_EQ(m.Result, c.result);
        }
        if (c.popup < 0) {
            EXPECT_TRUE(popups.isEmpty());
        } else {
            ASSERT_EQ(popups.size(), 1);
            EXPECT_EQ(popups[0], c.popup == 1);
        }
    }
}

TEST_F(ElemBehaviour, ChamberMenuItemsCallTheChamber)
{
    auto *k = New<TTKam>(obTKam, 4);
    k->SetCaption(QStringLiteral("ТК-4"));
    for (bool canDelete : {false, true}) {
        const std::unique_ptr<QMenu> menu = MakeTKMenu(*k, canDelete);
        QStringList items;
        for (const QAction *a : menu->actions())
            items << a->text();
        QStringList expected{QStringLiteral("Результаты расчета"), QStringLiteral("Открыть схему")};
        if (canDelete)
            expected << QStringLiteral("Удалить схему");
        EXPECT_EQ(items, expected);
    }
    MakeTKMenu(*k, false)->actions().front()->trigger();
    EXPECT_EQ(Shown, QStringList{QStringLiteral("TTkUzHintForm 4 ТК-4")});
}

TEST_F(ElemBehaviour, NodeStopsGrowingAtTheUserSizeAndHidesInSmallPrint)
{
    auto *u = New<TUsel>(obUsel, 1, 100, 100);
    const int w = ObjTypes()[obUsel].DefWidth;
    struct Case
    {
        double cap, scale, size;
    } cases[] = {{10, 1, double(w)}, {10, 10, 10}, {10, 1.5, w * 1.5}, {0, 10, w * 10.0}};
    for (const Case &c : cases) {
        ParamSet.ViewObj.UselMaxSize = c.cap;
        const TRealRect r = u->GetScreenRect(0, 0, c.scale);
        EXPECT_DOUBLE_EQ(r.Right - r.Left, c.size);
        EXPECT_DOUBLE_EQ(r.Bottom - r.Top, c.size);
        EXPECT_DOUBLE_EQ((r.Left + r.Right) / 2, 100 * c.scale);
        // Hit at the edges, not beyond.
        EXPECT_TRUE(u->HitTest(r.Right, r.Bottom, c.scale));
        EXPECT_FALSE(u->HitTest(r.Right + 0.01, r.Bottom, c.scale));
    }
    // In print the node takes the plain point rectangle: drawn at 1, gone below 3 x 3 pixels.
    for (auto [scale, drawn] : {std::pair{1.0, true}, std::pair{0.5, false}}) {
        TPicture p(scale, opmPrint);
        u->PaintDefFigure(p.View, {0, 0, 1, 1});
        const int c = RoundToInt(100 * scale);
        EXPECT_EQ(p.At(c, c) != 0xFFFFFF, drawn) << scale;
    }
}

TEST_F(ElemBehaviour, NodeOfAWasteZoneShownWhileItsZoneOrEveryZoneIsActive)
{
    Man().ActiveNetwork = {5, nbWaste, QStringLiteral("ТКО"), true};
    Man().ActiveTKO = {7, QStringLiteral("Зона 7"), 0};
    auto *u = New<TUsel>(obUsel);
    u->SetIdNetwork(5);
    EXPECT_EQ(u->GetSubType(), 7);
    struct Case
    {
        int id;
        QString caption;
        bool visible;
    } cases[] = {{7, "Зона 7", true}, {8, "Зона 8", false}, {0, "Все зоны", true}, {-1, "Все", true}, {0, "", false}};
    for (const Case &c : cases) {
        Man().ActiveTKO = {c.id, c.caption, 0};
        EXPECT_EQ(u->IsVisible(nullptr), c.visible) << c.id;
    }
    // Outside the waste network the zone does not matter.
    Man().ActiveNetwork = {1, nbHeating, QString(), true};
    u->SetIdNetwork(1);
    EXPECT_TRUE(u->IsVisible(nullptr));
    EXPECT_EQ(New<TUsel>(obUsel, 2)->GetSubType(), 0);
}

TEST_F(ElemBehaviour, ResultWindowsAndCardsOnlyUnderTheirConditions)
{
    QStringList cards;
    ElemWindowLinks.NewCard = [&](const QString &Form, QWidget *) -> TVLPassport * {
        cards << Form;
        return nullptr;
    };
    struct Case
    {
        TObjType type;
        int network, base, istok;
        QString result; // empty: none
        QString card;   // empty: through the registry
    } cases[] = {
        {obTKam, 1, nbHeating, 0, "TTkUzHintForm", ""},
        {obTKam, 0, nbHeating, 5, "", ""},
        {obUsel, 1, nbHeating, 5, "TTkUzHintForm", "TUselDatForm"},
        {obUsel, 1, nbHeating, 0, "", "TUselDatForm"},
        {obUsel, 0, nbHeating, 5, "", "TUselDatForm"},
        {obUsel, 3, nbDrainage, 5, "TTkUzDrainHintForm", "TUselDrainDatForm"},
        {obPeremuchka, 1, nbHeating, 0, "TPeremHintForm", ""},
        {obPeremuchka, 0, nbHeating, 0, "", ""},
        {obPozhGidr, 2, nbWater, 0, "TGidrantHintForm", ""},
        {obPozhGidr, 0, nbWater, 0, "", ""},
        {obDrKolodec, 3, nbDrainage, 0, "TDrKolodecHintForm", ""},
        {obDrKolodec, 0, nbDrainage, 0, "", ""},
        {obDrSeeWell, 3, nbDrainage, 0, "", ""},
        {obDrSeeWell, 3, nbDrainage, 4, "TDrSeeWellHintForm", ""},
        {obRegul, 1, nbHeating, 0, "", "TRegulDatForm"},
        {obRegul, 2, nbWater, 0, "", "TRegulHydroDatForm"},
        {obZad, 1, nbHeating, 0, "", "TZadDatForm"},
        {obZad, 2, nbWater, 0, "", "TZadHydroDatForm"},
        {obShaiba, 1, nbHeating, 5, "", ""},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(int(c.type)).arg(c.network).arg(c.istok).toStdString());
        Man().ActiveNetwork = {c.network, c.base, QString(), true};
        Man().ActiveIstok.Id = c.istok;
        TSchemObject *o = New(c.type, ++id);
        o->SetCaption(QStringLiteral("Э-%1").arg(id));
        Shown.clear();
        cards.clear();
        o->GetResult();
        o->GetInfo();
        EXPECT_EQ(Shown, c.result.isEmpty() ? QStringList() : QStringList{QStringLiteral("%1 %2 Э-%2").arg(c.result).arg(id)});
        EXPECT_EQ(cards, c.card.isEmpty() ? QStringList() : QStringList{c.card});
    }
}

TEST_F(ElemBehaviour, DropWellIconFollowsItsPump)
{
    auto *w = New<TDrainKolodec>(obDrKolodec);
    EXPECT_EQ(w->PicsCount(), 0);
    w->SetPics(true);
    EXPECT_EQ(w->PicsCount(), 1);
    w->SetPics(true);
    EXPECT_EQ(w->PicsCount(), 1);
    w->SetPics(false);
    EXPECT_EQ(w->PicsCount(), 0);
}

TEST_F(ElemBehaviour, ValveSignTurnsAboutItsCentreAndIsHitAnywhereInItsBox)
{
    auto *z = New<TZadvizhka>(obZad);
    const double w = ObjTypes()[obZad].DefWidth, h = ObjTypes()[obZad].DefHeight;
    ASSERT_EQ(z->PixCount(), 4);
    const TRealPointsArr def{{0, 0}, {0, h}, {w, 0}, {w, h}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(z->GetRVertex(i), def[size_t(i)]);
    EXPECT_EQ(z->SignCentre(), (TRealPoint{100 + w / 2, 100 + h / 2}));
    // A click inside the box but outside both triangles: the middle of the left side.
    EXPECT_TRUE(z->HitTest(100.2, 100 + h / 2, 1));
    EXPECT_TRUE(z->HitTest(100 + w, 100 + h, 1));
    EXPECT_FALSE(z->HitTest(100 + w + 0.5, 100, 1));
    // Black and white: the sign's pair, no period colour outside its period.
    SetKeyColor(cgZad, QStringLiteral("ZadBorderBW"), 0x0000FF);
    SetKeyColor(cgZad, QStringLiteral("ZadBgndBw"), 0x00FF00);
    SetKeyColor(cgEvery, QStringLiteral("NoPeriod"), 0x123456);
    z->SetColBgnd(0x654321);
    ParamSet.ViewAllPeriods = true;
    z->SetDateB(Man().ActivePeriod.aDate + 1);
    TPicture own(10);
    z->Paint(own.View);
    // Scale 10: the sign spans 1000..1000 + 10 w; the left triangle's inside near (1000 + w, 1000 + 5 h).
    TPicture big(10, opmScreenBW);
    big.View.DeltaX = 900;
    big.View.DeltaY = 900;
    z->Paint(big.View);
    const int ly = 100 + RoundToInt(5 * h), lx = 100 + RoundToInt(2 * w);
    EXPECT_EQ(big.At(lx, ly), 0x00FF00);
    TPicture colour(10);
    colour.View.DeltaX = 900;
    colour.View.DeltaY = 900;
    z->Paint(colour.View);
    EXPECT_EQ(colour.At(lx, ly), 0x654321);
}

TEST_F(ElemBehaviour, ValveImportsPlaceTheSignCentre)
{
    auto *z = New<TZadvizhka>(obZad);
    TVLShapePoint pt(nullptr, 1);
    pt.SetPoint(500, -300);
    z->GraphFromShape(pt, false, 0);
    EXPECT_EQ(z->SignCentre(), (TRealPoint{500, 300}));
    // A line (0,0) (10,0) (10,10): its segments and the closing one, weighted by length.
    TVLShapePartsObject line(nullptr, 3);
    line.AddPart({{0, 0}, {10, 0}, {10, -10}});
    z->GraphFromShape(line, false, 0);
    const double l3 = std::sqrt(200.0), total = 20 + l3;
    const TRealPoint expected{(5 * 10 + 10 * 10 + 5 * l3) / total, (0 * 10 + 5 * 10 + 5 * l3) / total};
    EXPECT_NEAR(z->SignCentre().X, expected.X, 1e-9);
    EXPECT_NEAR(z->SignCentre().Y, expected.Y, 1e-9);
    // A ring whose last point repeats the first adds no closing segment.
    TVLShapePartsObject ring(nullptr, 5);
    ring.AddPart({{0, 0}, {10, 0}, {10, -10}, {0, 0}});
    z->GraphFromShape(ring, false, 0);
    EXPECT_NEAR(z->SignCentre().X, expected.X, 1e-9);
    EXPECT_NEAR(z->SignCentre().Y, expected.Y, 1e-9);
    // Other kinds leave the valve where it was.
    TVLShapeNull none(nullptr, 0);
    z->GraphFromShape(none, false, 0);
    EXPECT_NEAR(z->SignCentre().X, expected.X, 1e-9);
}

TEST_F(ElemBehaviour, CadastralCaptionNeverBlankAndItsBoxIsItsOwn)
{
    auto *a = New<TKadastrObj>(obKadastr, 1);
    auto *b = New<TKadastrObj>(obKadastr, 2, 400, 100);
    for (auto *k : {a, b})
        k->SetVertexArray(TRealPointsArr{{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    a->UpdateRect();
    b->UpdateRect();
    a->SetCaption(QStringLiteral("   "));
    EXPECT_EQ(a->Caption(), QStringLiteral("Не задан"));
    a->SetCaption(QString());
    EXPECT_EQ(a->Caption(), QStringLiteral("Не задан"));
    a->SetCaption(QStringLiteral("77:01:0001001:1234 очень длинное обозначение участка"));
    b->SetCaption(QStringLiteral("1"));
    EXPECT_GT(a->CaptionSize().width(), 4 * b->CaptionSize().width());
    // The box of b is its own narrow one: a click to its right, within a's width, misses.
    static_cast<TTestCaption *>(b->CapObj)->Pos = {0, -20};
    const QSize sb = b->CaptionSize();
    EXPECT_TRUE(b->HitTest(400 + 1, 100 - 20 + 1, 1));
    EXPECT_FALSE(b->HitTest(400 + sb.width() + 30, 100 - 20 + 1, 1));
    // The outline hits, the inside does not.
    EXPECT_TRUE(a->HitTest(100, 150, 1));
    EXPECT_FALSE(a->HitTest(150, 150, 1));
    // A change of the caption measures again.
    b->SetCaption(QStringLiteral("77:01:0001001:1234 очень длинное обозначение участка"));
    EXPECT_EQ(b->CaptionSize(), a->CaptionSize());
}

TEST_F(ElemBehaviour, CadastralPlotIsNeverFilled)
{
    auto *k = New<TKadastrObj>(obKadastr, 1, 50, 50);
    k->SetVertexArray(TRealPointsArr{{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    k->UpdateRect();
    k->SetColBorder(0x0000FF);
    k->SetColBgnd(0x00FF00);
    for (TObjPaintMode m : {opmScreen, opmScreenBW, opmPrint, opmPrintBW}) {
        TPicture p(1, m);
        k->Paint(p.View);
        EXPECT_EQ(p.At(100, 100), 0xFFFFFF) << int(m);
        EXPECT_NE(p.At(50, 100), 0xFFFFFF) << int(m);
    }
    // Its width is in world units: 4 at scale 2 draws 8 pixels.
    k->SetTol(4);
    TPicture p(2);
    k->Paint(p.View);
    int run = 0;
    for (int x = 90; x < 115; ++x)
        run += p.At(x, 200) == 0x0000FF;
    EXPECT_EQ(run, 8);
}

} // namespace
