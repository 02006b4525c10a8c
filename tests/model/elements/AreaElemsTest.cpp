// The area elements on their own: the colours each class draws by state, the dot of a small
// substation, the menus their right click opens, the supply-radius circles, the building's
// networks and outline, the free line's switches and pen, the width of ducts and contour lines,
// and their drawings as ezdxf reads them.
#include "ElemTestKit.h"
#include "ExchangeTestKit.h"
#include "ExternalTool.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/elements/Building.h"
#include "model/elements/ElectroAreas.h"
#include "model/elements/Isoline.h"
#include "model/elements/Line.h"
#include "model/elements/OtopIstok.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/VLSettings.h"
#include <QTemporaryDir>

namespace {

// TearDown walks this list to unregister the element classes, so a type that a test here creates
// has to be in it; one left out would not be reset by this fixture.
const std::vector<TObjType> AreaTypes{obKotel, obCTP, obPNS, obReservuar, obDrClear, obEL_TP, obEL_IST,
                                      obBuild, obLine, obEL_Truba, obIsoline};

// Colours hold red in the low byte, so 0x00FFFF is red plus green. Own and OwnFill differ from the
// values the tests store under the settings keys, so a result tells whether a colour came from the
// element itself or from the settings.
constexpr TColor Own = 0x123456, OwnFill = 0x654321, Yellow = 0x00FFFF;

// Registers the area classes on top of the common fixture and gives the shared colour keys
// recognisable values. The tests change global view settings freely and rely on TearDown to put
// them back to defaults.
struct AreaElems : ElemsFixture
{
    void SetUp() override
    {
        ElemsFixture::SetUp();
        InstallIstokClasses();
        InstallElectroAreaClasses();
        InstallBuildingClass();
        InstallLineClass();
        InstallIsolineClasses();
        // Each common key gets its own value from F1 to F5, so an expected colour in the tables
        // names exactly one key: 0xF5, for example, can only be the out-of-contour fill.
        const std::pair<const char *, TColor> every[] = {{"EverySelBorder", 0xF1}, {"EveryOutKontBorder", 0xF2}, {"NoPeriod", 0xF3},
                                                         {"EverySelBgnd", 0xF4}, {"EveryOutKontBgnd", 0xF5}};
        for (const auto &[key, c] : every)
            SetKeyColor(cgEvery, QLatin1String(key), c);
        // Leaves room for a date before the active period: an element ended at date 1 is then out
        // of period.
        Man().ActivePeriod.aDate = 100;
    }
    void TearDown() override
    {
        // The type table outlives the test, so the classes installed in SetUp are taken out again.
        for (TObjType t : AreaTypes)
            ObjTypes()[t].SetElemClass(nullptr);
        // These three are globals as well; without the reset a colouring mode, the view of all
        // contours or a click mode would leak into the next test.
        ViewModeSets = {};
        ParamSet = TParamSet{};
        SchemState.fMode = TSchemModeSet{};
        ElemsFixture::TearDown();
    }
    // A square of side S at (X, Y), its own colours Own and OwnFill.
    template <class T = TPolyPixObject>
    T *NewSquare(TObjType Type, int Id = 1, double X = 50, double Y = 50, double S = 100)
    {
        // Creates through the common base and then casts, so the result is null when the class
        // registered for Type is not a T. The vertices are relative to (X, Y): with the defaults
        // the square spans 50 to 150 on both axes.
        auto *o = New<TPolyPixObject>(Type, Id, X, Y);
        o->SetVertexArray(TRealPointsArr{{0, 0}, {S, 0}, {S, S}, {0, S}});
        o->UpdateRect();
        o->SetColBorder(Own);
        o->SetColBgnd(OwnFill);
        return dynamic_cast<T *>(o);
    }
    // A group's six colours: fill A1, border A2, edit E1/E2, black and white B1/B2.
    void SetGroup(const TGroupKeys &k)
    {
        // The six values differ from each other, so a swapped border and fill, or an edit key read
        // in place of a normal one, changes the result. Groups may share them, since a test looks
        // at one element type at a time.
        const std::pair<const char *, TColor> keys[] = {{k.Bgnd, 0xA1},     {k.Border, 0xA2},  {k.BgndEdit, 0xE1},
                                                        {k.BorderEdit, 0xE2}, {k.BgndBW, 0xB1}, {k.BorderBW, 0xB2}};
        for (const auto &[key, c] : keys)
            SetKeyColor(k.Group, QLatin1String(key), c);
    }
};

// The states an element is drawn in.
enum class St { Own, Moving, Edit, BW, Selected, OtherKontur, OtherKonturActiveSource, AllKonturs, OutOfPeriod };

// Brings the element into the state and returns the mode to paint it in, because black and white
// belongs to the paint mode and not to the element. Two states also write globals, the active
// source and ViewAllKonturs, which the caller must reset before the next element.
TObjPaintMode PutArea(TSchemObject &o, St s)
{
    switch (s) {
    case St::Moving: o.SetXorPaint(true); break;
    case St::Edit: o.SetInEdit(true); break;
    case St::BW: return opmScreenBW;
    case St::Selected: o.SetIsSelected(true); break;
    // The element becomes the active source itself, then falls through to be moved to the other
    // contour too, so the two rows of the table differ in the active source alone.
    case St::OtherKonturActiveSource: ObjectsManadger->ActiveIstok.Id = o.Id(); [[fallthrough]];
    case St::OtherKontur: o.SetIdKontur(2); break;
    case St::AllKonturs:
        // The same foreign contour as above, but with all contours shown, which turns the
        // out-of-contour colours off.
        o.SetIdKontur(2);
        ParamSet.ViewAllKonturs = true;
        break;
    // Date 1 lies before the active period's 100, so the element has already ended.
    case St::OutOfPeriod: o.SetDateE(1); break;
    case St::Own: break;
    }
    return opmScreen;
}

} // namespace

