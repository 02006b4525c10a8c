// The area elements against the stand-in server: the network a source feeds, the internal
// scheme windows, a new element's id, the building's consumers and networks, the free line's
// row, cancel and deletion, the contour line's elevation, and the demo object drawing every
// class.
#include "EdgeServerKit.h"
#include "PolyTestKit.h"
#include "model/SchemObjectLinks.h"
#include "model/elements/Building.h"
#include "model/elements/ElectroAreas.h"
#include "model/elements/Isoline.h"
#include "model/elements/Line.h"
#include "model/elements/OtopIstok.h"
#include "model/elements/Potreb.h"
#include "platform/ClientDataSet.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QImage>
#include <QPainter>

namespace {

// TearDown walks this list to clear the element class of each type. A type that SetUp registers
// but that is absent here would keep its class in the table behind ObjTypes() after the test ends.
const std::vector<TObjType> ServerAreaTypes{obKotel, obCTP, obPNS, obReservuar, obDrClear, obEL_TP, obEL_IST,
                                      obBuild, obLine, obEL_Truba, obIsoline, obPotr};

class AreaElemsServer : public EdgeServerFixture
{
protected:
    void SetUp() override
    {
        EdgeServerFixture::SetUp();
        // Copied after the base set-up, so the saved value is whatever that left in place. The
        // whole structure is kept because tests also replace members that SetUp does not touch,
        // such as NewElemSchem.
        fWindows = ElemWindowLinks;
        fDeleteCaption = SchemObjectLinks.DeleteCaption;
        // The two caption hooks are a pair: this one allocates the caption with new, and the next
        // frees it with delete through CapObj. Changing one requires changing the other.
        ElemWindowLinks.AddCaption = [](TSchemObject *, TSOTextStyle *) { return new TTestCaption; };
        SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) { delete Parent->CapObj; };
        InstallIstokClasses();
        InstallElectroAreaClasses();
        InstallBuildingClass();
        InstallLineClass();
        InstallIsolineClasses();
        InstallPotrebClass();
        fAccRules = AccRules;
    }
    void TearDown() override
    {
        for (TObjType t : ServerAreaTypes)
            ObjTypes()[t].SetElemClass(nullptr);
        ElemLoadHooks.SetBuildingNetwork = nullptr;
        PotrebLinks = {};
        AccRules = fAccRules;
        // Back to defaults, because the building test sets both the house separator and DoChilds
        // here.
        ParamSet = TParamSet{};
        EdgeServerFixture::TearDown();
        ElemWindowLinks = fWindows;
        SchemObjectLinks.DeleteCaption = fDeleteCaption;
    }
    template <class T = TSchemObject>
    T *ByCod(TObjType Type, const char *Cod)
    {
        // The type is not part of the query, so Cod has to be unique within object 1. A missing
        // row gives id 0, and the cast turns an object that is absent or of another class into
        // null, which callers check with ASSERT_TRUE.
        const int id = Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt();
        return dynamic_cast<T *>(Man().Objects(Type)->Find(id));
    }
    // Every SchemViewMode call as "group type network text", answered with the rows given.
    QStringList *FakeNetOfSource(const QString &Rows)
    {
        // The fixture owns the list, while the caller and the server method hold bare pointers to
        // it. A second call in one test would free the list that an earlier caller still holds.
        auto *calls = new QStringList;
        fCalls.reset(calls);
        srv.Run([calls, Rows](ServerEngine &e) {
            // The replacement records arguments 0, 1, 2 and 4, skipping 3, then positions the
            // provider on the caller's query, so the client receives those rows as the source's
            // network.
            e.Methods().Replace(QStringLiteral("SchemViewMode"), [calls, Rows](MethodContext &c) {
                *calls << QStringLiteral("%1 %2 %3 %4").arg(c.Int(0)).arg(c.Int(1)).arg(c.Int(2)).arg(c.Str(4));
                c.Position(QStringLiteral("dspLoadSchem"), Rows);
                return QVariant();
            });
        });
        return calls;
    }

    QVector<TAccRules> fAccRules;

private:
    std::unique_ptr<QStringList> fCalls;
    TElemWindowLinks fWindows;
    std::function<void(TSchemObject *)> fDeleteCaption;
};

} // namespace

