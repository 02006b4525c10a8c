// The heat consumer's systems on the stand-in server: each kind made with its inlet section,
// listed, opened and deleted; refused deletes told by their codes; the viewer reads only; the
// loads summary recomputed by python3 from the rows; the import's VvodInfo as a view of the card
// row; copies carrying the systems.
#include "ServerTestKit.h"
#include "ExternalTool.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs the server's PotrSystems call and its neighbours on a freshly seeded demo network and
// checks the outcome in two ways: through the session's client datasets, and by SQL straight on
// the database. A call comes first; its datasets are then opened, read and closed before a later
// call uses them again. Edits travel the other way, from a dataset's Post through ApplyUpdates to
// the tables. GoogleTest builds the fixture anew for each test, so a trigger or a deleted row in
// one test does not reach the next.
struct PotrSystems : ::testing::Test
{
    // The seeded server is a member, so it already runs here and the lookups find the demo rows.
    // The contour is read from the school's row and is passed for the house too.
    void SetUp() override
    {
        admin = Admin(srv);
        school = Id("Школа ул. Северная, 3");
        house = Id("Жилой дом ул. Северная, 1");
        kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {school}).toInt();
    }
    // Finds an element by its code, so that no test relies on a fixed number. A code that is not
    // there gives 0, because an invalid QVariant converts to 0.
    int Id(const char *Cod)
    {
        return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt();
    }
    // Mode 0 opens a system, 1 makes it and 2 deletes it. The 0 before the -1 picks the diameter
    // column; the diameter test varies it and therefore makes the call itself.
    TestSession::Outcome Systems(TestSession &s, int Elem, int Kind, int Mode)
    {
        return s.Call(QStringLiteral("PotrSystems"), {Elem, 1, kontur, 0, -1, Kind, Mode});
    }
    // Lists the kinds an element has, in the order the server returns them, so comparing with a
    // list also checks the order. The fault is tested with EXPECT because the ASSERT macros return
    // void and cannot stand in a function that returns a value.
    QStringList Types(TestSession &s, int Elem)
    {
        QStringList out;
        EXPECT_FALSE(s.Call(QStringLiteral("GetPotrSystems"), {Elem, 1}).fault);
        s.dm.cdsDop.Open();
        for (s.dm.cdsDop.First(); !s.dm.cdsDop.Eof(); s.dm.cdsDop.Next())
            out << s.dm.cdsDop.FieldByName("Type").AsString();
        s.dm.cdsDop.Close();
        return out;
    }
    // Declared before the session: members are destroyed in reverse order, so the session goes
    // first and its server after it.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    std::unique_ptr<TestSession> admin;
    int school = 0, house = 0, kontur = 0;
};

} // namespace

