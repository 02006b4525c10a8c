// The edge methods of the stand-in server on the demo network: refused copies (bad options, a
// foreign network, a source object closed to the role) change nothing,
// routes between nodes, the valve columns of the schematic load.
#include "ServerTestKit.h"
#include "db/SqlDb.h"
#include "methods/Edges.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

struct EdgeMethods : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int IdOf(const char *Cod) { return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }
    // The demo pipe between two nodes.
    int PipeBetween(int A, int B)
    {
        return srv.Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND ((abs(Nusel) = ? AND abs(Kusel) = ?) OR (abs(Nusel) = ? AND abs(Kusel) = ?))"),
                          {A, B, B, A})
            .toInt();
    }
};

TEST_F(EdgeMethods, CopiesWithBadOptionsOrAForeignNetworkAreRefusedAndChangeNothing)
{
    auto admin = Admin(srv);
    const int pipe = PipeBetween(IdOf("ТК-1"), IdOf("ТК-2"));
    ASSERT_GT(pipe, 0);
    // Object 2 holds a copy of the pipe but is closed to every role.
    srv.Exec(QStringLiteral("INSERT INTO Objects (Id, IdFrom, Caption) VALUES (2, 0, 'Закрытый объект')"));
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork) SELECT 2, Id, Tip, 1, 1 FROM Schem "
                            "WHERE IdObject = 1 AND Id = ?"),
             {pipe});
    struct Case
    {
        const char *options;
        int source, network;
        const char *text;
    } cases[] = {
        {"BaseOld=0, BaseNew=0, Nusel=abc", 1, 1, "Неверные параметры копирования: \"Nusel=abc\""},
        {"BaseOld=0, Drop=1", 1, 1, "Неверные параметры копирования: \"Drop=1\""},
        {"Nusel=1; DELETE FROM Schem", 1, 1, "Неверные параметры копирования: \"Nusel=1; DELETE FROM Schem\""},
        {"Nusel=1, Kusel=2", 1, 77, "Сеть 77 не принадлежит объекту 1"},
        {"Nusel=0, Kusel=0", 2, 1, "Отказано в доступе: объект 2 недоступен"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const QByteArray before = DbChecksum(srv);
        const auto o = admin->Call(QStringLiteral("CopyElement"), {pipe, c.source, 1, c.network, 1, QString::fromUtf8(c.options), 2});
        EXPECT_TRUE(o.fault);
        EXPECT_EQ(o.text, QString::fromUtf8(c.text));
        EXPECT_EQ(DbChecksum(srv), before);
    }
    // A good one: the copy with its nodes and the card rows.
    const auto o = admin->Call(QStringLiteral("CopyElement"), {pipe, 1, 1, 1, 1, QStringLiteral("BaseOld=0, BaseNew=0, Nusel=-7, Kusel=9"), 2});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    const int copy = o.result.toInt();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel || ',' || Kusel || ',' || DlinaP FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {copy}).toString(),
              QStringLiteral("-7,9,%1").arg(srv.Scalar(QStringLiteral("SELECT DlinaP FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipe}).toString()));
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Nusel FROM Schem WHERE IdObject = 1 AND Id = ?"), {copy}).toInt(), -7);
}

TEST_F(EdgeMethods, RoutesAndTheValveColumnsOfTheLoad)
{
    auto admin = Admin(srv);
    const int tk1 = IdOf("ТК-1"), tk2 = IdOf("ТК-2"), u1 = IdOf("У-1"), tk3 = IdOf("ТК-3");
    const auto o = admin->Call(QStringLiteral("GetUchPath"), {1, 1, 0, "", "", QStringLiteral("%1,%2").arg(tk1).arg(tk3), 0});
    ASSERT_FALSE(o.fault) << o.text.toStdString();
    // In the order of travel: ТК-1, ТК-2, У-1, ТК-3.
    EXPECT_EQ(o.result.toString(), QStringLiteral("%1,%2,%3").arg(PipeBetween(tk1, tk2)).arg(PipeBetween(tk2, u1)).arg(PipeBetween(u1, tk3)));
    // Two legs keep the order of the points.
    const auto back = admin->Call(QStringLiteral("GetUchPath"), {1, 1, 0, "", "", QStringLiteral("%1,%2,%3").arg(tk3).arg(tk2).arg(tk1), 0});
    EXPECT_EQ(back.result.toString(), QStringLiteral("%1,%2,%3").arg(PipeBetween(u1, tk3)).arg(PipeBetween(tk2, u1)).arg(PipeBetween(tk1, tk2)));
    EXPECT_TRUE(admin->Call(QStringLiteral("GetUchPath"), {1, 1, 0, "", "", QStringLiteral("1,x"), 0}).fault);

    // Mode 15: one row per heating or water pipe with a valve, its columns at the end that has one.
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    ASSERT_FALSE(admin->Call(QStringLiteral("LoadSchem"), {1, 15, 0, 0, 0}).fault);
    ds.Open();
    const int valves = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1")).toInt();
    int seen = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int tip = ds.FieldByName(u"Tip").AsInteger();
        EXPECT_TRUE(tip == 2 || tip == 22) << tip;
        for (const char *end : {"N", "K"})
            if (ds.FieldByName(QLatin1String(end) + QLatin1String("Id")).AsInteger() > 0)
                ++seen;
    }
    EXPECT_EQ(seen, valves);
    ds.Close();
}

TEST_F(EdgeMethods, TheValveReadFindsTheValveOfEachPipeEndByItsPipeAndChamber)
{
    // Walking the object's valves in id order for every pipe made the read of a large network
    // take minutes.
    QStringList searches;
    srv.Run([&](ServerEngine &e) {
        SqlQuery q(e.Db(), QStringLiteral("EXPLAIN QUERY PLAN ") + PipeValvesSql(QStringLiteral("AND (zn.Id IS NOT NULL OR zk.Id IS NOT NULL)")));
        q.BindAll({1});
        while (q.Next())
            if (q.Value(3).toString().startsWith(QLatin1String("SEARCH z ")))
                searches << q.Value(3).toString();
    });
    ASSERT_EQ(searches.size(), 2) << searches.join(QLatin1Char('|')).toStdString();
    for (const QString &s : searches)
        EXPECT_TRUE(s.contains(QLatin1String("IdObject=? AND IdPipe=? AND IdTK=?"))) << s.toStdString();
}

} // namespace
