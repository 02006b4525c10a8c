// The metering node's instruments and metered elements on the demo network (SchetchikPribors),
// and the card rows of the jumper, differential-pressure regulator, check valve and metering node
// (Passport), with what each role may change.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Gives each test its own server with the demo network, whose elements the tests find by code
// instead of by fixed id.
struct MeteringMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // A code that matches no element gives 0, since an invalid QVariant converts to 0. A renamed
    // demo element therefore shows up as a failed call or count, not as an error here.
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    // SchetchikPribors; cdsDop opened after a mode that positions it.
    TestSession::Outcome Pribors(TestSession &s, int A, int B, int Mode)
    {
        // An open dataset would keep the rows of the previous call, so it is closed even when the
        // new mode opens nothing.
        s.dm.cdsDop.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("SchetchikPribors"), {A, B, 1, Mode});
        // The other modes used here (4, 12 and 14) answer with a number in `result`. After them,
        // or after a fault, the dataset stays closed.
        if (!o.fault && (Mode == 0 || Mode == 2 || Mode == 3 || Mode == 10))
            s.dm.cdsDop.Open();
        return o;
    }
    int Links(int Node) { return srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPotrs WHERE IdObject = 1 AND IdSchet = ?"), {Node}).toInt(); }
};

// Asks for the card row of four element kinds and checks that each field name in the list exists
// in the answer. A missing field is reported by name and the loop goes on to the next one.
TEST_F(MeteringMethods, PassportGivesEveryFieldTheCardsUse)
{
    auto admin = Admin(srv);
    const struct
    {
        const char *cod;
        int tip;
        const char *fields;
    } cases[] = {{"П-1", 13, "Diam,Dlina,Sher,SKMS,Rashod,DopInfo,IsRegul,InWork"},
                 {"РП-1", 17, "Perepad,Place,Diam,Marka,Data,DataRem,DopInfo"},
                 {"ОК-1", 16, "Diam,Marka,DateSetup,Material,Place,Tip,Vid,DopInfo"},
                 {"УУ-1", 14, "CalcPribor,DopInfo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cod);
        TDM &dm = admin->dm;
        dm.cdsPotrInfo.Close();
        ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {IdOf(c.cod), 1, 1, c.tip}).fault);
        dm.cdsPotrInfo.Open();
        // Exactly one row is needed: the card edits a single record, and an empty answer could
        // still have all its fields.
        ASSERT_EQ(dm.cdsPotrInfo.RecordCount(), 1);
        for (const QString &f : QString::fromLatin1(c.fields).split(QLatin1Char(',')))
            EXPECT_NE(dm.cdsPotrInfo.FindField(f), nullptr) << f.toStdString();
    }
    // The demo: the jumper closed and regulating, the regulator on the return.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT InWork || IsRegul FROM PeremTable WHERE IdObject = 1 AND Id = ?"), {IdOf("П-1")}).toString(),
              QStringLiteral("11"));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Place FROM RegulDHInfo WHERE IdObject = 1 AND Id = ?"), {IdOf("РП-1")}).toInt(), 1);
}