TEST_F(AreaElemsServer, TheNetworkOfASourceIsAskedByItsTypeAndIdAndWhatTheServerListsIsSelected)
{
    Man().LoadSchem(0);
    TSchemObject *tk1 = ByCod(obTKam, "ТК-1");
    ASSERT_TRUE(tk1);
    // The answer is always this one chamber, whichever source asks. The test therefore checks the
    // arguments sent and the selection made, not how a network is traced.
    QStringList *calls = FakeNetOfSource(QStringLiteral("SELECT 3 AS Tip, %1 AS Id").arg(tk1->Id()));
    struct Row
    {
        TObjType type;
        const char *cod;
        // The code is the number expected in the request for that type. The first row, for
        // example, must give "7 71 1" followed by the boiler house's id.
        int network, code;
    } rows[] = {{obKotel, "Котельная №1", 1, 71}, {obCTP, "ЦТП-1", 1, 72}, {obReservuar, "РЧВ-1", 3, 74}, {obEL_IST, "ЭС-1", 6, 302}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.cod);
        auto *e = ByCod(r.type, r.cod);
        ASSERT_TRUE(dynamic_cast<TIstokElem *>(e));
        Man().ActiveNetwork.Id = r.network;
        // Cleared on every pass, otherwise the selection left by the previous source would satisfy
        // the check below.
        tk1->SetIsSelected(false);
        dynamic_cast<TIstokElem *>(e)->ShowNet();
        // takeLast also removes the entry. An extra request from any source would stay in the list
        // and fail the isEmpty check after the loop.
        EXPECT_EQ(calls->takeLast(), QStringLiteral("7 %1 %2 %3").arg(r.code).arg(r.network).arg(e->Id()));
        EXPECT_TRUE(tk1->IsSelected());
    }
    // Without an active network only the message.
    Man().ActiveNetwork.Id = 0;
    dynamic_cast<TIstokElem *>(ByCod(obKotel, "Котельная №1"))->ShowNet();
    EXPECT_TRUE(calls->isEmpty());
    EXPECT_EQ(talk.Boxes.takeLast(), QStringLiteral("Не выбран активный слой сетей!"));
}

