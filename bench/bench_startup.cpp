// Start-up: the client from the installation of its units to its main window shown with the demo
// schematic loaded from the stand-in server, beside a minimal Qt main window (a menu bar, a tool
// bar, a status bar and a central widget) created and shown the same way, in the same process.
// Then each as a process of its own, timed from its start to its first shown frame (reported by
// the program itself on VELMOR_FIRST_FRAME): the client's library loading counts there too, and
// the minimal window loading the client's libraries tells that share apart.
#include "BenchServer.h"
#include "ClientGlobals.h"
#include "app/MainCForm.h"
#include "app/VelmorMain.h"
#include "model/SchemObjectsArr.h"
#include "model/SchemObjectsArr.h"
#include "model/forms/ObjectServices.h"
#include "minimal/MinimalWindow.h"
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <optional>

namespace {

void WaitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Exposed(QWidget &w)
{
    return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
}

// The pending events of the first show (layouts, the first paint) run before the clock stops.
void Settle()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// The settings file and the password file of the demo user in Dir, for the server of the demo
// network (started on first use).
void WriteClientSettings(const QTemporaryDir &Dir)
{
    std::unique_ptr<TestServer> &slot = BenchServerSlot();
    if (!slot)
        slot = std::make_unique<TestServer>([](ServerConfig &c) { c.seedDemoNetwork = true; });
    QFile pass(Dir.filePath(QStringLiteral("pass")));
    pass.open(QIODevice::WriteOnly);
    pass.write(TestServer::Password);
    pass.close();
    QFile ini(Dir.filePath(QStringLiteral("VLclient.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + QByteArray::number(slot->Port()) + "\nDB_Name=velmor\n");
    ini.close();
}

void BM_MinimalWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            QMainWindow w;
            FillMinimalWindow(w);
            w.show();
            WaitUntil([&] { return Exposed(w); });
            Settle();
            state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_MinimalWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ClientStart(benchmark::State &state)
{
    QTemporaryDir dir;
    WriteClientSettings(dir);
    int elements = 0;
    for (auto _ : state) {
        ResetClientGlobals();
        MessageHook = [](const QString &text) { qWarning().noquote() << text; };
        QElapsedTimer t;
        t.start();
        {
            InstallClientUnits();
            std::optional<TObjectModelScope> model;
            model.emplace();
            InstallObjectWindows();
            StartOptions = TStartOptions{dir.filePath(QStringLiteral("VLclient.ini")), QString::fromLatin1(TestServer::User),
                                         dir.filePath(QStringLiteral("pass")), {}};
            auto form = std::make_unique<TMainCForm>();
            try {
                form->FormCreate();
            } catch (const std::exception &) {
                state.SkipWithError("the main window was not created");
                break;
            }
            form->show();
            WaitUntil([&] { return Exposed(*form) && form->GetActiveSchemForm(); });
            Settle();
            state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
            elements = 0;
            ObjectsManadger->ForEachArray([&](const TSchemObjectsArr &a) { elements += a.Count(); });
            form->ShutDownTimerTag = -1000;
            form.reset();
            FreeClientGlobals();
            model.reset();
        }
    }
    state.counters["elements"] = elements;
}
BENCHMARK(BM_ClientStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Seconds from the start of Program to its "first-frame" line; negative when it did not come.
double FirstFrameSeconds(const QString &Program, const QStringList &Args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMOR_FIRST_FRAME"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(Program, Args);
    double seconds = -1;
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        if (p.canReadLine()) {
            if (p.readLine().startsWith("first-frame")) {
                seconds = double(t.nsecsElapsed()) / 1e9;
                break;
            }
            continue;
        }
        if (t.elapsed() > 60000 || (!p.waitForReadyRead(1000) && p.state() == QProcess::NotRunning))
            break;
    }
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return seconds;
}

void TimeProcess(benchmark::State &state, const QString &Program, const QStringList &Args)
{
    for (auto _ : state) {
        const double s = FirstFrameSeconds(Program, Args);
        if (s < 0) {
            state.SkipWithError("no first frame");
            break;
        }
        state.SetIterationTime(s);
    }
}

void BM_MinimalWindowProcess(benchmark::State &state)
{
    TimeProcess(state, QStringLiteral(MINIMAL_WINDOW_PATH), {});
}
BENCHMARK(BM_MinimalWindowProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The minimal window with every shared library of the client loaded at its start: what the
// dynamic loader alone adds to the client's start.
void BM_MinimalWindowClientLibsProcess(benchmark::State &state)
{
    TimeProcess(state, QStringLiteral(MINIMAL_WINDOW_CLIENT_LIBS_PATH), {});
}
BENCHMARK(BM_MinimalWindowClientLibsProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ClientProcess(benchmark::State &state)
{
    QTemporaryDir dir;
    WriteClientSettings(dir);
    TimeProcess(state, QStringLiteral(VELMOR_CLIENT_PATH),
                {QStringLiteral("--ini"), dir.filePath(QStringLiteral("VLclient.ini")), QStringLiteral("--user"),
                 QString::fromLatin1(TestServer::User), QStringLiteral("--password-file"), dir.filePath(QStringLiteral("pass"))});
}
BENCHMARK(BM_ClientProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
