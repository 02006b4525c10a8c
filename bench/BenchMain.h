#pragma once
// The main of the benchmarks that draw: offscreen windows, 96 pixels per inch.
#include "geo/VLGeometry.h"
#include "platform/Application.h"
#include <benchmark/benchmark.h>

inline int RunOffscreenBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    SetScreenPixelsPerInch(96);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#define VELMOR_OFFSCREEN_BENCHMARK_MAIN()                                                                                        \
    int main(int argc, char **argv) { return RunOffscreenBenchmarks(argc, argv); }
