// The objects manager's questions across all types: which object is hit, the selection as a
// stored text, the route between picked points, and the per-user defaults of new elements.
#include "SchemServerKit.h"
#include "MethodRegistry.h"
#include "platform/SocketConnection.h"
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using ObjectsManadgerTest = ObjectModelFixture;

// The type's place in the painting order is compared first and zBuf second. The winning chamber is
// made second of three and has neither the lowest nor the highest Id, so order of creation or Id
// cannot explain the answers.
TEST_F(ObjectsManadgerTest, TheHitObjectIsTheTopmostByTypeThenByDrawOrder)
{
    // A chamber reaches 5 to each side of its centre, so these three cover x = 95..105, 97..107
    // and 93..103. All of them contain 100, while 94 falls in the third alone, which is how the
    // chamber with the lowest zBuf can still be hit.
    TTestObject *low = Make(obTKam, 1, 100, 100);
    TTestObject *high = Make(obTKam, 2, 102, 100);
    TTestObject *lowest = Make(obTKam, 3, 98, 100);
    low->SetzBuf(1);
    high->SetzBuf(5);
    lowest->SetzBuf(-2);
    // A type painted before the chambers loses even with a higher draw order.
    Make(obKotel, 10, 100, 100)->SetzBuf(100);
    EXPECT_EQ(Man().GetHitObject(100, 100), high);
    // Only where it lies.
    EXPECT_EQ(Man().GetHitObject(94, 100), lowest);
    EXPECT_EQ(Man().GetHitObject(500, 500), nullptr);
    // A type painted after the chambers wins with any draw order.
    TTestObject *node = Make(obUsel, 20, 100, 100);
    // A zBuf below that of all three chambers leaves the type as the one reason for node to win.
    node->SetzBuf(-10);
    EXPECT_EQ(Man().GetHitObject(100, 100), node);
    // An object outside the active period is passed over.
    node->SetDateE(1);
    Man().ActivePeriod.aDate = 100;
    EXPECT_EQ(Man().GetHitObject(100, 100), high);
}

// The text is compared character by character, so key order, the absence of spaces and the form of
// the empty set "{}" are all part of the stored format.
TEST_F(ObjectsManadgerTest, TheSelectionSetTextRoundTrips)
{
    TTestObject *a = Make(obTKam, 7);
    TTestObject *b = Make(obTKam, 9);
    TTestObject *c = Make(obUsel, 4);
    EXPECT_EQ(Man().GetSelectionSet(), QStringLiteral("{}"));
    // Loading the empty set selects nothing.
    Man().LoadSelectionSet(QStringLiteral("{}"));
    EXPECT_FALSE(Man().IsSelObjects());

    // b with Id 9 stays unselected and must be missing from the text. Id 4 written after Id 7
    // shows that entries follow the type order and are not sorted by Id.
    a->Select(false);
    c->Select(false);
    const QString set = Man().GetSelectionSet();
    // Entries carry the type's TypeInd, while their order follows the enum value, so the two
    // numbers come from different places and must not be exchanged.
    const int tk = ObjTypes()[obTKam].TypeInd;
    const int node = ObjTypes()[obUsel].TypeInd;
    // In registry order: chambers before nodes.
    ASSERT_LT(int(obTKam), int(obUsel));
    EXPECT_EQ(set, QStringLiteral("{\"Elems\":[{\"Id\":7,\"Tip\":%1},{\"Id\":4,\"Tip\":%2}]}").arg(tk).arg(node));
    EXPECT_TRUE(Man().IsElemSelected(7, tk));
    EXPECT_FALSE(Man().IsElemSelected(9, tk));
    // An element is known by Id and type number together: 7 is selected, but not under the number
    // 999.
    EXPECT_FALSE(Man().IsElemSelected(7, 999));

    // Emptying the selection first means that a and c can come back through the text alone.
    Man().CancelObjSelection();
    EXPECT_FALSE(Man().IsSelObjects());
    // What was selected before stays; an element that is not loaded is passed over.
    b->Select(false);
    Man().LoadSelectionSet(QStringLiteral("{\"Elems\":[{\"Id\":7,\"Tip\":%1},{\"Id\":4,\"Tip\":%2},{\"Id\":55,\"Tip\":%1}]}").arg(tk).arg(node));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    // The selection became the operation set.
    EXPECT_TRUE(a->IsInOpers() && b->IsInOpers() && c->IsInOpers());
}

