// Cards on the network of vlserver --generate 100000 (its consumers with addresses, plots and
// tenants):
// - a document of an element up and down through server Images (mode 4, then mode 1, then
//   deleted) against the same bytes up and down through the test method Test_Echo, over
//   loopback, with the server in a child process (this binary with --serve) so that each side's
//   memory is its own. Argument: the file's size in MB (40 by default). Counters: MB/s of the
//   file each way; client_peak_x and server_peak_x, the growth of each process's resident
//   high-water mark over its resident size at the start, in file sizes;
// - the water consumer's card opened and shown, and saved with a new flow, the substation's card
//   and the heat consumer's card (twenty documents, ten user parameters, four systems, ten
//   tenants) opened and shown, each against its floor: the same server calls with their datasets
//   opened and read, no window. Argument of the shown cards: 1 with the card's reads sent ahead
//   as the program opens them (the first ones before the window is made), 2 sent ahead only
//   once the window is made, 0 with every call going alone. The pages a card makes at their
//   first showing (documents, user parameters, building and tenants, the substation's SARZ)
//   read nothing at opening; the floors' argument 1 adds their reads (the calls of a card making
//   every page at opening).
#include "BenchMemory.h"
#include "BenchServer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/PotrForm.h"
#include "cards/water/PotrHydroForm.h"
#include "db/SqlDb.h"
#include "methods/CalcResultModes.h"
#include "methods/ConsumerCards.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

constexpr int kElements = 100000;
constexpr int kElem = kElements + 901;

TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, kElements);
        GenerateCalcResults(e.Db(), 1);
        GenerateConsumerAddresses(e.Db(), 1);
        e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, %1, 71, 1, 1, 1)").arg(kElem));
    });
}