// Crosses the nine states with eight types. A new element is made for each pair, so flags set by
// one state cannot carry over to the next.
TEST_F(AreaElems, EachClassFillsAndOutlinesByTheFirstRuleThatHolds)
{
    struct Row
    {
        St state;
        TColorPair kotel, ctp, drainClear, electro; // (border, fill); electro: substation and building
    } rows[] = {
        {St::Own, {Own, OwnFill}, {0xA2, 0xA1}, {Own, OwnFill}, {Own, OwnFill}},
        {St::Moving, {Yellow, Yellow}, {Yellow, Yellow}, {Yellow, Yellow}, {Yellow, Yellow}},
        // The treatment facility in edit is XOR yellow, not its edit colours.
        {St::Edit, {Own, 0xE1}, {0xA2, 0xE1}, {Yellow, Yellow}, {0xE2, 0xE1}},
        {St::BW, {0xB2, 0xB1}, {0xB2, 0xB1}, {0xB2, 0xB1}, {0xB2, 0xB1}},
        {St::Selected, {0xF1, 0xF4}, {0xF1, 0xF4}, {0xF1, 0xF4}, {0xF1, 0xF4}},
        // Outside the visible contour the boiler house takes its group fill, the substation the
        // common out-of-contour fill while no colouring mode is on.
        {St::OtherKontur, {Own, 0xA1}, {Own, 0xF5}, {0xF2, 0xF5}, {0xF2, 0xF5}},
        {St::OtherKonturActiveSource, {0xA2, 0xA1}, {0xA2, 0xF5}, {0xF2, 0xF5}, {0xF2, 0xF5}},
        {St::AllKonturs, {Own, OwnFill}, {Own, 0xA1}, {Own, OwnFill}, {Own, OwnFill}},
        {St::OutOfPeriod, {0xF3, 0xF3}, {0xF3, 0xF3}, {0xF3, 0xF3}, {0xF3, 0xF3}},
    };
    // Key names must be spelled exactly as the classes read them; note that the two electric
    // groups end their black and white keys in "Bw", the others in "BW".
    const TGroupKeys groups[] = {
        {cgIstok, "IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit", "IstBorderBW", "IstBgndBW"},
        {cgCTP, "CTPBorder", "CTPBgnd", "CTPBorderEdit", "CTPBgndEdit", "CTPBorderBW", "CTPBgndBW"},
        {cgDrClear, "DrClearBorder", "DrClearBgnd", "DrClearBorderEdit", "DrClearBgndEdit", "DrClearBorderBW", "DrClearBgndBW"},
        {cgEL_TP, "EL_TPBorder", "EL_TPBgnd", "EL_TPBorderEdit", "EL_TPBgndEdit", "EL_TPBorderBw", "EL_TPBgndBw"},
        {cgEL_IST, "EL_ISTBorder", "EL_ISTBgnd", "EL_ISTBorderEdit", "EL_ISTBgndEdit", "EL_ISTBorderBw", "EL_ISTBgndBw"},
        {cgBuild, "BuildBorder", "BuildBgnd", "BuildBorderEdit", "BuildBgndEdit", "BuildBorderBW", "BuildBgndBW"},
        {cgPNS, "PNSBorder", "PNSBgnd", "PNSBorderEdit", "PNSBgndEdit", "PNSBorderBW", "PNSBgndBW"},
        {cgReservuar, "ReservuarBorder", "ReservuarBgnd", "ReservuarBorderEdit", "ReservuarBgndEdit", "ReservuarBorderBW",
         "ReservuarBgndBW"},
    };
    for (const TGroupKeys &g : groups)
        SetGroup(g);
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.state));
        // The pumping station and the reservoir share the boiler house's column but read their own
        // colour groups, which is why those groups are filled as well.
        const std::pair<TObjType, TColorPair> expected[] = {
            {obKotel, r.kotel},          {obPNS, r.kotel},      {obReservuar, r.kotel}, {obCTP, r.ctp},
            {obDrClear, r.drainClear},   {obEL_TP, r.electro},  {obEL_IST, r.electro},  {obBuild, r.electro},
        };
        for (const auto &[type, colours] : expected) {
            SCOPED_TRACE(ObjTypes()[type].Cap.toStdString());
            // Undoes what PutArea may have left in the globals. Without it the AllKonturs row
            // would still be in force for OutOfPeriod. The source id -1 matches no element, as ids
            // start at 1.
            ParamSet.ViewAllKonturs = false;
            Man().ActiveIstok.Id = -1;
            auto *e = NewSquare<TAreaElem>(type, ++id);
            ASSERT_TRUE(e);
            const TObjPaintMode mode = PutArea(*e, r.state);
            bool xorPen = false;
            EXPECT_EQ(e->AreaColors(mode, xorPen), colours);
            // The XOR pen is expected exactly where the pair is yellow on yellow: for every class
            // while moving, and for the treatment facility in edit too.
            EXPECT_EQ(xorPen, colours == (TColorPair{Yellow, Yellow}));
        }
    }
}

