// The supply radius records of a chamber: the radius and its table of value pairs equal an
// independent python3 computation over the stored rows (three diameters in a normative table, one
// outside it); a load no diameter carries gives 0; a new record is made by the one row the client
// inserts; the viewer reads and changes nothing.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Radius calculations are run through server calls and compared with python3 scripts that read the
// same database, while record edits go through the client datasets as a user's would. For a
// chamber, a call's last argument picks the action: list, new, edit, delete, sources or calculate,
// and the calculation leaves its result in the record. For a source, the graph must be determined
// before the sums are asked for. Rights are tried with two sessions on one server, a viewer and an
// administrator.
struct TKRadiusMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int Chamber() { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-1'")).toInt(); }
    int Source() { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt(); }

    // A material of four diameters, a two-pipe channel-less table of the 2090s reaching three of
    // them, and a period group whose regimes average 100/55.
    void AddFixture()
    {
        srv.Exec(QStringLiteral("INSERT INTO Materials (Id, Cap, Sher) VALUES (9301, 'Сталь радиусов', 0.2)"));
        // By DiamU the pipes are 100, 150, 200 and 250, stored out of order. The loss table below
        // has rows at 100 and 200, so 150 falls between two rows and 250 lies past the last one.
        srv.Exec(QStringLiteral("INSERT INTO Diametrs (IdMater, DiamV, DiamU) VALUES (9301, 207, 200), (9301, 100, 100), (9301, 150, 150), "
                                "(9301, 259, 250)"));
        // Ends the existing tables of this laying type before 2090, so that year 2095 in the
        // test's record can match only table 930.
        srv.Exec(QStringLiteral("UPDATE NormUchTeploPoteriList SET GodMax = 2089 WHERE TipProkl = 3"));
        srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, GodMin, GodMax, KolChasovMin, KolChasovMax, TipTemper, "
                                "TipTable, TipPoteri) VALUES (930, 'Бесканальная 2090', 3, 2090, 2099, 0, 8784, 0, 1, 1)"));
        srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, PoteriP, TempO, PoteriO) VALUES "
                                "(930, 100, 65, 30, 50, 20), (930, 100, 115, 45, 70, 28), (930, 200, 65, 48, 50, 31), (930, 200, 115, 70, 70, 40)"));
        // Group 951 gets no periods, so it has no regimes to average; the second case relies on
        // that.
        srv.Exec(QStringLiteral("INSERT INTO NormPeriodGroups (Id, Caption) VALUES (950, 'Группа радиусов'), (951, 'Пустая группа')"));
        srv.Exec(QStringLiteral("INSERT INTO NormPeriods (Id, IdGroup, Month) VALUES (9501, 950, 1), (9502, 950, 2)"));
        // The averages are (110 + 90) / 2 = 100 and (60 + 50) / 2 = 55, both inside the loss
        // table's ranges of 65 to 115 and 50 to 70.
        srv.Exec(QStringLiteral("INSERT INTO NormRegimes (IdNazn, IdPeriod, Temp_Pod, Temp_Obr) VALUES (1, 9501, 110, 60), (1, 9502, 90, 50)"));
    }
};

