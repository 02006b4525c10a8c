// Cards on the network of vlserver --generate 100000 (its consumers with addresses, plots and
// tenants):
// - a document of an element up and down through server Images (mode 4, then mode 1, then
//   deleted) against the same bytes up and down through the test method Test_Echo, over
//   loopback. Argument: the file's size in MB (40 by default). Counters: MB/s of the file each
//   way; peak_x, the growth of the process's resident high-water mark (client and server share
//   the process) over the resident size at the start, in file sizes;
// - the water consumer's card opened and shown, and saved with a new flow, each against its
//   floor: the same server calls with their datasets opened and read, no window.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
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
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>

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

QByteArray FileBytes(qint64 Mb)
{
    QByteArray bytes(Mb * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

void Report(benchmark::State &St, qint64 Size, qint64 StartKb)
{
    St.SetBytesProcessed(St.iterations() * Size * 2);
    St.counters["peak_x"] = double(StatusKb("VmHWM:") - StartKb) * 1024 / double(Size);
}

void BM_DocumentUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, Server()->Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak();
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
    Report(St, file.size(), start);
}

void BM_EchoUpAndDown(benchmark::State &St)
{
    TDM dm;
    LogInTestDM(dm, Server()->Port());
    const QByteArray file = FileBytes(St.range(0));
    const qint64 start = ResetPeak();
    for (auto _ : St) {
        QByteArray sent = file;
        sent.append('\0');
        QVariant data = sent;
        sent.clear();
        dm.AppServer(QStringLiteral("Test_Echo"), {VarRef(data)});
        if (data.toByteArray().size() != file.size() + 1)
            St.SkipWithError("the bytes came back with another size");
    }
    Report(St, file.size(), start);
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

void BM_WaterCardShown(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    for (auto _ : St) {
        auto *card = new TPotrHydroForm(nullptr);
        card->Init(t.Id, 1, kWaterNetwork, t.Kontur, obPotr);
        card->show();
        QCoreApplication::processEvents();
        St.PauseTiming();
        delete card;
        QCoreApplication::processEvents();
        St.ResumeTiming();
    }
}

void BM_WaterCardShownFloor(benchmark::State &St)
{
    const TCardTarget &t = CardTarget();
    TDM &d = *DM;
    for (auto _ : St) {
        ReadRows(d.cdsDop, QStringLiteral("Images"), {t.Id, 0, 0, QString(), 10});
        ReadRows(d.cdsDop, QStringLiteral("Images"), {t.Id, 0, 0, QString(), 0});
        ReadRows(d.cdsDop, QStringLiteral("DopParams"), {t.Id, 1, QString(), 4});
        OpenCardRows(t);
        d.cdsDop.Open();
        d.cdsDop.Close();
        for (TClientDataSet *ds : {&d.cdsSchema, &d.cdsPotrInfo, &d.cdsPotrSystem}) {
            for (int i = 0; i < ds->FieldCount(); ++i)
                benchmark::DoNotOptimize(ds->Fields(i).AsVariant());
            ds->Close();
        }
        ReadRows(d.cdsDop, QStringLiteral("Addresses"), {t.Addr, 6});
        ReadRows(d.cdsBuilding, QStringLiteral("BuildingInfo"), {t.Addr, 0, 0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Organiz"), {0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Nazn"), {0, 1});
        ReadRows(d.cdsDop, QStringLiteral("Kadastr"), {0, 1, QString(), QString(), 1});
        ReadRows(d.cdsSpisok, QStringLiteral("DispOrgs"), {0, t.Addr, 10});
        ReadRows(d.cdsDop, QStringLiteral("Arendators"), {0, t.Addr, 1});
        ReadRows(d.cdsDop, QStringLiteral("Utochnenie"), {t.Id, 1, 0, 0, 10});
    }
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

} // namespace

BENCHMARK(BM_WaterCardShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardShownFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardSaved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaterCardSavedFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EchoUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
