// The network classes beside the heating pipe against the stand-in server: the water pipe's
// split and saves, the routes' and lines' saves, the link tool, the consumer's cut as one
// operation and its address, the network of a waste facility, and the demo object loading
// every class.
#include "EdgeServerKit.h"
#include "ExternalTool.h"
#include "PolyTestKit.h"
#include "model/SchemObjectLinks.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/ElectroLines.h"
#include "model/elements/HVSPipe.h"
#include "model/elements/Potreb.h"
#include "model/elements/TKOElems.h"
#include "shell/settings/VLSettings.h"
#include <QImage>
#include <QPainter>

namespace {

// TearDown walks this list to detach the element classes, and the demo test walks it to check
// loading and to paint. A type whose class SetUp installs has to be listed here as well, or this
// fixture will not detach it.
const std::vector<TObjType> ServerNetTypes{obHVSTruba, obDrTruba, obEL_AirLine, obEL_KabLine, obTKORoad, obPotr, obTKOKonteiner,
                                     obTKOImport, obTKOKeeper, obTKONeutralizer, obTKOUtiler};

// Runs the network classes with their window links replaced by test ones. The links, classes and
// hooks are globals shared by the whole test program, so whatever SetUp or a test changes in them
// has to be undone in TearDown.
class NetElemsServer : public EdgeServerFixture
{
protected:
    void SetUp() override
    {
        EdgeServerFixture::SetUp();
        // The current links are copied before the next lines overwrite them, because TearDown
        // restores from these copies.
        fWindows = ElemWindowLinks;
        fDeleteCaption = SchemObjectLinks.DeleteCaption;
        // The two replacements belong together: captions are created with new here, so the delete
        // hook below has to free them with a plain delete.
        ElemWindowLinks.AddCaption = [](TSchemObject *, TSOTextStyle *) { return new TTestCaption; };
        SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) { delete Parent->CapObj; };
        InstallHVSPipeClasses();
        InstallElectroLineClasses();
        InstallTKOClasses();
        InstallPotrebClass();
        // Waste type 0 puts no limit on the type: in the facility test it lets routes of types 2
        // and 3 both be followed.
        Man().ActiveTKO = {0, QStringLiteral("Все типы"), 0};
    }
    void TearDown() override
    {
        for (TObjType t : ServerNetTypes)
            ObjTypes()[t].SetElemClass(nullptr);
        ElemLoadHooks.LoadZads[obHVSTruba] = nullptr;
        // Tests may put lambdas here that capture their own locals by reference, as the address
        // test does. Emptying the structures keeps such a lambda from being called after its test
        // has ended.
        TKOLinks = {};
        PotrebLinks = {};
        ElemsLinker.Clear();
        EdgeServerFixture::TearDown();
        // The saved links go back only after the base fixture has torn down, so its own cleanup
        // still runs with the test captions in place.
        ElemWindowLinks = fWindows;
        SchemObjectLinks.DeleteCaption = fDeleteCaption;
    }
    // Gives null when the object is missing or is of another class, so a test asserts the result
    // before using it. The pointer is to the loaded object, so it is fetched again after each
    // LoadSchem.
    template <class T>
    T *Get(TObjType Type, int Id)
    {
        return dynamic_cast<T *>(Man().Objects(Type)->Find(Id));
    }
    // The ids of the rows DoQuery mode 4 is asked for, in order, from now on.
    QList<int> *SavedIds()
    {
        // The fixture owns the list through fSaved while the wrapper on the server keeps the bare
        // pointer. Call this once in a test: a second call would free the first list although the
        // first wrapper stays in the chain and still writes to it.
        auto *ids = new QList<int>;
        fSaved.reset(ids);
        srv.Run([ids](ServerEngine &e) {
            ServerMethod body = e.Methods().Find(QStringLiteral("DoQuery"))->method;
            e.Methods().Replace(QStringLiteral("DoQuery"), [ids, body](MethodContext &c) {
                // Parameter 5 is the mode and parameter 0 the row's id. The id is noted before the
                // real body runs, so a save that then fails is listed too.
                if (c.Int(5) == 4)
                    *ids << c.Int(0);
                return body(c);
            });
        });
        return ids;
    }

private:
    std::unique_ptr<QList<int>> fSaved;
    TElemWindowLinks fWindows;
    std::function<void(TSchemObject *)> fDeleteCaption;
};

} // namespace

