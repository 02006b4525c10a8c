// The summed design loads of a source's consumers (GetSumNagr modes 3 and 4) on the demo
// network against a python3 recomputation of the walk and the loads, before and after a pipe of
// the walk is shut; an unknown mode is refused.
#include "ExternalTool.h"
#include "ServerTestKit.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Each expected value comes from a python3 script reading the same database file as the server, so
// both sides see the same stored rows. SetUp selects the working object first, then a test pairs
// Sum, the server's answer, with Recomputed, the script's JSON. A change to the network goes
// straight into the tables, after which both must be asked again.
struct SumNagrMethod : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Built from srv, so it must stay declared after it; it is also destroyed first.
    std::unique_ptr<TestSession> admin = Admin(srv);
    void SetUp() override { ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault); }

    double Sum(int Istok, int Mode)
    {
        const auto o = admin->Call(QStringLiteral("GetSumNagr"), {QString(), Istok, 1, Mode});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        return o.result.toDouble();
    }
    // A failed run gives an empty object whose values all read as 0, so callers check "n" before
    // they trust a match.
    QJsonObject Recomputed(int Istok)
    {
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/sum_nagr.py"), srv.DatabasePath(), QStringLiteral("1"),
                                             QString::number(Istok), QStringLiteral("1")});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
};

} // namespace

TEST_F(SumNagrMethod, BothModesAgreeWithARecomputationBeforeAndAfterAPipeIsShut)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    // MIN over no rows is NULL, which reads as 0 and stops the test at the next check.
    const int istok = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 71")).toInt();
    ASSERT_GT(istok, 0);
    const QJsonObject before = Recomputed(istok);
    ASSERT_GT(before.value(QStringLiteral("n")).toInt(), 0);
    EXPECT_GT(before.value(QStringLiteral("3")).toDouble(), 0);
    EXPECT_NEAR(Sum(istok, 3), before.value(QStringLiteral("3")).toDouble(), 1e-9);
    EXPECT_NEAR(Sum(istok, 4), before.value(QStringLiteral("4")).toDouble(), 1e-9);
    // both lines of the pipe that leaves the source shut: the walk reaches less
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Uchastki WHERE IdObject = 1 AND (Nusel = ?1 OR Kusel = ?1)"), {istok}).toInt();
    ASSERT_GT(pipe, 0);
    // The UPDATE below needs a row to act on; OR IGNORE adds one where the pipe has none and
    // leaves an existing row alone.
    srv.Exec(QStringLiteral("INSERT OR IGNORE INTO UchInfo (IdObject, Id) VALUES (1, ?)"), {pipe});
    srv.Exec(QStringLiteral("UPDATE UchInfo SET IsPipeP = 0, IsPipeO = 0 WHERE IdObject = 1 AND Id = ?"), {pipe});
    const QJsonObject after = Recomputed(istok);
    // Proves the shut pipe really shortened the walk; otherwise the two comparisons below could
    // pass on unchanged sums.
    EXPECT_LT(after.value(QStringLiteral("n")).toInt(), before.value(QStringLiteral("n")).toInt());
    EXPECT_NEAR(Sum(istok, 3), after.value(QStringLiteral("3")).toDouble(), 1e-9);
    EXPECT_NEAR(Sum(istok, 4), after.value(QStringLiteral("4")).toDouble(), 1e-9);
    const auto bad = admin->Call(QStringLiteral("GetSumNagr"), {QString(), istok, 1, 5});
    EXPECT_TRUE(bad.fault);
    EXPECT_TRUE(bad.text.contains(QStringLiteral("Неизвестный режим"))) << bad.text.toStdString();
}
