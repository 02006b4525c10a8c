// The schematic object base: visibility, angle, hit test, date helper, mouse routing by message,
// editor mode and current object, mouse moves, keys, the repaint bracket, data cards, properties.
#include "ObjectModelTestKit.h"
#include "LayerRows.h"
#include "UserTalk.h"
#include "layers/VLLayers.h"
#include "model/ElemPic.h"
#include "platform/core/TextError.h"
#include <QWidget>

namespace {

// The layer manager of a test: element layers 5 (shown) and 6 (hidden, locked).
struct TestLayers
{
    // Installs the manager in the global LayersManadger, so a test has to keep this object in a
    // named variable for its whole body; a temporary would take the layers away again at once.
    TestLayers()
    {
        LayersManadger = new TVLLayersManadger(nullptr, nullptr, nullptr);
        Add(5, true, false, "Видимый");
        Add(6, false, true, "Скрытый");
    }
    // The global is set back to null after the delete, so code that runs after the test does not
    // find a pointer to a freed manager.
    ~TestLayers()
    {
        delete LayersManadger;
        LayersManadger = nullptr;
    }
    // Hangs the new layer directly under layer 0, which the manager must already have once it is
    // constructed.
    void Add(int id, bool vis, bool lock, const char *caption)
    {
        TVLLayer *root = LayersManadger->GetLayerById(0);
        root->AddChild(LayerFromRow({id, 0, 0, caption, vis, lock}, root));
    }
};

using SchemObjectTest = ObjectModelFixture;

} // namespace

// ---------------------------------------------------------------------------------------------
// Visibility
// ---------------------------------------------------------------------------------------------

