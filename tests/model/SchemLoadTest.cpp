// Loading the schematic from the stand-in server: counts per type, packets, bad rows, contours,
// failures, the loading window, geometry reloads.
#include "SchemServerKit.h"
#include "ExternalTool.h"
#include "SchemDemoData.h"
#include "MethodRegistry.h"
#include "geo/SystemCoordinates.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <memory>

namespace {

class SchemLoad : public SchemServerFixture
{
protected:
    // Rows of one type added to object 1 (ids from 1000 on), each a point.
    void AddPoints(int Tip, int Count, int Kontur = 1)
    {
        srv.Run([&](ServerEngine &e) {
            e.Db().Begin();
            for (int i = 0; i < Count; ++i)
                e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, Shape) VALUES (1, ?, ?, ?, 1, ?)"),
                            {1000 + i, Tip, Kontur, SavePointToBytes({double(i), double(i)})});
            e.Db().Commit();
        });
    }
    // Per type code: the elements stored for object 1 against the objects loaded.
    void ExpectCountsAsStored()
    {
        QMap<int, int> stored;
        srv.Run([&](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT Tip, COUNT(*) FROM Schem WHERE IdObject = 1 GROUP BY Tip"));
            while (q.Next())
                stored[q.Value(0).toInt()] = q.Value(1).toInt();
        });
        ASSERT_FALSE(stored.isEmpty());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const TObjType t = GetObjTypeByTypeInd(it.key());
            SCOPED_TRACE(it.key());
            ASSERT_NE(t, obNil);
            EXPECT_EQ(Loaded(t), it.value());
        }
    }
};

TEST_F(SchemLoad, TheDemoLoadsWithTheStoredCountOfEveryTypeIndexedAndInDrawOrder)
{
    Man().LoadSchem(0);
    ExpectCountsAsStored();
    EXPECT_FALSE(Man().IsLoadSchem);
    EXPECT_TRUE(Man().LastSynhroDate().isValid());
    EXPECT_TRUE(talk.Lines.isEmpty()) << talk.Lines.join(QLatin1Char('\n')).toStdString();
    // The stored id, contour and network of a chamber; found through the spatial index.
    TSchemObjectsArr &chambers = *Man().Objects(obTKam);
    const int id = Scalar(QStringLiteral("SELECT Id FROM Schem WHERE Cod = 'ТК-4'")).toInt();
    TSchemObject *tk4 = chambers.Find(id);
    ASSERT_NE(tk4, nullptr);
    EXPECT_EQ(tk4->IdKontur(), 2);
    EXPECT_EQ(tk4->IdNetwork(), 1);
    EXPECT_EQ(Man().GetHitObject(RoundToInt(tk4->Xo()), RoundToInt(tk4->Yo())), tk4);
    for (int i = 1; i < chambers.Count(); ++i)
        EXPECT_LE(chambers[i - 1]->zBuf(), chambers[i]->zBuf());
    // The stages of the loading window, in order.
    EXPECT_EQ(Stages, (QStringList{"Загрузка - Подготовка данных...", "Загрузка - элементы схемы:", "Загрузка - Строения корректировка:",
                                   "Загрузка - Запорная арматура:", "Надписи - оптимизация:", "Пространственная индексация:"}));
    EXPECT_EQ(Percents.last(), QStringLiteral(""));
    // The last percent shown before the clearing one is within the last steps of the load.
    int shown = 0;
    for (const QString &p : Percents)
        if (p.endsWith(QLatin1Char('%')))
            shown = std::max(shown, p.left(p.size() - 1).toInt());
    EXPECT_GE(shown, 97) << Percents.join(QLatin1Char(' ')).toStdString();
}

