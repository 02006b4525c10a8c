// Thematic maps over the stand-in server's generated network of 100,000 elements: (a) switching
// on a style map of every heating pipe by diameter and a pie chart of every consumer (server to
// client, values applied); (b) DrawContent of the working view with the pie chart beside the
// same view without it.
#include "BenchMain.h"
#include "BenchGenerated.h"
#include "model/SchemObjectLinks.h"
#include "platform/Application.h"
#include "schematic/Schem.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "thememaps/VLThemeMapManadger.h"
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCount = 100000;
constexpr int kW = 1920, kH = 1080;

struct TBench
{
    std::unique_ptr<TestServer> Srv;
    TRealRect Extent;
    std::unique_ptr<TThemeMap> Style;
    std::unique_ptr<TThemeMap> Pie;
};

TBench &Bench()
{
    static TBench b;
    if (b.Srv)
        return b;
    MetaElements.ReadUserParamsFromServer = false;
    if (MetaElements.Elements.empty()) {
        MetaElements.Load_XML();
        MetaElements.Fill();
    }
    b.Extent = LoadGeneratedNetwork(b.Srv, kCount);
    // every consumer's contract load (the generated network has no heat systems of its own)
    b.Srv->Exec(QStringLiteral("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod, Nagr_ES) "
                               "SELECT IdObject, Id, 'Zav_' || Id, 150 + (Id % 9) * 110 FROM Schem WHERE IdObject = 1 AND Tip = 1"));
    ObjectsManadger->ActiveNetwork.Id = 1;
    ObjectsManadger->ActiveNetwork.Base = 0;
    ParamSet.ObjectViewMode = true;
    InstallThemeMaps();
    TThemeMapManadger *m = MainThemeMapManadger();
    b.Style = NewThemeMap(tmtStyle, m);
    b.Style->fObjType = 2;
    b.Style->fNetBase = 0;
    TThemeMapField *d = b.Style->AddField(2, 0, QStringLiteral("Dп"));
    for (double v : {100.0, 200.0, 400.0, 2000.0})
        d->AddRange(v);
    d->ShowValue = false;
    b.Pie = NewThemeMap(tmtCircleChart, m);
    b.Pie->fObjType = 1;
    b.Pie->fNetBase = 0;
    for (const char *cod : {"Qдог", "Qдог"}) {
        TThemeMapField *f = b.Pie->AddField(1, 0, QString::fromUtf8(cod));
        f->ShowValue = false;
        f->Color = 0x0080FF;
    }
    return b;
}

// Switching a map on: its query, the rows and the values applied.
void Activate(benchmark::State &state, TThemeMap &Map)
{
    for (auto _ : state) {
        state.PauseTiming();
        Map.SetIsActive(false);
        state.ResumeTiming();
        Map.SetIsActive(true);
    }
}

void BM_ActivateStyleMap(benchmark::State &state)
{
    TBench &b = Bench();
    Activate(state, *b.Style);
    b.Style->SetIsActive(false);
}
BENCHMARK(BM_ActivateStyleMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ActivatePieChart(benchmark::State &state)
{
    TBench &b = Bench();
    Activate(state, *b.Pie);
    state.counters["elements"] = double(static_cast<TThemeMap_CircleChart *>(b.Pie.get())->objsValues.size());
}
BENCHMARK(BM_ActivatePieChart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// DrawContent of the working view without (0) and with (1) the pie chart.
void BM_DrawContentPieChart(benchmark::State &state)
{
    TBench &b = Bench();
    TSchemForm &f = BenchSchemForm(kW, kH);
    b.Pie->SetIsActive(true);
    const bool with = state.range(0) == 1;
    SchemObjectLinks.PaintThemeMaps = [&b, with](const TSchemViewParams &vp) {
        if (with)
            b.Pie->Paint(vp);
    };
    const TSchemViewParams v = GeneratedView(b.Extent, false);
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        f.DrawContent(v, p, v.ClipR, 0);
    }
    benchmark::DoNotOptimize(img.bits());
}
BENCHMARK(BM_DrawContentPieChart)->ArgName("pie")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