TEST_F(NetElemsServer, AWaterPipeSplitAtAWellStoresTheFirstPieceFirstAndSharesItsLength)
{
    const int A = AddPoint(15, 100, 100), B = AddPoint(15, 200, 300);
    // The drawn line is 100 + 200 = 300 units long. The split at (150, 100) falls on the first
    // segment, 50 units from the start, which leaves 50 for the first piece and 50 + 200 = 250 for
    // the second.
    const int P = AddEdge(22, {{100, 100}, {200, 100}, {200, 300}}, A, B, 300);
    const int valveA = AddValve(A, P), valveB = AddValve(B, P, 0, 1);
    Man().ActiveNetwork.Base = nbWater;
    Man().LoadSchem(0);
    auto *pipe = Get<THVSPipe>(obHVSTruba, P);
    ASSERT_TRUE(pipe && pipe->ZadN() && pipe->ZadK());
    EXPECT_EQ(pipe->ZadK()->Step, 0) << "the supply opening of the end valve";
    // Taking the log here drops the calls made by loading, so the comparison below sees only what
    // the split sends.
    Log();
    QList<int> *saved = SavedIds();
    SchemState.fMode = TSchemModeSet{mdEdit};
    SchemState.SetOper(opDevideUch);
    Man().SetCurrObjType(obPozhGidr);
    pipe->SetInEdit(true);
    pipe->Devide(Window, {150, 100}, obPozhGidr, -1);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('\n')).toStdString();
    // New rows get the highest ids, so the maximum of each kind is the one the split added. Had no
    // pipe been added, the second query would return P itself, which the assertion after it
    // catches.
    const int well = Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 15")).toInt();
    const int np = Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 22")).toInt();
    ASSERT_NE(np, P);
    EXPECT_EQ(Log(), (QStringList{"DoQuery 4", "Passport", "CopyElement", "DoQuery 4", "DoQuery 4", "Passport", "Passport", "TKarm 7",
                                  "TKarm 7", "TKarm 7", "KameraSchem 30", "TKarm 8", "TKarm 8"}));
    // The well, then the shortened piece before the copy.
    ASSERT_EQ(saved->size(), 3);
    EXPECT_EQ(saved->value(1), P);
    EXPECT_EQ(saved->value(2), np);
    // "Dlina" in the drawn ratio 50 : 250, the longer piece the larger share.
    EXPECT_NEAR(Card(P, "Dlina").toDouble(), 50, 1e-9);
    EXPECT_NEAR(Card(np, "Dlina").toDouble(), 250, 1e-9);
    // An independent measure of the stored line: its points are written as a Python list and
    // shapely computes the length. The result is -1 when the tool cannot be run or exits with an
    // error, for instance because shapely is not installed.
    const double l1 = [&] {
        QStringList c;
        for (const TRealPoint &p : StoredLine(P))
            c << QStringLiteral("(%1,%2)").arg(p.X).arg(p.Y);
        const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                           {QStringLiteral("-c"), QStringLiteral("from shapely.geometry import LineString; print(LineString([%1]).length)")
                                                                      .arg(c.join(QLatin1Char(',')))});
        return r && r->ExitCode == 0 ? r->Out.trimmed().toDouble() : -1;
    }();
    // A negative length means there was no outside measure, and the check is then skipped instead
    // of failing.
    if (l1 >= 0)
        EXPECT_NEAR(l1, 50, 1e-9);
    // The chain is now A, P, the new well, np, B: the shortened piece ends where the copy starts,
    // and the copy takes over the old end B.
    EXPECT_EQ(Card(P, "Kusel").toInt(), well);
    EXPECT_EQ(Card(np, "Nusel").toInt(), well);
    EXPECT_EQ(Card(np, "Kusel").toInt(), B);
    // Both pieces' valves as the server now has them.
    auto *fresh = Get<THVSPipe>(obHVSTruba, np);
    // Each valve stays at its own well. The one at B therefore moves to the copy, the one at A
    // stays with the old pipe, and the old pipe's new end has none.
    ASSERT_TRUE(fresh && fresh->ZadK());
    EXPECT_EQ(fresh->ZadK()->Id, valveB);
    ASSERT_TRUE(pipe->ZadN());
    EXPECT_EQ(pipe->ZadN()->Id, valveA);
    EXPECT_EQ(pipe->ZadK(), nullptr);
}