// Inside the contour the group fill holds as long as both sets contain their Nil value. Outside,
// the common fill needs both sets to be Nil and nothing else: adding 5 to the consumers keeps 0xA1
// inside but turns the outside from 0xF5 to the element's own fill.
TEST_F(AreaElems, TheSubstationsFillFollowsTheColouringModesExactlyAsGiven)
{
    SetGroup({cgCTP, "CTPBorder", "CTPBgnd", "CTPBorderEdit", "CTPBgndEdit", "CTPBorderBW", "CTPBgndBW"});
    struct Row
    {
        QSet<int> consumer, source;
        TColor inside, outside;
    } rows[] = {
        {{TViewModeSets::ConsumerNil}, {TViewModeSets::SourceNil}, 0xA1, 0xF5},
        {{TViewModeSets::ConsumerNil, 5}, {TViewModeSets::SourceNil}, 0xA1, OwnFill},
        {{TViewModeSets::ConsumerNil}, {TViewModeSets::SourceNil, 3}, 0xA1, OwnFill},
        {{5}, {TViewModeSets::SourceNil}, OwnFill, OwnFill},
        {{TViewModeSets::ConsumerNil}, {3}, OwnFill, OwnFill},
    };
    int id = 0;
    for (const Row &r : rows) {
        // The order is consumer modes first, then source modes; both are sets of int, so a swap
        // would compile.
        ViewModeSets = {r.consumer, r.source};
        auto *inside = NewSquare<TCTP>(obCTP, ++id);
        auto *outside = NewSquare<TCTP>(obCTP, ++id);
        outside->SetIdKontur(2);
        bool xorPen = false;
        EXPECT_EQ(inside->AreaColors(opmScreen, xorPen).Fill, r.inside);
        EXPECT_EQ(outside->AreaColors(opmScreen, xorPen).Fill, r.outside);
    }
}