// Unreadable text must leave the selection as it was and must not throw, since the loop calls the
// load with no guard around it.
TEST_F(ObjectsManadgerTest, ATextThatIsNoSelectionSetChangesNothing)
{
    TUserTalk talk;
    TTestObject *a = Make(obTKam, 7);
    // In the third text Tip 3 is the chambers' number, so a would be selected if the quoted "7"
    // were taken as a number. The second is valid JSON with an array on top, and the last breaks
    // off inside the object.
    for (const char *text : {"", "[1,2]", "{\"Elems\":[{\"Id\":\"7\",\"Tip\":3}]}", "{\"Elems\":"}) {
        SCOPED_TRACE(text);
        Man().LoadSelectionSet(QString::fromUtf8(text));
        EXPECT_FALSE(a->IsSelected());
    }
}

TEST_F(ObjectsManadgerTest, SelectionByRectangleDoesNotDependOnTheCornerOrder)
{
    TTestObject *in = Make(obTKam, 1, 100, 100);
    TTestObject *out = Make(obTKam, 2, 300, 300);
    // All three pairs describe the square 50..150: top left first, bottom right first, then bottom
    // left first. Used without sorting the coordinates, the last two would make an inverted
    // rectangle.
    for (const auto &[p1, p2] : {std::pair{TPoint{50, 50}, TPoint{150, 150}}, std::pair{TPoint{150, 150}, TPoint{50, 50}},
                                 std::pair{TPoint{50, 150}, TPoint{150, 50}}}) {
        // Without this, in would still be selected from the pass before and the second and third
        // corner orders would prove nothing.
        Man().CancelObjSelection();
        Man().MakeObjSelection(p1, p2);
        EXPECT_TRUE(in->IsSelected());
        EXPECT_FALSE(out->IsSelected());
        // The rectangle selection fills the operation set by itself; no FillOperObj call is needed
        // after it.
        EXPECT_TRUE(in->IsInOpers());
    }
}

// With nothing to measure, the scheme's left point is (0, 0), the operation set's is (-1, -1) and
// the edge lookup gives null. Callers have to tell these apart from real positions.
TEST_F(ObjectsManadgerTest, ExtremePointsAndEdgeElements)
{
    EXPECT_EQ(Man().GetSchemLeftPoint(), (TRealPoint{0, 0}));
    EXPECT_EQ(Man().GetLeftPointOpers(), (TRealPoint{-1, -1}));
    EXPECT_EQ(Man().GetEdgeElement(0), nullptr);
    // Rectangles 95.2..105.2 x 45..55 and 95.6..105.6 x 75..85: both round out to 95..106.
    TTestObject *a = Make(obTKam, 1, 100.2, 50);
    TTestObject *b = Make(obUsel, 2, 100.6, 80);
    EXPECT_EQ(Man().GetSchemLeftPoint(), (TRealPoint{100.2, 50}));
    // Objects exist now, but none has entered the operation set, so the answer is still (-1, -1).
    EXPECT_EQ(Man().GetLeftPointOpers(), (TRealPoint{-1, -1}));
    // After rounding, both objects share left 95 and right 106, and such ties go to a, the first
    // made and of the earlier type. The smallest top, 45, is a's outright and the greatest bottom,
    // 85, is b's. The number 7, past the four edges, answers like 3.
    const std::pair<int, TTestObject *> edges[] = {{0, a}, {1, a}, {2, a}, {3, b}, {7, b}};
    for (const auto &[edge, expected] : edges) {
        SCOPED_TRACE(edge);
        EXPECT_EQ(Man().GetEdgeElement(edge), expected);
    }
    b->Select(false);
    // This takes the selection over into the operation set. With b alone in it the left point is
    // b's 100.6, although a at 100.2 lies further left in the scheme.
    Man().FillOperObj();
    EXPECT_EQ(Man().GetLeftPointOpers(), (TRealPoint{100.6, 80}));
}

