// The metered readings of the stand-in's archive (GetDispValuesTable) on the demo network: every
// aggregation against a python3 recomputation from the database, the archive derived once, the
// fields the windows read, the unreachable bus and the refused arguments.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include "platform/core/IntegrationBus.h"
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The order of these names is a contract. Read stores a row's values in it and the tests address
// them by position: index 4 is T_otop_pod and index 10 is T_voz. The recomputation's arrays are
// compared position by position too, so adding or moving a name also means changing the script's
// order and the literal 11 below.
const char *const kReadingFields[] = {"P_otop_pod", "P_otop_obr", "P_GVS_pod", "P_GVS_obr", "T_otop_pod", "T_otop_obr",
                                      "T_gvs_pod",  "T_gvs_obr",  "G_otop_pod", "G_gvs_pod", "T_voz"};

// Each test gets its own server and database. Read fetches readings through the session and its
// client dataset, while Recomputed has a script work them out from the same database file. Both
// results are keyed by element id, so a test can pair them.
struct DispValuesMethod : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Declared after srv because it logs in to that server; members are destroyed in reverse, so
    // the session goes first.
    std::unique_ptr<TestSession> admin = Admin(srv);
    // A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault); }

    // The rows by element id: the 11 readings; or the fault's text in Fault.
    QHash<int, QVector<double>> Read(TestSession &s, int Kind, int Kontur, int Agregat, const QString &Date, QString *Fault = nullptr)
    {
        // Kind 1 is delivered into cdsPotrInfo, the other kinds into cdsDop. The dataset is closed
        // before the call so that the Open below starts on this call's rows.
        TClientDataSet &d = Kind == 1 ? s.dm.cdsPotrInfo : s.dm.cdsDop;
        d.Close();
        const auto o = s.Call(QStringLiteral("GetDispValuesTable"), {Kind, 1, Kontur, Agregat, Date});
        // Success clears the text, because an empty result alone does not tell a fault from a
        // period without readings.
        if (Fault)
            *Fault = o.fault ? o.text : QString();
        QHash<int, QVector<double>> out;
        if (o.fault)
            return out;
        d.Open();
        for (; !d.Eof(); d.Next()) {
            QVector<double> v;
            for (const char *f : kReadingFields)
                v << d.FieldByName(f).AsFloat();
            // A repeated Id would replace the earlier row, so the map's size counts distinct
            // elements.
            out.insert(d.FieldByName("Id").AsInteger(), v);
        }
        d.Close();
        return out;
    }
    QJsonObject Recomputed(int Kind, int Kontur, int Agregat, const QString &Date)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/disp_archive.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(Kind), QString::number(Kontur), QString::number(Agregat), Date});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        // Output that is not a JSON object becomes an empty object, which the caller's size
        // comparison then reports.
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
    int KonturOf(int Tip)
    {
        // With no matching element MIN gives NULL, which toInt turns into 0.
        return srv.Scalar(QStringLiteral("SELECT MIN(IdKontur) FROM Schem WHERE IdObject = 1 AND Tip = ? AND IdNetwork = 1"), {Tip}).toInt();
    }
};

} // namespace

TEST_F(DispValuesMethod, EveryAggregationOfConsumersAndSubstationsAgreesWithARecomputation)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // The date's form follows the aggregation: 0 takes a day and an hour, 2 a day, 3 a month, 4 a
    // year. Run on the 15th, the two hourly cases ask for the 14th at 23 and the 4th at 07.
    // Everything counts back from yesterday, the archive's last day.
    const struct
    {
        int agregat;
        QString date;
    } cases[] = {
        {0, yesterday.toString(QStringLiteral("dd_MM_yyyy")) + QStringLiteral(" 23")},
        {0, yesterday.addDays(-10).toString(QStringLiteral("dd_MM_yyyy")) + QStringLiteral(" 07")},
        {2, yesterday.addDays(-3).toString(QStringLiteral("dd_MM_yyyy"))},
        {3, yesterday.toString(QStringLiteral("MM_yyyy"))},
        {4, yesterday.toString(QStringLiteral("yyyy"))},
    };
    for (int kind : {1, 7}) {
        const int kontur = KonturOf(kind == 1 ? 1 : 72);
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2 %3").arg(kind).arg(c.agregat).arg(c.date).toStdString());
            const auto rows = Read(*admin, kind, kontur, c.agregat, c.date);
            const QJsonObject expected = Recomputed(kind, kontur, c.agregat, c.date);
            // Without this, two empty results would agree and the case would prove nothing.
            ASSERT_FALSE(rows.isEmpty());
            ASSERT_EQ(rows.size(), expected.size());
            bool someHeat = false;
            for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
                // An id the script did not give yields an empty array and fails the size check;
                // with equal row counts, both sides must therefore hold the same ids.
                const QJsonArray e = expected.value(QString::number(it.key())).toArray();
                ASSERT_EQ(e.size(), 11) << it.key();
                // The tolerance admits a difference of one hundredth, such as 70.12 against 70.13,
                // but not of two.
                for (int i = 0; i < 11; ++i)
                    EXPECT_NEAR(it.value()[i], e[i].toDouble(), 0.011) << it.key() << " " << kReadingFields[i];
                // Matching zeros would pass the comparison above, so at least one T_otop_pod must
                // be positive.
                someHeat = someHeat || it.value()[4] > 0;
            }
            EXPECT_TRUE(someHeat) << "the calculated state reaches the readings";
        }
    }
}

