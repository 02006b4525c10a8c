// The network classes beside the heating pipe on their own: the colour each draws by state, the
// dot of a tiny element, the menus their right click asks for, the routes shown by waste type,
// the consumer's caption and cut, the link tool, the import point's arrow and their drawings as
// ezdxf reads them.
#include "ElemTestKit.h"
#include "ExchangeTestKit.h"
#include "ExternalTool.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "model/elements/ElectroLines.h"
#include "model/elements/HVSPipe.h"
#include "model/elements/Potreb.h"
#include "model/elements/TKOElems.h"
#include "platform/ClientDataSet.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/VLSettings.h"

namespace {

// The types whose element class TearDown takes out of the global type table. A type that SetUp
// gives a class has to be listed here too, or its class stays registered for the tests that run
// after this fixture.
const std::vector<TObjType> NetTypes{obHVSTruba, obDrTruba, obEL_AirLine, obEL_KabLine, obTKORoad, obPotr, obTKOKonteiner,
                                     obTKOImport, obTKOKeeper, obTKONeutralizer, obTKOUtiler};

// Adds the network classes to the base fixture and puts back the global state its tests change:
// the type table, the link hooks, the linker and ParamSet. The two makers below give tests an
// element with known geometry, already cast to the class under test.
struct NetElems : ElemsFixture
{
    void SetUp() override
    {
        ElemsFixture::SetUp();
        InstallHVSPipeClasses();
        InstallElectroLineClasses();
        InstallTKOClasses();
        InstallPotrebClass();
        // Id 0 with a name means every waste type is shown, while id 0 with an empty name shows no
        // route at all. The name therefore matters here: without it, routes would be invisible by
        // default.
        Man().ActiveTKO = {0, QStringLiteral("Все типы"), 0};
    }
    void TearDown() override
    {
        // The type table outlives the test, so the classes are removed one by one rather than left
        // for the next fixture to find.
        for (TObjType t : NetTypes)
            ObjTypes()[t].SetElemClass(nullptr);
        // The hooks can hold lambdas that capture a test's local variables by reference, as the
        // right click test's do. They are emptied here so that nothing calls them once those
        // variables are gone.
        EdgeLinks = {};
        TKOLinks = {};
        PotrebLinks = {};
        ElemsLinker.Clear();
        // Tests write the contour flag, the caption dividers and the naming rule straight into
        // ParamSet, so the whole set goes back to its defaults.
        ParamSet = TParamSet{};
        ElemsFixture::TearDown();
    }
    // A line of a type from (0, 0) to (L, 0) at (X, Y).
    template <class T = TPolyPixObject>
    T *NewLine(TObjType Type, int Id = 1, double L = 100)
    {
        // The position is fixed at (50, 50) and the vertices are relative to it: with L = 40 the
        // line runs from x = 50 to x = 90.
        auto *o = New<TPolyPixObject>(Type, Id, 50, 50);
        o->SetVertexArray(TRealPointsArr{{0, 0}, {L, 0}});
        o->UpdateRect();
        // Gives null when the class registered for the type is not a T, so a test that is unsure
        // of the class checks the result before using it.
        return dynamic_cast<T *>(o);
    }
    // A square of side S at (X, Y).
    template <class T = TPolyPixObject>
    T *NewSquare(TObjType Type, int Id = 1, double X = 50, double Y = 50, double S = 100)
    {
        auto *o = New<TPolyPixObject>(Type, Id, X, Y);
        // The corners are given once each, without repeating the first one at the end.
        o->SetVertexArray(TRealPointsArr{{0, 0}, {S, 0}, {S, S}, {0, S}});
        o->UpdateRect();
        return dynamic_cast<T *>(o);
    }
};

// The states an element is drawn in, in the order the colour rules are tried.
enum class NetSt { Own, Edit, BW, Selected, OtherKontur, AllKonturs, OutOfPeriod };

// Puts an element in a state; the paint mode it is drawn with.
TObjPaintMode PutNet(TSchemObject &o, NetSt s)
{
    // Only BW leaves the element untouched and speaks through the returned mode. The other states
    // change the element, so a caller needs a fresh element for each state, or the states would
    // add up.
    switch (s) {
    case NetSt::Edit: o.SetInEdit(true); break;
    case NetSt::BW: return opmScreenBW;
    case NetSt::Selected: o.SetIsSelected(true); break;
    case NetSt::OtherKontur: o.SetIdKontur(2); break;
    case NetSt::AllKonturs:
        // The same foreign contour as OtherKontur, but with the global flag that shows all
        // contours, so the element is expected in its own colour. The flag stays set after the
        // call, and callers clear it before the next state.
        o.SetIdKontur(2);
        ParamSet.ViewAllKonturs = true;
        break;
    // An end date of 1 is out of the period only because the callers have set the active period's
    // date to 100; this function does not set it.
    case NetSt::OutOfPeriod: o.SetDateE(1); break;
    case NetSt::Own: break;
    }
    return opmScreen;
}

} // namespace