// Counts the pixels that are no longer white. The classes with a dot must leave exactly one at 3
// pixels, while an outline leaves more than 4.
TEST_F(AreaElems, SubstationsAndBuildingsOfThreePixelsAreADotTheOtherSourcesOutlines)
{
    struct Row
    {
        TObjType type;
        bool dot;
    } rows[] = {{obCTP, true}, {obEL_TP, true}, {obEL_IST, true}, {obBuild, true},
                {obKotel, false}, {obPNS, false}, {obReservuar, false}, {obDrClear, false}};
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(ObjTypes()[r.type].Cap.toStdString());
        // 3 units wide at scale 1; at 1.5 (4.5 pixels) every class draws its outline.
        for (double scale : {1.0, 1.5}) {
            TPicture pic(scale);
            // At scale 1.5 the square starts at pixel 60 and ends at 64.5, still within the 100 by
            // 100 pixels counted below.
            auto *e = NewSquare<TAreaElem>(r.type, ++id, 40, 40, 3);
            e->Paint(pic.View);
            // The painter has to finish before the image is read.
            pic.Painter->end();
            int drawn = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x)
                    drawn += pic.Image.pixel(x, y) != qRgb(255, 255, 255);
            if (r.dot && scale == 1.0)
                EXPECT_EQ(drawn, 1);
            else
                EXPECT_GT(drawn, 4);
        }
    }
}

// Replaces the three popup hooks with recorders, sends a right click straight to each element, and
// compares which menu was asked for and with which items.
TEST_F(AreaElems, TheRightClickOpensEachClasssMenuByNetworkAndMode)
{
    TIstokMenuSpec seen;
    QStringList popped;
    // The menu's contents are asked for inside the hook, while the row's network and mode are
    // still in force.
    ElemWindowLinks.PopupIstokMenu = [&](TSchemFormBase *, TSchemObject *e, const TPoint &) {
        popped << QStringLiteral("Istok");
        seen = dynamic_cast<TIstokElem *>(e)->IstokMenu();
    };
    ElemWindowLinks.PopupPNSMenu = [&](TSchemFormBase *, TSchemObject *, const TPoint &) { popped << QStringLiteral("PNS"); };
    ElemWindowLinks.PopupTPMenu = [&](TSchemFormBase *, TSchemObject *, const TPoint &) { popped << QStringLiteral("TP"); };
    // Results also sets Napors, and RecalcMore sets both RecalcSelected and RecalcWithChilds,
    // because in these rows the flags of each pair go together.
    auto spec = [](int Tag, bool Results, bool Recalc, bool RecalcMore, bool ShowNet, bool OpenSchem) {
        TIstokMenuSpec s;
        s.Tag = Tag;
        s.Results = s.Napors = Results;
        s.RecalcGraph = Recalc;
        s.RecalcSelected = s.RecalcWithChilds = RecalcMore;
        s.ShowNet = ShowNet;
        s.OpenSchem = OpenSchem;
        return s;
    };
    struct Row
    {
        TObjType type;
        int base;
        // Zero stands for no active network. The source types still open their menu then, with the
        // calculation items off; the pumping station and the substation open none but consume the
        // click.
        int network;
        // The menus need mdInfo without a competing mode: with mdSelect or mdMarker beside it, or
        // with mdEdit alone, the click goes to the base handling.
        TSchemModeSet modes;
        QString menu;         // empty: none
        bool taken;           // the click consumed (else the base handling ran)
        TIstokMenuSpec items; // of the source menu
    } rows[] = {
        {obKotel, nbHeating, 1, {mdInfo}, QStringLiteral("Istok"), true, spec(71, true, true, true, true, true)},
        {obKotel, nbHeating, 0, {mdInfo}, QStringLiteral("Istok"), true, spec(71, false, false, false, false, true)},
        {obCTP, nbHeating, 1, {mdInfo}, QStringLiteral("Istok"), true, spec(72, true, true, true, true, true)},
        {obReservuar, nbWater, 3, {mdInfo}, QStringLiteral("Istok"), true, spec(74, false, true, true, true, false)},
        {obReservuar, nbWater, 0, {mdInfo}, QStringLiteral("Istok"), true, spec(74, false, false, false, false, false)},
        {obDrClear, nbDrainage, 4, {mdInfo}, QStringLiteral("Istok"), true, spec(102, false, true, false, true, false)},
        // Outside a drainage network the facility shows nothing and does not fall back.
        {obDrClear, nbWater, 3, {mdInfo}, QString(), true, {}},
        {obPNS, nbWater, 3, {mdInfo}, QStringLiteral("PNS"), true, {}},
        {obPNS, nbWater, 0, {mdInfo}, QString(), true, {}},
        {obEL_TP, nbElectric, 6, {mdInfo}, QStringLiteral("TP"), true, {}},
        {obEL_TP, nbElectric, 0, {mdInfo}, QString(), true, {}},
        {obEL_IST, nbElectric, 0, {mdInfo}, QStringLiteral("Istok"), true, spec(302, false, false, false, false, true)},
        {obEL_IST, nbElectric, 6, {mdInfo}, QStringLiteral("Istok"), true, spec(302, false, true, false, true, true)},
        {obKotel, nbHeating, 1, {mdInfo, mdSelect}, QString(), false, {}},
        {obPNS, nbWater, 3, {mdInfo, mdMarker}, QString(), false, {}},
        {obEL_TP, nbElectric, 6, {mdEdit}, QString(), false, {}},
        {obBuild, nbHeating, 1, {mdInfo}, QString(), false, {}},
    };
    TTestSchemForm w;
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << ObjTypes()[r.type].Cap.toStdString() << " network " << r.network);
        // Both recorders are cleared for each row; otherwise a menu from the row before would pass
        // for this one.
        popped.clear();
        seen = {};
        Man().ActiveNetwork.Id = r.network;
        Man().ActiveNetwork.Base = r.base;
        SchemState.fMode = r.modes;
        auto *e = NewSquare<TAreaElem>(r.type, ++id);
        // The point lies outside the square, which starts at 50. The handler is called directly,
        // so no hit test decides which element gets the click.
        TMessage m = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
        e->DoRButtonDown(&w, m);
        EXPECT_EQ(popped, r.menu.isEmpty() ? QStringList() : QStringList{r.menu});
        // For a click that is not taken the result is left unchecked, as it belongs to the base
        // handling; such rows assert only that no menu opened.
        if (r.taken)
            EXPECT_EQ(m.Result, 1);
        if (r.menu == QStringLiteral("Istok"))
            EXPECT_EQ(seen, r.items);
    }
}