// The network's Base decides which element types count as sources. The answer is a comma-separated
// list of Ids without spaces, or an empty text when that kind has no selected source.
TEST_F(ObjectsManadgerTest, SelectedSourcesOfTheActiveNetworksKind)
{
    Make(obKotel, 1)->Select(false);
    Make(obCTP, 2)->Select(false);
    // The one element left unselected: 3 must not appear beside 1 and 2 in the heating rows.
    Make(obCTP, 3);
    Make(obDrClear, 4)->Select(false);
    Make(obDrClear, 5)->Select(false);
    Make(obReservuar, 6)->Select(false);
    // Both heating kinds gather obKotel and obCTP into one list, nbWater takes obReservuar and
    // nbDrainage obDrClear. The remaining three values give nothing even though five elements are
    // selected.
    const std::pair<int, const char *> cases[] = {{nbHeating, "1,2"}, {nbHeating1, "1,2"}, {nbWater, "6"},
                                                  {nbDrainage, "4,5"}, {nbElectric, ""}, {nbNone, ""}, {6, ""}};
    for (const auto &[base, ids] : cases) {
        SCOPED_TRACE(base);
        Man().ActiveNetwork.Base = base;
        EXPECT_EQ(Man().GetSelectedIstoks(), QString::fromLatin1(ids));
    }
}

TEST_F(ObjectsManadgerTest, AClickInDeleteModeRemovesTheElementAndAConsumedMessageStopsThere)
{
    TTestSchemForm &w = AddWindow();
    ParamSet.Bgnd.Vector = true;
    int offeredToBackground = 0;
    // Counts the messages that get past the elements. The count must still be 0 after the click
    // that deletes and 1 after the click that misses.
    SchemObjectLinks.BgndMessage = [&offeredToBackground](TSchemFormBase *, TMessage &) {
        ++offeredToBackground;
        return false;
    };
    TTestObject *o = Make(obTKam, 7, 15, 25);
    // A second chamber far from the click shows that one element is removed and the array is not
    // emptied.
    Make(obTKam, 8, 400, 400);
    TSchemObjectsArr &a = *Man().Objects(obTKam);
    SchemState.fMode = {mdDelete};
    TMessage click = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 15, 25);
    Man().SendMessage_SchemObject(&w, click);
    EXPECT_EQ(click.Result, 1);
    EXPECT_EQ(a.Count(), 1);
    // The array is asked by Id instead of looking at o, because o points to the element that has
    // just been removed.
    EXPECT_EQ(a.Find(7), nullptr);
    EXPECT_NE(a.Find(8), nullptr);
    EXPECT_EQ(offeredToBackground, 0);
    // A click that no element takes goes on to the background objects.
    SchemState.fMode = {mdInfo};
    // The chamber that is left stands at (400, 400), so nothing lies under (200, 200) and the
    // message stays unhandled with Result 0.
    TMessage miss = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 200, 200);
    Man().SendMessage_SchemObject(&w, miss);
    EXPECT_EQ(miss.Result, 0);
    EXPECT_EQ(offeredToBackground, 1);
    (void)o;
}

class ObjectsManadgerServer : public SchemServerFixture
{
protected:
    // GetUchPath answers Reply and records its arguments.
    void AnswerRoutes(const QString &Reply)
    {
        // Replace swaps the handler under an existing method name, so a later AnswerRoutes call
        // changes the reply while Asked goes on collecting across both.
        srv.Run([this, Reply](ServerEngine &e) {
            e.Methods().Replace(QStringLiteral("GetUchPath"), [this, Reply](MethodContext &c) -> QVariant {
                QStringList args;
                for (const QVariant &v : c.Args())
                    args << v.toString();
                // One entry per call with the arguments joined by a bar; an argument whose text is
                // empty shows as nothing between two bars.
                Asked << args.join(QLatin1Char('|'));
                return Reply;
            });
        });
    }
    QStringList Asked;
};