TEST_F(NetElems, EveryEdgeClassTakesItsPenColourByTheFirstRuleThatHolds)
{
    struct Class
    {
        TObjType type;
        ColorGroups group;
        // Names of the class's own colour keys, looked up within its group. The selection, contour
        // and period colours are shared by all classes and sit in cgEvery.
        const char *edit, *bw;
    } classes[] = {
        {obHVSTruba, cgHVSPipe, "HVSPipeEdit", "HVSPipeBW"},       {obDrTruba, cgDrPipe, "DrPipeEdit", "DrPipeBW"},
        {obEL_AirLine, cgEL_AirLine, "EL_AirLineEdit", "EL_AirLineBW"}, {obEL_KabLine, cgEL_KabLine, "EL_KabLineEdit", "EL_KabLineBW"},
        {obTKORoad, cgTKORoad, "TKORoadEdit", "TKORoadBW"},
    };
    // The colours are arbitrary but all different, so a failed comparison shows by its value which
    // rule was applied instead.
    SetKeyColor(cgEvery, QStringLiteral("EverySelBorder"), 0x0000F1);
    SetKeyColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x0000F2);
    SetKeyColor(cgEvery, QStringLiteral("NoPeriod"), 0x0000F3);
    Man().ActivePeriod.aDate = 100;
    int id = 0;
    for (const Class &c : classes) {
        SetKeyColor(c.group, QString::fromLatin1(c.edit), 0x00E100);
        SetKeyColor(c.group, QString::fromLatin1(c.bw), 0x00E200);
        const std::pair<NetSt, TColor> rows[] = {
            {NetSt::Edit, 0x00E100}, {NetSt::BW, 0x00E200},           {NetSt::Selected, 0x0000F1}, {NetSt::OtherKontur, 0x0000F2},
            {NetSt::AllKonturs, 0x123456}, {NetSt::OutOfPeriod, 0x0000F3}, {NetSt::Own, 0x123456},
        };
        for (const auto &[state, expected] : rows) {
            SCOPED_TRACE(testing::Message() << ObjTypes()[c.type].Cap.toStdString() << " state " << int(state));
            // The AllKonturs row leaves this flag on. If it stayed on, the next class's
            // OtherKontur row would give the own colour 0x123456 instead of 0x0000F2.
            ParamSet.ViewAllKonturs = false;
            auto *e = NewLine<TNetEdge>(c.type, ++id);
            ASSERT_TRUE(e);
            // The own colour, expected back both in the plain state and when all contours are
            // shown.
            e->SetColBorder(0x123456);
            TSchemViewParams vp;
            vp.PaintMode = PutNet(*e, state);
            EXPECT_EQ(e->PenColor(vp), expected);
        }
    }
}