TEST_F(AreaElems, RadiusCirclesIgnoreEmptyValuesAndDrawWhatReachesTheView)
{
    auto *k = NewSquare<TKotel>(obKotel, 1, 0, 0, 10);
    k->AddRadius(0, 0xFF);
    k->AddRadius(-1, 0xFF);
    EXPECT_TRUE(k->Radiuses().empty());
    // A circle of 0.2 km at scale 0.5 is 100 pixels: centred 40 pixels left of the view it
    // reaches in; centred 200 pixels left it does not.
    struct Row
    {
        // The circle's centre in screen pixels, not in world units.
        double x;
        bool drawn;
    } rows[] = {{-40, true}, {-200, false}};
    for (const Row &r : rows) {
        TPicture pic(0.5);
        // Doubling undoes the scale of 0.5, and 5 is half the square's side. For -40 the square
        // runs from -85 to -75, its centre -80 falls on pixel -40, and the circle of 100 pixels
        // reaches x = 60. For -200 it ends at -100.
        auto *s = NewSquare<TKotel>(obKotel, 2, r.x * 2 - 5, 290, 10);
        s->AddRadius(0.2, 0x0000FF);
        s->PaintRadius(pic.View);
        pic.Painter->end();
        bool red = false;
        for (int y = 0; y < 300 && !red; ++y)
            for (int x = 0; x < 300 && !red; ++x)
                red = pic.Image.pixel(x, y) == qRgb(255, 0, 0);
        EXPECT_EQ(red, r.drawn) << r.x;
        s->ClearRadiuses();
        EXPECT_TRUE(s->Radiuses().empty());
        // The next row creates an element with the same id 2, so this one is removed first.
        Man().Objects(obKotel)->Del(s);
    }
}

TEST_F(AreaElems, TheBuildingKeepsEachNetworkOnceAndHidesWhileOneIsActive)
{
    auto *b = NewSquare<TBuilding>(obBuild, 1);
    b->SetIdNetwork(0);
    // A repeated network with the check on returns 0 again and leaves the list with a single 3.
    EXPECT_EQ(b->SetNetwork(3, true), 0);
    EXPECT_EQ(b->SetNetwork(3, true), 0);
    EXPECT_EQ(b->Networks(), QVector<int>{3});
    // Without the check the loader's one row per network appends.
    b->SetNetwork(4, false);
    EXPECT_EQ(b->Networks(), (QVector<int>{3, 4}));
    const TSchemViewParams vp;
    // The building hides while the active network is one of its own, here 3 or 4; a foreign
    // network, or none at all, shows it.
    const std::pair<int, bool> rows[] = {{3, false}, {4, false}, {1, true}, {0, true}};
    for (const auto &[network, visible] : rows) {
        Man().ActiveNetwork.Id = network;
        EXPECT_EQ(b->IsVisible(&vp), visible) << network;
    }
    b->ClearNetworks();
    EXPECT_FALSE(b->HasNetwork(3));
}