// The child of the document benchmarks: the stand-in with their element; its port on stdout;
// ends when stdin closes.
int Serve(int argc, char **argv)
{
    TApplication app(argc, argv);
    TestServer server;
    server.Run([](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, %1, 71, 1, 1, 1)").arg(kElem));
    });
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    std::thread wait([] {
        while (std::fgetc(stdin) != EOF) {
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int rc = app.exec();
    wait.join();
    return rc;
}

// The server process of the document benchmarks, started on first use.
class TServerProcess
{
public:
    TServerProcess()
    {
        fProc.setProgram(QCoreApplication::applicationFilePath());
        fProc.setArguments({QStringLiteral("--serve")});
        fProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        fProc.start();
        while (fProc.waitForReadyRead(60000) && !fProc.canReadLine()) {
        }
        fPort = quint16(fProc.readLine().trimmed().toUInt());
        if (fPort == 0)
            throw std::runtime_error("the server process did not start");
    }
    ~TServerProcess()
    {
        fProc.closeWriteChannel();
        if (!fProc.waitForFinished(60000))
            fProc.kill();
    }
    quint16 Port() const { return fPort; }
    // As ResetPeak and StatusKb, for the server's process.
    qint64 ResetPeak()
    {
        QFile clear(Proc("clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        return StatusKb(Proc("status"), "VmRSS:");
    }
    qint64 PeakKb() { return StatusKb(Proc("status"), "VmHWM:"); }

private:
    QString Proc(const char *file) const { return QStringLiteral("/proc/%1/%2").arg(fProc.processId()).arg(QLatin1String(file)); }
    QProcess fProc;
    quint16 fPort = 0;
};

TServerProcess &DocServer()
{
    static TServerProcess server;
    return server;
}

QByteArray FileBytes(qint64 Mb)
{
    QByteArray bytes(Mb * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

void Report(benchmark::State &St, qint64 Size, qint64 StartKb, qint64 ServerStartKb)
{
    St.SetBytesProcessed(St.iterations() * Size * 2);
    St.counters["client_peak_x"] = double(StatusKb("VmHWM:") - StartKb) * 1024 / double(Size);
    St.counters["server_peak_x"] = double(DocServer().PeakKb() - ServerStartKb) * 1024 / double(Size);
}

void BM_DocumentUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, DocServer().Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak(), serverStart = DocServer().ResetPeak();
    for (auto _ : St) {
        QByteArray sent = file;
        sent.append('\0');
        int elem = kElem;
        QVariant data = sent;
        sent.clear();
        QString ext = QStringLiteral(".pdf");
        int id = dm.AppServer(QStringLiteral("Images"), {VarRef(elem), 0, VarRef(data), VarRef(ext), 4}).toInt();
        data = 0;
        QString back;
        dm.AppServer(QStringLiteral("Images"), {VarRef(id), 0, VarRef(data), VarRef(back), 1});
        if (data.toByteArray().size() != file.size() + 1)
            St.SkipWithError("the document came back with another size");
        data = 0;
        dm.AppServer(QStringLiteral("Images"), {id, 0, 0, QString(), 3});
    }
    Report(St, file.size(), start, serverStart);
}

void BM_EchoUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, DocServer().Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak(), serverStart = DocServer().ResetPeak();
    for (auto _ : St) {
        QByteArray sent = file;
        sent.append('\0');
        QVariant data = sent;
        sent.clear();
        dm.AppServer(QStringLiteral("Test_Echo"), {VarRef(data)});
        if (data.toByteArray().size() != file.size() + 1)
            St.SkipWithError("the bytes came back with another size");
    }
    Report(St, file.size(), start, serverStart);
}

// The water consumer of the generated network the cards open: the first one at a house with
// tenants; the global data module logged in, the access rules read.
struct TCardTarget
{
    int Id = 0, Kontur = 0, Addr = 0;
};

const TCardTarget &CardTarget()
{
    static const TCardTarget target = [] {
        TestServer *srv = Server();
        if (!DM)
            ConnectTestDM(*srv);
        if (!ObjectsManadger)
            CreateObjectsManadger();
        CurrUserId = 1;
        CurrObjectId = 1;
        ObjectsManadger->ActiveObject.Id = 1;
        LoadAccRules();
        TCardTarget t;
        t.Id = srv->Scalar(QStringLiteral("SELECT MIN(s.Id) FROM Schem s JOIN Arendators a ON a.IdAddr = s.IdAddr "
                                          "WHERE s.IdObject = 1 AND s.Tip = 1")).toInt();
        t.Kontur = srv->Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {t.Id}).toInt();
        t.Addr = srv->Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {t.Id}).toInt();
        // The system row made as the card's first save makes it, so that the save's floor finds
        // it whichever benchmark runs first.
        int ispDiam = 0;
        if (DM->AppServer(QStringLiteral("PotrSystems"), {t.Id, 1, t.Kontur, VarRef(ispDiam), -1, 9, 0}).toInt() == 0)
            DM->AppServer(QStringLiteral("PotrSystems"), {t.Id, 1, t.Kontur, VarRef(ispDiam), -1, 9, 1});
        return t;
    }();
    return target;
}

constexpr int kWaterNetwork = 3;

// Asks the server, opens the dataset and reads every field of every row.
void ReadRows(TClientDataSet &Ds, const QString &Method, const QVector<TServerArg> &Args)
{
    Ds.Close();
    DM->AppServer(Method, Args);
    Ds.Open();
    for (Ds.First(); !Ds.Eof(); Ds.Next())
        for (int i = 0; i < Ds.FieldCount(); ++i)
            benchmark::DoNotOptimize(Ds.Fields(i).AsVariant());
    Ds.Close();
}

// The card's rows as its load and save have them: the element and card rows, the system row.
void OpenCardRows(const TCardTarget &t)
{
    TDM &d = *DM;
    d.cdsSchema.Close();
    d.cdsPotrInfo.Close();
    DM->AppServer(QStringLiteral("Passport"), {t.Id, 1, kWaterNetwork, 1});
    d.cdsSchema.Open();
    d.cdsPotrInfo.Open();
    int ispDiam = 0;
    d.cdsPotrSystem.Close();
    DM->AppServer(QStringLiteral("PotrSystems"), {t.Id, 1, t.Kontur, VarRef(ispDiam), -1, 9, 0});
    d.cdsPotrSystem.Open();
}

// The CPU time of this thread in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A card of the kind opened and shown each time; its deletion is not timed. Counters: the
// client thread's CPU milliseconds an open spends making the window (build), loading it (init,
// its server calls included) and showing it (show: the first layout and paint); with Floor, the
// card's floor run once after each open, untimed (floor_ms, its median), and the median of the
// opens against it (x_floor): both under the same load, so that a run's ratio does not depend
// on how busy the machine was when the floor's own benchmark ran.
template <class TCard>
void ShowCards(benchmark::State &St, int Id, int Network, int Kontur, TObjType Type, const std::function<void()> &Floor = {})
{
    double build = 0, init = 0, show = 0;
    std::vector<double> opens, floors;
    DM->ReadAhead = St.range(0) != 0;
    const TCardIds ids = TVLPassportForm::IdsOf(Id, 1, Network, Kontur, Type);
    for (auto _ : St) {
        const double w0 = WallMs();
        const double t0 = ThreadCpuMs();
        // As the schematic opens a card: its first reads leave before the window is made.
        if (St.range(0) == 1)
            TCard::SendReadsAhead(ids);
        auto *card = new TCard(nullptr);
        const double t1 = ThreadCpuMs();
        card->Init(Id, 1, Network, Kontur, Type);
        const double t2 = ThreadCpuMs();
        card->show();
        QCoreApplication::processEvents();
        const double t3 = ThreadCpuMs();
        opens.push_back(WallMs() - w0);
        build += t1 - t0;
        init += t2 - t1;
        show += t3 - t2;
        St.PauseTiming();
        delete card;
        QCoreApplication::processEvents();
        if (Floor) {
            const double f0 = WallMs();
            Floor();
            floors.push_back(WallMs() - f0);
        }
        St.ResumeTiming();
    }
    DM->ReadAhead = true;
    const double n = double(std::max<benchmark::IterationCount>(St.iterations(), 1));
    St.counters["build_cpu_ms"] = build / n;
    St.counters["init_cpu_ms"] = init / n;
    St.counters["show_cpu_ms"] = show / n;
    if (!floors.empty()) {
        const auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        St.counters["floor_ms"] = median(floors);
        St.counters["x_floor"] = median(opens) / median(floors);
    }
}

// The element's rows of Passport (element, card row, source and contour) read, no window.
void ReadPassport(int Id, int Network, int TypeInd)
{
    TDM &d = *DM;
    for (TClientDataSet *ds : {&d.cdsSchema, &d.cdsPotrInfo, &d.cdsDop})
        ds->Close();
    DM->AppServer(QStringLiteral("Passport"), {Id, 1, Network, TypeInd});
    for (TClientDataSet *ds : {&d.cdsSchema, &d.cdsPotrInfo, &d.cdsDop}) {
        ds->Open();
        for (int i = 0; i < ds->FieldCount(); ++i)
            benchmark::DoNotOptimize(ds->Fields(i).AsVariant());
        ds->Close();
    }
}

// The reads of a card's documents and user parameters pages.
void FramesReads(int Id)
{
    TDM &d = *DM;
    ReadRows(d.cdsDop, QStringLiteral("Images"), {Id, 0, 0, QString(), 10});
    ReadRows(d.cdsDop, QStringLiteral("Images"), {Id, 0, 0, QString(), 0});
    ReadRows(d.cdsDop, QStringLiteral("DopParams"), {Id, 1, QString(), 4});
}

// The water card's server calls with their rows read, no window; Pages: with the reads of the
// pages made at their first showing.
void WaterCardFloor(const TCardTarget &t, bool Pages)
{
    TDM &d = *DM;
    if (Pages)
        FramesReads(t.Id);
    OpenCardRows(t);
    d.cdsDop.Open();
    d.cdsDop.Close();
    for (TClientDataSet *ds : {&d.cdsSchema, &d.cdsPotrInfo, &d.cdsPotrSystem}) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            benchmark::DoNotOptimize(ds->Fields(i).AsVariant());
        ds->Close();
    }
    ReadRows(d.cdsDop, QStringLiteral("Addresses"), {t.Addr, 6});
    if (Pages) {
        ReadRows(d.cdsBuilding, QStringLiteral("BuildingInfo"), {t.Addr, 0, 0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Organiz"), {0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Nazn"), {0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Kadastr"), {0, 1, QString(), QString(), 1});
        ReadRows(d.cdsSpisok, QStringLiteral("DispOrgs"), {0, t.Addr, 10});
        ReadRows(d.cdsDop, QStringLiteral("Arendators"), {0, t.Addr, 1});
    }
    ReadRows(d.cdsDop, QStringLiteral("Utochnenie"), {t.Id, 1, 0, 0, 10});
}

void BM_WaterCardShown(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    ShowCards<TPotrHydroForm>(St, t.Id, kWaterNetwork, t.Kontur, obPotr, [&t] { WaterCardFloor(t, false); });
}

void BM_WaterCardShownFloor(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    for (auto _ : St)
        WaterCardFloor(t, St.range(0) != 0);
}

// The flow typed anew each time, so that every save writes it.
double NextFlow(int &N)
{
    return 1 + (++N % 50) * 0.25;
}

void BM_WaterCardSaved(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    auto *card = new TPotrHydroForm(nullptr);
    card->Init(t.Id, 1, kWaterNetwork, t.Kontur, obPotr);
    int n = 0;
    for (auto _ : St) {
        card->DBEdit1->setText(QLocale().toString(NextFlow(n)));
        if (!card->SaveData())
            St.SkipWithError("the card did not save");
    }
    delete card;
}

void BM_WaterCardSavedFloor(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    TDM &d = *DM;
    int n = 0;
    for (auto _ : St) {
        OpenCardRows(t);
        d.cdsPotrSystem.Edit();
        d.cdsPotrSystem.FieldByName(QStringLiteral("Rashod")).SetValue(NextFlow(n));
        d.cdsPotrSystem.Post();
        if (d.cdsPotrSystem.ApplyUpdates(-1) != 0)
            St.SkipWithError("the row was refused");
        for (TClientDataSet *ds : {&d.cdsSchema, &d.cdsPotrInfo, &d.cdsPotrSystem})
            ds->Close();
    }
}

// The PotrSystems kinds of an element's installed systems, as the systems scheme shows them.
QVector<int> SystemKinds(int Id)
{
    static const QMap<QString, int> kinds{{QStringLiteral("zav"), 0},    {QStringLiteral("nso"), 1},      {QStringLiteral("gvspar"), 2},
                                          {QStringLiteral("gvs2sm"), 3}, {QStringLiteral("gvssp"), 4},    {QStringLiteral("gvs1p"), 5},
                                          {QStringLiteral("gvsel"), 6},  {QStringLiteral("gvsspnso"), 13}, {QStringLiteral("vnv"), 7},
                                          {QStringLiteral("vvv"), 8}};
    QVector<int> out;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServer(QStringLiteral("GetPotrSystems"), {Id, 1});
    dop.Open();
    for (dop.First(); !dop.Eof(); dop.Next())
        if (const auto it = kinds.constFind(dop.FieldByName("Type").AsString().trimmed().toLower()); it != kinds.constEnd())
            out << it.value();
    dop.Close();
    return out;
}

// The installed systems' rows as the scheme reads them: each kind's system, inlet section and
// its line data.
void ReadSystems(int Id, int Kontur, const QVector<int> &Kinds)
{
    TDM &d = *DM;
    for (int kind : Kinds) {
        int ispDiam = ParamSet.Tables.IspDiam;
        for (TClientDataSet *ds : {&d.cdsPotrSystem, &d.cdsUchastki, &d.cdsUchInfo})
            ds->Close();
        DM->AppServer(QStringLiteral("PotrSystems"), {Id, 1, Kontur, VarRef(ispDiam), -1, kind, 0});
        for (TClientDataSet *ds : {&d.cdsPotrSystem, &d.cdsUchastki, &d.cdsUchInfo}) {
            ds->Open();
            for (ds->First(); !ds->Eof(); ds->Next())
                for (int i = 0; i < ds->FieldCount(); ++i)
                    benchmark::DoNotOptimize(ds->Fields(i).AsVariant());
            ds->Close();
        }
    }
}

struct TSubstationTarget
{
    int Id = 0, Kontur = 0;
    QVector<int> Kinds;
};

// The first substation of the generated network, its contour and its systems' kinds.
const TSubstationTarget &SubstationTarget()
{
    CardTarget();
    static const TSubstationTarget target = [] {
        TestServer *srv = Server();
        TSubstationTarget t;
        t.Id = srv->Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 72")).toInt();
        t.Kontur = srv->Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {t.Id}).toInt();
        t.Kinds = SystemKinds(t.Id);
        return t;
    }();
    return target;
}

// The substation card's server calls with their rows read, no window; Pages: with the reads of
// the pages made at their first showing.
void SubstationCardFloor(const TSubstationTarget &t, bool Pages)
{
    const auto &[id, kontur, kinds] = t;
    TDM &d = *DM;
    if (Pages)
        FramesReads(id);
    ReadPassport(id, 1, 72);
    ReadRows(d.cdsDop, QStringLiteral("Mater"), {0, 1});
    ReadRows(d.cdsDop, QStringLiteral("GetPotrSystems"), {id, 1});
    ReadSystems(id, kontur, kinds);
    ReadRows(d.cdsDop, QStringLiteral("IstokNetworkParams"), {id, 0, 0, 0});
    if (Pages)
        ReadRows(d.cdsSpisok, QStringLiteral("SARZ"), {0, id, 1, 0, QString(), 0, 0, QString(), 0, 11});
    benchmark::DoNotOptimize(DM->AppServer(QStringLiteral("ElemsSchems"), {id, 1, 1, id, 0, 21}));
    ReadRows(d.cdsDop, QStringLiteral("Utochnenie"), {id, 1, 0, 0, 10});
    ReadRows(d.cdsDop, QStringLiteral("CTPDat"), {0, 0, id, 3, QString(), 0});
}

void BM_SubstationCardShown(benchmark::State &St)
{
    const TSubstationTarget &t = SubstationTarget();
    ShowCards<TCTPForm>(St, t.Id, 1, t.Kontur, obCTP, [&t] { SubstationCardFloor(t, false); });
}

void BM_SubstationCardShownFloor(benchmark::State &St)
{
    const TSubstationTarget &t = SubstationTarget();
    for (auto _ : St)
        SubstationCardFloor(t, St.range(0) != 0);
}

// A 70 x 70 preview as the documents keep it.
QByteArray PreviewBytes(int N)
{
    QImage img(70, 70, QImage::Format_RGB32);
    img.fill(QColor(40 + N * 9 % 200, 120, 200 - N * 7 % 150));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// The heat consumer the consumer card opens: the last generated consumer at a house with
// tenants, given twenty documents in two categories, ten user parameters of every kind with
// values, four systems (dependent heating, parallel hot water, both ventilations) and ten
// tenants.
const TCardTarget &ConsumerTarget()
{
    static const TCardTarget target = [] {
        CardTarget();
        TestServer *srv = Server();
        TCardTarget t;
        t.Id = srv->Scalar(QStringLiteral("SELECT MAX(s.Id) FROM Schem s JOIN Arendators a ON a.IdAddr = s.IdAddr "
                                          "WHERE s.IdObject = 1 AND s.Tip = 1")).toInt();
        t.Kontur = srv->Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {t.Id}).toInt();
        t.Addr = srv->Scalar(QStringLiteral("SELECT IdAddr FROM Schem WHERE IdObject = 1 AND Id = ?"), {t.Id}).toInt();
        const int tenants = srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM Arendators WHERE IdAddr = ?"), {t.Addr}).toInt();
        for (int k = tenants; k < 10; ++k)
            srv->Exec(QStringLiteral("INSERT INTO Arendators (IdAddr, Cap, Dogovor, Otvet, RashodHVS, Nagr_Otop, Nagr_Gvs, Nagr_Vent) "
                                     "VALUES (?, ?, ?, '', 0.2, ?, 5, 1)"),
                      {t.Addr, QStringLiteral("Арендатор %1").arg(k + 1), QStringLiteral("Д-%1").arg(k + 1), 20.0 + k});
        const int cat = srv->Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) FROM PassImageCats WHERE IdObject = 1")).toInt() + 1;
        for (int c = 0; c < 2; ++c)
            srv->Exec(QStringLiteral("INSERT INTO PassImageCats (IdObject, Id, IdElem, IdFrom, Caption) VALUES (1, ?, ?, 0, ?)"),
                      {cat + c, t.Id, c == 0 ? QStringLiteral("Фото") : QStringLiteral("Акты")});
        const int doc = srv->Scalar(QStringLiteral("SELECT IFNULL(MAX(Id), 0) FROM PassImages WHERE IdObject = 1")).toInt() + 1;
        for (int k = 0; k < 20; ++k)
            srv->Exec(QStringLiteral("INSERT INTO PassImages (IdObject, Id, IdElem, IdCat, Caption, PicExt, WhenLoaded, DopInfo, PreviewImg, "
                                     "FileData) VALUES (1, ?, ?, ?, ?, '.jpg', '2024-04-01 10:00:00', '', ?, ?)"),
                      {doc + k, t.Id, k < 4 ? 0 : cat + k % 2, QStringLiteral("Документ %1").arg(k + 1), PreviewBytes(k),
                       QByteArray(4096, char('a' + k))});
        const int params = srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM DopParams WHERE ObjType = 1")).toInt();
        for (int k = params; k < 10; ++k)
            srv->Exec(QStringLiteral("INSERT INTO DopParams (ObjType, Cap, aType, OrderNum, ListValues) VALUES (1, ?, ?, ?, ?)"),
                      {QStringLiteral("Параметр %1").arg(k + 1), k % 5, k + 1, k % 5 == 4 ? QStringLiteral("Первый#Второй#Третий") : QString()});
        srv->Exec(QStringLiteral("INSERT OR REPLACE INTO DopParamsValues (IdObject, Id, IdParam, sValue, nValue) SELECT 1, ?, Id, "
                                 "CASE aType WHEN 0 THEN 'Текст ' || Id ELSE '' END, CASE aType WHEN 2 THEN 45000 + Id WHEN 3 THEN 1 "
                                 "WHEN 4 THEN 1 ELSE Id * 1.5 END FROM DopParams WHERE ObjType = 1"),
                  {t.Id});
        for (int kind : {0, 2, 7, 8}) {
            int ispDiam = ParamSet.Tables.IspDiam;
            DM->AppServer(QStringLiteral("PotrSystems"), {t.Id, 1, t.Kontur, VarRef(ispDiam), -1, kind, 1});
        }
        return t;
    }();
    return target;
}

// The consumer card's server calls with their rows read, no window; Pages: with the reads of the
// pages made at their first showing.
void ConsumerCardFloor(const TCardTarget &t, bool Pages)
{
    static const QVector<int> kinds = SystemKinds(t.Id);
    TDM &d = *DM;
    if (Pages)
        FramesReads(t.Id);
    ReadPassport(t.Id, 1, 1);
    ReadRows(d.cdsDop, QStringLiteral("GetPotrSystems"), {t.Id, 1});
    ReadSystems(t.Id, t.Kontur, kinds);
    ReadRows(d.cdsDop, QStringLiteral("Addresses"), {t.Addr, 6});
    if (Pages) {
        ReadRows(d.cdsBuilding, QStringLiteral("BuildingInfo"), {t.Addr, 0, 0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Organiz"), {0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Nazn"), {0, 1});
        ReadRows(d.cdsSpisok, QStringLiteral("DispOrgs"), {0, t.Addr, 10});
        ReadRows(d.cdsDop, QStringLiteral("Arendators"), {0, t.Addr, 1});
    }
    ReadRows(d.cdsDop, QStringLiteral("Utochnenie"), {t.Id, 1, 0, 0, 10});
    ReadRows(d.cdsDop, QStringLiteral("CTPDat"), {0, 0, t.Id, 3, QString(), 0});
}

void BM_ConsumerCardShown(benchmark::State &St)
{
    const TCardTarget &t = ConsumerTarget();
    ShowCards<TPotrForm>(St, t.Id, 1, t.Kontur, obPotr, [&t] { ConsumerCardFloor(t, false); });
}

void BM_ConsumerCardShownFloor(benchmark::State &St)
{
    const TCardTarget &t = ConsumerTarget();
    for (auto _ : St)
        ConsumerCardFloor(t, St.range(0) != 0);
}

} // namespace

BENCHMARK(BM_WaterCardShown)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardShownFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardSaved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardSavedFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubstationCardShown)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubstationCardShownFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsumerCardShown)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConsumerCardShownFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EchoUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return Serve(argc, argv);
    return RunServerBenchmarks(argc, argv);
}