TEST_F(NetElems, ConsumerFacilityAndWastePointColoursByState)
{
    SetKeyColor(cgEvery, QStringLiteral("EverySelBorder"), 0x0000F1);
    SetKeyColor(cgEvery, QStringLiteral("EveryOutKontBorder"), 0x0000F2);
    SetKeyColor(cgEvery, QStringLiteral("NoPeriod"), 0x0000F3);
    SetKeyColor(cgPotr, QStringLiteral("PotrBorderEdit"), 0x00E100);
    SetKeyColor(cgPotr, QStringLiteral("PotrBorderBW"), 0x00E200);
    // The facility gets no edit key because its edit colour is expected to be the fixed 0x00FFFF,
    // drawn with an XOR pen, whatever the settings hold.
    SetKeyColor(cgTKOKeeper, QStringLiteral("TKOKeeperBorderBw"), 0x00E200);
    SetKeyColor(cgTKOKonteiner, QStringLiteral("TKOKonteinerBorderEdit"), 0x00E100);
    SetKeyColor(cgTKOKonteiner, QStringLiteral("TKOKonteinerBorderBw"), 0x00E200);
    Man().ActivePeriod.aDate = 100;
    // The consumer's border, the facility's border (yellow XOR when edited) and the container
    // site's border; the out-of-contour rule of the consumer comes before the period.
    struct Row
    {
        NetSt state;
        TColor potr, keeper, konteiner;
    } rows[] = {
        {NetSt::Own, 0x123456, 0x123456, 0x123456},
        {NetSt::Edit, 0x00E100, 0x00FFFF, 0x00E100},
        {NetSt::BW, 0x00E200, 0x00E200, 0x00E200},
        {NetSt::Selected, 0x0000F1, 0x0000F1, 0x0000F1},
        {NetSt::OtherKontur, 0x0000F2, 0x0000F2, 0x0000F2},
        {NetSt::AllKonturs, 0x123456, 0x123456, 0x123456},
        {NetSt::OutOfPeriod, 0x0000F3, 0x0000F3, 0x0000F3},
    };
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.state));
        ParamSet.ViewAllKonturs = false;
        auto *potr = NewSquare<TPotreb>(obPotr, ++id);
        auto *keeper = NewSquare<TTKOFacility>(obTKOKeeper, ++id);
        auto *site = New<TTKO_Konteiner>(obTKOKonteiner, ++id);
        // One state is put on all three elements, so a row compares how the three classes answer
        // the same situation. The upcast list is needed because their types differ.
        for (TSchemObject *o : std::initializer_list<TSchemObject *>{potr, keeper, site}) {
            o->SetColBorder(0x123456);
            PutNet(*o, r.state);
        }
        // PutNet's result is dropped in the loop above, so the mode is worked out once here for
        // all three colour calls.
        const TObjPaintMode mode = r.state == NetSt::BW ? opmScreenBW : opmScreen;
        // An output of FacilityColors: it has to come back true in the Edit row and false in every
        // other one.
        bool xorPen = false;
        EXPECT_EQ(potr->StateColors(mode).Border, r.potr);
        EXPECT_EQ(keeper->FacilityColors(mode, xorPen).Border, r.keeper);
        EXPECT_EQ(xorPen, r.state == NetSt::Edit);
        EXPECT_EQ(WastePointColors(*site, site->Keys(), mode).Border, r.konteiner);
    }
    // In the navigation view the consumer's pen takes its fill colour.
    auto *potr = NewSquare<TPotreb>(obPotr, ++id);
    potr->SetColBgnd(0x654321);
    EXPECT_EQ(potr->StateColors(opmNavigation).Border, 0x654321);
}