TEST_F(AreaElems, TheBuildingsOutlineVanishesIntoItsFillInTheNavigationView)
{
    for (TObjPaintMode mode : {opmScreen, opmNavigation}) {
        TPicture pic(1, mode);
        auto *b = NewSquare<TBuilding>(obBuild, 1, 50, 50, 100);
        b->SetColBorder(0x0000FF);
        b->SetColBgnd(0x00FF00);
        b->Paint(pic.View);
        // (50, 100) is the middle of the left side, where the outline runs, and (100, 100) is the
        // centre. In the navigation view both have the fill colour.
        EXPECT_EQ(pic.At(50, 100), mode == opmNavigation ? 0x00FF00 : 0x0000FF);
        EXPECT_EQ(pic.At(100, 100), 0x00FF00);
        Man().Objects(obBuild)->Del(b);
    }
}

// Asking for a polygon is refused without an error when there are too few vertices, so the flag
// must be read back.
TEST_F(AreaElems, AFreeLineBecomesAPolygonOnlyWithMoreThanTwoVertices)
{
    auto *l = New<TLine>(obLine, 1);
    l->SetIsPolygon(false);
    EXPECT_FALSE(l->IsPolygon());
    const std::pair<TRealPointsArr, bool> rows[] = {
        {{{0, 0}, {10, 0}}, false}, {{{0, 0}, {10, 0}, {10, 10}}, true}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true}};
    for (const auto &[vertices, polygon] : rows) {
        // Cleared before the vertices change, so that the result comes from the request below and
        // not from the row before.
        l->SetIsPolygon(false);
        l->SetVertexArray(vertices);
        l->SetIsPolygon(true);
        EXPECT_EQ(l->IsPolygon(), polygon) << vertices.size();
    }
    l->SetIsRounded(false);
    EXPECT_FALSE(l->IsRounded());
}

TEST_F(AreaElems, PenWidthsByScaleAndOutlineScaling)
{
    auto *l = New<TLine>(obLine, 1);
    l->SetTol(2);
    // The duct and the contour line keep the width they are created with; the expected numbers
    // correspond to 2, the same as the free line's.
    auto *duct = New<TEL_Truba>(obEL_Truba, 2);
    auto *iso = New<TIsoline>(obIsoline, 3);
    struct Row
    {
        double scale;
        bool scaleLine;
        int line, duct;
    } rows[] = {{2, true, 4, 4}, {0.3, true, 1, 1}, {2, false, 2, 4}, {0.3, false, 2, 1}, {0.2, true, 1, 1}, {5, true, 10, 10}};
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.scale << " " << r.scaleLine);
        l->SetScaleLine(r.scaleLine);
        TSchemViewParams vp;
        vp.dScale = r.scale;
        EXPECT_EQ(l->PenWidth(vp), r.line);
        EXPECT_EQ(duct->PenWidth(vp), r.duct);
        EXPECT_EQ(iso->PenWidth(vp), r.duct);
    }
}