TEST_F(SchemObjectTest, VisibilityByLayerNetworkAndPeriod)
{
    // Rows with layer 0 refer to the root layer, so their outcome is decided by network, type or
    // period and not by layers 5 and 6.
    const TestLayers layers;
    struct Row
    {
        const char *name;
        TObjType type;
        int layer;
        int objNet;
        int activeNet;     // 0: no active network
        // Read for rows with an active network; the others take AllNetworksEntry() whole, and
        // their -1 is not used.
        int activeBase;
        bool onlyGlobal;   // the type is made IsOnlyGlobal for the row
        double startsIn;   // days from the active date to the object's start
        // Because 0 stands for open-ended, an end on the active date itself cannot be written as
        // 0. The row "last day of the period" uses 0.0001 days, about nine seconds past the active
        // date.
        double endsIn;     // days to its end; 0: open-ended
        bool viewAllPeriods;
        bool visible;
    };
    // Networks of the object: 1 heating shown in the combined view, 2 water not shown.
    const Row rows[] = {
        {"hidden layer", obTKam, 6, 0, 0, -1, false, -1, 0, false, false},
        {"shown layer, no network active", obTKam, 5, 0, 0, -1, false, -1, 0, false, true},
        {"global view: type not shown in it", obPotr, 0, 0, 0, -1, false, -1, 0, false, false},
        {"global view: network in the combined view", obTruba, 0, 1, 0, -1, false, -1, 0, false, true},
        {"global view: network outside it", obHVSTruba, 0, 2, 0, -1, false, -1, 0, false, false},
        {"global view: network not in the list", obTruba, 0, 9, 0, -1, false, -1, 0, false, false},
        {"active network: type only for the global view", obLine, 0, 0, 1, 0, true, -1, 0, false, false},
        {"active network: own network", obTruba, 0, 1, 1, 0, false, -1, 0, false, true},
        {"active network: restricted type, another network", obTruba, 0, 3, 1, 0, false, -1, 0, false, false},
        {"through type, base allowed", obTKam, 0, 3, 2, 2, false, -1, 0, false, true},
        {"through type, base not allowed", obKotel, 0, 3, 2, 2, false, -1, 0, false, false},
        {"unrestricted type without a network", obUsel, 0, 0, 2, 2, false, -1, 0, false, true},
        {"unrestricted type in another network", obUsel, 0, 1, 2, 2, false, -1, 0, false, false},
        {"starts after the active date", obUsel, 0, 0, 0, -1, false, 10, 0, false, false},
        {"starts after it, all periods shown", obUsel, 0, 0, 0, -1, false, 10, 0, true, true},
        {"ended before the active date", obUsel, 0, 0, 0, -1, false, -20, -10, false, false},
        {"open-ended period", obUsel, 0, 0, 0, -1, false, -20, 0, false, true},
        {"last day of the period", obUsel, 0, 0, 0, -1, false, -20, 0.0001, false, true},
    };
    // Networks 3 and 9, which some rows give to the object, are not in this list. In the global
    // view that hides the pipe of network 9, while a through type of network 3 is judged by the
    // base of the active network.
    NetworksManadger.networks = {AllNetworksEntry(), {1, 0, QStringLiteral("Отопление"), true}, {2, 2, QStringLiteral("Вода"), false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTestObject *o = Make(r.type, 100);
        o->SetIdLayer(r.layer);
        o->SetIdNetwork(r.objNet);
        // Dates are counted from the manager's active date and not from the clock, so the rows
        // give the same answer on whatever day the test runs.
        const TDate today = Man().ActivePeriod.aDate;
        o->SetDateB(today + r.startsIn);
        // The open end has to be stored as a plain 0; today + 0 would be a real end date on the
        // active day.
        o->SetDateE(r.endsIn == 0 ? 0 : today + r.endsIn);
        Man().ActiveNetwork = r.activeNet > 0 ? TNetworkRec{r.activeNet, r.activeBase, QStringLiteral("Сеть"), true} : AllNetworksEntry();
        ParamSet.ViewAllPeriods = r.viewAllPeriods;
        ObjTypes()[r.type].IsOnlyGlobal = r.onlyGlobal;
        EXPECT_EQ(o->IsVisible(nullptr), r.visible);
        // The type table is shared by the objects of a type and outlives this one, so the flag
        // must not leak into later rows. A failed EXPECT above does not leave the loop, so this
        // line is still reached.
        ObjTypes()[r.type].IsOnlyGlobal = false;
        // Frees id 100 for the next row, which creates its object under the same id.
        o->Owner()->Del(o);
    }
}

// Two ways of selecting differ in whether they ask for visibility first, so a caller that swaps
// one for the other changes what happens to hidden objects.
TEST_F(SchemObjectTest, SelectionOfAnObjectOnAHiddenLayer)
{
    const TestLayers layers;
    TTestObject *o = Make(obTKam, 1);
    o->SetIdLayer(6);
    o->SetIsSelected(true);
    EXPECT_FALSE(o->IsSelected()) << "SetIsSelected tests visibility";
    // The false passed here is not the new selection state: the object is selected after the call.
    o->Select(false);
    EXPECT_TRUE(o->IsSelected()) << "Select does not";
    o->SetIsSelected(false);
    EXPECT_FALSE(o->IsSelected()) << "unselecting never tests visibility";
}

// The method answers the opposite of what its name suggests: true while the object may be edited,
// false once its layer is locked or its contour is for viewing only.
TEST_F(SchemObjectTest, LockedMeansOpenForEditing)
{
    const TestLayers layers;
    TTestObject *o = Make(obTKam, 1);
    o->SetIdLayer(5);
    o->SetIdKontur(3);
    EXPECT_TRUE(o->IsLocked());
    o->SetIdLayer(6);
    EXPECT_FALSE(o->IsLocked()) << "a locked layer";
    // Back on the open layer, so that the contour alone decides the last answer.
    o->SetIdLayer(5);
    VeiwKonturs.items = {3};
    EXPECT_FALSE(o->IsLocked()) << "a view-only contour";
}

// ---------------------------------------------------------------------------------------------
// Small operations
// ---------------------------------------------------------------------------------------------

TEST_F(SchemObjectTest, AngleStaysWithinOneTurnEachWay)
{
    TTestObject *o = Make(obTKam, 1);
    // Only what goes beyond a full turn is cut, and the sign is kept: 370 becomes 10 and -370
    // becomes -10, but exactly 360 stays 360 and does not become 0.
    const std::pair<double, double> cases[] = {{370, 10}, {-370, -10}, {360, 360}, {-360, -360}, {45, 45}};
    for (const auto &[set, stored] : cases) {
        o->SetAngle(set);
        EXPECT_DOUBLE_EQ(o->GetAngle(), stored) << set;
    }
    o->SetAngle(100);
    // Rotate adds to the stored angle and the sum is cut in the same way: 100 + 300 = 400, which
    // leaves 40.
    o->Rotate(300);
    EXPECT_DOUBLE_EQ(o->GetAngle(), 40);
}

TEST_F(SchemObjectTest, HitTestInWorldOrScreenUnits)
{
    TTestObject *o = Make(obTKam, 1, 100, 200); // rectangle 95..105, 195..205
    // A corner of the rectangle, so points on the border count as hits.
    EXPECT_TRUE(o->HitTest(95, 205, 1));
    EXPECT_FALSE(o->HitTest(94.9, 200, 1));
    // At scale 2 the screen rectangle with no offset is 190..210, 390..410.
    EXPECT_TRUE(o->HitTest(190, 410, 2));
    // The world position of the object misses at scale 2, since 100 lies left of 95 * 2 = 190. A
    // caller that passes world points has to pass scale 1 with them.
    EXPECT_FALSE(o->HitTest(100, 200, 2));
}

TEST_F(SchemObjectTest, SelectionAndIntersectionRectangles)
{
    TTestObject *o = Make(obTKam, 1, 100, 100); // 95..105
    // These rectangles are written left, right, top, bottom, unlike the TRect values further down,
    // which go left, top, right, bottom.
    EXPECT_TRUE(o->InSelectionRect({95, 105, 95, 105})) << "borders included";
    // The object reaches from 95 and the selection starts at 96, so it is covered in part;
    // selection needs the whole rectangle inside.
    EXPECT_FALSE(o->InSelectionRect({96, 200, 0, 200}));
    EXPECT_TRUE(o->IntersectRect({100, 120, 100, 120})) << "the origin on the border";
    // This area overlaps the object's rectangle 95..105 but begins at x = 101, past its origin at
    // x = 100. The test goes by the origin and not by the rectangle.
    EXPECT_FALSE(o->IntersectRect({101, 120, 0, 120}));
    TTestObject *touching = Make(obTKam, 2, 110, 100); // 105..115: touches only
    TTestObject *overlapping = Make(obTKam, 3, 109, 100);
    // With half a side of 5, the object at 110 begins at 105, exactly where the first one ends,
    // and a shared border is no intersection. The one at 109 begins at 104 and overlaps by 1.
    EXPECT_FALSE(o->Intersect(touching));
    EXPECT_TRUE(o->Intersect(overlapping));
    EXPECT_FALSE(o->Intersect(nullptr));
}

TEST_F(SchemObjectTest, PeriodOfDates)
{
    TTestObject *o = Make(obTKam, 1);
    // A fixed serial day makes the borders exact: a start on 45000 is already inside the period,
    // an end on 44999 is past, a start on 45001 is still to come.
    Man().ActivePeriod.aDate = 45000;
    o->SetDateB(45000);
    o->SetDateE(0);
    EXPECT_TRUE(o->InPeriod()) << "from its first day, open-ended";
    o->SetDateE(44999);
    EXPECT_FALSE(o->InPeriod());
    o->SetDateB(45001);
    // The end is opened again, so the later start is the sole reason for the refusal.
    o->SetDateE(0);
    EXPECT_FALSE(o->InPeriod());
}

TEST(SchemObjectHelpers, MaskedDates)
{
    struct Row
    {
        const char *text;
        double serial; // 0: no date
    };
    // Serial 45292 is 1 January 2024, counted in days from 30 December 1899. Text after a full
    // date is ignored, and 31 February gives no date instead of rolling over into March.
    const Row rows[] = {
        {"  .  .    ", 0},
        {"", 0},
        {"01.01.2024", 45292},
        {"01.01.2024 дополнение", 45292},
        {"31.02.2024", 0},
        {"не дата", 0},
    };
    for (const Row &r : rows)
        EXPECT_DOUBLE_EQ(MaskDateToDate(QString::fromUtf8(r.text)), r.serial) << r.text;
    // Starts at a value other than 0, to show that an empty mask overwrites the variable and does
    // not leave the old date in it.
    TDate d = 7;
    MaskDateToVar(QStringLiteral("  .  .    "), d);
    EXPECT_DOUBLE_EQ(d, 0);
}

TEST(SchemObjectHelpers, MessagePointKeepsSignedHalves)
{
    // Both coordinates travel as 16-bit halves of one parameter. Read without their sign, -5 would
    // come back as 65531, and a drag past the left or top edge of a window would jump.
    const TMessage m = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, -5, 32000);
    EXPECT_EQ(m.X(), -5);
    EXPECT_EQ(m.Y(), 32000);
    // MK_LBUTTON is 1 and MK_SHIFT is 4, so the key mask is 5.
    EXPECT_EQ(m.WParam, 5u);
    TMessage c = m;
    // A consumed message carries Result 1 and has its code cleared to 0, so it no longer looks
    // like a mouse press to code that gets it later.
    c.Consume();
    EXPECT_EQ(c.Result, 1);
    EXPECT_EQ(c.Msg, 0u);
}