TEST_F(SchemLoad, TheLoadedCountsAgreeWithTheSqliteTool)
{
    // The database file read by the sqlite3 tool: "Tip|count" per type of the demo object.
    const auto out = RunExternalTool(QStringLiteral("sqlite3"),
                                     {srv.DatabasePath(), QStringLiteral("SELECT Tip, COUNT(*) FROM Schem WHERE IdObject = 1 GROUP BY Tip ORDER BY Tip")},
                                     QString());
    if (!out)
        GTEST_SKIP() << "sqlite3 is not installed";
    Man().LoadSchem(0);
    const QStringList lines = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << out->toStdString();
    int total = 0;
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList f = line.trimmed().split(QLatin1Char('|'));
        ASSERT_EQ(f.size(), 2);
        const TObjType t = GetObjTypeByTypeInd(f[0].toInt());
        ASSERT_NE(t, obNil);
        EXPECT_EQ(Loaded(t), f[1].toInt());
        total += f[1].toInt();
    }
    int loaded = 0;
    Man().ForEachArray([&loaded](TSchemObjectsArr &a) { loaded += a.Count(); });
    EXPECT_EQ(loaded, total);
}

TEST_F(SchemLoad, TheDemoNetworkLiesWhereItsGeographicPlacesAre)
{
    // The demo object's system is projected; its boiler house lies at 37.58 E, 55.74 N.
    const int code = Scalar(QStringLiteral("SELECT s.Code FROM Objects o JOIN SysCoords s ON s.Id = o.IdSC WHERE o.Id = 1")).toInt();
    ASSERT_GT(code, 0);
    const TSystemCoord sc(1, QString(), Scalar(QStringLiteral("SELECT s.Proj4 FROM Objects o JOIN SysCoords s ON s.Id = o.IdSC WHERE o.Id = 1")).toString(),
                          code, 1);
    Man().LoadSchem(0);
    TSchemObjectsArr &sources = *Man().Objects(obKotel);
    ASSERT_EQ(sources.Count(), 1);
    const TRealRect r = sources[0]->FrameRect();
    const RLatLon ll = sc.ToLatLon((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_NEAR(ll.lon, 37.58, 0.001);
    EXPECT_NEAR(ll.lat, 55.74, 0.001);
}

TEST_F(SchemLoad, FiveThousandRowsOfOneTypeArriveInThreePackets)
{
    // Packet 21 holds the water wells and, of the demo, its few wells only.
    const int demoWells = Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip IN (15, 74, 101, 102, 103)")).toInt();
    ASSERT_LT(demoWells, 100);
    AddPoints(15, 5000);
    // Before each request the previous one has been read: the packets each took.
    QList<int> asked;
    LoadingWindowLinks.SetPacket = [&asked](const QString &) {
        if (DM->cdsLoadSchem.Active())
            asked << DM->cdsLoadSchem.PacketsAsked();
    };
    Man().LoadSchem(0);
    EXPECT_EQ(asked.count(3), 1);
    EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), 3);
    EXPECT_EQ(Loaded(obPozhGidr), Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 15")).toInt());
    ExpectCountsAsStored();
}

TEST_F(SchemLoad, ASmallSchematicIsAskedForAtOnceALargeOnePacketByPacket)
{
    // Per case: rows added to one packet, and whether every packet is asked for before the first
    // is read (else each leaves after the packet before it was read).
    struct Case
    {
        int added;
        bool atOnce;
    };
    for (const Case &k : {Case{0, true}, Case{2500, false}}) {
        SCOPED_TRACE(k.added);
        Man().ClearSchem();
        if (k.added > 0)
            AddPoints(15, k.added);
        auto served = std::make_shared<std::atomic<int>>(0);
        srv.Run([served](ServerEngine &e) {
            const ServerMethod load = e.Methods().Find(QStringLiteral("LoadSchem"))->method;
            e.Methods().Replace(QStringLiteral("LoadSchem"), [served, load](MethodContext &c) {
                ++*served;
                return load(c);
            });
        });
        // The calls the server had taken when each packet's line was shown (the count comes first).
        QList<int> atLine;
        LoadingWindowLinks.SetPacket = [&](const QString &t) {
            if (!t.isEmpty())
                atLine << served->load();
        };
        Man().LoadSchem(0);
        ASSERT_EQ(atLine.size(), 15);
        for (int i = 0; i < atLine.size(); ++i) {
            if (k.atOnce)
                EXPECT_GT(atLine[i], i + 1) << i;
            else
                EXPECT_EQ(atLine[i], i + 1) << i;
        }
        // Count, packets, buildings, valves.
        EXPECT_EQ(served->load(), 18);
        ExpectCountsAsStored();
    }
}

TEST_F(SchemLoad, ABadRowIsReportedOnceAndSkippedAnUnknownTypeIsSilent)
{
    srv.Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, Shape) VALUES (1, 500, 3, X'00010203'), (1, 501, 999, X'00')"));
    Man().LoadSchem(0);
    EXPECT_EQ(talk.Lines, QStringList{QStringLiteral("Некорректный элемент на загрузке: 500")});
    EXPECT_EQ(Man().Objects(obTKam)->Find(500), nullptr);
    EXPECT_EQ(Loaded(obTKam), Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE Tip = 3 AND Id <> 500")).toInt());
}

TEST_F(SchemLoad, AnEmptyObjectKeepsTheFirstPacketCaption)
{
    srv.Exec(QStringLiteral("DELETE FROM Schem"));
    Man().LoadSchem(0);
    ASSERT_EQ(Packets.count(QStringLiteral("Пакет: 1")), 15);
    EXPECT_FALSE(Packets.contains(QStringLiteral("Пакет: 2")));
    for (int t = 1; t < ObjTypesCount; ++t)
        EXPECT_EQ(Loaded(TObjType(t)), 0);
}

TEST_F(SchemLoad, AContourLoadsItsOwnSubtreeOnly)
{
    // Contour 1 holds 2 and 3; contour 2 alone its own elements.
    Man().LoadSchem(2);
    int loaded = 0;
    Man().ForEachArray([&loaded](TSchemObjectsArr &a) {
        for (int i = 0; i < a.Count(); ++i) {
            EXPECT_EQ(a[i]->IdKontur(), 2);
            ++loaded;
        }
    });
    EXPECT_EQ(loaded, Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdKontur = 2")).toInt());
    Man().ClearSchem();
    Man().LoadSchem(1);
    int all = 0;
    Man().ForEachArray([&all](TSchemObjectsArr &a) { all += a.Count(); });
    EXPECT_EQ(all, Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt());
}

TEST_F(SchemLoad, AFailedLoadRestoresTheDataSetAndReleasesItsWindow)
{
    int acquired = 0, released = 0;
    LoadingWindowLinks.Acquire = [&](bool &Created) {
        ++acquired;
        Created = true;
        return true;
    };
    LoadingWindowLinks.Release = [&] { ++released; };
    srv.Run([](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("LoadSchem"), [](MethodContext &c) -> QVariant {
            if (c.Int(1) == 22)
                throw MethodError(QStringLiteral("Сбой чтения пакета"));
            c.Position(QStringLiteral("dspLoadSchem"), QStringLiteral("SELECT 1 AS elTip, 0 AS cnt WHERE 0"));
            return QVariant();
        });
    });
    TClientDataSet &ds = DM->cdsLoadSchem;
    ds.PacketRecords = -1;
    ds.FetchOnDemand = false;
    EXPECT_THROW(Man().LoadSchem(0), EServerError);
    EXPECT_FALSE(Man().IsLoadSchem);
    EXPECT_EQ(acquired, 1);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.PacketRecords, -1);
    EXPECT_FALSE(ds.FetchOnDemand);
    EXPECT_FALSE(ds.UniDirectional);
}