TEST_F(AreaElemsServer, AnInternalSchemeOpensOnceInItsKindAndOnlyForViewingBelowLevelTwo)
{
    Man().LoadSchem(0);
    auto *kotel = ByCod(obKotel, "Котельная №1");
    auto *ctp = ByCod(obCTP, "ЦТП-1");
    ASSERT_TRUE(kotel && ctp);
    QStringList made;
    QMap<int, TElemSchemForm *> open;
    // Only the addresses of these integers matter: they serve as distinct window handles and the
    // fakes never dereference them. The first window made gets &windows[1], since the size is read
    // after the append.
    static int windows[4];
    // value() gives null for an id with no entry, which tells OpenSchem that no window is open
    // yet. NewElemSchem fills the same map, so a second opening finds the first window.
    ElemWindowLinks.FocusElemSchem = [&](int Id) { return open.value(Id); };
    ElemWindowLinks.NewElemSchem = [&](TElemSchemKind Kind, int IdParent, const QString &Cap, int SchemId, bool ViewOnly) {
        made << QStringLiteral("%1 %2 %3 %4 %5").arg(int(Kind)).arg(IdParent).arg(Cap).arg(SchemId).arg(ViewOnly);
        auto *w = reinterpret_cast<TElemSchemForm *>(&windows[made.size() % 4]);
        open[IdParent] = w;
        return w;
    };
    // Level 1 must arrive as ViewOnly, the last figure of the recorded text. The expected "1 <id>
    // Котельная №1 2 1" reads as kind, parent, caption, scheme 2, view only.
    AccRules = {{QStringLiteral("dat_velmoristok"), 1, false}};
    TElemSchemForm *first = kotel->OpenSchem();
    ASSERT_TRUE(first);
    // The same handle comes back, and the single entry in made proves that the second call created
    // nothing.
    EXPECT_EQ(kotel->OpenSchem(), first);
    EXPECT_EQ(made, QStringList{QStringLiteral("1 %1 Котельная №1 2 1").arg(kotel->Id())});
    // Full access: for editing. No scheme on the server: nothing opens, nothing is said.
    open.clear();
    // With the map emptied as well, the boiler house counts as not open and is made again, this
    // time with the last figure 0.
    made.clear();
    AccRules = {{QStringLiteral("dat_velmoristok"), 2, false}};
    kotel->OpenSchem();
    EXPECT_EQ(made, QStringList{QStringLiteral("1 %1 Котельная №1 2 0").arg(kotel->Id())});
    EXPECT_EQ(ctp->OpenSchem(), nullptr);
    EXPECT_TRUE(talk.Boxes.isEmpty());
    // A window that cannot be made is told in Russian.
    open.clear();
    ElemWindowLinks.NewElemSchem = [](TElemSchemKind, int, const QString &, int, bool) -> TElemSchemForm * {
        throw ETextError(QStringLiteral("схема повреждена."));
    };
    EXPECT_EQ(kotel->OpenSchem(), nullptr);
    EXPECT_EQ(talk.Boxes.takeLast(), QStringLiteral("Окно внутренней схемы не открыто: схема повреждена."));
    // With no hook at all the call must still end in null and a message. Only the fixed beginning
    // is compared, as the rest is not text supplied by this test.
    ElemWindowLinks.NewElemSchem = nullptr;
    EXPECT_EQ(kotel->OpenSchem(), nullptr);
    EXPECT_TRUE(talk.Boxes.takeLast().startsWith(QStringLiteral("Окно внутренней схемы не открыто: ")));
    // The substation's one-line scheme: the demo's one holding its bar opens, the bar shown;
    // ТП-2 stands on none, and nothing opens, silently.
    auto *tp = ByCod<TEL_TP>(obEL_TP, "ТП-1");
    ASSERT_TRUE(tp);
    made.clear();
    QStringList shown;
    // Unlike the earlier fake, this one does not enter the window in the map. Child and type are
    // recorded separately by ShowInElemSchem, which is handed the window made here.
    ElemWindowLinks.NewElemSchem = [&](TElemSchemKind Kind, int IdParent, const QString &Cap, int SchemId, bool ViewOnly) {
        made << QStringLiteral("%1 %2 %3 %4 %5").arg(int(Kind)).arg(IdParent).arg(Cap).arg(SchemId).arg(ViewOnly);
        return reinterpret_cast<TElemSchemForm *>(&windows[0]);
    };
    ElemWindowLinks.ShowInElemSchem = [&](TElemSchemForm *, int Child, int Tip) { shown << QStringLiteral("%1 %2").arg(Child).arg(Tip); };
    EXPECT_NE(tp->ShowOnOLSchem(), nullptr);
    // The scheme's id is looked up by caption, so the expectation does not depend on how the demo
    // data is numbered.
    const int oneLine = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Однолинейная схема сети'")).toInt();
    EXPECT_EQ(made, QStringList{QStringLiteral("%1 0 Однолинейная схема сети %2 0").arg(int(TElemSchemKind::stElectricOneLine)).arg(oneLine)});
    EXPECT_EQ(shown, QStringList{QStringLiteral("9310 850")});
    ElemWindowLinks.ShowInElemSchem = nullptr;
    auto *tp2 = ByCod<TEL_TP>(obEL_TP, "ТП-2");
    ASSERT_TRUE(tp2);
    EXPECT_EQ(tp2->ShowOnOLSchem(), nullptr);
    // Still the one entry from ТП-1, so ТП-2 did not even try to make a window.
    EXPECT_EQ(made.size(), 1);
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST_F(AreaElemsServer, ANewPowerSourceTakesTheIdTheServerGives)
{
    Man().ActiveNetwork.Id = 6;
    // The element starts with -1 in place of an id; SaveToBase has to replace it with the one the
    // server assigns.
    auto *e = dynamic_cast<TEL_IST *>(Man().Objects(obEL_IST)->Add(-1));
    ASSERT_TRUE(e);
    e->SetIdKontur(1);
    e->SetPosition({100, 100});
    e->SetVertexArray(TRealPointsArr{{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    e->UpdateRect();
    ASSERT_TRUE(e->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_GT(e->Id(), 0);
    // Searching by the element's own new id proves that it matches the stored row, besides
    // checking the type number 302.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Id = ?"), {e->Id()}).toInt(), 302);
}

TEST_F(AreaElemsServer, TheBuildingsConsumersAndNetworksRoundTrip)
{
    // Set before loading because the captions compared below carry it between street and house
    // number, as in "Южная, 2".
    ParamSet.CaptionDeviders.House = QStringLiteral(", ");
    Man().LoadSchem(0);
    auto *north1 = ByCod<TBuilding>(obBuild, "ул. Северная, 1");
    auto *north3 = ByCod<TBuilding>(obBuild, "ул. Северная, 3");
    auto *south2 = ByCod<TBuilding>(obBuild, "ул. Южная, 2");
    ASSERT_TRUE(north1 && north3 && south2);
    // The loader gives the building the networks of its address's consumers (the school's and the
    // electric subscriber's at Северная, 3).
    EXPECT_EQ(south2->Networks(), QVector<int>{1});
    EXPECT_EQ(north3->Networks(), (QVector<int>{1, 6}));
    EXPECT_EQ(south2->IdAddress(), 3);
    EXPECT_EQ(south2->Caption(), QStringLiteral("Южная, 2"));
    // Hidden while its network is active, shown again on switching.
    const TSchemViewParams vp;
    EXPECT_FALSE(south2->IsVisible(&vp));
    // Network 3 is not among the building's networks, which hold only 1, so the building becomes
    // visible.
    Man().ActiveNetwork.Id = 3;
    EXPECT_TRUE(south2->IsVisible(&vp));
    Man().ActiveNetwork.Id = 1;
    // Another address: its caption and networks; cleared to 0: no caption, no networks.
    south2->SetIdAddress(2);
    // Address 2 gives the same networks that north3 was loaded with, so a change of address must
    // refresh the list at once, without saving.
    EXPECT_EQ(south2->Networks(), (QVector<int>{1, 6}));
    EXPECT_EQ(south2->Caption(), QStringLiteral("Северная, 3"));
    south2->SetIdAddress(3);
    EXPECT_EQ(south2->Networks(), QVector<int>{1});
    south2->SetIdAddress(0);
    EXPECT_TRUE(south2->Networks().isEmpty());
    EXPECT_TRUE(south2->Caption().isEmpty());

    // A saved building asks no question about heirs; its consumers (mode 8) reload.
    ParamSet.DoChilds = true;
    north3->SetInEdit(true);
    ASSERT_TRUE(north3->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // DoChilds is on, so it is the building being already stored that suppresses the question.
    EXPECT_TRUE(talk.Questions.isEmpty());

    // A new building: the question; yes creates a consumer in every network of the object.
    const int potrs = Loaded(obPotr);
    auto *b = dynamic_cast<TBuilding *>(Man().Objects(obBuild)->Add(-1));
    b->SetIdKontur(1);
    b->SetPosition({300, 300});
    b->SetVertexArray(TRealPointsArr{{0, 0}, {40, 0}, {40, 30}, {0, 30}});
    b->UpdateRect();
    // One answer is queued for the one question expected; the list of questions was still empty
    // before this save.
    talk.Answers = {true};
    ASSERT_TRUE(b->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Создать наследников во всех типах сетей?")});
    const int networks = Scalar(QStringLiteral("SELECT COUNT(*) FROM ObjectNetworks WHERE IdObject = 1")).toInt();
    EXPECT_EQ(Loaded(obPotr), potrs + networks);
    // Ids above the building's own pick out the consumers created after it. The two checks work
    // together: with three networks, the loaded count must grow by exactly 3 and the distinct
    // networks must also be 3, so none is missed or doubled.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT IdNetwork) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Id > ?"), {b->Id()}).toInt(),
              networks);
    // The same consumers listed again (a synchronisation brought them first) are not doubled.
    srv.Exec(QStringLiteral("INSERT INTO BuildingInfo (IdObject, Id, IdAddr) VALUES (1, ?, 0)"), {b->Id()});
    int addr = 0;
    DM->cdsBuilding.Close();
    // The last argument is the mode. The dataset is closed before the call and opened after it, so
    // that it reads the rows this call has prepared.
    DM->AppServer(QStringLiteral("BuildingInfo"), {VarRef(addr), 0, 0, 9});
    DM->cdsBuilding.Open();
    EXPECT_TRUE(DM->cdsBuilding.IsEmpty());
    DM->cdsBuilding.Close();
    // Mode 8 of a building with an address lists its consumers.
    int id = north1->Id();
    // Address 3 is the one south2 was loaded with, so the single consumer expected for north1 is
    // the kindergarten there.
    srv.Exec(QStringLiteral("UPDATE BuildingInfo SET IdAddr = 3 WHERE IdObject = 1 AND Id = ?"), {id});
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("BuildingInfo"), {id, 0, 0, 8});
    DM->cdsDop.Open();
    EXPECT_EQ(DM->cdsDop.RecordCount(), 1);
    EXPECT_EQ(DM->cdsDop.FieldByName(QStringLiteral("Id")).AsInteger(), ByCod(obPotr, "Детский сад ул. Южная, 2")->Id());
    DM->cdsDop.Close();
}

TEST_F(AreaElemsServer, AFreeLineLoadsItsStyleCancelsAndDeletesOnce)
{
    Man().LoadSchem(0);
    ASSERT_EQ(Loaded(obLine), 2);
    // The demo object holds two free lines: index 1 is the open one and index 0 the polygon used
    // at the end.
    auto *line = dynamic_cast<TLine *>((*Man().Objects(obLine))[1]);
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->IsPolygon());
    EXPECT_DOUBLE_EQ(line->Tol(), 3);
    // A dash type outside 0..4 loads as solid.
    srv.Exec(QStringLiteral("UPDATE Schem SET LineType = 7, Color = 255 WHERE IdObject = 1 AND Id = ?"), {line->Id()});
    // Cancel reads the row again, which is how values written straight to the database reach the
    // object: type 7 becomes 0, while the colour 255 is taken as it stands.
    line->Cancel();
    EXPECT_EQ(line->LineType(), 0);
    EXPECT_EQ(line->ColBgnd(), 255);
    srv.Exec(QStringLiteral("UPDATE Schem SET LineType = 3 WHERE IdObject = 1 AND Id = ?"), {line->Id()});
    line->Cancel();
    EXPECT_EQ(line->LineType(), 3);

    // A line never stored: cancel and two deletions without confirmation send one deletion only.
    CountCalls(QStringLiteral("EditLinePolygon"), 2);
    auto *fresh = dynamic_cast<TLine *>(Man().Objects(obLine)->Add(-1));
    // With no stored row there is nothing to read back, so no call may reach the server.
    fresh->Cancel();
    EXPECT_TRUE(Calls.isEmpty());
    EXPECT_TRUE(line->DeleteObj(false));
    // The second deletion reports false and the count of deletion calls stays at 1. The object is
    // still used afterwards for its id, so DeleteObj must not free it.
    EXPECT_FALSE(line->DeleteObj(false));
    EXPECT_EQ(Calls.value(2), 1);
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT 1 FROM Schem WHERE IdObject = 1 AND Id = ?"), {line->Id()}).isValid());
    // Declined: untouched.
    auto *polygon = dynamic_cast<TLine *>((*Man().Objects(obLine))[0]);
    talk.Answers = {false};
    EXPECT_FALSE(polygon->DeleteObj(true));
    EXPECT_EQ(talk.Questions.takeLast(), QStringLiteral("Удаление \"%1\"! Продолжить?").arg(ObjTypes()[obLine].Cap));
    // The count is unchanged from the earlier deletion, so the declined one sent nothing.
    EXPECT_EQ(Calls.value(2), 1);
}

TEST_F(AreaElemsServer, ANewFreeLineIsStoredInItsObjectAndARowOfAnotherObjectIsRefused)
{
    auto *l = dynamic_cast<TLine *>(Man().Objects(obLine)->Add(-1));
    l->SetIdKontur(1);
    l->SetPosition({10, 10});
    l->SetVertexArray(TRealPointsArr{{0, 0}, {40, 0}, {40, 30}});
    l->UpdateRect();
    l->SetTol(2.5);
    l->SetIsRounded(false);
    ASSERT_TRUE(l->SaveToBase(false)) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // The columns are joined into one text to be compared at once: type 6, tolerance 2.5, not
    // rounded, polygon. The polygon flag was never set here, so its 1 is what a new line starts
    // with.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || ' ' || Tol || ' ' || IsRound || ' ' || IsPolygon FROM Schem WHERE IdObject = 1 AND Id = ?"),
                     {l->Id()})
                  .toString(),
              QStringLiteral("6 2.5 0 1"));
    // The client writes "IdObject": another object's is refused and nothing is stored.
    int id = -1, network = 1;
    TClientDataSet &ds = DM->cdsSchema;
    ds.Close();
    // The id is passed by reference, so the server can write a new one into it, and the final
    // count uses that same variable.
    DM->AppServer(QStringLiteral("EditLinePolygon"), {VarRef(id), VarRef(network), 1});
    ds.Open();
    ds.Append();
    ds.FieldByName(QStringLiteral("IdObject")).SetAsInteger(2);
    ds.FieldByName(QStringLiteral("IdKontur")).SetAsInteger(1);
    ds.Post();
    // A refusal may come as an exception or as an error count from ApplyUpdates, where -1 sets no
    // limit on errors. Throwing on a positive count lets one check accept both.
    EXPECT_ANY_THROW({
        if (ds.ApplyUpdates(-1) > 0)
            throw 1;
    });
    ds.Close();
    // The query has no IdObject condition, so a row stored under either object would be found.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE Id = ?"), {id}).toInt(), 0);
}

TEST_F(AreaElemsServer, SavingAContourLineKeepsItsStoredElevation)
{
    Man().LoadSchem(0);
    ASSERT_EQ(Loaded(obIsoline), 2);
    auto *iso = dynamic_cast<TIsoline *>((*Man().Objects(obIsoline))[0]);
    // Read before the save, since the test compares the elevation afterwards with this value and
    // not with the 999 set on the object.
    const double stored = Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {iso->Id()}).toDouble();
    EXPECT_DOUBLE_EQ(iso->Geo(), stored);
    EXPECT_EQ(iso->ColBorder(), 32896);
    iso->SetGeo(999);
    iso->SetTol(4);
    iso->SetColBorder(255);
    ASSERT_TRUE(iso->SaveToBase(false));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {iso->Id()}).toDouble(), stored);
    // The contour line's tolerance is stored in the Angle column and its border colour in Color.
    // The 4 reads back as "4.0" because the column yields a real number.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Angle || ' ' || Color || ' ' || IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {iso->Id()})
                  .toString(),
              QStringLiteral("4.0 255 0"));
}