TEST_F(NetElems, TheImportPointsArrowIsGreenOrRedByItsSubtypeInItsOwnColoursOnly)
{
    SetKeyColor(cgEvery, QStringLiteral("EverySelBorder"), 0x0000F1);
    SetKeyColor(cgTKOImport, QStringLiteral("TKOImportBorderBw"), 0x00E200);
    struct Row
    {
        // Subtype 0 gives green 0x008000 and 1 gives red 0x0000FF, red being the low byte of a
        // TColor. Subtype 2 has no arrow colour of its own and takes the border's 0x123456. The
        // last two rows show that selection and black and white win over the subtype.
        int subType;
        NetSt state;
        TColor arrow;
    } rows[] = {
        {0, NetSt::Own, 0x008000}, {1, NetSt::Own, 0x0000FF}, {2, NetSt::Own, 0x123456},
        {0, NetSt::Selected, 0x0000F1}, {1, NetSt::BW, 0x00E200},
    };
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.subType << " " << int(r.state));
        auto *p = New<TTKO_Import>(obTKOImport, ++id);
        p->SetColBorder(0x123456);
        p->SetSubType(r.subType);
        // PutNet runs as the argument, so the element is already in its state when ArrowColor
        // reads it.
        EXPECT_EQ(p->ArrowColor(PutNet(*p, r.state)), r.arrow);
    }
}

TEST_F(NetElems, AnEdgeOfAtMostThreeByThreePixelsIsOneDotOfItsPenColour)
{
    // Length 3 is the inclusive limit of the dot, and 40 is well past it. The lengths also serve
    // as element ids, so they must stay different once cut to integers.
    for (const auto &[length, dot] : {std::pair{2.0, true}, std::pair{3.0, true}, std::pair{40.0, false}}) {
        SCOPED_TRACE(length);
        TPicture pic;
        auto *e = NewLine<TNetEdge>(obDrTruba, int(length), length);
        e->SetColBorder(0x0000FF);
        e->Paint(pic.View);
        // The colour starts at -1, which no pixel has, so an element that draws nothing fails the
        // colour check as well as the dot check.
        int drawn = 0, colour = -1;
        // The window takes in the whole of the longest line, from x = 50 to 90 at y = 50, with
        // white around it.
        for (int x = 40; x < 100; ++x)
            for (int y = 40; y < 60; ++y)
                if (const int c = pic.At(x, y); c != 0xFFFFFF) {
                    ++drawn;
                    colour = c;
                }
        EXPECT_EQ(drawn == 1, dot) << drawn;
        EXPECT_EQ(colour, 0x0000FF);
    }
}

TEST_F(NetElems, ThePipeMenuOfEachEdgeClassByNetworkKind)
{
    struct Row
    {
        TObjType type;
        int base;
        // The expected specification. For the water pipe only its first field follows the network
        // kind: true on water, false on heating. The drain pipe gives the same on both kinds
        // tried, and the two electric lines differ only in the last number, 310 against 311.
        TPipeMenuSpec spec;
    } rows[] = {
        {obHVSTruba, nbWater, {true, 22, false, 0}},   {obHVSTruba, nbHeating, {false, 22, false, 0}},
        {obDrTruba, nbDrainage, {false, 0, false, 0}}, {obDrTruba, nbWater, {false, 0, false, 0}},
        {obEL_AirLine, nbElectric, {false, 0, true, 310}}, {obEL_KabLine, nbElectric, {false, 0, true, 311}},
    };
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << ObjTypes()[r.type].Cap.toStdString() << " on " << r.base);
        // PipeMenu takes the network kind from the active network and not from an argument, so it
        // is set before the menu is asked for.
        Man().ActiveNetwork.Base = r.base;
        EXPECT_EQ(NewLine<TNetEdge>(r.type, ++id)->PipeMenu(), r.spec);
    }
}