TEST_F(PotrSystems, EveryKindIsMadeWithItsInletSectionListedAndDeleted)
{
    // One row ties a kind's number to its table, the prefix of its code and its type name. The
    // type is also the Cod of the inlet section. For an element with Id 5, kind 0 must give the
    // row Zav_5 in ZavisimSource and a section Zav in PipesIn. The numbers are not contiguous: 13
    // follows 8.
    const struct
    {
        int kind;
        const char *table, *cod, *type;
    } kinds[] = {{0, "ZavisimSource", "Zav_", "Zav"},         {1, "NezavisimSource", "NSO_", "NSO"},     {2, "GVSparSource", "GVSpar_", "GVSpar"},
                 {3, "GVS2StupSource", "GVS2sm_", "GVS2sm"},  {4, "GVSPoslZSOSource", "GVSsp_", "GVSsp"}, {5, "GVSPredZSOSource", "GVS1p_", "GVS1p"},
                 {6, "GVSelevSource", "GVSel_", "GVSel"},     {7, "VentNVSource", "Vnv_", "Vnv"},        {8, "VentVVSource", "Vvv_", "Vvv"},
                 {13, "GVSPoslNSOSource", "GVSspNSO_", "GVSspNSO"}};
    // Clears what the demo network gave the school, since the counts below expect to start from
    // nothing. The table name goes in through arg because SQL parameters can bind values but not
    // names.
    for (const auto &k : kinds)
        srv.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(k.table)), {school});
    srv.Exec(QStringLiteral("DELETE FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {school});
    EXPECT_TRUE(Types(*admin, school).isEmpty());
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.type);
        const QString table = QString::fromLatin1(k.table);
        ASSERT_FALSE(Systems(*admin, school, k.kind, 1).fault);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Cod FROM %1 WHERE IdObject = 1 AND Id = ?").arg(table), {school}).toString(),
                  QString::fromLatin1(k.cod) + QString::number(school));
        // The section carries the bare type, without the element's number that ends the system
        // row's code.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = ?"), {school, k.type}).toInt(), 1);
        // Made again: nothing new.
        ASSERT_FALSE(Systems(*admin, school, k.kind, 1).fault);
        // Counted without a Cod filter, so an extra section under another code would show as well.
        // The 1 holds only because the pass before deleted its own kind.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {school}).toInt(), 1);
        EXPECT_EQ(Types(*admin, school), QStringList{QString::fromLatin1(k.type)});
        const auto open = Systems(*admin, school, k.kind, 0);
        ASSERT_FALSE(open.fault) << open.text.toStdString();
        EXPECT_EQ(open.result.toInt(), 1);
        admin->dm.cdsPotrSystem.Open();
        admin->dm.cdsUchastki.Open();
        EXPECT_EQ(admin->dm.cdsPotrSystem.RecordCount(), 1);
        EXPECT_EQ(admin->dm.cdsUchastki.RecordCount(), 1);
        admin->dm.cdsPotrSystem.Close();
        admin->dm.cdsUchastki.Close();
        // The delete answers 1 and must take both the row and its section, or the next kind's
        // count would start from 1.
        EXPECT_EQ(Systems(*admin, school, k.kind, 2).result.toInt(), 1);
        // Scalar yields an invalid QVariant when no row matches, so isValid serves as the test of
        // existence.
        EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE IdObject = 1 AND Id = ?").arg(table), {school}).isValid());
        EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {school}).isValid());
    }
}

TEST_F(PotrSystems, TheInletSectionsDiametersFollowIspDiamAndOnlyKeyedColumnsChange)
{
    const int diam = srv.Scalar(QStringLiteral("SELECT IdDiamP FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house}).toInt();
    // A missing or null diameter would read as 0 and the comparison below could then match two
    // empty values.
    ASSERT_GT(diam, 0);
    // The fourth argument chooses the column: 0 reads DiamV, 1 DiamU and 2 DiamN of the same
    // Diametrs row. UDiamP must follow that choice while the section's stored IdDiamP stays as it
    // is.
    for (const auto &[isp, column] : {std::pair{0, "DiamV"}, std::pair{1, "DiamU"}, std::pair{2, "DiamN"}}) {
        ASSERT_FALSE(admin->Call(QStringLiteral("PotrSystems"), {house, 1, kontur, isp, -1, 0, 0}).fault);
        admin->dm.cdsUchInfo.Open();
        EXPECT_EQ(admin->dm.cdsUchInfo.FieldByName("UDiamP").AsInteger(),
                  srv.Scalar(QStringLiteral("SELECT %1 FROM Diametrs WHERE Id = ?").arg(QString::fromLatin1(column)), {diam}).toInt());
        admin->dm.cdsUchInfo.Close();
    }
    // The administrator's change of the row and the section is stored.
    ASSERT_FALSE(Systems(*admin, house, 0, 0).fault);
    TClientDataSet &sys = admin->dm.cdsPotrSystem, &uch = admin->dm.cdsUchastki;
    sys.Open();
    uch.Open();
    sys.Edit();
    sys.FieldByName("Nagr_ES").SetAsFloat(333);
    sys.Post();
    // Post changes only the client's copy; ApplyUpdates sends it on. The -1 sets no limit on
    // errors, and the value returned is the number of rows refused, so 0 means stored.
    EXPECT_EQ(sys.ApplyUpdates(-1), 0);
    uch.Edit();
    uch.FieldByName("DlinaP").SetAsFloat(21.5);
    uch.Post();
    EXPECT_EQ(uch.ApplyUpdates(-1), 0);
    sys.Close();
    uch.Close();
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Nagr_ES FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble(), 333);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT DlinaP FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {house}).toDouble(), 21.5);
}