TEST_F(SchemLoad, AnOpenLoadingWindowStaysOpen)
{
    int released = 0;
    LoadingWindowLinks.Acquire = [](bool &Created) {
        Created = false;
        return true;
    };
    LoadingWindowLinks.Release = [&] { ++released; };
    Man().LoadSchem(0);
    EXPECT_EQ(released, 0);
}

TEST_F(SchemLoad, ATickDuringALoadIsSkipped)
{
    int synhros = 0;
    MainServices.UpdateSchemWindows = [&synhros] { ++synhros; };
    LoadingWindowLinks.SetStage = [this](const QString &) { Man().SynhroTimerTimer(); };
    Man().LoadSchem(0);
    EXPECT_EQ(synhros, 0);
    Man().SynhroTimerTimer();
    EXPECT_EQ(synhros, 1);
}

TEST_F(SchemLoad, ListedElementsReloadTheirGeometry)
{
    Man().LoadSchem(0);
    const int id = Scalar(QStringLiteral("SELECT Id FROM Schem WHERE Cod = 'ТК-1'")).toInt();
    TSchemObject *tk = Man().Objects(obTKam)->Find(id);
    ASSERT_NE(tk, nullptr);
    const TRealPoint moved{tk->Xo() + 50, tk->Yo()};
    srv.Exec(QStringLiteral("UPDATE Schem SET Shape = ? WHERE Id = ?"), {SavePointToBytes(moved), id});
    Man().LoadElementsGraphic(QStringLiteral("%1,999999").arg(id), 0);
    EXPECT_NEAR(tk->Xo(), moved.X, 1e-6);
    // A list that is not made of ids is refused by the server.
    EXPECT_THROW(Man().LoadElementsGraphic(QStringLiteral("1) OR (1=1"), 0), EServerError);
}

} // namespace

