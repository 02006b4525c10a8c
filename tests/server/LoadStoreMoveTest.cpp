// One store per consumer load: a database whose older load columns hold values (alone, equal to
// the newer column's, or another value) opens with every value in the column the input tables,
// cards and calculation use, the overruled ones recorded, the old columns empty; a second start
// changes nothing; and the input table, the system card, the statistics, the label query of the
// element metadata and the heating calculation read the same load.
#include "ServerTestKit.h"
#include "ExternalTool.h"
#include "db/SqlDb.h"
#include "labels/VLLabelObject.h"
#include "model/MetaElements.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TStoredLoad
{
    const char *table, *column;
    int id;
    double value; // what the kept column holds after the move
};

// The stored rows of a table as "Id:value" in id order (NULL as "null").
QString Column(TestServer &srv, const char *table, const char *column)
{
    return srv.Scalar(QStringLiteral("SELECT IFNULL(group_concat(Id || ':' || IFNULL(%2, 'null'), ','), '') FROM (SELECT * FROM %1 WHERE IdObject = 1 ORDER BY Id)")
                          .arg(QLatin1String(table), QLatin1String(column)))
        .toString();
}

struct LoadStoreMove : ::testing::Test
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("old.db"));
    int house = 0, school = 0, garden = 0, other = 0, water = 0, waterPlain = 0, drain = 0, drainPlain = 0;

    // The demo database, then the values an older version kept in the old columns.
    void SetUp() override
    {
        {
            const std::unique_ptr<TestServer> made = DemoDatabaseAt(path);
            const TDemoConsumers named = DemoConsumers(*made);
            house = named.House;
            school = named.School;
            garden = named.Garden;
            // a heat consumer without hot-water or ventilation systems
            other = made->Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem s WHERE IdObject = 1 AND Tip = 1 AND Id NOT IN (?, ?, ?) AND NOT EXISTS "
                                               "(SELECT 1 FROM GVSparSource g WHERE g.IdObject = 1 AND g.Id = s.Id)"),
                                {house, school, garden})
                        .toInt();
            water = made->Scalar(QStringLiteral("SELECT MIN(Id) FROM HVS_Source WHERE IdObject = 1 AND Rashod > 0")).toInt();
            waterPlain = made->Scalar(QStringLiteral("SELECT MAX(Id) FROM HVS_Source WHERE IdObject = 1 AND Rashod > 0")).toInt();
            drain = made->Scalar(QStringLiteral("SELECT MIN(Id) FROM Drain_Source WHERE IdObject = 1 AND Rashod > 0")).toInt();
            drainPlain = made->Scalar(QStringLiteral("SELECT MAX(Id) FROM Drain_Source WHERE IdObject = 1 AND Rashod > 0")).toInt();
        }
        ASSERT_GT(other, 0);
        ASSERT_NE(water, waterPlain);
        ASSERT_NE(drain, drainPlain);
        SqlDb db;
        db.Open(path);
        // the house: its heating and parallel hot water equal in both stores
        db.Exec("UPDATE ZavisimSource SET Q = Nagr / 1000.0 WHERE IdObject = 1 AND Id = ?", {house});
        db.Exec("INSERT INTO GVSSource (IdObject, Id, Q, FromPod) SELECT 1, ?1, Nagr / 1000.0, 0 FROM GVSparSource WHERE IdObject = 1 AND Id = ?1", {house});
        // the kindergarten: another heating load in the old store, ventilation only there (its
        // system is the indoor-air one)
        db.Exec("UPDATE ZavisimSource SET Q = 0.55 WHERE IdObject = 1 AND Id = ?", {garden});
        db.Exec("UPDATE VentVVSource SET Nagr = NULL WHERE IdObject = 1 AND Id = ?", {garden});
        db.Exec("INSERT INTO VentSource (IdObject, Id, Q) VALUES (1, ?, 0.07)", {garden});
        // the school: independent heating only in the old store; hot water into its two-stage
        // system; ventilation into a new outdoor-air system
        db.Exec("UPDATE NezavisimSource SET Nagr = NULL, Q = 0.6 WHERE IdObject = 1 AND Id = ?", {school});
        db.Exec("UPDATE GVS2StupSource SET RNagr = NULL WHERE IdObject = 1 AND Id = ?", {school});
        db.Exec("INSERT INTO GVSSource (IdObject, Id, Q, FromPod) VALUES (1, ?, 0.13, 0)", {school});
        db.Exec("DELETE FROM VentNVSource WHERE IdObject = 1 AND Id = ?", {school});
        db.Exec("INSERT INTO VentSource (IdObject, Id, Q) VALUES (1, ?, 0.05)", {school});
        // a consumer with no hot-water system drawing from the supply pipe
        db.Exec("INSERT INTO GVSSource (IdObject, Id, Q, FromPod) VALUES (1, ?, 0.09, 1)", {other});
        // water and drainage: one different from the newer value, one only in the old store, and
        // the gas heater mark
        db.Exec("INSERT INTO PotrHydroInfo (IdObject, Id, Qhv, IsGColonka) VALUES (1, ?, 48, 0), (1, ?, 240, 1)", {water, waterPlain});
        db.Exec("UPDATE HVS_Source SET Rashod = NULL WHERE IdObject = 1 AND Id = ?", {waterPlain});
        db.Exec("INSERT INTO PotrDrainInfo (IdObject, Id, Qst) VALUES (1, ?, 8640), (1, ?, 172.8)", {drain, drainPlain});
        db.Exec("DELETE FROM Drain_Source WHERE IdObject = 1 AND Id = ?", {drainPlain});
        // an older database: the scripts run at the next start
        db.Exec("PRAGMA user_version = 0");
    }
};

} // namespace