TEST_F(PotrSystems, TheViewerReadsAndNeitherMakesNorDeletesNorChanges)
{
    auto viewer = Viewer(srv);
    // A fingerprint of the table, made of Id:Nagr pairs. Without IFNULL a null load would make the
    // whole pair null, and group_concat would leave that row out; with it, Id 5 with no load reads
    // 5:-.
    const QString before = srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || IFNULL(Nagr, '-')) FROM ZavisimSource WHERE IdObject = 1")).toString();
    EXPECT_TRUE(Systems(*viewer, school, 7, 1).fault);
    EXPECT_TRUE(Systems(*viewer, house, 0, 2).fault);
    // Shows that reading is allowed and that the refused delete above left Zav in place. The extra
    // parentheses keep the commas of the list from splitting the macro's arguments.
    EXPECT_EQ(Types(*viewer, house), (QStringList{"Zav", "GVSpar", "Vnv"}));
    ASSERT_FALSE(Systems(*viewer, house, 0, 0).fault);
    TClientDataSet &sys = viewer->dm.cdsPotrSystem;
    sys.Open();
    sys.Edit();
    sys.FieldByName("Nagr").SetAsFloat(1);
    sys.Post();
    // The local edit and Post go through for a viewer too; the refusal appears here, as an error
    // count above 0.
    EXPECT_GT(sys.ApplyUpdates(-1), 0);
    sys.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || IFNULL(Nagr, '-')) FROM ZavisimSource WHERE IdObject = 1")).toString(), before);
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM VentNVSource WHERE IdObject = 1 AND Id = ?"), {school}).isValid());
}

