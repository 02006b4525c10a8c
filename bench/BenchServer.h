#pragma once
// One stand-in server per benchmark process, filled on first use, and the main that removes it
// (and its temporary folder) before the application ends.
#include "TestServer.h"
#include "platform/Application.h"
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <sys/resource.h>

inline std::unique_ptr<TestServer> &BenchServerSlot()
{
    static std::unique_ptr<TestServer> server;
    return server;
}

// The process's server; Seed fills its database the first time.
inline TestServer *BenchServer(const std::function<void(ServerEngine &)> &Seed)
{
    std::unique_ptr<TestServer> &server = BenchServerSlot();
    if (!server) {
        auto made = std::make_unique<TestServer>();
        made->Run(Seed);
        server = std::move(made);
    }
    return server.get();
}

// CPU time of every thread of the process (client and the server in it), in milliseconds: the
// work done, less moved by the machine's load than the time taken.
inline double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

inline int RunServerBenchmarks(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchServerSlot().reset();
    return 0;
}