TEST_F(ObjectsManadgerServer, TheRouteIsTheServersSectionsInReverse)
{
    Man().LoadSchem(0);
    TSchemObjectsArr &chambers = *Man().Objects(obTKam);
    ASSERT_GE(chambers.Count(), 3);
    TSchemObject *p1 = chambers[0], *p2 = chambers[1], *p3 = chambers[2];
    TSchemObject *source = Man().Objects(obKotel)->Elements(0);
    ASSERT_NE(source, nullptr);
    Man().ActiveIstok.Id = source->Id();
    Man().ActiveIstok.aType = obKotel;
    AnswerRoutes(QStringLiteral("11,12,13"));

    PezoRoutePoints = {p1, p2, p3};
    // The points travel to the server in the order they were picked; it is the answer 11, 12, 13
    // that gets turned round.
    EXPECT_EQ(Man().GetMarshrut(2), (TIntArr{13, 12, 11}));
    ASSERT_EQ(Asked.size(), 1);
    // Seven arguments: the active source's Id is the third, the next two are empty, then come the
    // picked points, and last the number given to GetMarshrut.
    EXPECT_EQ(Asked[0], QStringLiteral("1|1|%1|||%2,%3,%4|2").arg(source->Id()).arg(p1->Id()).arg(p2->Id()).arg(p3->Id()));

    // One point: from the active source to it.
    PezoRoutePoints = {p2};
    EXPECT_EQ(Man().GetMarshrut(0), (TIntArr{13, 12, 11}));
    // A single picked point gets the source put in front of it, so the server still receives a
    // list of two.
    EXPECT_TRUE(Asked.last().endsWith(QStringLiteral("|%1,%2|0").arg(source->Id()).arg(p2->Id()))) << Asked.last().toStdString();

    // The active source alone, or nothing picked: no route and no call.
    for (const QVector<TSchemObject *> &points : {QVector<TSchemObject *>{source}, QVector<TSchemObject *>{}}) {
        PezoRoutePoints = points;
        EXPECT_TRUE(Man().GetMarshrut(0).isEmpty());
    }
    EXPECT_EQ(Asked.size(), 2);

    // An answer that is not a list of numbers is no route.
    AnswerRoutes(QStringLiteral("11,x"));
    PezoRoutePoints = {p1, p2};
    // One unreadable entry spoils the whole answer: "11,x" throws and is not cut down to a route
    // of 11 alone.
    EXPECT_ANY_THROW(Man().GetMarshrut(0));
    // The list holds plain pointers into the loaded scheme, so it is emptied before that scheme
    // goes away.
    PezoRoutePoints.clear();
}

TEST_F(ObjectsManadgerServer, DefaultsOfNewElementsRoundTrip)
{
    TObjTypeParams &zad = Man().GetObjsArray(obZad);
    TObjTypeParams &pipe = Man().GetObjsArray(obTruba);
    ASSERT_EQ(zad.MetaName, QStringLiteral("Zad"));
    ASSERT_EQ(pipe.MetaName, QStringLiteral("Pipe"));
    // A Cyrillic caption checks that the text survives the way into the JSON, the database and
    // back.
    zad.DefCap = QStringLiteral("З-");
    zad.DefSymbol = 4;
    // Width 9 and height 7 differ from each other and from the 5 written later, so swapped or
    // unsaved sizes would show.
    zad.DefWidth = 9;
    zad.DefHeight = 7;
    zad.DefPrintWidth = 2;
    pipe.DefLineStyle = 3;
    pipe.DefPrintWidth = 1;
    Man().SaveDefElemsParams();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();

    // The row is read directly, so the key names are checked apart from LoadDefElemsParams; a
    // wrong name used by both save and load would otherwise cancel out.
    const QJsonObject stored = QJsonDocument::fromJson(Scalar(QStringLiteral("SELECT DefCaps FROM Users WHERE Id = 1")).toString().toUtf8()).object();
    EXPECT_EQ(stored.value(QStringLiteral("Zad")).toString(), QStringLiteral("З-"));
    EXPECT_EQ(stored.value(QStringLiteral("Zad_W")).toInt(), 9);
    EXPECT_EQ(stored.value(QStringLiteral("Zad_H")).toInt(), 7);
    EXPECT_EQ(stored.value(QStringLiteral("Pipe_Line")).toInt(), 3);
    // Line and polygon types keep no sizes, types without a caption no caption key.
    for (int t = 0; t < ObjTypesCount; ++t) {
        const TObjTypeParams &p = Man().GetObjsArray(t);
        SCOPED_TRACE(p.MetaName.toStdString());
        // The equality works both ways: a point type must have the key and a type of another
        // geometry must not.
        EXPECT_EQ(stored.contains(p.MetaName + QStringLiteral("_W")), p.GeomType == gPoint);
        EXPECT_EQ(stored.contains(p.MetaName + QStringLiteral("_H")), p.GeomType == gPoint);
        if (!p.has_Cap && !p.MetaName.isEmpty()) {
            EXPECT_FALSE(stored.contains(p.MetaName));
        }
    }
    // Only the user's own row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE DefCaps <> ''")).toInt(), 1);

    // Other values are put in first, so the stored ones can return only through the load.
    zad.DefCap.clear();
    zad.DefSymbol = 0;
    zad.DefWidth = 5;
    zad.DefHeight = 5;
    pipe.DefLineStyle = 0;
    Man().LoadDefElemsParams();
    EXPECT_EQ(zad.DefCap, QStringLiteral("З-"));
    EXPECT_EQ(zad.DefSymbol, 4);
    EXPECT_EQ(zad.DefWidth, 9);
    EXPECT_EQ(zad.DefHeight, 7);
    EXPECT_EQ(zad.DefPrintWidth, 2);
    EXPECT_EQ(pipe.DefLineStyle, 3);
    EXPECT_EQ(pipe.DefPrintWidth, 1);
}

