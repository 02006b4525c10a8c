// The heating pipe card's methods on the demo network: the section's heat losses against an
// independent python3 recomputation and their result codes, the accidents of a section, the
// local-resistance list, the materials and diameters book, and what the viewer may not do.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "methods/SectionHeatLoss.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Shared ground of the pipe card tests: a demo server for each test, the Ids of its pipes and a
// ready loss request. Calc runs the server's calculation, which returns a code and writes the
// losses to UchPoteri, and Stored reads them back from there. Each test opens its own session,
// since some need the administrator and one the viewer.
struct PipeCardMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // The inner SELECT fixes the order, so that front() and pipes[i] name the same pipes on each
    // run. An empty table would give a list with a single 0, because splitting an empty string
    // yields one empty part; the size check in the first test catches that.
    QVector<int> Pipes()
    {
        QVector<int> out;
        const QString list = srv.Scalar(QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 2 ORDER BY Id)")).toString();
        for (const QString &s : list.split(QLatin1Char(',')))
            out << s.toInt();
        return out;
    }
    // A complete request in which only the current temperature varies, so a different stored loss
    // comes from the section's own data or from CurrTemp.
    static QString Request(double CurrTemp)
    {
        return QStringLiteral("{\"CurrTemp\":%1,\"IsSetTemp\":true,\"UsredTempVozduh\":0,\"UsredTempGrunt\":0,\"TempPomesch\":18,"
                              "\"TempPodval\":5,\"DefYear\":1990,\"WithRashod\":false,\"TempHV\":0,\"B\":0,\"KUtech\":0,\"TemperP\":0,"
                              "\"TemperO\":0,\"KolChasov\":0,\"NeedSys\":false,\"NeedVirtual\":false,\"Pipes\":\"0\"}")
            .arg(CurrTemp);
    }
    // The result is a code, 0 when everything was computed, and not the loss itself. Formula is
    // also an output: after the call, argument 3 holds the text of the steps.
    TestSession::Outcome Calc(TestSession &s, int Pipe, double CurrTemp = -10, const QString &Formula = QString())
    {
        return s.Call(QStringLiteral("CalcUchTeploPoteri"), {Pipe, 0, 1, Formula, Request(CurrTemp), 10});
    }
    // The column name is put into the SQL text because a name cannot be bound as a parameter. A
    // NULL reads as 0, which lets a check for a value above 0 also prove that the column was
    // filled.
    double Stored(const char *Column, int Pipe)
    {
        return srv.Scalar(QStringLiteral("SELECT %1 FROM UchPoteri WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(Column)), {Pipe}).toDouble();
    }
};

TEST_F(PipeCardMethods, LossesOfChannelChannelLessAndAirSectionsEqualAnIndependentRecomputation)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    auto admin = Admin(srv);
    const QVector<int> pipes = Pipes();
    ASSERT_GE(pipes.size(), 4);
    // Each case works on a pipe of its own, pipes[i], so its changes do not carry over into the
    // next one. The set statement must take exactly one parameter, the pipe's Id.
    struct Case
    {
        const char *name;
        int laying;
        const char *set;   // further values of the section
    } cases[] = {
        {"channel", 1, "UPDATE Uchastki SET Glubina = 1.2, Visota = 0.5, Shirina = 0.9 WHERE IdObject = 1 AND Id = ?"},
        {"channel-less", 3, "UPDATE Uchastki SET Glubina = 1.4, Rasstoyanie = 0.35 WHERE IdObject = 1 AND Id = ?"},
        {"air", 2, "UPDATE UchPoteri SET P_Stepen = 0.8 WHERE IdObject = 1 AND Id = ?"},
        {"channel-less, supply alone", 3, "UPDATE UchInfo SET IsPipeO = 0 WHERE IdObject = 1 AND Id = ?"},
    };
    // A two-pipe table of the air laying by the temperature difference, so that every kind has
    // both losses; the channel's table sums both lines.
    srv.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteri WHERE IdTable = 3"));
    srv.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteriList WHERE Id = 3"));
    srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteriList (Id, Cap, TipProkl, TipTemper, TipTable, TipPoteri) VALUES (3, 'Надземная', 2, 1, 1, 1)"));
    srv.Exec(QStringLiteral("INSERT INTO NormUchTeploPoteri (IdTable, Diam, TempP, PoteriP, TempO, PoteriO) VALUES (3, 50, 50, 30, 40, 22), "
                            "(3, 50, 100, 50, 80, 35), (3, 150, 50, 45, 40, 31), (3, 150, 100, 75, 80, 52)"));
    // A nominal diameter between the table's rows.
    srv.Exec(QStringLiteral("UPDATE Diametrs SET DiamU = 90 WHERE DiamV = 82"));
    for (int i = 0; i < 4; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const int pipe = pipes[i];
        srv.Exec(QStringLiteral("UPDATE UchInfo SET ProklType = ?, IdDiamO = (SELECT Id FROM Diametrs WHERE DiamV = 82), "
                                "IdDiamP = (SELECT Id FROM Diametrs WHERE IdMater = 101 AND DiamV = 100) WHERE IdObject = 1 AND Id = ?"),
                 {c.laying, pipe});
        // The supply and return lengths differ on purpose of the comparison: with equal ones, a
        // length taken from the wrong line would go unnoticed.
        srv.Exec(QStringLiteral("UPDATE Uchastki SET DlinaP = 120.5, DlinaO = 118 WHERE IdObject = 1 AND Id = ?"), {pipe});
        srv.Exec(QString::fromUtf8(c.set), {pipe});
        const auto o = Calc(*admin, pipe);
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), 0);
        // The script reads the section from the same database, and the last argument must equal
        // the default CurrTemp of Calc, or the two sides compute for different weather.
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/pipecard/section_losses.py"), srv.DatabasePath(),
                                             QStringLiteral("1"), QString::number(pipe), QStringLiteral("-10")});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject r = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        EXPECT_EQ(r["code"].toInt(), 0) << py->Out.toStdString();
        const QJsonArray calc = r["calc"].toArray(), norm = r["norm"].toArray();
        // Index 0 is the supply line and 1 the return line, in both calc and norm.
        EXPECT_NEAR(Stored("TeploPoteriP", pipe), calc[0].toDouble(), 1e-9) << py->Out.toStdString();
        EXPECT_NEAR(Stored("TeploPoteriO", pipe), calc[1].toDouble(), 1e-9);
        EXPECT_NEAR(Stored("NormTeploPoteriP", pipe), norm[0].toDouble(), 1e-9);
        EXPECT_NEAR(Stored("NormTeploPoteriO", pipe), norm[1].toDouble(), 1e-9);
        // Guards against agreement on nothing, with both sides at 0. Only the supply is checked,
        // because the last case has no return pipe.
        EXPECT_GT(Stored("TeploPoteriP", pipe), 0);
        EXPECT_GT(Stored("NormTeploPoteriP", pipe), 0);
    }
}