TEST_F(PotrSystems, ARefusedDeleteAnswersItsCodeAndKeepsWhatWasNotDeleted)
{
    // The system row refused: -1, both rows stay; the section refused: -2, the row is gone.
    srv.Exec(QStringLiteral("CREATE TRIGGER KeepVnv BEFORE DELETE ON VentNVSource BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // RAISE(ABORT) makes the DELETE statement fail, which stands for a database that will not let
    // the row go.
    EXPECT_EQ(Systems(*admin, house, 7, 2).result.toInt(), -1);
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT 1 FROM VentNVSource WHERE IdObject = 1 AND Id = ?"), {house}).isValid());
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT 1 FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vnv'"), {house}).isValid());
    // Left in place, this trigger would stop the second delete at -1 again and the section would
    // not be reached.
    srv.Exec(QStringLiteral("DROP TRIGGER KeepVnv"));
    srv.Exec(QStringLiteral("CREATE TRIGGER KeepSection BEFORE DELETE ON PipesIn BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The code -2 with the system row gone shows the order: the row is deleted first, and its loss
    // is not undone when the section then fails.
    EXPECT_EQ(Systems(*admin, house, 7, 2).result.toInt(), -2);
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM VentNVSource WHERE IdObject = 1 AND Id = ?"), {house}).isValid());
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT 1 FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Vnv'"), {house}).isValid());
}

TEST_F(PotrSystems, TheLoadsSummaryIsTheSumOfTheSystemsDesignLoads)
{
    // Every kind with a load of its own, so that each column counts where it should.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO GVSPredZSOSource (IdObject, Id, Cod, NagrO, NagrGVS) VALUES (1, ?1, 'GVS1p_' || ?1, 7, 3)"), {school});
    // The numbered parameter is bound once and used twice, as the Id and as the tail of the code.
    // OR REPLACE overwrites a row the school may already have.
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO VentVVSource (IdObject, Id, Cod, Nagr) VALUES (1, ?1, 'Vvv_' || ?1, 11.5)"), {school});
    srv.Exec(QStringLiteral("INSERT OR REPLACE INTO GVSPoslNSOSource (IdObject, Id, Cod, NagrO_R, NagrGVS_R) VALUES (1, ?1, 'GVSspNSO_' || ?1, 2, 1)"), {school});
    for (int elem : {house, school, Id("Детский сад ул. Южная, 2")}) {
        SCOPED_TRACE(elem);
        ASSERT_FALSE(admin->Call(QStringLiteral("CTPDat"), {0, 0, elem, 3, QString(), 0}).fault);
        TClientDataSet &dop = admin->dm.cdsDop;
        dop.Open();
        const double otop = dop.FieldByName("Otop").AsFloat(), gvs = dop.FieldByName("GVS").AsFloat(), vent = dop.FieldByName("Vent").AsFloat();
        dop.Close();
        // Skipping leaves the test at the first building, after the server's call has at least
        // been seen not to fault.
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "python3 is not installed";
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/consumer/consumer_loads.py"),
                                                                                  srv.DatabasePath(), QStringLiteral("1"), QString::number(elem)});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        EXPECT_DOUBLE_EQ(otop, r["Otop"].toDouble());
        EXPECT_DOUBLE_EQ(gvs, r["GVS"].toDouble());
        EXPECT_DOUBLE_EQ(vent, r["Vent"].toDouble());
        // Two computations that both found nothing would agree on 0, so a building without loads
        // is not accepted.
        EXPECT_GT(otop + gvs + vent, 0);
    }
}

TEST_F(PotrSystems, TheImportsInletRowIsTheCardRow)
{
    // Written through VvodInfo, read by the card's Passport row; and the other way round.
    srv.Exec(QStringLiteral("UPDATE VvodInfo SET Etazh = 7, Visota = 21.5 WHERE IdObject = 1 AND Id = ?"), {house});
    // Joining the columns lets one query check both: 7 and 21.5 give 7/21.5.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Etazh || '/' || Visota FROM PotrInfo WHERE IdObject = 1 AND Id = ?"), {house}).toString(),
              QStringLiteral("7/21.5"));
    srv.Exec(QStringLiteral("UPDATE PotrInfo SET AbonNumber = 'А-77' WHERE IdObject = 1 AND Id = ?"), {house});
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT AbonNumber FROM VvodInfo WHERE IdObject = 1 AND Id = ?"), {house}).toString(), QStringLiteral("А-77"));
    // Two tables kept equal by triggers would pass the checks above; this one requires a view, so
    // there is a single stored row.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT type FROM sqlite_master WHERE name = 'VvodInfo'")).toString(), QStringLiteral("view"));
    ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {house, 1, 1, 1}).fault);
    admin->dm.cdsPotrInfo.Open();
    // FindField answers null for an absent field, so the names can be checked one by one before a
    // value is read.
    for (const char *f : {"AbonNumber", "Etazh", "Visota", "DopInfo"})
        EXPECT_TRUE(admin->dm.cdsPotrInfo.FindField(QLatin1String(f))) << f;
    EXPECT_EQ(admin->dm.cdsPotrInfo.FieldByName("Etazh").AsInteger(), 7);
    admin->dm.cdsPotrInfo.Close();
}

TEST_F(PotrSystems, ACopyWithSystemsCarriesTheRowsAndSectionsKeyedToTheCopy)
{
    const auto made = admin->Call(QStringLiteral("CopyElement"), {house, 1, 1, 1, kontur, QStringLiteral("WithSystems=1"), 1});
    ASSERT_FALSE(made.fault) << made.text.toStdString();
    const int copy = made.result.toInt();
    // The later queries are keyed by this number, so the test stops here if no copy was made.
    ASSERT_GT(copy, 0);
    // The code must be built from the copy's own number; one carried over unchanged would still
    // end in the house's.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Cod FROM VentNVSource WHERE IdObject = 1 AND Id = ?"), {copy}).toString(), QStringLiteral("Vnv_%1").arg(copy));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {copy}).toInt(),
              srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ?"), {house}).toInt());
}