TEST_F(ObjectsManadgerServer, StoredDefaultsMissingOrDamagedKeepTheStartValues)
{
    TObjTypeParams &tk = Man().GetObjsArray(obTKam);
    const int width = tk.DefWidth;
    const int height = tk.DefHeight;
    struct Case
    {
        const char *name;
        QString stored;
        // Lines expected in the log: text that cannot be parsed is reported once, while an absent
        // value or absent keys pass in silence.
        int lines;
    };
    // The second text is valid but has no _W or _H key, so the sizes have to stay as they are and
    // must not turn into 0. The third breaks off after its first colon.
    const Case cases[] = {
        {"none", QString(), 0},
        {"no sizes", QStringLiteral("{\"%1\":\"ТК-\",\"%1_Symbol\":2}").arg(tk.MetaName), 0},
        {"not JSON", QStringLiteral("{\"%1\":").arg(tk.MetaName), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        talk.Clear();
        // The start sizes are put back in every round, so that no case inherits what the one
        // before it loaded.
        tk.DefWidth = width;
        tk.DefHeight = height;
        srv.Exec(QStringLiteral("UPDATE Users SET DefCaps = ? WHERE Id = 1"), {c.stored});
        Man().LoadDefElemsParams();
        EXPECT_EQ(tk.DefWidth, width);
        EXPECT_EQ(tk.DefHeight, height);
        EXPECT_EQ(talk.Lines.size(), c.lines);
    }
}

TEST_F(ObjectsManadgerTest, ANewElementIsRefusedWithoutAnEditableContourOrAnElementsLayer)
{
    TUserTalk talk;
    TTestSchemForm &w = AddWindow();
    TSchemObjectsArr &a = Use(obTKam);
    // No type: handled, nothing made, nothing said.
    TMessage none = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Man().CreateNewElem(obNil, &w, none);
    EXPECT_EQ(none.Result, 1);
    // Handled here means Result 1 and also Msg cleared to 0.
    EXPECT_EQ(none.Msg, 0u);
    EXPECT_TRUE(talk.Boxes.isEmpty());
    // No elements layer chosen.
    TMessage m = TMessage::Make(WM_LBUTTONDOWN, MK_LBUTTON, 10, 10);
    Man().CreateNewElem(obTKam, &w, m);
    EXPECT_EQ(m.Result, 1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Необходимо выбрать слой типа - \"для элементов схемы\"!")});
    // A refusal must leave nothing half made: no entry in the array and no current object.
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(Man().CurrObj(), nullptr);
}

TEST_F(ObjectsManadgerServer, AnInactivePeriodIsNowAndReachesTheServer)
{
    QVariantList asked;
    srv.Run([&asked](ServerEngine &e) {
        // The method is copied out before the replacement, so the wrapper can record the arguments
        // and still do the real work. Looked up afterwards, the name would lead to the wrapper
        // itself.
        ServerMethod original = e.Methods().Find(QStringLiteral("SetPeriod"))->method;
        e.Methods().Replace(QStringLiteral("SetPeriod"), [&asked, original](MethodContext &c) {
            asked = c.Args();
            return original(c);
        });
    });
    // Now: a time from before the load to after it (to the second, as the dates are kept).
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // With false the given date 100 is ignored and the current time is taken instead.
    Man().ActivePeriod.LoadPeriod(false, 100);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_FALSE(Man().ActivePeriod.Active);
    const QDateTime set = SerialToDateTime(Man().ActivePeriod.aDate);
    EXPECT_TRUE(before <= set && set <= after) << set.toString(Qt::ISODateWithMs).toStdString();
    ASSERT_EQ(asked.size(), 6);
    // An inactive period is a single moment, sent as two equal arguments.
    EXPECT_EQ(asked[0].toDateTime(), asked[1].toDateTime());
    const QDateTime sent = asked[0].toDateTime();
    EXPECT_TRUE(before <= sent && sent <= after) << sent.toString(Qt::ISODateWithMs).toStdString();
    // An active period keeps its date.
    Man().ActivePeriod.LoadPeriod(true, DateTimeToSerial(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
    EXPECT_EQ(asked[0].toDateTime().date(), QDate(2024, 3, 1));
}

} // namespace