TEST_F(PipeCardMethods, ResultCodesTellWhatCouldNotBeComputedAndTheFormulaListsTheSteps)
{
    auto admin = Admin(srv);
    const int pipe = Pipes().front();
    // A diameter of 300, which the fourth case gives to the supply pipe to get past the end of the
    // table.
    srv.Exec(QStringLiteral("INSERT INTO Diametrs (Id, IdMater, DiamV, DiamU, DiamN) VALUES (900, 101, 300, 300, 325)"));
    // Rooms have no table here.
    srv.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteri WHERE IdTable IN (SELECT Id FROM NormUchTeploPoteriList WHERE TipProkl = 5)"));
    srv.Exec(QStringLiteral("DELETE FROM NormUchTeploPoteriList WHERE TipProkl = 5"));
    // The cases run on one pipe and build on each other, so their order matters. The fourth puts
    // the laying back to 1 after the third set it to 5, and the fifth relies on that 1. Code 1
    // stands for a missing input, 10 for no usable table and 50 for a diameter outside it.
    struct Case
    {
        const char *name;
        const char *set;
        int code;
    } cases[] = {
        {"computed", "UPDATE UchInfo SET ProklType = 1 WHERE IdObject = 1 AND Id = ?", 0},
        {"no laying", "UPDATE UchInfo SET ProklType = 0 WHERE IdObject = 1 AND Id = ?", 1},
        {"no table of the laying", "UPDATE UchInfo SET ProklType = 5 WHERE IdObject = 1 AND Id = ?", 10},
        {"diameter outside the table", "UPDATE UchInfo SET ProklType = 1, IdDiamP = 900 WHERE IdObject = 1 AND Id = ?", 50},
        {"no outer diameter", "UPDATE UchInfo SET IdDiamP = NULL WHERE IdObject = 1 AND Id = ?", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        srv.Exec(QString::fromUtf8(c.set), {pipe});
        const auto o = Calc(*admin, pipe, -10, QStringLiteral("1"));
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        EXPECT_EQ(o.result.toInt(), c.code);
        // The heading is there for each code, so the step text is written even when the
        // calculation could not be finished.
        EXPECT_TRUE(o.args.value(3).toString().contains(QStringLiteral("Нормативные тепловые потери:"))) << o.args.value(3).toString().toStdString();
    }
    // A request that is no JSON object, or a member of the wrong kind, is refused in Russian.
    for (const char *bad : {"[1,2]", "{\"CurrTemp\":\"холодно\"}", "{\"DefYear\":1e30}"}) {
        const auto o = admin->Call(QStringLiteral("CalcUchTeploPoteri"), {pipe, 0, 1, QString(), QString::fromUtf8(bad), 10});
        EXPECT_TRUE(o.fault) << bad;
        EXPECT_EQ(o.text, QStringLiteral("Неверные параметры расчета тепловых потерь")) << bad;
    }
}

TEST_F(PipeCardMethods, UchProkladkaRecomputesTheSectionsLossesWithTheNetworkTemperatures)
{
    auto admin = Admin(srv);
    const int pipe = Pipes().front();
    // Cleared first, so that a value above 0 afterwards can only come from this call and not from
    // the seeded data.
    srv.Exec(QStringLiteral("UPDATE UchPoteri SET NormTeploPoteriP = NULL, TeploPoteriP = NULL WHERE IdObject = 1 AND Id = ?"), {pipe});
    const auto o = admin->Call(QStringLiteral("UchProkladka"), {1, pipe, 0, 5, 0});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    EXPECT_EQ(o.result.toInt(), 0);
    EXPECT_GT(Stored("NormTeploPoteriP", pipe), 0);
    EXPECT_GT(Stored("TeploPoteriP", pipe), 0);
}

TEST_F(PipeCardMethods, AccidentsOfASectionByPeriodAddedAndDeleted)
{
    auto admin = Admin(srv);
    const int pipe = Pipes().front();
    // Operation 2 lists the accidents between two dates. The dataset is closed before the call and
    // opened after it, so the count belongs to this period and not to the one before.
    auto count = [&](const QVariant &from, const QVariant &to) {
        admin->dm.cdsPotrSystem.Close();
        const auto o = admin->Call(QStringLiteral("UchDam"), {1, pipe, 0, from, to, QString(), 2});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        admin->dm.cdsPotrSystem.Open();
        return admin->dm.cdsPotrSystem.RecordCount();
    };
    // Days since 30.12.1899: 0 leaves a bound open.
    const double jan2024 = QDate(1899, 12, 30).daysTo(QDate(2024, 1, 1));
    const double dec2024 = QDate(1899, 12, 30).daysTo(QDate(2024, 12, 31));
    // Three accidents in all, two from 2024 on and two up to its end, with one in both sets: 2 + 2
    // - 1 = 3. So one lies before the year, one in it and one after it, and each bound is seen to
    // cut off one.
    EXPECT_EQ(count(0, 0), 3);
    EXPECT_EQ(count(jan2024, 0), 2);
    EXPECT_EQ(count(0, dec2024), 2);
    EXPECT_EQ(count(jan2024, dec2024), 1);
    const auto added = admin->Call(QStringLiteral("UchDam"), {1, pipe, 0, 0, 0, QString(), 1});
    ASSERT_FALSE(added.fault) << added.text.toStdString();
    // Operation 1 is called with record 0 and hands the new Id back in the same argument;
    // operation 4 needs it to delete just that record.
    const int rec = added.args.value(2).toInt();
    EXPECT_GT(rec, 3);
    EXPECT_EQ(count(0, 0), 4);
    ASSERT_FALSE(admin->Call(QStringLiteral("UchDam"), {1, pipe, rec, 0, 0, QString(), 4}).fault);
    EXPECT_EQ(count(0, 0), 3);
}

TEST_F(PipeCardMethods, LocalResistancesKeepTheirTextAndRefuseACoefficientThatIsNoNumber)
{
    auto admin = Admin(srv);
    // The last argument is the operation: 1 adds, 2 changes, 3 deletes.
    const auto added = admin->Call(QStringLiteral("SKMS"), {0, QStringLiteral("Компенсатор"), 1.7, 1});
    ASSERT_FALSE(added.fault) << added.text.toStdString();
    const int id = added.result.toInt();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = ?"), {id}).toString(), QStringLiteral("1.7"));
    // A decimal comma is accepted and stored as typed, not turned into 1.9, so whoever reads KMS
    // must cope with both separators.
    EXPECT_FALSE(admin->Call(QStringLiteral("SKMS"), {id, QStringLiteral("Компенсатор П"), QStringLiteral("1,9"), 2}).fault);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = ?"), {id}).toString(), QStringLiteral("1,9"));
    const auto bad = admin->Call(QStringLiteral("SKMS"), {id, QStringLiteral("Компенсатор П"), QStringLiteral("1-2"), 2});
    EXPECT_TRUE(bad.fault);
    EXPECT_EQ(bad.text, QStringLiteral("Некорректное значение коэффициента!"));
    // The refused change leaves the previous text in place.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT KMS FROM SKMS WHERE Id = ?"), {id}).toString(), QStringLiteral("1,9"));
    EXPECT_EQ(admin->Call(QStringLiteral("SKMS"), {id, QString(), 1, 3}).result.toInt(), 1);
}

TEST_F(PipeCardMethods, MaterialsAndTheirDiametersFromTheBook)
{
    auto admin = Admin(srv);
    TClientDataSet &ds = admin->dm.cdsSpisok;
    // The last argument picks the list: 1 gives the materials, 11 the diameters of the material in
    // the second argument, 2 the single material in the first. The same dataset receives all
    // three, so it is closed between calls.
    ASSERT_FALSE(admin->Call(QStringLiteral("UchDiametrs"), {0, 0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 1}).fault);
    ds.Open();
    EXPECT_GE(ds.RecordCount(), 3);
    // Locate also moves to the row it finds, so the next line reads material 101.
    EXPECT_TRUE(ds.Locate(QStringLiteral("Id"), 101));
    EXPECT_EQ(ds.FieldByName("FavNets").AsString(), QStringLiteral("#0#1#"));
    ds.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("UchDiametrs"), {0, 101, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 11}).fault);
    ds.Open();
    EXPECT_GE(ds.RecordCount(), 5);
    // Nothing is located here, so this also checks which diameter comes first in the list.
    EXPECT_EQ(ds.FieldByName("DiamV").AsInteger(), 51);
    ds.Close();
    ASSERT_FALSE(admin->Call(QStringLiteral("UchDiametrs"), {103, 0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 2}).fault);
    ds.Open();
    EXPECT_DOUBLE_EQ(ds.FieldByName("Sher").AsFloat(), 1.0);
}