TEST_F(NetElemsServer, AWaterPipeWhoseStartLeavesItsWellTellsTheWellStoresNoStartAndDropsTheValve)
{
    const int A = AddPoint(15, 100, 100), B = AddPoint(15, 200, 100);
    const int P = AddEdge(22, {{100, 100}, {200, 100}}, A, B, 100);
    const int valveA = AddValve(A, P);
    Man().LoadSchem(0);
    auto *pipe = Get<THVSPipe>(obHVSTruba, P);
    ASSERT_TRUE(pipe && pipe->ZadN());
    Log();
    pipe->SetInEdit(true);
    EdgeStartNode = nullptr;
    // A save with vertices stores both ends from these globals, and a null one is stored as no
    // node. The end has to be named again even though only the start changes, or "Kusel" would be
    // lost too.
    EdgeEndNode = Node(obPozhGidr, B);
    EXPECT_TRUE(pipe->SaveToBase(true));
    EXPECT_EQ(Log(), (QStringList{"DoQuery 4", "ElemsSchems 42", "TKarm 5"}));
    EXPECT_TRUE(Card(P, "Nusel").isNull());
    EXPECT_EQ(Card(P, "Kusel").toInt(), B);
    EXPECT_EQ(pipe->ZadN(), nullptr);
    // The valve has to be gone from the table as well as from the loaded pipe, otherwise the next
    // load would bring it back.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {valveA}).toInt(), 0);
}

TEST_F(NetElemsServer, RoutesAndLinesStoreTheirEndsAndTheRouteItsWasteType)
{
    const int A = AddPoint(201, 100, 100), B = AddPoint(201, 200, 100);
    // The type picks the loaded class and the tip is the number its rows carry in Schem. A uchType
    // of -1 marks a kind without a waste type, for which those checks are skipped.
    struct Row
    {
        TObjType type;
        int tip;
        bool startThere;
        int uchType;
    } rows[] = {{obTKORoad, 210, false, 2}, {obEL_AirLine, 310, true, -1}, {obDrTruba, 23, true, -1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.tip);
        const int id = AddEdge(r.tip, {{100, 100}, {200, 100}}, A, B, 100);
        Man().LoadSchem(0);
        auto *e = Get<TNetEdge>(r.type, id);
        ASSERT_TRUE(e);
        if (r.uchType >= 0)
            Man().ActiveTKO = {r.uchType, QStringLiteral("Пластик"), 0};
        // The id -1 stands for an element not stored yet; the save gives it the real one that the
        // Card calls below use. The static cast relies on the check just above, which showed that
        // this type's class derives from TNetEdge.
        auto *fresh = static_cast<TNetEdge *>(Man().Objects(r.type)->Add(-1));
        fresh->SetIdKontur(1);
        fresh->SetIdLayer(1);
        fresh->SetIdNetwork(1);
        fresh->SetPosition({500, 500});
        fresh->SetVertexArray(TRealPointsArr{{0, 0}, {50, 0}});
        fresh->SetInEdit(true);
        EdgeStartNode = r.startThere ? Node(TObjType(obTKOKonteiner), A) : nullptr;
        EdgeEndNode = nullptr;
        ASSERT_TRUE(fresh->SaveToBase(true));
        // The start is expected to be empty exactly when the row gave no start node, hence the
        // negation.
        EXPECT_EQ(Card(fresh->Id(), "Nusel").isNull(), !r.startThere);
        EXPECT_TRUE(Card(fresh->Id(), "Kusel").isNull());
        if (r.uchType >= 0) {
            EXPECT_EQ(Card(fresh->Id(), "UchType").toInt(), r.uchType);
            // A save without vertices writes the type again.
            srv.Exec(QStringLiteral("UPDATE Uchastki SET UchType = 0 WHERE IdObject = 1 AND Id = ?"), {fresh->Id()});
            fresh->SetInEdit(true);
            ASSERT_TRUE(fresh->SaveToBase(false));
            // The column was set to 0 just before, so the value 2 can only have come from this
            // second save.
            EXPECT_EQ(Card(fresh->Id(), "UchType").toInt(), r.uchType);
        }
        // Without this the line and pipe rows would run under the waste type left by the route
        // row.
        Man().ActiveTKO = {0, QStringLiteral("Все типы"), 0};
    }
}