TEST_F(DispValuesMethod, TheArchiveIsDerivedOnceWithTheFieldsTheWindowsRead)
{
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QString day = yesterday.toString(QStringLiteral("dd_MM_yyyy"));
    const int kontur = KonturOf(1);
    const auto first = Read(*admin, 1, kontur, 2, day);
    ASSERT_FALSE(first.isEmpty());
    // The expected size is one row per hour for 60 days: 1440 for each element of these two types
    // on networks of base 0 or 1, so ten elements would give 14400.
    const int elems = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem s JOIN NetworkTypes n ON n.Id = s.IdNetwork "
                                           "WHERE s.IdObject = 1 AND s.Tip IN (1, 72) AND n.IdBase IN (0, 1)")).toInt();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM DispArchive WHERE IdObject = 1")).toInt(), elems * 60 * 24);
    // MAX compares text here, which matches time order because the stamps run from year down to
    // second.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT MAX(At) FROM DispArchive WHERE IdObject = 1")).toString(),
              yesterday.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:00:00"));
    // a second call reads the same archive
    srv.Exec(QStringLiteral("UPDATE DispArchive SET T_voz = 99 WHERE IdObject = 1"));
    const auto second = Read(*admin, 1, kontur, 2, day);
    ASSERT_EQ(second.size(), first.size());
    // Every archived hour now holds 99, so the day's value must be 99 as well; values derived anew
    // would have replaced the mark.
    for (auto it = second.cbegin(); it != second.cend(); ++it)
        EXPECT_DOUBLE_EQ(it.value()[10], 99);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM DispArchiveMade")).toInt(), 1);
    // the consumer window's name and contour fields
    TClientDataSet &d = admin->dm.cdsPotrInfo;
    d.Close();
    // Called directly because Read keeps only the readings and closes the dataset, while the field
    // list is needed here.
    ASSERT_FALSE(admin->Call(QStringLiteral("GetDispValuesTable"), {1, 1, kontur, 2, day}).fault);
    d.Open();
    for (const char *f : {"Id", "IdKontur", "konturCap", "Cod", "StreetCap", "ShortCap", "Number", "Block", "Structure", "AbonNumber"})
        EXPECT_NE(d.FindField(f), nullptr) << f;
    EXPECT_EQ(d.FieldByName("IdKontur").AsInteger(), kontur);
    d.Close();
    // a day outside the archive has no readings
    EXPECT_TRUE(Read(*admin, 1, kontur, 2, QDate::currentDate().toString(QStringLiteral("dd_MM_yyyy"))).isEmpty());
}

TEST_F(DispValuesMethod, WrongArgumentsAndTheUnreachableBusAreRefused)
{
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd_MM_yyyy"));
    const int kontur = KonturOf(1);
    // Each row spoils one argument and leaves the others valid: an unknown kind, an aggregation
    // that does not accept a day, a date in another notation, a day that February lacks, and SQL
    // text in place of a year.
    const struct
    {
        int kind, agregat;
        QString date;
        const char *text;
    } bad[] = {
        {5, 2, day, "Неизвестный вид элементов"},
        {1, 1, day, "Неверная дата показаний"},
        {1, 2, QStringLiteral("2024-01-01"), "Неверная дата показаний"},
        {1, 0, QStringLiteral("31_02_2024 10"), "Неверная дата показаний"},
        {1, 4, QStringLiteral("'; DROP TABLE Schem; --"), "Неверная дата показаний"},
    };
    for (const auto &b : bad) {
        QString fault;
        Read(*admin, b.kind, kontur, b.agregat, b.date, &fault);
        EXPECT_TRUE(fault.contains(QString::fromUtf8(b.text))) << fault.toStdString();
    }
    // The SQL text in the last case must not have been executed: the table still exists and has
    // rows.
    EXPECT_GT(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem")).toInt(), 0);
    TestServer down{[](ServerConfig &c) {
        c.seedDemoNetwork = true;
        c.integrationBus = false;
    }};
    auto s = Admin(down);
    // SetUp prepared only the fixture's own session, so this one repeats the call. The arguments
    // below are valid, which leaves the disabled bus as the reason for the fault.
    ASSERT_FALSE(s->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    QString fault;
    Read(*s, 1, kontur, 2, day, &fault);
    EXPECT_TRUE(fault.startsWith(BusUnreachablePrefix())) << fault.toStdString();
}