// Takes one instrument through its whole life on the demo node: listed, added, edited by id,
// deleted. The database is read directly after each change, so the client's own copy is not taken
// as proof.
TEST_F(MeteringMethods, InstrumentsAreListedAddedToTheCallsNodeAndDeleted)
{
    auto admin = Admin(srv);
    const int node = IdOf("УУ-1");
    ASSERT_FALSE(Pribors(*admin, 0, node, 0).fault);
    TClientDataSet &ds = admin->dm.cdsDop;
    QList<int> kinds;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        kinds << ds.FieldByName("Tip").AsInteger();
        EXPECT_FALSE(ds.FieldByName("MarkaCap").AsString().isEmpty()) << "every demo instrument has a make";
    }
    // Sorting makes the comparison independent of the order of the rows, while an extra or
    // repeated kind still fails it.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<int>{0, 1, 2}));
    // A new instrument: the answer holds no row; the applied row is the node's whatever the
    // client says of its node.
    const int other = IdOf("ОК-1");
    ASSERT_FALSE(Pribors(*admin, 0, node, 2).fault);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Insert();
    ds.FieldByName("Tip").SetAsInteger(1);
    // Deliberately names the check valve as the owner. The stored row must still carry the node
    // given in the call.
    ds.FieldByName("IdSchet").SetAsInteger(other);
    ds.FieldByName("Diam").SetAsFloat(50);
    ds.Post();
    // Zero means no row was refused; a refused change gives a count above zero, as in the viewer's
    // test.
    ASSERT_EQ(ds.ApplyUpdates(-1), 0);
    // The new id is read from the table as the largest one, which works because the insert above
    // is the latest for this object.
    const QVariant added = srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM SchetchikPribors WHERE IdObject = 1"));
    // SQLite's `||` joins text, so one string checks three columns. The diameter set as 50 reads
    // back as 50.0, being stored as a real number.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdSchet || '/' || Tip || '/' || Diam FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?"), {added})
                  .toString(),
              QStringLiteral("%1/1/50.0").arg(node));
    // One instrument read and changed; then deleted.
    ASSERT_FALSE(Pribors(*admin, added.toInt(), 0, 3).fault);
    ASSERT_EQ(ds.RecordCount(), 1);
    ds.Edit();
    ds.FieldByName("Invent").SetAsString(QStringLiteral("ИНВ-7"));
    ds.Post();
    ASSERT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Invent FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?"), {added}).toString(), QStringLiteral("ИНВ-7"));
    EXPECT_EQ(Pribors(*admin, added.toInt(), 0, 4).result.toInt(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPribors WHERE IdObject = 1 AND Id = ?"), {added}).toInt(), 0);
    // Not a node, not an instrument: refused in Russian.
    EXPECT_TRUE(Pribors(*admin, 0, other, 2).fault);
    // Deleting an unknown instrument is a fault, whereas linking an unknown element in mode 12
    // just answers 0.
    EXPECT_TRUE(Pribors(*admin, 987654, 0, 4).fault);
}

// Mode 12 answers 1 when it adds a link and 0 when it does not; mode 14 removes one. The link
// count is checked against the demo's starting 2.
TEST_F(MeteringMethods, OnlyConsumersAndSubstationsNotYetLinkedAreLinked)
{
    auto admin = Admin(srv);
    const int node = IdOf("УУ-1");
    const int linked = Links(node);
    ASSERT_EQ(linked, 2) << "the demo's two metered consumers";
    // Picks a consumer that no node meters yet, so that the first attempt to link it can succeed.
    const int consumer = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Id NOT IN "
                                                   "(SELECT IdPotr FROM SchetchikPotrs) ORDER BY Id LIMIT 1"))
                             .toInt();
    const int ctp = IdOf("ЦТП-1"), valve = IdOf("ОК-1");
    const struct
    {
        int elem, answer;
    } links[] = {{consumer, 1}, {consumer, 0}, {ctp, 1}, {valve, 0}, {987654, 0}};
    // Order matters: the second attempt on the consumer answers 0 only because the first has
    // linked it. The answers 1, 0, 1, 0, 0 add two links, taking the node from 2 to 4.
    for (const auto &l : links)
        EXPECT_EQ(Pribors(*admin, node, l.elem, 12).result.toInt(), l.answer) << l.elem;
    EXPECT_EQ(Links(node), linked + 2);
    // The list: consumers with their address fields, the substation by its name.
    ASSERT_FALSE(Pribors(*admin, node, 0, 10).fault);
    TClientDataSet &ds = admin->dm.cdsDop;
    EXPECT_EQ(ds.RecordCount(), linked + 2);
    for (const char *f : {"IdPotr", "pTip", "Cod", "ShortCap", "StreetCap", "Number", "Block", "Structure", "AbonNumber"})
        EXPECT_NE(ds.FindField(QString::fromLatin1(f)), nullptr) << f;
    ASSERT_TRUE(ds.Locate(QStringLiteral("IdPotr"), ctp));
    EXPECT_EQ(ds.FieldByName("pTip").AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("Cod").AsString(), QStringLiteral("ЦТП-1"));
    EXPECT_EQ(Pribors(*admin, node, ctp, 14).result.toInt(), 1);
    // One of the two new links is gone, so 4 becomes 3.
    EXPECT_EQ(Links(node), linked + 1);
}

// The viewer may list and read, but modes 2, 4, 12 and 14 are refused, and so is an edit sent back
// through a dataset it was allowed to open.
TEST_F(MeteringMethods, TheViewerReadsButChangesNothing)
{
    auto viewer = Viewer(srv);
    const int node = IdOf("УУ-1");
    // A real instrument id, so that the refused deletion cannot be put down to an unknown id.
    const int device = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM SchetchikPribors WHERE IdObject = 1 AND IdSchet = ?"), {node}).toInt();
    EXPECT_FALSE(Pribors(*viewer, 0, node, 0).fault);
    EXPECT_FALSE(Pribors(*viewer, node, 0, 10).fault);
    const QByteArray before = DbChecksum(srv);
    for (const auto &[a, b, mode] : std::initializer_list<std::tuple<int, int, int>>{{0, node, 2}, {device, 0, 4}, {node, IdOf("ЦТП-1"), 12},
                                                                                     {node, 0, 14}}) {
        const auto o = Pribors(*viewer, a, b, mode);
        EXPECT_TRUE(o.fault) << mode;
        // The prefix tells a lack of rights from a complaint about arguments. This matters for
        // mode 14, which is called with element 0.
        EXPECT_TRUE(o.text.startsWith(AccessDeniedPrefix)) << o.text.toStdString();
    }
    // Read, and a change of the read row refused.
    ASSERT_FALSE(Pribors(*viewer, device, 0, 3).fault);
    TClientDataSet &ds = viewer->dm.cdsDop;
    ds.Edit();
    ds.FieldByName("Diam").SetAsFloat(999);
    ds.Post();
    // Edit and Post change only the client's copy; the server refuses the change when it is
    // applied.
    EXPECT_GT(ds.ApplyUpdates(-1), 0);
    // Compared with the checksum taken before the loop, so it covers the four refused calls as
    // well as the refused edit.
    EXPECT_EQ(DbChecksum(srv), before);
}

} // namespace