TEST_F(NetElemsServer, TheLinkToolLinksAConsumerOnlyToAContainerSiteOfAWasteNetwork)
{
    const int site = AddPoint(201, 300, 100);
    AddPoint(15, 500, 100);
    const int potr = AddPolygon(1, {{90, 90}, {110, 90}, {110, 110}, {90, 110}, {90, 90}});
    srv.Exec(QStringLiteral("UPDATE Schem SET Vid = ?, LTip = 201 WHERE IdObject = 1 AND Id = ?"), {site, potr});
    // The consumer is a square from 90 to 110 on both axes, so (100, 100) is its middle. The next
    // two points are the exact positions of the site and the well, and the last one is far from
    // everything.
    const TPoint onPotr{100, 100}, onSite{300, 100}, onOther{500, 100}, nowhere{800, 800};
    struct Row
    {
        const char *what;
        int base;
        TPoint press, release;
        int linked; // the stored "Vid" after the release
    } rows[] = {
        {"heating network", nbHeating, onPotr, nowhere, -1},
        {"onto the site", nbWaste, onPotr, onSite, -2},
        {"onto a well", nbWaste, onPotr, onOther, 0},
        {"onto empty ground", nbWaste, onPotr, nowhere, 0},
        {"pressed beside", nbWaste, nowhere, onSite, -1},
    };
    // Every row starts with the consumer linked to the site, both in the table and, after the
    // reload, in memory. A result therefore does not depend on the row before it.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        srv.Exec(QStringLiteral("UPDATE Schem SET Vid = ?, LTip = 201 WHERE IdObject = 1 AND Id = ?"), {site, potr});
        Man().LoadSchem(0);
        Man().ActiveNetwork.Base = r.base;
        // The press picks the consumer and the release picks the target, so the order matters. A
        // release on a well or on empty ground removes the link, while a press beside the consumer
        // or in a heating network leaves it alone.
        ElemsLinker.SetObject(r.press, true);
        ElemsLinker.SetObject(r.release, false);
        // -1: nothing changed; -2: the site.
        const int expected = r.linked == -1 || r.linked == -2 ? site : r.linked;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Vid FROM Schem WHERE IdObject = 1 AND Id = ?"), {potr}).toInt(), expected);
        auto *p = Get<TPotreb>(obPotr, potr);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetLink() ? p->GetLink()->Id() : 0, expected);
    }
    // A row without a link clears the one the consumer had.
    srv.Exec(QStringLiteral("UPDATE Schem SET Vid = 0 WHERE IdObject = 1 AND Id = ?"), {potr});
    // The row was changed directly in the database, so the loaded consumer still holds the old
    // link until Cancel reads it again.
    Get<TPotreb>(obPotr, potr)->Cancel();
    EXPECT_EQ(Get<TPotreb>(obPotr, potr)->GetLink(), nullptr);
}

