// The message panel under a burst of lines: 10,000 AddMsg calls with the panel shown, beside the
// baseline of appending the same rows to a bare tree grid shown the same way. The overview panel
// redrawn (UpdateNavigation(true)) at 250 x 250 over the 100,000 elements of the stand-in
// server's generated network.
#include "BenchGenerated.h"
#include "model/SchemBounds.h"
#include "platform/Application.h"
#include "platform/TreeGrid.h"
#include "schemcore/VLColors.h"
#include "schematic/Msg.h"
#include "schematic/Schem.h"
#include "schematic/VLNavigation.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// Both message benchmarks use this count, so their times can be compared directly.
constexpr int kLines = 10000;

// Making the window, showing it and destroying it fall inside the timed loop, as they do in
// BM_BareTreeGrid, so both figures carry the same kind of extra cost.
void BM_MsgPanelAddMsg(benchmark::State &state)
{
    for (auto _ : state) {
        TMsgForm form;
        form.resize(800, 300);
        form.show();
        QCoreApplication::processEvents();
        // Every third line is an error. The last argument is false at i = 0, 10, 20 and so on, the
        // same indexes at which BM_BareTreeGrid starts a new top row.
        for (int i = 0; i < kLines; ++i)
            form.AddMsg(QStringLiteral("Элемент %1 не загружен").arg(i), i % 3 == 0 ? lmtError : lmtText, i % 10 != 0);
        // Runs the events queued by the burst inside the timed pass, so deferred layout and
        // painting count as well.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(form.MsgTree->TopCount());
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_MsgPanelAddMsg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BareTreeGrid(benchmark::State &state)
{
    for (auto _ : state) {
        TTreeGrid grid;
        grid.SetColumns({{QStringLiteral("Время"), 110}, {QStringLiteral("Сообщение"), 400}});
        grid.resize(800, 300);
        grid.show();
        QCoreApplication::processEvents();
        // Null only until i = 0 makes the first top row. Rows 1 to 9 go under it, row 10 starts
        // the next, so 10,000 rows give 1,000 top rows with nine children each.
        TTreeNode *top = nullptr;
        for (int i = 0; i < kLines; ++i) {
            TTreeNode *n = grid.AddChild(i % 10 != 0 ? top : nullptr);
            if (i % 10 == 0)
                top = n;
            grid.SetValue(n, 0, QStringLiteral("[12:00:00]"));
            grid.SetValue(n, 1, QStringLiteral("Элемент %1 не загружен").arg(i));
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(grid.TopCount());
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_BareTreeGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NavigationRedraw(benchmark::State &state)
{
    // Declared first so that it is destroyed last, after the form and the frame.
    std::unique_ptr<TestServer> srv;
    const TRealRect e = LoadGeneratedNetwork(srv, 100000);
    FillColorsTable();
    ParamSet = TParamSet{};
    ParamSet.Bgnd.Schema = true;
    // The bounds are cleared first so that nothing from before widens them. Two opposite corners
    // are then enough to span the whole network.
    ClearSchemBounds();
    IncludeInSchemBounds({e.Left, e.Top});
    IncludeInSchemBounds({e.Right, e.Bottom});
    TSchemForm form;
    form.resize(1280, 800);
    form.show();
    // The hook holds a reference to the local form, so it has to be cleared before this function
    // returns.
    SchemWindows.Active = [&form]() -> TSchemFormBase * { return &form; };
    TNavigationFrame frame;
    frame.resize(250, 250);
    frame.show();
    QCoreApplication::processEvents();
    frame.Init();
    for (auto _ : state) {
        frame.UpdateNavigation(true);
        benchmark::DoNotOptimize(frame.Overview().constBits());
    }
    // Counted after the loop, so the walk over the arrays adds nothing to the measured redraw.
    int elements = 0;
    ObjectsManadger->ForEachArray([&](const TSchemObjectsArr &a) { elements += a.Count(); });
    state.counters["elements"] = elements;
    // the overview's pixels that differ from its background: what was drawn
    const QImage &img = frame.Overview();
    // Zero here means that the overview came out in one colour, so a fast time with no drawn
    // pixels says nothing about drawing.
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            drawn += img.pixel(x, y) != img.pixel(0, 0);
    state.counters["drawn_pixels"] = drawn;
    SchemWindows.Active = nullptr;
}
BENCHMARK(BM_NavigationRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is made, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
