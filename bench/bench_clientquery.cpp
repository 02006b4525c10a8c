// Element queries through ClientQuery over 100,000 generated elements of the demo object: the
// chamber query of the metadata (five fields, a condition with a geometry function) translated,
// run and fetched to the end by a client dataset; the same SQLite text run directly on the
// server's database (the floor); and the translation alone.
#include "BenchServer.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "dialect/ClientQuery.h"
#include "model/MetaElements.h"
#include "model/blob/GeomSQL.h"
#include "shell/server/ClientDataModul.h"

namespace {

constexpr int kElements = 100000;

// 100,000 elements in three contours: every third a chamber with its data-card row, the rest
// nodes and pipes; points on a 1 km grid.
TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        SqlDb &db = e.Db();
        db.Begin();
        SqlQuery el(db, QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdNetwork, Cod, Shape) VALUES (1, ?, ?, ?, 1, ?, ?)"));
        SqlQuery tk(db, QStringLiteral("INSERT INTO TkInfo (IdObject, Id, IdType, Dlina, Shirina, Visota) VALUES (1, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kElements; ++i) {
            const int tip = i % 3 == 0 ? 3 : i % 3 == 1 ? 4 : 2;
            const TRealPoint p{double(i % 316) * 3.0, double(i / 316) * 3.0};
            const QByteArray shape = tip == 2 ? SavePolylineToBytes({p, {p.X + 2, p.Y + 1}}) : SavePointToBytes(p);
            el.Reset();
            el.BindAll({i, tip, 1 + i % 3, QStringLiteral("Эл-%1").arg(i), shape}).Exec();
            if (tip == 3) {
                tk.Reset();
                tk.BindAll({i, 1 + i % 2, 1.5 + i % 7, 1.0 + i % 3, 2.0 + i % 5}).Exec();
            }
        }
        db.Exec(QStringLiteral("INSERT INTO TKTypes (Id, Caption) VALUES (1, 'Подземная'), (2, 'Надземная')"));
        db.Commit();
    });
}

QString ChamberQuery()
{
    static const QString q = [] {
        static TMetaElementsManadger m;
        m.ReadUserParamsFromServer = false;
        m.Load_XML();
        m.Fill();
        MetaQueryDate = [] { return QStringLiteral("2024-06-01"); };
        QString text;
        m.GetElement(3, 0)->GenQuery({QStringLiteral("Код"), QStringLiteral("Тип"), QStringLiteral("Длина"), QStringLiteral("Ширина"),
                                       QStringLiteral("Высота")},
                                      true, text, false);
        text += QStringLiteral(" AND (Schem.Shape.STDistance((SELECT Shape FROM Schem_#IdObject# SG WHERE SG.Id=3)) < 600)");
        return text.replace(QStringLiteral("#IdObject#"), QStringLiteral("1"), Qt::CaseInsensitive)
            .replace(QStringLiteral("#IdKontur#"), QStringLiteral("Schem.IdKontur IN (1,2,3)"), Qt::CaseInsensitive)
            .replace(QStringLiteral("#IdNetwork#"), QStringLiteral("1"), Qt::CaseInsensitive);
    }();
    return q;
}

// The element query through ClientQuery into cdsDop, read to the last row.
void BM_ClientQueryFetched(benchmark::State &state)
{
    TDM dm;
    LogInTestDM(dm, Server()->Port());
    TClientDataSet &ds = dm.cdsDop;
    ds.PacketRecords = 2000;
    const QString query = ChamberQuery();
    qint64 rows = 0;
    for (auto _ : state) {
        ds.Close();
        dm.AppServer(QStringLiteral("ClientQuery"), {query});
        ds.Open();
        while (ds.GetNextPacket() > 0) {
        }
        rows = ds.RecordCount();
    }
    ds.Close();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ClientQueryFetched)->Unit(benchmark::kMillisecond)->UseRealTime();

// The translated text run on the server's database directly: SQLite's own share.
void BM_TranslatedSqlOnly(benchmark::State &state)
{
    const TClientQuery q = TranslateTsql(ChamberQuery(), [](const QString &table) -> QString {
        if (table.startsWith(QLatin1String("Schem_"), Qt::CaseInsensitive))
            return QStringLiteral("(SELECT * FROM [Schem] WHERE [IdObject] = 1)");
        if (table == QLatin1String("TkInfo"))
            return QStringLiteral("(SELECT * FROM [TkInfo] WHERE [IdObject] IN (1))");
        return QLatin1Char('[') + table + QLatin1Char(']');
    });
    qint64 rows = 0;
    for (auto _ : state) {
        Server()->Run([&](ServerEngine &e) {
            SqlQuery s(e.Db(), q.sql);
            s.BindAll(q.params);
            rows = 0;
            while (s.Next())
                ++rows;
        });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TranslatedSqlOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The translation alone (tokens, parse, SQLite text), tables resolved by a fixed map.
void BM_Translate(benchmark::State &state)
{
    const QString text = ChamberQuery();
    const TTableResolver resolver = [](const QString &table) { return QLatin1Char('[') + table + QLatin1Char(']'); };
    for (auto _ : state)
        benchmark::DoNotOptimize(TranslateTsql(text, resolver));
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