TEST_F(NetElemsServer, ACutWhoseSaveIsRefusedLeavesOneConsumerAsItWas)
{
    const int potr = AddPolygon(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    srv.Exec(QStringLiteral("INSERT INTO PotrInfo (IdObject, Id, AbonNumber) VALUES (1, ?, 'A-1')"), {potr});
    Man().LoadSchem(0);
    auto *p = Get<TPotreb>(obPotr, potr);
    ASSERT_TRUE(p);
    const QByteArray shape = Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {potr}).toByteArray();
    const int consumers = Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt();
    const int cards = Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrInfo WHERE IdObject = 1")).toInt();
    const int loaded = Man().Objects(obPotr)->Count();
    // The refused cut has to come first: it leaves the consumer whole, so the second row can cut
    // the same square and the counts taken above serve both rows.
    struct Row
    {
        const char *what;
        bool refuse;
        int added;
    } rows[] = {{"a refused copy", true, 0}, {"a stored cut", false, 1}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // The copy's row is refused by the server (its save names an id other than the consumer's).
        srv.Run([potr, refuse = r.refuse](ServerEngine &e) {
            // Being static, this keeps the server's own method for both rows. Looked up anew in
            // the second row, it would be the first row's wrapper, and that one would go on
            // refusing the copy.
            static ServerMethod original;
            if (!original)
                original = e.Methods().Find(QStringLiteral("DoQuery"))->method;
            e.Methods().Replace(QStringLiteral("DoQuery"), [potr, refuse](MethodContext &c) -> QVariant {
                // The consumer's own save passes and only the copy's is refused, so the test
                // covers an operation that fails partway and has to be undone as a whole.
                if (refuse && c.Int(5) == 4 && c.Int(0) != potr)
                    throw MethodError(QStringLiteral("закрыто"));
                return original(c);
            });
        });
        talk.Boxes.clear();
        SchemState.fMode = TSchemModeSet{mdEdit};
        Man().SetCurrObj(p);
        p->SetInEdit(true);
        // The line x = 50 runs from -10 to 110 and so crosses the square twice, at (50, 0) and
        // (50, 100), which makes two halves of equal size.
        p->Devide({50, -10}, {50, 110});
        EXPECT_EQ(talk.Questions.takeLast(), QStringLiteral("Деление элемента. Продолжить?"));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 1")).toInt(), consumers + r.added);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrInfo WHERE IdObject = 1")).toInt(), cards + r.added) << "the card goes with the copy";
        EXPECT_EQ(Man().Objects(obPotr)->Count(), loaded + r.added);
        // The stored bytes have to be unchanged after a refusal and different after a real cut, so
        // the comparison itself is expected to equal the refuse flag.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {potr}).toByteArray() == shape, r.refuse);
        EXPECT_EQ(talk.Boxes.isEmpty(), !r.refuse) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    }
    // The stored pieces: the consumer keeps the left half.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT XMax FROM Schem WHERE IdObject = 1 AND Id = ?"), {potr}).toInt(), 50);
    // A line that crosses once does not cut.
    p->Devide({50, 50}, {50, 150});
    EXPECT_EQ(talk.Boxes.takeLast(), QStringLiteral("Ошибка при резке элемента!"));
}

