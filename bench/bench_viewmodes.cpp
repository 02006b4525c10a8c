// The re-application of the colouring over the stand-in server's generated network of 100,000
// elements with its generated calculation results: UpdateViewModes with one coefficient mode and
// the specific-loss mode on (the server's rows, the colouring, one repaint of a 1920x1080
// window), beside reading the same rows into the dataset and through every field without
// colouring.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "methods/CalcResultModes.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "schemcore/VLColors.h"
#include "schematic/Schem.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/ViewModes.h"
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kElements = 100000;
constexpr int kW = 1920, kH = 1080;

struct TBench
{
    std::unique_ptr<TestServer> Srv;
    TRealRect Extent{0, 0, 0, 0};
    TSchemForm *Form = nullptr;
    QImage Img{kW, kH, QImage::Format_RGB32};
    int Repaints = 0;
};

TBench &Bench()
{
    static TBench b = [] {
        TBench t;
        t.Srv = std::make_unique<TestServer>();
        t.Srv->Run([](ServerEngine &e) {
            GenerateElements(e.Db(), 1, kElements);
            GenerateCalcResults(e.Db(), 1);
        });
        ConnectTestDM(*t.Srv);
        t.Extent = LoadGeneratedNetwork(t.Srv, kElements);
        FillColorsTable();
        ParamSet.ObjectViewMode = true; // the whole object
        ParamSet.ShowLegends = false;
        ObjectsManadger->ActiveNetwork.Id = 1;
        ObjectsManadger->ActiveNetwork.Base = 0;
        InstallViewModes();
        t.Form = new TSchemForm;
        t.Form->resize(kW, kH + 40);
        return t;
    }();
    return b;
}

// The whole network fitted to the window.
TSchemViewParams WholeView(const TRealRect &E)
{
    TSchemViewParams v;
    const double w = E.Right - E.Left, h = E.Bottom - E.Top;
    v.dScale = std::min(kW / w, kH / h);
    const TRealPoint c = E.Center();
    v.DeltaX = int(c.X * v.dScale - kW / 2.0);
    v.DeltaY = int(c.Y * v.dScale - kH / 2.0);
    v.ClipR = {0, 0, kW, kH};
    return v;
}

void BM_UpdateViewModes(benchmark::State &state)
{
    TBench &b = Bench();
    const TSchemViewParams v = WholeView(b.Extent);
    const bool paint = state.range(0) == 1;
    MainServices.UpdateSchemWindows = [&b, v, paint] {
        ++b.Repaints;
        if (!paint)
            return;
        QPainter p(&b.Img);
        b.Form->DrawContent(v, p, v.ClipR, 0);
    };
    PotrModes = {pKoefZSO};
    UchModes = {uHydroPoteri};
    b.Repaints = 0;
    for (auto _ : state)
        UpdateViewModes();
    state.counters["repaints"] = double(b.Repaints) / double(state.iterations());
    MainServices.UpdateSchemWindows = nullptr;
}
BENCHMARK(BM_UpdateViewModes)->ArgName("repaint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two row sets read into cdsSpisok and through every field, nothing coloured.
void BM_ReadModeRows(benchmark::State &state)
{
    Bench();
    double sum = 0;
    for (auto _ : state) {
        for (const TViewModeQuery &q : {ViewModeQuery(1, 1), ViewModeQuery(2, 1)}) {
            OpenViewModeRows(q);
            TClientDataSet &ds = DM->cdsSpisok;
            for (ds.First(); !ds.Eof(); ds.Next())
                for (int i = 0; i < ds.FieldCount(); ++i)
                    sum += ds.Fields(i).AsFloat();
            ds.Close();
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ReadModeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
