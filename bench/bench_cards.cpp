// A document of an element up and down through server Images (mode 4, then mode 1, then
// deleted) against the same bytes up and down through the test method Test_Echo, over loopback.
// Argument: the file's size in MB (40 by default).
// Counters: MB/s of the file each way; peak_x, the growth of the process's resident high-water
// mark (client and server share the process) over the resident size at the start, in file sizes.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "TestDM.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"

namespace {

constexpr int kElem = 901;

TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        e.Db().Exec("INSERT INTO Schem (IdObject, Id, Tip, IdKontur, IdLayer, IdNetwork) VALUES (1, 901, 71, 1, 1, 1)");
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

} // namespace

BENCHMARK(BM_DocumentUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EchoUpAndDown)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
