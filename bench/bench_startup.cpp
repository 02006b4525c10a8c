// Start-up: the client from the installation of its units to its main window shown with the demo
// schematic loaded from the stand-in server, beside a minimal Qt main window (a menu bar, a tool
// bar, a status bar and a central widget) created and shown the same way, in the same process.
#include "BenchServer.h"
#include "ClientGlobals.h"
#include "app/MainCForm.h"
#include "app/VelmorMain.h"
#include "model/SchemObjectsArr.h"
#include "model/SchemObjectsArr.h"
#include "model/forms/ObjectServices.h"
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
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

void BM_MinimalWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            QMainWindow w;
            w.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
            w.addToolBar(QStringLiteral("Панель"))->addAction(QStringLiteral("Открыть"));
            w.statusBar()->showMessage(QStringLiteral("Готово"));
            w.setCentralWidget(new QLabel(QStringLiteral("Окно")));
            w.resize(1280, 800);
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
    std::unique_ptr<TestServer> &slot = BenchServerSlot();
    if (!slot)
        slot = std::make_unique<TestServer>([](ServerConfig &c) { c.seedDemoNetwork = true; });
    TestServer *srv = slot.get();
    QTemporaryDir dir;
    QFile pass(dir.filePath(QStringLiteral("pass")));
    pass.open(QIODevice::WriteOnly);
    pass.write(TestServer::Password);
    pass.close();
    QFile ini(dir.filePath(QStringLiteral("VLclient.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Connection]\nVLServerHost=127.0.0.1\nVLServerPort=" + QByteArray::number(srv->Port()) + "\nDB_Name=velmor\n");
    ini.close();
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

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