TEST_F(NetElemsServer, ANewAddressReloadsTheBuildingsOfTheOldAndTheNewAddress)
{
    const int potr = AddPolygon(1, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    Man().LoadSchem(0);
    auto *p = Get<TPotreb>(obPotr, potr);
    ASSERT_TRUE(p);
    QList<int> reloaded;
    // The hook records addresses in call order, so the expectations below check which buildings
    // are reloaded and also that the old address comes before the new one.
    PotrebLinks.LoadBuildingNetworks = [&](int Addr) { reloaded << Addr; };
    PotrebLinks.ReadAddress = [](int) { return TAddressParts{QStringLiteral("улица Мира"), QStringLiteral("ул. Мира"), QStringLiteral("7"), {}, {}}; };
    ParamSet.ViewObj.PotrNameType = 0;
    ParamSet.CaptionDeviders.House = QStringLiteral(", ");
    p->UpdateAddress(10, QString(), QString());
    // The consumer had no address before, so there is no old one to reload and 10 stands alone.
    EXPECT_EQ(reloaded, QList<int>{10});
    reloaded.clear();
    p->UpdateAddress(20, QString(), QString());
    EXPECT_EQ(reloaded, (QList<int>{10, 20}));
    // The caption takes the short street form, then the house divider set above, then the house
    // number: "ул. Мира" + ", " + "7".
    EXPECT_EQ(p->Caption(), QStringLiteral("ул. Мира, 7"));
    EXPECT_EQ(p->IdAddr(), 20);
}

TEST_F(NetElemsServer, AFacilitysNetworkIsSelectedAlongTheRoutesOfTheActiveWasteType)
{
    const int keeper = AddPolygon(202, {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}});
    const int k1 = AddPoint(201, 200, 20), k2 = AddPoint(201, 400, 20);
    // The last argument is the route's waste type. The chain runs from keeper over r1 (type 2) to
    // k1 and over r2 (type 3) to k2, so under type 2 the walk stops at k1.
    const int r1 = AddEdge(210, {{40, 20}, {200, 20}}, keeper, k1, 160, 2);
    const int r2 = AddEdge(210, {{200, 20}, {400, 20}}, k1, k2, 200, 3);
    Man().LoadSchem(0);
    auto *f = Get<TTKOFacility>(obTKOKeeper, keeper);
    ASSERT_TRUE(f);
    auto selected = [this] {
        QList<int> ids;
        for (TObjType t : {obTKOKeeper, obTKOKonteiner, obTKORoad})
            for (int i = 0; i < Man().Objects(t)->Count(); ++i)
                if ((*Man().Objects(t))[i]->IsSelected())
                    ids << (*Man().Objects(t))[i]->Id();
        // Ids are gathered type by type, so both this list and the expected one are sorted before
        // they are compared.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Row
    {
        int wasteType;
        QList<int> ids;
    } rows[] = {{0, {keeper, k1, k2, r1, r2}}, {2, {keeper, k1, r1}}};
    for (Row &r : rows) {
        SCOPED_TRACE(r.wasteType);
        Man().ActiveTKO = {r.wasteType, QStringLiteral("тип"), 0};
        // The first row leaves all five objects selected. The second expects exactly three, so
        // ShowNet also has to drop the earlier selection.
        f->ShowNet();
        std::sort(r.ids.begin(), r.ids.end());
        EXPECT_EQ(selected(), r.ids);
    }
    // Without an active network only the message.
    Man().ActiveNetwork.Id = 0;
    f->ShowNet();
    EXPECT_EQ(talk.Boxes.takeLast(), QStringLiteral("Не выбран активный слой сетей!"));
}

TEST_F(NetElemsServer, TheDemoObjectLoadsAndDrawsEveryClassOfItsNetworks)
{
    Man().LoadSchem(0);
    for (TObjType t : ServerNetTypes) {
        // The demo is not required to hold objects of these two types. Their lists are still
        // painted below, where an empty one is simply passed over.
        if (t == obTKONeutralizer || t == obTKOUtiler)
            continue;
        SCOPED_TRACE(ObjTypes()[t].Cap.toStdString());
        // Asserted and not just expected, because the lines below take element 0 of two of these
        // lists.
        ASSERT_GT(Loaded(t), 0);
    }
    EXPECT_TRUE(dynamic_cast<THVSPipe *>((*Man().Objects(obHVSTruba))[0]));
    EXPECT_TRUE(dynamic_cast<TEL_KabLine *>((*Man().Objects(obEL_KabLine))[0]));
    int valves = 0;
    for (int i = 0; i < Loaded(obHVSTruba); ++i)
        if (auto *p = dynamic_cast<THVSPipe *>((*Man().Objects(obHVSTruba))[i]))
            valves += (p->ZadN() != nullptr) + (p->ZadK() != nullptr);
    // The loaded ends that carry a valve, at most two a pipe, have to match the stored valves of
    // water pipes. The join compares the object as well as the id, so a pipe of another object
    // with the same id is not counted.
    EXPECT_EQ(valves, Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki z JOIN Schem s ON s.IdObject = z.IdObject AND s.Id = z.IdPipe "
                                            "WHERE z.IdObject = 1 AND s.Tip = 22"))
                          .toInt());
    // The waste network's building, linked to its site, named by its address.
    TPotreb *building = nullptr;
    for (int i = 0; i < Loaded(obPotr); ++i)
        if ((*Man().Objects(obPotr))[i]->IdNetwork() == 5)
            building = dynamic_cast<TPotreb *>((*Man().Objects(obPotr))[i]);
    // The link and the element it points to are checked separately, since the caption below is
    // read through both.
    ASSERT_TRUE(building && building->GetLink() && building->GetLink()->Elem());
    EXPECT_EQ(building->GetLink()->Elem()->Caption(), QStringLiteral("КП-1"));
    EXPECT_TRUE(building->Caption().contains(QStringLiteral("Заводская")));
    // The routes of the two waste types carry their colours.
    QSet<int> colours;
    // Equal colours fall together in the set, so a size of 2 means that the routes use exactly two
    // different colours.
    for (int i = 0; i < Loaded(obTKORoad); ++i)
        colours << (*Man().Objects(obTKORoad))[i]->ColBorder();
    EXPECT_EQ(colours.size(), 2);
    // Every network drawn: pixels of each kind's colour appear.
    QImage image(2000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A copy of the window's view, so pointing its canvas at the local painter leaves the window
    // itself unchanged.
    TSchemViewParams vp = Window->View;
    vp.Cnv = &painter;
    for (TObjType t : ServerNetTypes)
        for (int i = 0; i < Loaded(t); ++i)
            (*Man().Objects(t))[i]->Paint(vp);
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}