TEST_F(NetElems, TheRightClickOpensTheMenusOnlyInTheInformationModeWithAnActiveNetwork)
{
    QList<TPipeMenuSpec> pipeMenus;
    QList<TIstokMenuSpec> sourceMenus;
    // The hooks stand in for the real popups and record what was asked for. They capture the lists
    // by reference, so the lists have to outlive the clicks.
    EdgeLinks.PopupPipeMenu = [&](TSchemFormBase *, TSchemObject *, const TPipeMenuSpec &s) { pipeMenus << s; };
    TKOLinks.PopupIstokMenu = [&](TSchemFormBase *, TSchemObject *, const TIstokMenuSpec &s) { sourceMenus << s; };
    auto *line = NewLine<TNetEdge>(obEL_AirLine, 1);
    auto *keeper = NewSquare<TTKOFacility>(obTKOKeeper, 2);
    TTestSchemForm w;
    // The mode set has to be exactly the information mode: adding select or marker opens nothing.
    // With no active network (id 0) the line opens no menu yet still takes the click, while the
    // facility opens its menu without the two network items.
    struct Row
    {
        TSchemModeSet modes;
        int network;
        bool pipeMenu, sourceMenu, taken; // taken: by the class (other rows go to the base handling)
        bool sourceItems; // "Определить сеть" and "Сеть источника" shown
    } rows[] = {
        {TSchemModeSet{mdInfo}, 5, true, true, true, true},
        {TSchemModeSet{mdInfo}, 0, false, true, true, false},
        {TSchemModeSet{mdInfo, mdSelect}, 5, false, false, false, false},
        {TSchemModeSet{mdInfo, mdMarker}, 5, false, false, false, false},
        {TSchemModeSet{mdEdit}, 5, false, false, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.network);
        // The lists are shared by all rows, so they are emptied first and the sizes below count
        // this row's clicks only.
        pipeMenus.clear();
        sourceMenus.clear();
        SchemState.fMode = r.modes;
        Man().ActiveNetwork.Id = r.network;
        // The same click goes to both elements. The line can only add a pipe menu and the facility
        // only a source menu, so each list holds one entry at most.
        for (TSchemObject *o : std::initializer_list<TSchemObject *>{line, keeper}) {
            // A new message for each element, so that a Result of 1 left by the line cannot pass
            // for the facility's.
            TMessage m = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON, 10, 10);
            o->DoRButtonDown(&w, m);
            if (r.taken)
                EXPECT_EQ(m.Result, 1);
        }
        EXPECT_EQ(pipeMenus.size(), r.pipeMenu ? 1 : 0);
        // An assertion and not an expectation, because first() below must not be called on an
        // empty list.
        ASSERT_EQ(sourceMenus.size(), r.sourceMenu ? 1 : 0);
        if (r.sourceMenu) {
            const TIstokMenuSpec &s = sourceMenus.first();
            EXPECT_EQ(s.Tag, 202);
            EXPECT_EQ(s.RecalcGraph, r.sourceItems);
            EXPECT_EQ(s.ShowNet, r.sourceItems);
            // These items stay off for a waste facility in both rows that open the menu, with or
            // without an active network.
            EXPECT_FALSE(s.Results || s.Napors || s.RecalcSelected || s.RecalcWithChilds || s.OpenSchem);
        }
    }
}

TEST_F(NetElems, RoutesShowByTheActiveWasteTypeAndANewRouteTakesIt)
{
    auto *r7 = NewLine<TTKORoad>(obTKORoad, 1);
    auto *r3 = NewLine<TTKORoad>(obTKORoad, 2);
    for (auto [route, type] : {std::pair{r7, 7}, std::pair{r3, 3}}) {
        TClientDataSet row;
        row.CreateDataSet({{QStringLiteral("UchType"), vlproto::FieldType::Integer}, {QStringLiteral("NetColor"), vlproto::FieldType::Integer}},
                          {{type, 0x00AA00}});
        // Puts the cursor on the only row, from which LoadParamsFromBase then reads the route's
        // type and colour.
        row.First();
        route->LoadParamsFromBase(row);
    }
    EXPECT_EQ(r7->SubType(), 7);
    EXPECT_EQ(r7->ColBorder(), 0x00AA00);
    TSchemViewParams vp;
    // The clip is made far larger than the routes, so that only the waste type can decide whether
    // they are visible.
    vp.ClipR = {-10000, -10000, 10000, 10000};
    vp.dScale = 1;
    struct Row
    {
        // Id 0 alone does not settle the matter: with an empty name neither route shows, with a
        // name both do. Id 7 shows the route of type 7 and hides the one of type 3.
        TActiveTKORec active;
        bool shows7, shows3;
    } rows[] = {
        {{0, QString(), 0}, false, false},
        {{0, QStringLiteral("Все типы"), 0}, true, true},
        {{7, QStringLiteral("Пластик"), 0x00FFFF}, true, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.active.Id);
        Man().ActiveTKO = r.active;
        EXPECT_EQ(r7->IsVisible(&vp), r.shows7);
        EXPECT_EQ(r3->IsVisible(&vp), r.shows3);
    }
    // Has to be set before the route is made, since the new route takes its type and colour from
    // it without any further call.
    Man().ActiveTKO = {3, QStringLiteral("Бумага"), 0xFF0000};
    auto *fresh = NewLine<TTKORoad>(obTKORoad, 3);
    EXPECT_EQ(fresh->SubType(), 3);
    EXPECT_EQ(fresh->ColBorder(), 0xFF0000);
}