namespace {
// One worker serves every load: each worker's connection keeps a page cache of its own (2 MB),
// which a load served by another worker would add to the heap in use.
class SchemLoadOneWorker : public SchemLoad
{
public:
    static void SetUpTestSuite() { sWorkers = 1; }
    static void TearDownTestSuite() { sWorkers = 0; }
};
} // namespace

TEST_F(SchemLoadOneWorker, ASecondLoadAfterClearingLeavesNoMoreHeapInUseThanTheFirst)
{
    srv.Run([](ServerEngine &e) { GenerateElements(e.Db(), 1, 20000); });
    // The heap in use once the schematic is cleared after a load.
    auto afterLoad = [this] {
        Man().LoadSchem(0);
        int loaded = 0;
        Man().ForEachArray([&loaded](TSchemObjectsArr &a) { loaded += a.Count(); });
        EXPECT_EQ(loaded, 20000);
        Man().ClearSchem();
        malloc_trim(0);
        return qint64(mallinfo2().uordblks);
    };
    // The first load also fills caches that live as long as the program (fonts, type tables,
    // the connection's buffers): it is not counted.
    afterLoad();
    const qint64 first = afterLoad();
    // Each figure is the lower of two loads: a buffer that happens to be held at one count (the
    // server's, on a loaded machine) is not kept, while what every load keeps adds up in both.
    const qint64 second = std::min(afterLoad(), afterLoad());
    const qint64 third = std::min(afterLoad(), afterLoad());
    // A load of 20,000 elements takes tens of MB: what a load leaves behind would show here, well
    // above the noise of buffers that happen to be held at the moment of counting.
    // A cache filled once, late (the page cache of a database connection serving its first
    // load, up to 2 MB), may fall between any two counts; what every load keeps grows in both
    // intervals.
    constexpr qint64 kNoise = 2 * 1024 * 1024;
    EXPECT_LT(std::min(second - first, third - second), kNoise / 2)
        << "kB kept by the second and third loads: " << (second - first) / 1024 << ", by the fourth and fifth: " << (third - second) / 1024;
    EXPECT_LT(third - first, 2 * kNoise) << "kB kept by the second to fifth loads: " << (third - first) / 1024;
}