TEST_F(PipeCardMethods, TheViewerReadsTheCardAndChangesNothing)
{
    auto viewer = Viewer(srv);
    const int pipe = Pipes().front();
    // Taken before the first attempt and compared once at the end, so it covers the refused calls
    // as well as the refused row change.
    const QByteArray before = DbChecksum(srv);
    EXPECT_TRUE(Calc(*viewer, pipe).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("UchDam"), {1, pipe, 1, 0, 0, QString(), 4}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("UchDam"), {1, pipe, 0, 0, 0, QString(), 1}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("SKMS"), {1, QString(), 1, 3}).fault);
    EXPECT_TRUE(viewer->Call(QStringLiteral("UchProkladka"), {1, pipe, 0, 5, 0}).fault);
    // The card rows open; a forced change of the section row is refused.
    TDM &dm = viewer->dm;
    ASSERT_FALSE(viewer->Call(QStringLiteral("Passport"), {pipe, 1, 1, 2}).fault);
    dm.cdsUchastki.Open();
    ASSERT_EQ(dm.cdsUchastki.RecordCount(), 1);
    dm.cdsUchastki.Edit();
    dm.cdsUchastki.FieldByName("DlinaP").SetAsFloat(1);
    // Post changes only the local copy of the row and succeeds for a viewer too; the server first
    // sees the change in ApplyUpdates.
    dm.cdsUchastki.Post();
    // ApplyUpdates returns the number of failed rows, and -1 sets no limit on errors, so a refusal
    // arrives as a count above 0.
    EXPECT_GT(dm.cdsUchastki.ApplyUpdates(-1), 0);
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST(SectionHeatLoss, NormativeQInterpolatedInTemperatureThenDiameterAndASummedRowSplit)
{
    // Each row is diameter, temperature, loss.
    const std::vector<TNormRow> rows{{50, 50, 20}, {50, 100, 36}, {100, 50, 28}, {100, 100, 48}};
    double q = 0;
    // At 75 degrees, diameter 50 gives (20 + 36) / 2 = 28 and diameter 100 gives (28 + 48) / 2 =
    // 38; diameter 75 lies halfway, hence 33.
    ASSERT_TRUE(NormQ(rows, 75, 75, q));
    EXPECT_DOUBLE_EQ(q, 33);
    ASSERT_TRUE(NormQ(rows, 100, 40, q));   // below the table's temperatures: its first row
    EXPECT_DOUBLE_EQ(q, 28);
    // Outside the diameters, below 50 or above 100, there is no result, unlike a temperature below
    // the table, which takes the first row.
    EXPECT_FALSE(NormQ(rows, 40, 75, q));
    EXPECT_FALSE(NormQ(rows, 125, 75, q));
    TLossSection s;
    s.laying = lyChannel;
    s.tGround = 5;
    for (TLossLine &l : s.line) {
        l.present = true;
        l.L = 100;
        l.diamU = 75;
    }
    s.line[0].tau = 95;
    s.line[1].tau = 70;
    TNormTable table;
    table.tipPoteri = 0;
    // A summed table has one temperature and one loss per row, so the temperature fills both
    // columns and the return loss stays 0.
    for (const TNormRow &r : rows)
        table.rows.push_back({r.diamU, r.temp, r.temp, r.q, 0});
    const TNormLoss summed = NormativeLoss(s, &table);
    ASSERT_EQ(summed.code, 0);
    // The mean of 95 and 70 is 82.5. Diameter 50 gives 20 + 16 * 0.65 = 30.4, diameter 100 gives
    // 28 + 20 * 0.65 = 41, and diameter 75 their mean, 35.7.
    const double qs = 35.7;   // at the mean 82.5 degrees
    // The sum is shared out by each line's excess over the ground at 5 degrees: 95 - 5 = 90 and 70
    // - 5 = 65, together 155. Over a length of 100 that makes about 2.073 and 1.497, which add up
    // to 3.57.
    EXPECT_NEAR(summed.mcal[0], qs * 90 / 155 * 100 / 1000, 1e-12);
    EXPECT_NEAR(summed.mcal[1], qs * 65 / 155 * 100 / 1000, 1e-12);
    EXPECT_EQ(NormativeLoss(s, nullptr).code, 10);
    // A two-pipe table by the temperature difference: each line its own columns.
    table.tipPoteri = 1;
    table.tipTable = 1;
    table.tipTemper = 1;
    // The columns are diameter, supply temperature, return temperature, supply loss, return loss.
    // With tipTemper 1 the temperatures are differences from the ground, so the lines look up 90
    // and 65 and not 95 and 70.
    table.rows = {{50, 50, 40, 20, 14}, {50, 100, 80, 36, 25}, {100, 50, 40, 28, 19}, {100, 100, 80, 48, 33}};
    const TNormLoss two = NormativeLoss(s, &table);
    ASSERT_EQ(two.code, 0);
    EXPECT_NEAR(two.mcal[0], (20 + 16 * 40 / 50.0 + 28 + 20 * 40 / 50.0) / 2 * 100 / 1000, 1e-12);   // 90 degrees above the ground
    EXPECT_NEAR(two.mcal[1], (14 + 11 * 25 / 40.0 + 19 + 14 * 25 / 40.0) / 2 * 100 / 1000, 1e-12);  // 65 degrees above
    // A table of another tipTable counts as no table for this section: the same code 10 as for a
    // null pointer.
    table.tipTable = 2;
    EXPECT_EQ(NormativeLoss(s, &table).code, 10);
    table.tipTable = 0;
    // Only the return line leaves the table's diameters, and that alone is enough for code 50.
    s.line[1].diamU = 300;
    EXPECT_EQ(NormativeLoss(s, &table).code, 50);
}

} // namespace