TEST_F(NetElems, TheConsumersCaptionByTheNamingRule)
{
    ParamSet.CaptionDeviders = {QStringLiteral(", д."), QStringLiteral(" к."), QStringLiteral(" стр."), QStringLiteral("/")};
    struct Row
    {
        // Rule 0 builds the address with the short street name, 1 with the full one, 2 gives the
        // abon text, 3 the trimmed number and block without the street, and 7 nothing. With
        // street, number and block empty, rule 0 falls back to the abon text.
        int rule;
        // When cod is given it follows the caption after the Vvod divider, as in "5/В1". An empty
        // divider becomes a comma, "A-17,В1", and with nothing before it cod stands alone with no
        // divider.
        const char *street, *shortCap, *number, *block, *abon, *cod, *vvod;
        const char *caption;
    } rows[] = {
        {0, "улица Ленина", "ул. Ленина", "5", "2", "A-17", "", "/", "ул. Ленина, д.5 к.2"},
        {1, "улица Ленина", "ул. Ленина", "5", "2", "A-17", "", "/", "улица Ленина, д.5 к.2"},
        {2, "улица Ленина", "ул. Ленина", "5", "2", "A-17", "", "/", "A-17"},
        {3, "улица Ленина", "ул. Ленина", " 5 ", "2", "A-17", "", "/", "5 к.2"},
        {7, "улица Ленина", "ул. Ленина", "5", "2", "A-17", "", "/", ""},
        {0, "", "", "", "", "A-17", "", "/", "A-17"},
        {3, "", "ул. Ленина", "5", "", "A-17", "В1", "/", "5/В1"},
        {0, "", "", "", "", "", "В1", "/", "В1"},
        {2, "", "", "", "", "A-17", "В1", "", "A-17,В1"},
        {7, "", "", "", "", "A-17", "В1", "/", "В1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption);
        // ConstructCaption is static and reads the rule and the dividers from ParamSet, so both
        // are set before each call.
        ParamSet.ViewObj.PotrNameType = r.rule;
        ParamSet.CaptionDeviders.Vvod = QString::fromUtf8(r.vvod);
        EXPECT_EQ(TPotreb::ConstructCaption(QString::fromUtf8(r.street), QString::fromUtf8(r.shortCap), QString::fromUtf8(r.number),
                                            QString::fromUtf8(r.block), QString(), QString::fromUtf8(r.abon), QString::fromUtf8(r.cod)),
                  QString::fromUtf8(r.caption));
    }
}

TEST_F(NetElems, TheCutKeepsTheOutsideOfTheFirstAndLastCrossingAndNoDoubledPoint)
{
    const TRealPointsArr square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A U open to the top: a horizontal line crosses it four times.
    const TRealPointsArr u{{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}};
    // Going round the ring, pieceA runs from the first vertex to the first crossing, jumps to the
    // last one and goes on to the end; pieceB is the stretch between the two. For the square cut
    // at x = 40, pieceA goes (0, 0), (40, 0), then (40, 100), (0, 100).
    struct Row
    {
        const char *what;
        const TRealPointsArr *figure;
        TRealPoint a, b;
        bool cut;
        // In the U the line y = 60 meets the sides at x = 100, 70, 30 and 0. Only 100 and 0 become
        // points, and the notch goes whole to pieceB. A crossing that falls on a vertex appears
        // once in each piece, not twice.
        TRealPointsArr pieceA, pieceB;
    } rows[] = {
        {"two crossings", &square, {40, -10}, {40, 110}, true, {{0, 0}, {40, 0}, {40, 100}, {0, 100}}, {{40, 0}, {100, 0}, {100, 100}, {40, 100}}},
        {"through a vertex", &square, {120, -10}, {-20, 60}, true, {{0, 0}, {100, 0}, {0, 50}}, {{100, 0}, {100, 100}, {0, 100}, {0, 50}}},
        {"through the first vertex", &square, {-20, -10}, {120, 60}, true, {{0, 0}, {100, 50}, {100, 100}, {0, 100}}, {{0, 0}, {100, 0}, {100, 50}}},
        {"four crossings", &u, {-10, 60}, {110, 60}, true,
         {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, {{100, 60}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}, {0, 60}}},
        {"one crossing", &square, {50, 50}, {50, 150}, false, {}, {}},
        {"none", &square, {200, 0}, {200, 100}, false, {}, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        TRealPointsArr a, b;
        ASSERT_EQ(CutRing(*r.figure, r.a, r.b, a, b), r.cut);
        // Rows without a cut check the return value only. In "one crossing" the segment ends
        // inside the square and is not extended to the far side.
        if (!r.cut)
            continue;
        EXPECT_EQ(a, r.pieceA);
        EXPECT_EQ(b, r.pieceB);
    }
}

TEST_F(NetElems, TwoPiecesOfACutAgreeWithShapelysSplit)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "no python3";
    const TRealPointsArr ring{{0, 0}, {120, 10}, {140, 90}, {60, 130}, {-10, 70}};
    // Both ends lie outside the ring, which is convex, so the line crosses it exactly twice and
    // Shapely's split gives two parts as well.
    const TRealPoint A{30, -20}, B{110, 150};
    TRealPointsArr a, b;
    ASSERT_TRUE(CutRing(ring, A, B, a, b));
    // Seventeen significant digits carry a double to Python without loss, so a difference in area
    // cannot come from the printed text.
    auto coords = [](const TRealPointsArr &p) {
        QStringList c;
        for (const TRealPoint &v : p)
            c << QStringLiteral("(%1,%2)").arg(v.X, 0, 'g', 17).arg(v.Y, 0, 'g', 17);
        return c.join(QLatin1Char(','));
    };
    // The pieces are compared by the area of their symmetric difference, not by their coordinates,
    // because the two sides may start a ring at another vertex or go round it the other way.
    const QString script = QStringLiteral(
                               "from shapely.geometry import Polygon, LineString\n"
                               "from shapely.ops import split\n"
                               "p = Polygon([%1]); mine = [Polygon([%2]), Polygon([%3])]\n"
                               "parts = list(split(p, LineString([%4])).geoms)\n"
                               "ok = len(parts) == 2 and all(any(m.symmetric_difference(q).area < 1e-6 for q in parts) for m in mine)\n"
                               "print('same' if ok else 'differ')\n")
                               .arg(coords(ring), coords(a), coords(b), coords({A, B}));
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    // Pieces that differ do not end up here: the script then prints "differ" and exits with 0, so
    // the mismatch reaches the comparison below.
    if (!r || r->ExitCode != 0)
        GTEST_SKIP() << "python3-shapely is not installed";
    EXPECT_EQ(r->Out.trimmed(), QStringLiteral("same"));
}

TEST_F(NetElems, TheConsumerDrawsItsLinkLineDottedExceptInEditAndInTheNavigationView)
{
    // A square of side 20 at (20, 20) has its centre at (30, 30). With the site at (250, 250) the
    // link line runs along x = y, which lets the test sample it with a single coordinate.
    auto *potr = NewSquare<TPotreb>(obPotr, 1, 20, 20, 20);
    auto *site = New<TTKO_Konteiner>(obTKOKonteiner, 2, 250, 250);
    auto *link = new TLinkObject;
    link->SetLinkByElem(site);
    potr->SetLink(link);
    struct Row
    {
        const char *what;
        TObjPaintMode mode;
        bool edit, line;
    } rows[] = {{"plain", opmScreen, false, true}, {"in edit", opmScreen, true, false}, {"navigation", opmNavigation, false, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Set in every row, so the navigation row is no longer in edit and its missing line is due
        // to the view alone.
        potr->SetInEdit(r.edit);
        TPicture pic(1, r.mode);
        potr->Paint(pic.View);
        // Along the diagonal between the two centres, away from both elements.
        int black = 0;
        // A hundred points are sampled: more than 10 black ones count as a line, and fewer than
        // 100 show that it has gaps.
        for (int x = 100; x < 200; ++x)
            black += pic.At(x, x) == 0;
        EXPECT_EQ(black > 10, r.line) << black;
        EXPECT_LT(black, 100) << "dotted, not solid";
    }
    // A link to an element that is not loaded draws nothing and keeps its id.
    link->SetLinkById(999, 201);
    EXPECT_EQ(link->Elem(), nullptr);
    EXPECT_EQ(link->Id(), 999);
}

TEST_F(NetElems, EachClassDrawsItsExportAsEzdxfReadsIt)
{
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    // Prints one word for each entity of the model space in file order. Polylines add closed or
    // open, the number of points, the width and the colour; other entities give their type name
    // only.
    const char *script = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LWPOLYLINE':
        t += ':%s:%d:%g:%d' % ('closed' if e.closed else 'open', len(e), e.dxf.const_width, e.dxf.color)
    out.append(t)
print(' '.join(out))
)";
    struct Row
    {
        TObjType type;
        bool fill;
        // The order counts: the fill comes before the outline that is drawn over it. The water
        // pipe is exported with fill on and still gives only its open polyline, while the
        // container site gives a hatch too. %1 takes the colour index.
        const char *entities;
    } rows[] = {
        {obHVSTruba, true, "LWPOLYLINE:open:2:0.3:%1"},
        {obEL_KabLine, false, "LWPOLYLINE:open:2:0.3:%1"},
        {obTKORoad, false, "LWPOLYLINE:open:2:0.3:%1"},
        {obTKOKonteiner, true, "HATCH LWPOLYLINE:closed:4:0.1:%1"},
        {obTKOImport, false, "LWPOLYLINE:closed:4:0.1:%1"},
    };
    // Colour 0 goes out as $1E1E1E.
    const int grey = TsgDXFExport::ColorToACI(0x1E1E1E);
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(ObjTypes()[r.type].Cap.toStdString());
        // Point types bring their own outline and need only a position; the other types get their
        // two vertices from NewLine.
        TSchemObject *o = ObjTypes()[r.type].GeomType == gPoint ? New(r.type, ++id) : NewLine<TSchemObject>(r.type, ++id);
        o->SetColBorder(0);
        o->SetColBgnd(0);
        // A visible caption could add an entity of its own to the list. Not every element has a
        // caption, hence the test for null.
        if (o->CapObj)
            static_cast<TTestCaption *>(o->CapObj)->IsVisible = false;
        TsgDXFExport dxf;
        TDXFExportParams params;
        params.Scale = 1;
        o->ExportDXF(dxf, params, 0, r.fill);
        // The directory is deleted at the end of each pass, so the script has to read the file
        // within the same pass.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("e.dxf"));
        ASSERT_TRUE(dxf.SaveToFile(file));
        const auto out = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        // The result is empty when the tool could not be run at all, so it is tested before its
        // exit code and before its error text is quoted.
        ASSERT_TRUE(out && out->ExitCode == 0) << (out ? out->Err.toStdString() : std::string());
        EXPECT_EQ(out->Out.trimmed(), QString::fromUtf8(r.entities).arg(grey));
    }
}
