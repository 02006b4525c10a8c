/*
 * Prints timing marks for start-up on the standard error. The environment is read once, when
 * either public function first asks for the settings, into a function-local static that later
 * calls share. A mark then subtracts the stored origin from the present time of the clock that
 * origin was taken on.
 */
#include "platform/core/StartupTrace.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

double NowMs(clockid_t Clock)
{
    timespec ts{};
    clock_gettime(Clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Milliseconds of the process's start on the boot clock (its start time in /proc is in ticks).
double ProcessStartBootMs()
{
    FILE *f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return NowMs(CLOCK_BOOTTIME);
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Fields after the command's closing parenthesis; the start time is the 22nd field.
    const char *p = std::strrchr(buf, ')');
    unsigned long long start = 0;
    // p stands on the parenthesis that ends field 2, so the count starts at 2 and the 20th space
    // brings it to 22.
    for (int field = 2; p && *p; ++p) {
        if (*p != ' ')
            continue;
        if (++field == 22) {
            start = std::strtoull(p + 1, nullptr, 10);
            break;
        }
    }
    return double(start) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

struct TTrace
{
    bool on = false;
    clockid_t clock = CLOCK_BOOTTIME;
    double origin = 0;
    TTrace()
    {
        const char *v = std::getenv("VELMOR_STARTUP_TRACE");
        if (!v)
            return;
        on = true;
        char *end = nullptr;
        const double given = std::strtod(v, &end);
        // A value without a number, or a small one such as 1, just switches the trace on.
        if (end != v && given > 1000) {
            clock = CLOCK_MONOTONIC;
            origin = given;
        } else
            origin = ProcessStartBootMs();
    }
};

const TTrace &Trace()
{
    static const TTrace t;
    return t;
}

} // namespace

bool StartupTraceWanted()
{
    return Trace().on;
}

void StartupMark(const char *What)
{
    const TTrace &t = Trace();
    if (!t.on)
        return;
    std::fprintf(stderr, "startup %7.1f %7.1f %s\n", NowMs(t.clock) - t.origin, NowMs(CLOCK_PROCESS_CPUTIME_ID), What);
    std::fflush(stderr);
}