// ---------------------------------------------------------------------------------------------
// Mouse routing
// ---------------------------------------------------------------------------------------------

namespace {

// Chooses the class of the test object: TTestObject, TTestPoly or TTestEdge. The routing depends
// on it as well as on the type code.
enum class Klass { Point, Poly, Edge };
// Tells which object is the manager's current one when the message arrives: none, the one under
// test, or a second object far from the click.
enum class Cur { None, Self, Other };

// One message sent to one object in a given editor state, with the answer, the calls and the state
// expected afterwards.
struct RouteRow
{
    const char *name;
    TObjType type;
    Klass klass;
    TSchemModeSet modes;
    TEditOper oper;
    Cur cur;
    int objNet;      // the object's network; the active one is 1
    bool hit;        // the click lies on the object
    // An object still being drawn is not ready. For most classes the button release then just
    // makes it ready and does no more.
    bool ready;
    unsigned msg;
    unsigned keys;
    // Separate from result: a move over an unready object and a double click are answered with
    // true, yet leave the message's Result at 0.
    bool handled;    // MessageHandler's answer
    // Compared as a whole, so an empty string says that none of the logged methods was called, not
    // that the calls do not matter.
    const char *log; // what the object was asked, in order
    // True needs both: the object is the manager's current one and its own InEdit flag is set.
    bool edited;     // the object is the current one in edit afterwards
    int result;      // the message's Result afterwards
};

} // namespace