TEST_F(TKRadiusMethods, TheRadiusAndItsTableEqualPython)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    AddFixture();
    auto admin = Admin(srv);
    const int tk = Chamber();
    const struct
    {
        const char *name;
        double Q, tp, gp;
        int period;
        bool fits;
    } cases[] = {
        {"a load a middle diameter carries", 1.5, 5, 3, 950, true},
        {"the network type's temperatures", 0.8, 7, 4, 951, true},
        {"a load no diameter carries", 500, 5, 3, 950, false},
    };
    // The cases share record 77, so each must write its inputs, calculate and read back before the
    // next begins.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // REPLACE drops the old row, so columns not named here return to their defaults and a
        // previous case's R or DiamsR cannot pass for a new result.
        srv.Exec(QStringLiteral("INSERT OR REPLACE INTO TKRadius (IdObject, Id, IdTK, IdNetwork, IdIstok, aYear, Q, IdMater, ProklType, DopuskTP, "
                                "DopuskGP, IdPeriod) VALUES (1, 77, ?, 1, ?, 2095, ?, 9301, 3, ?, ?, ?)"),
                 {tk, Source(), c.Q, c.tp, c.gp, c.period});
        // Mode 5 calculates from the stored record and writes R and DiamsR back to it, which is
        // why both are read from the table afterwards.
        const auto o = admin->Call(QStringLiteral("TKRadiuses"), {77, tk, 1, 0, 5});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        const double R = srv.Scalar(QStringLiteral("SELECT R FROM TKRadius WHERE IdObject = 1 AND Id = 77")).toDouble();
        const QJsonArray got = QJsonDocument::fromJson(srv.Scalar(QStringLiteral("SELECT DiamsR FROM TKRadius WHERE IdObject = 1 AND Id = 77"))
                                                           .toString()
                                                           .toUtf8())
                                   .object()
                                   .value(QStringLiteral("Diams"))
                                   .toArray();
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/radii/tk_radius.py"),
                                                                                 srv.DatabasePath(), QStringLiteral("1"), QStringLiteral("77")});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // The tolerance is relative above 1 and absolute below it: R = 20 allows 2e-8, while R =
        // 0.5 or 0 allows 1e-9.
        EXPECT_NEAR(R, want.value(QStringLiteral("R")).toDouble(), 1e-9 * std::max(1.0, R));
        EXPECT_NEAR(o.result.toDouble(), R, 1e-12);
        // Ties the outcome to the case, since python and the server agreeing on 0 would otherwise
        // pass for a load that should fit.
        EXPECT_EQ(R > 0, c.fits);
        const QJsonArray wantDiams = want.value(QStringLiteral("Diams")).toArray();
        // Both sizes are asserted before the loop, which indexes the two arrays together; pairs
        // are matched by position, so their order counts too.
        ASSERT_EQ(got.size(), 3) << "the diameter outside the table has no pair";
        ASSERT_EQ(got.size(), wantDiams.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            for (const char *key : {"V", "R"}) {
                // A missing key reads as 0, so a pair without "V" or "R" fails unless python's
                // value is 0 as well.
                const double a = got[i].toObject().value(QLatin1String(key)).toDouble(), b = wantDiams[i].toObject().value(QLatin1String(key)).toDouble();
                EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::abs(b))) << i << key;
            }
    }
}

TEST_F(TKRadiusMethods, ARecordIsMadeEditedAndDeletedByItsEditorOnly)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int tk = Chamber();
    // Taken before the viewer's first call, so the comparison further down covers its reads as
    // well as its refused changes.
    const QByteArray before = DbChecksum(srv);
    // The viewer reads the records and the sources, and may change none.
    ASSERT_FALSE(viewer->Call(QStringLiteral("TKRadiuses"), {0, tk, 1, 0, 0}).fault);
    viewer->dm.cdsDop.Open();
    EXPECT_EQ(viewer->dm.cdsDop.RecordCount(), 1) << "the demo's record";
    EXPECT_EQ(viewer->dm.cdsDop.FieldByName("IstokCap").AsString(), QStringLiteral("Котельная №1"));
    viewer->dm.cdsDop.Close();
    // Mode 4 answers with the sources to choose from, in the same dataset the records used; it is
    // closed between calls so that Open takes the new answer.
    ASSERT_FALSE(viewer->Call(QStringLiteral("TKRadiuses"), {0, tk, 1, 0, 4}).fault);
    viewer->dm.cdsDop.Open();
    EXPECT_GE(viewer->dm.cdsDop.RecordCount(), 1);
    viewer->dm.cdsDop.Close();
    // The four modes that write: new record, edit, delete and calculate. Reading modes 0 and 4
    // were accepted above.
    for (const QVariantList &args : {QVariantList{0, tk, 1, 0, 1}, QVariantList{1, tk, 1, 0, 2}, QVariantList{1, 0, 1, 0, 3}, QVariantList{1, tk, 1, 0, 5}}) {
        const auto o = viewer->Call(QStringLiteral("TKRadiuses"), args);
        EXPECT_TRUE(o.fault) << args.last().toInt();
        EXPECT_TRUE(o.text.startsWith(QStringLiteral("Отказано в доступе"))) << o.text.toStdString();
    }
    EXPECT_EQ(DbChecksum(srv), before);
    // The editor's new record is the one row inserted into the empty answer.
    const auto made = admin->Call(QStringLiteral("TKRadiuses"), {0, tk, 1, 0, 1});
    ASSERT_FALSE(made.fault) << made.text.toStdString();
    TClientDataSet &ds = admin->dm.cdsDop;
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    // Only three fields are filled in. The chamber and network are not among them, yet the check
    // below finds both in the stored row, so the server takes them from the call.
    ds.Append();
    ds.FieldByName("IdIstok").SetAsInteger(Source());
    ds.FieldByName("Q").SetAsFloat(1.25);
    ds.FieldByName("ProklType").SetAsInteger(3);
    ds.Post();
    // ApplyUpdates returns the number of rows refused, and -1 sets no limit on errors; 0 therefore
    // means the row was stored.
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    ds.Close();
    const int id = made.result.toInt();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdTK || ' ' || IdNetwork || ' ' || Q || ' ' || ProklType FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {id})
                  .toString(),
              QStringLiteral("%1 1 1.25 3").arg(tk));
    // A source of no element of the object is refused, and the row stays as it was.
    ASSERT_FALSE(admin->Call(QStringLiteral("TKRadiuses"), {id, tk, 1, 0, 2}).fault);
    // Opened again after the mode 2 call, the same dataset now holds the stored record, so Edit
    // has a row to work on.
    ds.Open();
    ds.Edit();
    ds.FieldByName("IdIstok").SetAsInteger(987654);
    ds.Post();
    // The call itself was accepted; the bad source is refused only when the row is applied, so the
    // refusal shows in the error count and not as a fault.
    EXPECT_GT(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IdIstok FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), Source());
    // Deleted.
    const auto gone = admin->Call(QStringLiteral("TKRadiuses"), {id, 0, 1, 0, 3});
    ASSERT_FALSE(gone.fault) << gone.text.toStdString();
    EXPECT_EQ(gone.result.toInt(), 1);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM TKRadius WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0);
    // A record or chamber that is not there is told.
    EXPECT_TRUE(admin->Call(QStringLiteral("TKRadiuses"), {id, tk, 1, 0, 5}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("TKRadiuses"), {0, 999999, 1, 0, 1}).fault);
}

} // namespace

