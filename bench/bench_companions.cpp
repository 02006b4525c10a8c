// The message panel under a burst of lines: 10,000 AddMsg calls with the panel shown, beside the
// baseline of appending the same rows to a bare tree grid shown the same way.
#include "platform/Application.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 10000;

void BM_MsgPanelAddMsg(benchmark::State &state)
{
    for (auto _ : state) {
        TMsgForm form;
        form.resize(800, 300);
        form.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < kLines; ++i)
            form.AddMsg(QStringLiteral("Элемент %1 не загружен").arg(i), i % 3 == 0 ? lmtError : lmtText, i % 10 != 0);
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
