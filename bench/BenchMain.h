#pragma once
// The main of the benchmarks that draw: offscreen windows, 96 pixels per inch.
#include "geo/VLGeometry.h"
#include "platform/Application.h"
#include <benchmark/benchmark.h>
#include <functional>

// AtEnd runs after the benchmarks, while the application still lives (windows and connections
// made for them go there).
inline int RunOffscreenBenchmarks(int argc, char **argv, const std::function<void()> &AtEnd = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    SetScreenPixelsPerInch(96);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (AtEnd)
        AtEnd();
    return 0;
}

#define VELMOR_OFFSCREEN_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char **argv) { return RunOffscreenBenchmarks(argc, argv); }