TEST_F(AreaElems, DuctAndContourLineColoursByState)
{
    SetKeyColor(cgEL_Truba, QStringLiteral("EL_TrubaEdit"), 0xE1);
    SetKeyColor(cgEL_Truba, QStringLiteral("EL_TrubaBW"), 0xB1);
    SetKeyColor(cgIsoline, QStringLiteral("IsolBorderEdit"), 0xE2);
    SetKeyColor(cgIsoline, QStringLiteral("IsolBorderBW"), 0xB2);
    // The contour line keeps its own colour outside the contour and the period.
    const std::tuple<St, TColor, TColor> rows[] = {
        {St::Own, Own, Own},          {St::Edit, 0xE1, 0xE2},        {St::BW, 0xB1, 0xB2},     {St::Selected, 0xF1, 0xF4},
        {St::OtherKontur, 0xF2, Own}, {St::AllKonturs, Own, Own},    {St::OutOfPeriod, 0xF3, Own},
    };
    int id = 0;
    for (const auto &[state, duct, iso] : rows) {
        SCOPED_TRACE(int(state));
        ParamSet.ViewAllKonturs = false;
        auto *d = New<TEL_Truba>(obEL_Truba, ++id);
        auto *i = New<TIsoline>(obIsoline, ++id);
        d->SetColBorder(Own);
        i->SetColBorder(Own);
        // The returned mode is dropped here and worked out again below for the contour line. For
        // the duct, PutArea runs as the argument, so the state is set before LineColor starts.
        PutArea(*i, state);
        EXPECT_EQ(d->LineColor(PutArea(*d, state)), duct);
        EXPECT_EQ(i->LineColor(state == St::BW ? opmScreenBW : opmScreen), iso);
    }
}

TEST_F(AreaElems, DrawingsAsEzdxfReadsThem)
{
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // Prints the model space as one line, entities in file order. A polyline shows closed or open,
    // its vertex count, constant width and colour index; a hatch shows its colour index. The
    // Python text must stay unindented.
    const char *script = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LWPOLYLINE':
        t += ':%s:%d:%g:%d' % ('closed' if e.closed else 'open', len(e), e.dxf.const_width, e.dxf.color)
    elif t == 'HATCH':
        t += ':%d' % e.dxf.color
    out.append(t)
print(' '.join(out))
)";
    // The border colour is set to 0 below, and black is expected in the drawing as this dark grey.
    // Both indices come from the exporter's own conversion, so the table holds no fixed colour
    // numbers.
    const int grey = TsgDXFExport::ColorToACI(0x1E1E1E);
    const int red = TsgDXFExport::ColorToACI(0x0000FF);
    struct Row
    {
        TObjType type;
        bool polygon, fill;
        // Written in the script's output format; %1 and %2 are filled with the colour indices. The
        // count 5 is the four corners plus the repeated first point.
        QString entities;
    } rows[] = {
        // Polygon: hatch in the fill colour (red), border closed, first point repeated, width 0.2.
        {obLine, true, true, QStringLiteral("HATCH:%1 LWPOLYLINE:closed:5:0.2:%2").arg(red).arg(grey)},
        {obLine, true, false, QStringLiteral("LWPOLYLINE:closed:5:0.2:%1").arg(grey)},
        // Open line: its fill colour and drawn width.
        {obLine, false, true, QStringLiteral("LWPOLYLINE:open:4:3:%1").arg(red)},
        {obEL_Truba, false, false, QStringLiteral("LWPOLYLINE:open:4:0.3:%1").arg(grey)},
        {obIsoline, false, false, QStringLiteral("LWPOLYLINE:open:4:3:%1").arg(grey)},
    };
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.entities.toStdString());
        auto *o = New<TPolyPixObject>(r.type, ++id, 0, 0);
        o->SetVertexArray(TRealPointsArr{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        o->UpdateRect();
        // Shows which widths follow the element: the open line and the contour line are exported
        // with this 3, the polygon's border with 0.2 and the duct with 0.3.
        o->SetTol(3);
        o->SetColBorder(0);
        // A red fill against a black border tells which of the two colours the free line was
        // exported with.
        o->SetColBgnd(r.type == obLine ? 0x0000FF : 0);
        if (auto *l = dynamic_cast<TLine *>(o))
            l->SetIsPolygon(r.polygon);
        // A visible caption could add an entity of its own to the list. The static cast relies on
        // the fixture's captions being TTestCaption.
        if (o->CapObj)
            static_cast<TTestCaption *>(o->CapObj)->IsVisible = false;
        TsgDXFExport dxf;
        TDXFExportParams params;
        params.Scale = 1;
        o->ExportDXF(dxf, params, 0, r.fill);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("e.dxf"));
        ASSERT_TRUE(dxf.SaveToFile(file));
        // With -c the file becomes sys.argv[1] of the script.
        const auto out = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        // An empty result, when the tool gave none, is tested before its exit code is read; on
        // failure the script's error text goes into the message.
        ASSERT_TRUE(out && out->ExitCode == 0) << (out ? out->Err.toStdString() : std::string());
        EXPECT_EQ(out->Out.trimmed(), r.entities);
    }
}