TEST_F(SchemObjectTest, MessageRoutingByMessageModeAndCurrentObject)
{
    // Rows with objNet 2 thus belong to a network that is not active: the object still gets
    // DoLButtonDown but is not taken into edit. An object with network 0 is.
    Man().ActiveNetwork = {1, 0, QStringLiteral("Отопление"), true};
    NetworksManadger.networks = {AllNetworksEntry(), {1, 0, QStringLiteral("Отопление"), true}};
    const TSchemModeSet info{mdInfo}, edit{mdEdit}, del{mdDelete}, move{mdMoveScreen}, editSel{mdEdit, mdSelect},
        editGroup{mdEdit, mdGroupEdit};
    const RouteRow rows[] = {
        {"info click opens the card", obTKam, Klass::Point, info, opNil, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown GetInfo", false, 1},
        {"a miss is not taken", obTKam, Klass::Point, info, opNil, Cur::None, 1, false, true, WM_LBUTTONDOWN, MK_LBUTTON, false, "", false, 0},
        {"another current object takes everything", obTKam, Klass::Point, edit, opNil, Cur::Other, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, false, "", false, 0},
        {"the current object takes a press off itself and does not act on it", obTKam, Klass::Point, edit, opNil, Cur::Self, 1, false, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "", true, 1},
        {"screen drag passes everything on", obTKam, Klass::Point, move, opNil, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, false, "", false, 0},
        {"edit click takes the object into edit", obTKam, Klass::Point, edit, opNil, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown", true, 1},
        {"edit click on an element of no network", obTKam, Klass::Point, edit, opNil, Cur::None, 0, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown", true, 1},
        {"another network's element is not taken into edit", obTKam, Klass::Point, edit, opNil, Cur::None, 2, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown", false, 1},
        {"delete mode deletes", obTKam, Klass::Point, del, opNil, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown DeleteObj", false, 1},
        {"new polygon gets its vertices", obLine, Klass::Poly, edit, opNew, Cur::Self, 1, true, false, WM_LBUTTONDOWN, MK_LBUTTON, true, "AddVertex 1 10 20 DoLButtonDown", true, 1},
        {"vertices added at the start", obLine, Klass::Poly, edit, opAddPointB, Cur::Self, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, true, "AddVertex 5 10 20 DoLButtonDown", true, 1},
        {"a pipe split goes to the edge", obTruba, Klass::Edge, edit, opDevideUch, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "Devide 18 -1", false, 1},
        {"a point object is not split", obTKam, Klass::Point, edit, opDevideUch, Cur::None, 1, true, true, WM_LBUTTONDOWN, MK_LBUTTON, true, "DoLButtonDown", true, 1},
        {"release of an unready point only readies it", obTKam, Klass::Point, edit, opNil, Cur::Self, 1, true, false, WM_LBUTTONUP, MK_LBUTTON, true, "", true, 1},
        {"release of an unready free line only readies it", obRoad, Klass::Poly, edit, opNil, Cur::Self, 1, true, false, WM_LBUTTONUP, 0, true, "", true, 1},
        {"release of a ready object", obTKam, Klass::Point, edit, opNil, Cur::Self, 1, true, true, WM_LBUTTONUP, 0, true, "DoLButtonUp", true, 1},
        {"release in selection mode", obTKam, Klass::Point, editSel, opNil, Cur::Self, 1, true, true, WM_LBUTTONUP, 0, true, "", true, 1},
        {"release in group edit", obTKam, Klass::Point, editGroup, opNil, Cur::Self, 1, true, true, WM_LBUTTONUP, 0, true, "", true, 1},
        {"move of a ready object", obTKam, Klass::Point, edit, opNil, Cur::Self, 1, true, true, WM_MOUSEMOVE, MK_LBUTTON, true, "DoMouseMove", true, 1},
        {"move of an unready object", obTKam, Klass::Point, edit, opNil, Cur::Self, 1, true, false, WM_MOUSEMOVE, MK_LBUTTON, true, "", true, 0},
        {"move in selection mode", obTKam, Klass::Point, editSel, opNil, Cur::Self, 1, true, true, WM_MOUSEMOVE, MK_LBUTTON, true, "", true, 0},
        {"right press in info mode opens the results", obTKam, Klass::Point, info, opNil, Cur::None, 1, true, true, WM_RBUTTONDOWN, MK_RBUTTON, true, "DoRButtonDown GetResult", false, 1},
        {"right press in info mode, type without results", obLine, Klass::Poly, info, opNil, Cur::None, 1, true, true, WM_RBUTTONDOWN, MK_RBUTTON, true, "DoRButtonDown", false, 1},
        {"right release", obTKam, Klass::Point, edit, opNil, Cur::None, 1, true, true, WM_RBUTTONUP, 0, true, "DoRButtonUp", false, 1},
        {"a double click is taken and ignored", obTKam, Klass::Point, edit, opNil, Cur::None, 1, true, true, WM_LBUTTONDBLCLK, MK_LBUTTON, true, "", false, 0},
    };
    TTestSchemForm &w = AddWindow();
    const QList<TObjType> edges{obTruba, obHVSTruba, obDrTruba, obTKORoad, obEL_AirLine, obEL_KabLine};
    for (const RouteRow &r : rows) {
        SCOPED_TRACE(r.name);
        TSchemObject *o = nullptr;
        if (r.klass == Klass::Poly)
            o = Make<TTestPoly>(r.type, 7, 15, 25);
        else if (r.klass == Klass::Edge)
            o = Make<TTestEdge>(r.type, 7, 15, 25);
        else
            o = Make(r.type, 7, 15, 25); // 10..20, 20..30
        // Stands at 400, 400, away from both click points, and serves as the current object in the
        // row where another object holds the editor.
        TTestObject *other = Make(obUsel, 8, 400, 400);
        o->SetIdNetwork(r.objNet);
        o->SetIsReady(r.ready);
        // The whole editor state is set again for each row, because handling a message may change
        // the operation, the object mode and the current object.
        SchemState.fMode = r.modes;
        SchemState.SetOper(r.oper);
        Man().SetCurrObjType(obUsel);
        Man().SetCurrObjMode(omMove);
        Man().SetCurrVertex(-1);
        Man().SetCurrObj(r.cur == Cur::Self ? o : r.cur == Cur::Other ? other : nullptr);
        // A row with Self starts with the object both current and in edit, the same pair that the
        // edited column tests at the end.
        if (r.cur == Cur::Self)
            o->SetInEdit(true);
        // Emptied after the setup, so that the row's log holds just the calls caused by the
        // message.
        ObjectLog().clear();
        // The object at 15, 25 covers 10..20 by 20..30, so (10, 20) hits its corner, while (300,
        // 300) misses this object and the other one.
        TMessage m = r.hit ? TMessage::Make(r.msg, r.keys, 10, 20) : TMessage::Make(r.msg, r.keys, 300, 300);
        EXPECT_EQ(o->MessageHandler(&w, m), r.handled);
        QStringList got;
        // A log line starts with the object's id, as in "7 DoLButtonDown"; taking the sections
        // from 1 on drops the id, so the rows need not repeat it.
        for (const QString &line : ObjectLog())
            got << line.section(QLatin1Char(' '), 1);
        EXPECT_EQ(got.join(QLatin1Char(' ')), QString::fromUtf8(r.log));
        EXPECT_EQ(Man().CurrObj() == o && o->InEdit(), r.edited);
        EXPECT_EQ(m.Result, r.result);
        // A release leaves the object ready whether it was so before or not, also in the rows
        // where nothing is logged.
        if (r.msg == WM_LBUTTONUP) {
            EXPECT_TRUE(o->IsReady());
        }
        // Let go before the objects are deleted, so the next row does not begin with what the
        // deletion of a current object sets off.
        Man().SetCurrObj(nullptr);
        o->Owner()->Del(o);
        other->Owner()->Del(other);
    }
    // The six edge types go straight on to DoLButtonUp while they are drawn (not ready).
    for (TObjType t : edges) {
        SCOPED_TRACE(ObjTypes()[t].Cap.toStdString());
        TTestEdge *e = Make<TTestEdge>(t, 9, 15, 25);
        e->SetIdNetwork(1);
        // Where an unready point or free line is just made ready by the release, these types must
        // also get the call, or the drawing of an edge would not learn of the release.
        e->SetIsReady(false);
        SchemState.fMode = edit;
        Man().SetCurrObj(e);
        ObjectLog().clear();
        TMessage m = TMessage::Make(WM_LBUTTONUP, 0, 10, 20);
        EXPECT_TRUE(e->MessageHandler(&w, m));
        // The id is kept here, so the comparison demands exactly one call, made on this very edge.
        EXPECT_EQ(ObjectLog(), QStringList{QStringLiteral("9 DoLButtonUp")});
        Man().SetCurrObj(nullptr);
        e->Owner()->Del(e);
    }
}

TEST_F(SchemObjectTest, MessagesAlreadyTakenOrForDeletedObjects)
{
    TTestSchemForm &w = AddWindow();
    TTestObject *o = Make(obUsel, 1, 15, 25);
    SchemState.fMode = {mdEdit};
    TMessage taken = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    // A Result other than 0 says that an earlier object took the message. The click lies on this
    // object, and the handler still has to decline it.
    taken.Result = 1;
    EXPECT_FALSE(o->MessageHandler(&w, taken));
    // Marks the object as deleted without freeing it, so the pointer may still be used below;
    // freeing goes through Owner()->Del.
    o->DeleteObj(false);
    TMessage fresh = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    EXPECT_FALSE(o->MessageHandler(&w, fresh));
    // Neither refused press may have taken the object into edit as a side effect.
    EXPECT_EQ(Man().CurrObj(), nullptr);
}

TEST_F(SchemObjectTest, NewObjectsTakeTheirModeFromTheOperation)
{
    TTestSchemForm &w = AddWindow();
    int statusRefreshed = 0;
    SchemObjectLinks.UpdateEditorStatus = [&](bool) { ++statusRefreshed; };
    SchemState.fMode = {mdEdit};
    struct Row
    {
        Klass klass;
        TEditOper oper;
        TObjMode mode;
        TEditOper after;
    };
    const Row rows[] = {
        {Klass::Poly, opNew, omVertex, opAddPointE},
        {Klass::Point, opNew, omMove, opNew},
        {Klass::Poly, opGeomRect, omGeomRect, opGeomRect},
    };
    for (const Row &r : rows) {
        // The cast gives both branches of the conditional a common type; pointers to the two test
        // classes would not convert to one another.
        TSchemObject *o = r.klass == Klass::Poly ? static_cast<TSchemObject *>(Make<TTestPoly>(obLine, 3, 15, 25))
                                                 : Make(obTKam, 3, 15, 25);
        // No row expects omRotate, so the mode found afterwards must have been set by the handler
        // and cannot be a leftover.
        Man().SetCurrObjMode(omRotate);
        SchemState.SetOper(r.oper);
        Man().SetCurrObj(o);
        // Reset after the operation and the current object are set, so that a refresh caused by
        // the setup is not counted as the handler's.
        statusRefreshed = 0;
        TMessage m = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
        EXPECT_TRUE(o->MessageHandler(&w, m));
        EXPECT_EQ(Man().CurrObjMode(), r.mode);
        // A polygon goes on from opNew to opAddPointE with its first press, while a point object
        // stays in opNew and a rectangle in opGeomRect.
        EXPECT_EQ(SchemState.fOper, r.after);
        EXPECT_GE(statusRefreshed, 1);
        Man().SetCurrObj(nullptr);
        o->Owner()->Del(o);
    }
}

TEST_F(SchemObjectTest, HeldVertexFollowsTheCursorAndSnapsOnRelease)
{
    TTestSchemForm &w = AddWindow();
    TTestPoly *p = Make<TTestPoly>(obLine, 4, 15, 25);
    SchemState.fMode = {mdEdit};
    Man().SetCurrObj(p);
    p->SetInEdit(true);
    Man().SetCurrObjMode(omVertex);
    // The test polygon reports this index as the vertex under the cursor; the press then makes it
    // the manager's current vertex.
    p->VertexUnderCursor = 2;
    TMessage down = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    p->MessageHandler(&w, down);
    EXPECT_EQ(Man().CurrVertex(), 2);
    // The press stores its point in the window; DoMouseMove measures the travel of the next move
    // from there.
    EXPECT_EQ(w.CurrMovePoint, (TPoint{10, 20}));
    // Drops the calls made by the press, so that the first entry below belongs to the release.
    ObjectLog().clear();
    TMessage up = TMessage::Make(WM_LBUTTONUP, 0, 10, 20);
    p->MessageHandler(&w, up);
    // The position of the held vertex is updated before anything else that the release logs.
    EXPECT_EQ(ObjectLog().first(), QStringLiteral("4 UpdateVertexPos 2"));
}

TEST_F(SchemObjectTest, PiezometerPickingMarksNodes)
{
    TTestSchemForm &w = AddWindow();
    bool picking = true;
    SchemObjectLinks.PezoWayPicking = [&] { return picking; };
    // Mirrors the markers on the screen through the two hooks: one adds the id of an object, the
    // other takes an id out again.
    QList<int> markers;
    SchemObjectLinks.AddPezoMarker = [&](TSchemObject *o) { markers << o->Id(); };
    SchemObjectLinks.DeletePezoMarker = [&](int id) { markers.removeAll(id); };
    SchemState.fMode = {mdInfo};
    TTestObject *node = Make(obTKam, 11, 15, 25);
    TTestObject *line = Make(obLine, 12, 15, 25);
    TMessage m = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    // A plain click toggles: it sets OnWay, adds the node to PezoRoutePoints and asks for a
    // marker, and a second click undoes the three together.
    EXPECT_TRUE(node->MessageHandler(&w, m));
    EXPECT_TRUE(node->OnWay());
    EXPECT_EQ(PezoRoutePoints, QVector<TSchemObject *>{node});
    EXPECT_EQ(markers, QList<int>{11});
    // A new message is made for each click, because one that was taken keeps its Result and would
    // be declined the next time.
    TMessage again = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    node->MessageHandler(&w, again);
    EXPECT_FALSE(node->OnWay());
    EXPECT_TRUE(PezoRoutePoints.isEmpty());
    EXPECT_TRUE(markers.isEmpty());
    TMessage shift = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 10, 20);
    node->MessageHandler(&w, shift);
    EXPECT_FALSE(node->OnWay()) << "only a plain left click picks";
    TMessage onLine = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 20);
    line->MessageHandler(&w, onLine);
    EXPECT_FALSE(line->OnWay()) << "only node types are route points";
    // A freed route point leaves the list.
    node->ToggleOnWay();
    // PezoRoutePoints holds bare pointers, so a node that is freed while on the route has to be
    // taken out, or the list would point to freed memory.
    node->Owner()->Del(node);
    EXPECT_TRUE(PezoRoutePoints.isEmpty());
}

TEST_F(SchemObjectTest, RightClicksSelectMarkAndOfferTheDrawOrderMenu)
{
    TTestSchemForm &w = AddWindow();
    TTestObject *o = Make(obTKam, 21, 15, 25);
    SchemState.fMode = {mdEdit, mdSelect};
    TTestObject *selectedBefore = Make(obTKam, 22, 300, 300);
    // Selected beforehand, this object explains the lengths below: 2 with the clicked object, 1
    // once that one is unselected again.
    selectedBefore->Select(false);
    TMessage ctrl = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 10, 20);
    o->MessageHandler(&w, ctrl);
    EXPECT_TRUE(o->IsSelected());
    EXPECT_EQ(ctrl.Result, 1);
    EXPECT_EQ(o->Owner()->OperLength(), 2) << "the operation lists are rebuilt";
    // In the current contour only: another contour stays unselected, the lists are rebuilt.
    ParamSet.SelCurrKont = true;
    // The active contour is 5 and the object moves to 6, so the next Ctrl click still unselects it
    // but the one after cannot select it.
    Man().ActiveKontur.Id = 5;
    o->SetIdKontur(6);
    TMessage off = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 10, 20);
    o->MessageHandler(&w, off);
    EXPECT_FALSE(o->IsSelected()) << "unselecting always works";
    TMessage on = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 10, 20);
    o->MessageHandler(&w, on);
    EXPECT_FALSE(o->IsSelected());
    EXPECT_EQ(on.Result, 0) << "nothing changed";
    EXPECT_EQ(o->Owner()->OperLength(), 1);
    // A pending group edit refuses with a message.
    TUserTalk box;
    // The group mode is added to the selection mode, so the click would still select if no group
    // edit were pending.
    SchemState.fMode = {mdEdit, mdSelect, mdGroupEdit};
    SchemObjectLinks.GroupEditPending = [] { return true; };
    // The contour limit is switched off, so the pending group edit is the one reason left for the
    // refusal.
    ParamSet.SelCurrKont = false;
    TMessage refused = TMessage::Make(WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, 10, 20);
    o->MessageHandler(&w, refused);
    EXPECT_FALSE(o->IsSelected());
    EXPECT_EQ(box.Boxes, QStringList{QStringLiteral("Сперва завершите операции группового редактирования!")});
    // The draw-order menu: edit mode, no current object, no keys.
    SchemState.fMode = {mdEdit};
    QString menu;
    // Records the arguments as text: 1 if the window is the one clicked, then the object's id, its
    // type code and the cursor point. For this object that gives "1 21 3 10,20".
    SchemObjectLinks.PopupZBufMenu = [&](TSchemFormBase *s, TSchemObject *obj, int typeInd, TPoint at) {
        menu = QStringLiteral("%1 %2 %3 %4,%5").arg(s == &w).arg(obj->Id()).arg(typeInd).arg(at.X).arg(at.Y);
    };
    TMessage up = TMessage::Make(WM_RBUTTONUP, 0, 10, 20);
    o->MessageHandler(&w, up);
    EXPECT_EQ(menu, QStringLiteral("1 21 3 10,20"));
    // Emptied first, so that text left from the plain release cannot pass for a menu opened with
    // Shift held.
    menu.clear();
    TMessage upShift = TMessage::Make(WM_RBUTTONUP, MK_SHIFT, 10, 20);
    o->MessageHandler(&w, upShift);
    EXPECT_TRUE(menu.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Mouse moves and keys
// ---------------------------------------------------------------------------------------------

TEST_F(SchemObjectTest, DragByButtonsAndKeys)
{
    TTestSchemForm &w = AddWindow();
    // At scale 2 the mouse travel of 8 and 4 pixels is a shift of 4 and 2 world units.
    w.View.dScale = 2;
    SchemState.fMode = {mdEdit};
    struct Row
    {
        const char *name;
        TObjMode mode;
        unsigned keys;
        bool continueSnap;
        // In the turning rows the travel gives 4, a tenth of it with Shift and half of it with
        // Ctrl; the origin stays where it is.
        double dx, dy, angle; // expected change of the origin (world units) and of the angle
    };
    // The mouse travels (+8, +4) pixels.
    const Row rows[] = {
        {"move", omMove, MK_LBUTTON, false, 4, 2, 0},
        {"move with Shift: horizontal", omMove, MK_LBUTTON | MK_SHIFT, false, 4, 0, 0},
        {"move with Shift along a continuation", omMove, MK_LBUTTON | MK_SHIFT, true, 4, 2, 0},
        {"move with Ctrl: vertical", omVertex, MK_LBUTTON | MK_CONTROL, false, 0, 2, 0},
        {"turn", omRotate, MK_LBUTTON, false, 0, 0, 4},
        {"turn with Shift", omRotate, MK_LBUTTON | MK_SHIFT, false, 0, 0, 0.4},
        {"turn with Ctrl", omRotate, MK_LBUTTON | MK_CONTROL, false, 0, 0, 2},
        {"no button", omMove, 0, false, 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        TTestObject *o = Make(obTKam, 1, 100, 100);
        Man().SetCurrObjMode(r.mode);
        // Shift normally holds the drag horizontal. While the snap follows a continuation, that
        // limit is lifted and the vertical part of 2 goes through too.
        SchemState.Privyazka.tip = r.continueSnap ? TPrivyazkaType::ptContinue : TPrivyazkaType::ptNil;
        // The handler moves this point along with the cursor, so it is put back for each row; the
        // travel is the difference to (18, 14).
        w.CurrMovePoint = {10, 10};
        TMessage m = TMessage::Make(WM_MOUSEMOVE, r.keys, 18, 14);
        o->DoMouseMove(&w, m);
        EXPECT_DOUBLE_EQ(o->Xo(), 100 + r.dx);
        EXPECT_DOUBLE_EQ(o->Yo(), 100 + r.dy);
        EXPECT_DOUBLE_EQ(o->GetAngle(), r.angle);
        // A move without a button does not shift the starting point either: it stays at (10, 10).
        EXPECT_EQ(w.CurrMovePoint, (r.keys ? TPoint{18, 14} : TPoint{10, 10}));
        EXPECT_EQ(o->XorPaint(), r.keys && r.mode != omRotate);
        o->Owner()->Del(o);
    }
    // Outside edit mode nothing moves.
    SchemState.fMode = {mdInfo};
    TTestObject *o = Make(obTKam, 1, 100, 100);
    Man().SetCurrObjMode(omMove);
    // The last row left the starting point at (10, 10), so in edit mode this drag would move the
    // origin by 20 / 2 = 10.
    TMessage m = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, 30, 30);
    o->DoMouseMove(&w, m);
    EXPECT_DOUBLE_EQ(o->Xo(), 100);
}

TEST_F(SchemObjectTest, ArrowAndLetterKeysMove)
{
    TTestObject *o = Make(obTKam, 1, 100, 100);
    const std::tuple<int, double, double> keys[] = {{Qt::Key_Right, 2, 0}, {Qt::Key_D, 2, 0}, {Qt::Key_Left, -2, 0}, {Qt::Key_A, -2, 0},
                                                    {Qt::Key_Down, 0, 2}, {Qt::Key_S, 0, 2}, {Qt::Key_Up, 0, -2}, {Qt::Key_W, 0, -2},
                                                    {Qt::Key_Q, 0, 0}};
    for (const auto &[key, dx, dy] : keys) {
        // The moves add up from key to key, so the shift is measured from the position before each
        // press. The third argument of KeyPress is the step, here 2.
        const TRealPoint before = o->Position();
        o->KeyPress(nullptr, unsigned(key), 2);
        EXPECT_DOUBLE_EQ(o->Xo() - before.X, dx) << key;
        EXPECT_DOUBLE_EQ(o->Yo() - before.Y, dy) << key;
    }
    EXPECT_EQ(o->FrameRect().Left, o->Xo() - 5) << "the rectangle follows";
}

// ---------------------------------------------------------------------------------------------
// Repaint bracket
// ---------------------------------------------------------------------------------------------

TEST_F(SchemObjectTest, RepaintBracketOverTwoWindows)
{
    TTestSchemForm &a = AddWindow();
    TTestSchemForm &b = AddWindow();
    // A screen point is the world point times the scale, less the offset. The left edge is 95.5 *
    // 2 - 100 = 91 and the top edge 95.5 * 2 - 50 = 141.
    b.View.dScale = 2;
    b.View.DeltaX = 100;
    b.View.DeltaY = 50;
    TTestObject *o = Make(obTKam, 1, 100.5, 100.5); // 95.5..105.5
    // Opens the bracket: the area the object covers now is added to the pending area of each
    // window, before the object moves away from it.
    o->BeginUpdate(false);
    EXPECT_EQ(a.UpdateRect, (TRect{95, 95, 106, 106})) << "rounded outwards";
    EXPECT_EQ(b.UpdateRect, (TRect{91, 141, 111, 161}));
    // The last argument is false because the bracket is already open; with true the call would
    // make a bracket of its own, as further down.
    o->OffsetObj(20, 0, false);
    // Adds the new area and repaints the union once per window. In the first window 95..106 and
    // 115..126 join to 95..126, so the old picture is wiped as well.
    o->EndUpdate(true);
    ASSERT_EQ(a.Invalidated.size(), 1u);
    EXPECT_EQ(a.Invalidated[0], (TRect{95, 95, 126, 106})) << "the old and the new area";
    ASSERT_EQ(b.Invalidated.size(), 1u);
    EXPECT_EQ(b.Invalidated[0], (TRect{91, 141, 151, 161}));
    EXPECT_EQ(a.UpdateRect, TRect{}) << "the pending area is emptied";
    EXPECT_EQ(b.UpdateRect, TRect{});
    // One bracketed change: OffsetObj with an update.
    a.Invalidated.clear();
    o->OffsetObj(-20, 0, true);
    // Old and new position have changed places since the first move, so the union is the same
    // rectangle, and it is again repainted in a single step.
    ASSERT_EQ(a.Invalidated.size(), 1u);
    EXPECT_EQ(a.Invalidated[0], (TRect{95, 95, 126, 106}));
    // AddToUpdate only adds to the pending area.
    a.Invalidated.clear();
    a.UpdateRect = {0, 0, 10, 10};
    // The object is back at 95..106 on the screen; joined with the pending 0..10 this gives
    // 0..106, and nothing is repainted yet.
    o->AddToUpdate();
    EXPECT_EQ(a.UpdateRect, (TRect{0, 0, 106, 106}));
    EXPECT_TRUE(a.Invalidated.empty());
    // PaintAllWindows repaints every window but the sender.
    a.Invalidated.clear();
    b.Invalidated.clear();
    o->PaintAllWindows(&a);
    EXPECT_TRUE(a.Invalidated.empty());
    EXPECT_EQ(b.Invalidated.size(), 1u);
}

TEST_F(SchemObjectTest, FullScreenAreaHoldsIconsAndCaption)
{
    TTestSchemForm &w = AddWindow();
    TTestObject *o = Make(obTKam, 1, 100, 100); // 95..105
    TElem_Pic pic(QImage(26, 26, QImage::Format_ARGB32));
    o->UpdatePic(&pic, true);
    // Adding the same picture a second time has no effect, so the count stays 1 and a single
    // removal below is enough.
    o->UpdatePic(&pic, true);
    EXPECT_EQ(o->PicsCount(), 1);
    // With icons switched off, the picture the object still holds adds nothing to its area.
    ParamSet.ViewObj.VisTK_Icons = false;
    EXPECT_EQ(o->FullScreenRect(w.View), (TRect{95, 95, 105, 105}));
    // Now the area is the union of both: the top edge 95 comes from the object, and 86, 114 and
    // 133 come from the icon row, which is wider than the object. Repainting just the object would
    // leave parts of the icons behind.
    ParamSet.ViewObj.VisTK_Icons = true;
    // The icon row under the middle (100, 106): 86..114, 106..133.
    EXPECT_EQ(o->FullScreenRect(w.View), (TRect{86, 95, 114, 133}));
    o->UpdatePic(&pic, false);
    EXPECT_EQ(o->PicsCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Data cards and properties
// ---------------------------------------------------------------------------------------------

namespace {

// A card that registers itself as the data-card base does.
class TTestCard : public QWidget, public TVLPassport
{
public:
    explicit TTestCard(QWidget *Owner) : QWidget(Owner)
    {
        ++Made;
        // The card is listed before Init runs, so a card whose Init throws has to be destroyed to
        // get off the list again; its destructor does that.
        ObjectsManadger->AddPassport(this);
    }
    ~TTestCard() override { ObjectsManadger->DelPassport(this); }
    // Fail chooses how opening goes wrong: 1 throws EAbort, whose text is shown to the user, 2 a
    // standard exception, which is not shown.
    void Init(TSchemObject *e) override
    {
        if (Fail == 1)
            throw EAbort(QStringLiteral("Паспорт недоступен"));
        if (Fail == 2)
            throw std::runtime_error("failed");
        fId = e->Id();
    }
    int Id() const override { return fId; }
    QWidget *Form() override { return this; }

    // Made and Fail are static because the card is created inside GetInfo, out of the test's
    // reach; they keep their values until a test sets them again.
    static inline int Made = 0;
    static inline int Fail = 0;
    int fId = -1;
};

// Has the form of the entry PassportClass in the type table, through which GetInfo creates the
// card.
TVLPassport *MakeTestCard(QWidget *Owner)
{
    return new TTestCard(Owner);
}

} // namespace

TEST_F(SchemObjectTest, DataCardOpensOnceAndFailuresReleaseIt)
{
    // Declared before the card is made, and it has to outlive it, as it becomes the card's parent
    // widget.
    QWidget owner;
    SchemObjectLinks.MainWindow = [&] { return &owner; };
    ObjTypes()[obTKam].PassportClass = &MakeTestCard;
    TTestObject *o = Make(obTKam, 31);
    TTestCard::Made = 0;
    TTestCard::Fail = 0;
    o->GetInfo();
    ASSERT_EQ(Man().PassportsCount(), 1);
    EXPECT_EQ(Man().GetPassport(31)->Id(), 31);
    EXPECT_EQ(Man().GetPassport(31)->Form()->parentWidget(), &owner);
    o->GetInfo();
    EXPECT_EQ(TTestCard::Made, 1) << "an open card is brought forward";
    // The open card has to go first, or the next GetInfo would bring it forward and not reach the
    // failing Init.
    Man().ClearPassports();
    TUserTalk box;
    TTestCard::Fail = 1;
    o->GetInfo();
    EXPECT_EQ(Man().PassportsCount(), 0);
    EXPECT_EQ(box.Boxes, QStringList{QStringLiteral("Паспорт недоступен")});
    TTestCard::Fail = 2;
    o->GetInfo();
    EXPECT_EQ(Man().PassportsCount(), 0);
    // The list of boxes still holds the one text from the first failure.
    EXPECT_EQ(box.Boxes.size(), 1) << "other failures are silent";
    // Takes the test's factory out of the shared type table, which also sets up the case of a type
    // without a card.
    ObjTypes()[obTKam].PassportClass = nullptr;
    TTestCard::Fail = 0;
    o->GetInfo();
    EXPECT_EQ(Man().PassportsCount(), 0) << "a type without a card opens none";
    // Every entry of a card listed twice goes.
    TTestCard card(nullptr);
    // The constructor has already listed the card, so this adds it a second time. One DelPassport
    // must clear both entries, and the destructor's own call then finds none.
    Man().AddPassport(&card);
    Man().DelPassport(&card);
    EXPECT_EQ(Man().PassportsCount(), 0);
}

TEST_F(SchemObjectTest, PropertiesOfTheBase)
{
    const TestLayers layers;
    TTestObject *o = Make(obTKam, 41);
    o->SetIdLayer(5);
    TElemProperties props = o->GetProperties();
    ASSERT_EQ(props.size(), 3u);
    QStringList text;
    for (auto &p : props) {
        // The value is read from the object by Update and given out by ToString, so Update has to
        // come first and again after the object changes.
        p->Update();
        EXPECT_FALSE(p->isEditable);
        text << p->Name + QLatin1Char('=') + p->ToString(-1);
    }
    EXPECT_EQ(text, (QStringList{QStringLiteral("Идентификатор=41"), QStringLiteral("Тип элемента=Камера"), QStringLiteral("Слой=Видимый")}));
    // Layer 77 is not in the manager; the property then shows an empty text and does not fail.
    o->SetIdLayer(77);
    props[2]->Update();
    EXPECT_EQ(props[2]->ToString(-1), QString()) << "an unknown layer";
}

TEST_F(SchemObjectTest, CurrentObjectFillsTheInspectorOnlyInEditMode)
{
    int filled = 0, cleared = 0;
    SchemObjectLinks.FillProperties = [&](TElemProperties &&p, const void *) { filled = int(p.size()); };
    SchemObjectLinks.ClearProperties = [&] { ++cleared; };
    TTestObject *o = Make(obTKam, 1);
    SchemState.fMode = {mdInfo};
    Man().SetCurrObjType(obTKam);
    // Outside edit mode the inspector is emptied instead of filled, which accounts for the first
    // cleared call.
    Man().SetCurrObj(o);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(cleared, 1);
    SchemState.fMode = {mdEdit};
    // The object is already current, yet setting it again fills the inspector, so a change to edit
    // mode can be followed by this call to show the properties.
    Man().SetCurrObj(o);
    EXPECT_EQ(filled, 3);
    // A freed current object is forgotten and the inspector emptied.
    o->Owner()->Del(o);
    EXPECT_EQ(Man().CurrObj(), nullptr);
    // One call comes from the info mode above and one from the deletion; filling in edit mode did
    // not add another.
    EXPECT_EQ(cleared, 2);
}

TEST_F(SchemObjectTest, FreeingAnotherObjectKeepsTheCurrentOne)
{
    TTestObject *edited = Make(obTKam, 1);
    TTestObject *other = Make(obTKam, 2);
    Man().SetCurrObj(edited);
    // Deleting has to compare the freed object with the current one; if it cleared the current
    // object without asking, freeing a neighbour would end the edit.
    other->Owner()->Del(other);
    EXPECT_EQ(Man().CurrObj(), edited);
}