TEST_F(LoadStoreMove, EveryOldValueMovesOrIsRecordedAndEveryWindowReadsTheKeptOne)
{
    TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
    const double gardenNagr = srv.Scalar(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {garden}).toDouble();
    const double waterKept = srv.Scalar(QStringLiteral("SELECT Rashod FROM HVS_Source WHERE IdObject = 1 AND Id = ?"), {water}).toDouble();
    const double drainKept = srv.Scalar(QStringLiteral("SELECT Rashod FROM Drain_Source WHERE IdObject = 1 AND Id = ?"), {drain}).toDouble();
    ASSERT_NE(gardenNagr, 550);
    const double houseNagr = srv.Scalar(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {house}).toDouble();
    const TStoredLoad kept[] = {
        {"ZavisimSource", "Nagr", house, houseNagr},      {"ZavisimSource", "Nagr", garden, gardenNagr},
        {"NezavisimSource", "Nagr", school, 600},         {"GVS2StupSource", "RNagr", school, 130},
        {"VentNVSource", "Nagr", school, 50},             {"VentVVSource", "Nagr", garden, 70},
        {"GVSPredZSOSource", "NagrGVS", other, 90},       {"HVS_Source", "Rashod", water, waterKept},
        {"HVS_Source", "Rashod", waterPlain, 10},         {"HVS_Source", "IsGColonka", waterPlain, 1},
        {"Drain_Source", "Rashod", drain, drainKept},     {"Drain_Source", "Rashod", drainPlain, 2},
    };
    for (const TStoredLoad &k : kept) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column + " " + std::to_string(k.id));
        EXPECT_NEAR(srv.Scalar(QStringLiteral("SELECT %2 FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(k.table), QLatin1String(k.column)), {k.id})
                        .toDouble(),
                    k.value, 1e-9);
    }
    // a new system row has its key
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Cod FROM GVSPredZSOSource WHERE IdObject = 1 AND Id = ?"), {other}).toString(), QStringLiteral("GVS1p_%1").arg(other));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Cod FROM Drain_Source WHERE IdObject = 1 AND Id = ?"), {drainPlain}).toString(), QStringLiteral("Drain_%1").arg(drainPlain));
    // every old value recorded, the overruled ones marked with the value kept
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM LoadStoreMoves")).toInt(), 13);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT group_concat(OldColumn || '=' || OldValue || '>' || KeptValue, ',') FROM (SELECT * FROM LoadStoreMoves "
                                        "WHERE Overruled = 1 ORDER BY OldColumn)"))
                  .toString(),
              QStringLiteral("PotrDrainInfo.Qst=8640.0>%1,PotrHydroInfo.Qhv=48.0>%2,ZavisimSource.Q=0.55>%3")
                  .arg(QString::number(drainKept, 'f', 1), QString::number(waterKept, 'f', 1), QString::number(gardenNagr, 'f', 1)));
    // the old columns are empty
    for (const auto &[table, column] : {std::pair{"ZavisimSource", "Q"}, {"NezavisimSource", "Q"}, {"GVSSource", "Q"}, {"VentSource", "Q"},
                                        {"PotrHydroInfo", "Qhv"}, {"PotrDrainInfo", "Qst"}})
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL").arg(QLatin1String(table), QLatin1String(column))).toInt(), 0) << table;
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrHydroInfo WHERE IsGColonka <> 0")).toInt(), 0);

    auto admin = Admin(srv);
    const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {school}).toInt();
    // the input table "Независимая система отопления" (code 0) and the system card (kind 1)
    TClientDataSet &rows = admin->dm.cdsLoadSchem;
    rows.Close();
    admin->dm.AppServer(QStringLiteral("SourceDat"), {1, kontur, 0, 0, 1, QStringLiteral("2026-01-01"), 0});
    rows.Open();
    double table = -1;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName("PotrId").AsInteger() == school)
            table = rows.FieldByName("Nagr").AsFloat();
    rows.Close();
    EXPECT_DOUBLE_EQ(table, 600);
    ASSERT_FALSE(admin->Call(QStringLiteral("PotrSystems"), {school, 1, kontur, 0, -1, 1, 0}).fault);
    admin->dm.cdsPotrSystem.Open();
    EXPECT_DOUBLE_EQ(admin->dm.cdsPotrSystem.FieldByName("Nagr").AsFloat(), 600);
    admin->dm.cdsPotrSystem.Close();
    // the statistics of the heating network
    ASSERT_FALSE(admin->Call(QStringLiteral("Stat"), {1, 0, 0, 0, 19}).fault);
    admin->dm.cdsDop.Open();
    EXPECT_DOUBLE_EQ(admin->dm.cdsDop.FieldByName("Nagr").AsFloat(),
                     srv.Scalar(QStringLiteral("SELECT SUM(IFNULL(n.Nagr, 0)) FROM NezavisimSource n JOIN Schem s ON s.IdObject = n.IdObject AND s.Id = n.Id "
                                               "WHERE s.IdObject = 1 AND s.IdNetwork = 1"))
                         .toDouble());
    admin->dm.cdsDop.Close();
    // the labels' query of the element metadata
    if (MetaElements.Elements.empty()) {
        MetaElements.ReadUserParamsFromServer = false;
        MetaElements.Load_XML();
        MetaElements.Fill();
    }
    const TMetaElement *potr = MetaElements.GetElement(1, 0);
    ASSERT_NE(potr, nullptr);
    QString text;
    potr->GenQuery({QStringLiteral("Qот"), QStringLiteral("Qнсо"), QStringLiteral("Qгвс2см"), QStringLiteral("Qвентвв")}, true, text, false);
    ReplaceIdNetwork(text, 1);
    ASSERT_FALSE(admin->Call(QStringLiteral("Labels"), {0, text, 5}).fault);
    rows.Open();
    QMap<int, QStringList> labelled;
    for (rows.First(); !rows.Eof(); rows.Next())
        for (const char *f : {"Qот", "Qнсо", "Qгвс2см", "Qвентвв"}) {
            const TField &v = rows.FieldByName(QString::fromUtf8(f));
            labelled[rows.FieldByName("Id").AsInteger()] << (v.IsNull() ? QString() : QString::number(v.AsFloat()));
        }
    rows.Close();
    const double schoolZav = srv.Scalar(QStringLiteral("SELECT Nagr FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble();
    EXPECT_EQ(labelled.value(school), (QStringList{QString::number(schoolZav), QStringLiteral("600"), QStringLiteral("130"), QString()}));
    EXPECT_EQ(labelled.value(garden), (QStringList{QString::number(gardenNagr), QString(), QString(), QStringLiteral("70")}));

    // the heating calculation takes the moved loads: its flows agree with the stored loads
    admin->dm.AppServer(QStringLiteral("SetCallback"), {"IClient"});
    const int boiler = srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'Котельная №1'")).toInt();
    const auto o = admin->Call(QStringLiteral("DoRaschetTeploSet"), {boiler, 1, 1, QStringLiteral("Temp=-10, Ras_Tochnost=0.001, Dol_Poter=20"), QString()});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELMOR_FIXTURES "/calc/heat_check.py"), srv.DatabasePath(),
                                                                             QStringLiteral("1"), QString::number(boiler), QStringLiteral("1"),
                                                                             QStringLiteral("1"), QStringLiteral("-10")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    EXPECT_EQ(r["consumers"].toInt(), 3) << py->Out.toStdString();
    EXPECT_LT(r["G"].toDouble(), 2e-3) << py->Out.toStdString();
    const double schoolG = srv.Scalar(QStringLiteral("SELECT G FROM RezPotr WHERE IdObject = 1 AND IdUser = 1 AND Id = ?"), {school}).toDouble();
    EXPECT_GT(schoolG, 0);
}

TEST_F(LoadStoreMove, ASecondStartChangesNothing)
{
    const auto [first, again] = StatesOfTwoStarts(
        path,
        // a load the user clears after the move stays cleared
        [&](TestServer &srv) { srv.Exec(QStringLiteral("UPDATE NezavisimSource SET Nagr = NULL WHERE IdObject = 1 AND Id = ?"), {school}); },
        [](TestServer &srv) {
            QStringList out;
            for (const auto &[table, column] : {std::pair{"ZavisimSource", "Nagr"}, {"NezavisimSource", "Nagr"}, {"GVSparSource", "Nagr"},
                                                {"GVS2StupSource", "RNagr"}, {"GVSPredZSOSource", "NagrGVS"}, {"VentNVSource", "Nagr"},
                                                {"VentVVSource", "Nagr"}, {"HVS_Source", "Rashod"}, {"Drain_Source", "Rashod"}})
                out << Column(srv, table, column);
            out << srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM LoadStoreMoves")).toString();
            return out;
        });
    EXPECT_EQ(again, first);
}