namespace {

// The demo network is enough here; the test adjusts the stored rows it needs itself.
struct SourceRadiusMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
};

// A source's lengths, loads, distances, results and path lengths equal python3's over the stored
// rows once its network is determined; the scheme record is the editor's to change.
TEST_F(SourceRadiusMethods, TheSourcesSumsEqualPythonAndTheSchemeRecordIsTheEditors)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int source = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    // Determines which elements the source feeds and fills IstokGraph. It must come before the
    // script and the RadiusTeplo calls, which work over that network.
    ASSERT_FALSE(admin->Call(QStringLiteral("UpdateGraph"), {QString::number(source), 1, 0, 0.0}).fault);
    ASSERT_GT(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokGraph WHERE IdObject = 1 AND IdIstok = ?"), {source}).toInt(), 3);
    // Values that depend on Id make rows differ, so a skipped or swapped row shows in the sums: Id
    // 10 gets 260 here. These updates must precede the script, or the two sides would read
    // different data.
    srv.Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr_ES = 250 + Id WHERE IdObject = 1"));
    // Dividing by 200.0 keeps the fraction, where 200 would give integer division: Id 40 gets 0.35
    // + 0.2 = 0.55.
    srv.Exec(QStringLiteral("UPDATE RezUch SET dH = 0.35 + Id / 200.0 WHERE IdObject = 1"));
    srv.Exec(QStringLiteral("UPDATE RezPotr SET Qot = 0.3 + Id / 100.0 WHERE IdObject = 1"));
    // One run yields every expected value used below, so nothing it reads may change until the
    // last RadiusTeplo comparison.
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/radii/source_radius.py"), srv.DatabasePath(),
                                                                             QStringLiteral("1"), QString::number(source), QStringLiteral("1"),
                                                                             QStringLiteral("1")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    // The expected value goes second because it scales the tolerance: 5000 allows 5e-6, and
    // anything up to 1 allows 1e-9.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    const auto L = admin->Call(QStringLiteral("RadiusTeplo"), {0, source, 1, 0, 0, 0, 0, 0, 2});
    ASSERT_FALSE(L.fault) << L.text.toStdString();
    EXPECT_TRUE(near(L.result.toDouble(), want.value(QStringLiteral("L")).toDouble())) << L.result.toDouble();
    EXPECT_GT(L.result.toDouble(), 0);
    // Mode 1 gives both a row set and totals. The totals come back in the call's own arguments,
    // from index 4: SumDL in 4, SumLoad in 5, MaxRf in 6 and MaxD in 7.
    const auto rows = admin->Call(QStringLiteral("RadiusTeplo"), {source, source, 1, 1, 0.0, 0.0, 0.0, 0.0, 1});
    ASSERT_FALSE(rows.fault) << rows.text.toStdString();
    const char *const outs[] = {"SumDL", "SumLoad", "MaxRf", "MaxD"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(rows.args.value(4 + i).toDouble(), want.value(QLatin1String(outs[i])).toDouble()))
            << outs[i] << " " << rows.args.value(4 + i).toDouble() << " " << want.value(QLatin1String(outs[i])).toDouble();
    EXPECT_GT(rows.args.value(6).toDouble(), 0) << "path lengths";
    TClientDataSet &ds = admin->dm.cdsSpisok;
    ds.Open();
    const QJsonObject wantRows = want.value(QStringLiteral("Rows")).toObject();
    // Equal counts together with the lookup by Id below show that no consumer is missing and none
    // is extra.
    EXPECT_EQ(ds.RecordCount(), wantRows.size());
    EXPECT_GT(ds.RecordCount(), 1);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // An Id python does not know gives an empty array, and the size check stops the test
        // before w is indexed.
        const QJsonArray w = wantRows.value(QString::number(ds.FieldByName("Id").AsInteger())).toArray();
        ASSERT_EQ(w.size(), 6) << ds.FieldByName("Id").AsInteger();
        // The script's arrays carry no names, so this order must match the order in which it
        // writes the six values.
        const char *const fields[] = {"Xi", "Yi", "X", "Y", "Nagr", "Rf"};
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(near(ds.FieldByName(fields[i]).AsFloat(), w[i].toDouble())) << fields[i];
    }
    ds.Close();
    // Mode 5 reuses the argument slots: 6 is now QFact and 7 is QPlan, where mode 1 returned MaxRf
    // and MaxD.
    const auto loads = admin->Call(QStringLiteral("RadiusTeplo"), {0, source, 1, 0, 0, 0, 0.0, 0.0, 5});
    ASSERT_FALSE(loads.fault) << loads.text.toStdString();
    EXPECT_TRUE(near(loads.args.value(6).toDouble(), want.value(QStringLiteral("QFact")).toDouble()));
    EXPECT_TRUE(near(loads.args.value(7).toDouble(), want.value(QStringLiteral("QPlan")).toDouble()));
    EXPECT_GT(loads.args.value(7).toDouble(), 0);
    EXPECT_GT(loads.args.value(6).toDouble(), 0);
    const auto iavg = admin->Call(QStringLiteral("RadiusTeplo"), {0, source, 1, 0, 0, 0, 0, 0, 4});
    ASSERT_FALSE(iavg.fault) << iavg.text.toStdString();
    EXPECT_TRUE(near(iavg.result.toDouble(), want.value(QStringLiteral("Iavg")).toDouble())) << iavg.result.toDouble();
    EXPECT_GT(iavg.result.toDouble(), 0);
    // The scheme record: the viewer reads and cannot change it; the editor's change is stored.
    ASSERT_FALSE(viewer->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 2}).fault);
    viewer->dm.cdsDop.Open();
    // Edit needs a current row, so the refused change is tried only when the viewer's answer holds
    // one.
    if (!viewer->dm.cdsDop.IsEmpty()) {
        viewer->dm.cdsDop.Edit();
        viewer->dm.cdsDop.FieldByName("DopustGP").SetAsFloat(9);
        viewer->dm.cdsDop.Post();
        EXPECT_GT(viewer->dm.cdsDop.ApplyUpdates(-1), 0);
    }
    viewer->dm.cdsDop.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("IstokNetworkParams"), {source, 1, 0, 2}).fault);
    admin->dm.cdsDop.Open();
    // Unlike the viewer's branch, the editor's answer must hold exactly one record, so the change
    // below is certain to be tried.
    ASSERT_EQ(admin->dm.cdsDop.RecordCount(), 1);
    admin->dm.cdsDop.Edit();
    admin->dm.cdsDop.FieldByName("DopustGP").SetAsFloat(5);
    admin->dm.cdsDop.FieldByName("RadiusG").SetAsFloat(0.75);
    admin->dm.cdsDop.Post();
    EXPECT_EQ(admin->dm.cdsDop.ApplyUpdates(-1), 0);
    admin->dm.cdsDop.Close();
    // SQLite writes a real number with its decimal point when joining text, so the stored 5 reads
    // as "5.0".
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT DopustGP || ' ' || RadiusG FROM IstokRadius WHERE IdObject = 1 AND Id = ? AND IdNetwork = 1"), {source}).toString(),
              QStringLiteral("5.0 0.75"));
    // An unknown source is a fault, not a length of 0.
    EXPECT_TRUE(admin->Call(QStringLiteral("RadiusTeplo"), {0, 999999, 1, 0, 0, 0, 0, 0, 2}).fault);
}

} // namespace