TEST_F(AreaElemsServer, TheDemoObjectLoadsAndDrawsEveryAreaClass)
{
    Man().LoadSchem(0);
    // The expected classes are held as references because std::type_info cannot be copied.
    const std::pair<TObjType, const std::type_info &> classes[] = {
        {obKotel, typeid(TKotel)},       {obCTP, typeid(TCTP)},       {obPNS, typeid(TPNS)},         {obReservuar, typeid(TReservuar)},
        {obDrClear, typeid(TDrainClear)}, {obEL_TP, typeid(TEL_TP)},  {obEL_IST, typeid(TEL_IST)},   {obBuild, typeid(TBuilding)},
        {obLine, typeid(TLine)},         {obEL_Truba, typeid(TEL_Truba)}, {obIsoline, typeid(TIsoline)},
    };
    QImage image(2000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A copy of the window's view, so that the painter, which is local to this test, is never left
    // behind in the window itself.
    TSchemViewParams vp = Window->View;
    vp.Cnv = &painter;
    // With no network active, the rule that hides a building in its own networks has nothing to
    // match.
    Man().ActiveNetwork.Id = 0;
    for (const auto &[type, cls] : classes) {
        SCOPED_TRACE(ObjTypes()[type].Cap.toStdString());
        // Must come before element 0 is taken, and it also keeps the paint loop from passing
        // without drawing anything.
        ASSERT_GT(Loaded(type), 0);
        TSchemObject *o = (*Man().Objects(type))[0];
        // typeid compares the exact class, whereas a dynamic_cast would also accept a derived one.
        EXPECT_EQ(typeid(*o), cls);
        for (int i = 0; i < Loaded(type); ++i)
            (*Man().Objects(type))[i]->Paint(vp);
    }
    EXPECT_EQ(ByCod(obKotel, "Котельная №1")->PicsCount(), 1);
    // No pixels are compared: the drawing passes if every Paint returns and no message box was
    // raised on the way.
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
}
