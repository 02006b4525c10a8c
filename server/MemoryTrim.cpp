#include "MemoryTrim.h"
#include "db/SqlDb.h"
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr long kTrimGrowthKb = 16 * 1024;
constexpr qint64 kTrimPauseMs = 1000;

std::atomic<long> gTrimmedKb{0};      // resident size after the last trim
std::atomic<qint64> gTrimmedAt{0};    // when (steady clock, ms)
std::mutex gTrimming;

} // namespace

long ResidentKb()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    // Pages of mapped files (the database read through its mapping) are the system's cache,
    // not memory of ours to give back: only the rest counts.
    long size = 0, resident = 0, shared = 0;
    const int read = std::fscanf(f, "%ld %ld %ld", &size, &resident, &shared);
    std::fclose(f);
    return read == 3 ? (resident - shared) * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

bool GiveBackMemory(SqlDb *db)
{
    const long now = ResidentKb();
    // Freed large blocks go back by themselves: the size to grow from follows them down.
    long trimmed = gTrimmedKb.load();
    while (now < trimmed && !gTrimmedKb.compare_exchange_weak(trimmed, now)) {
    }
    if (now <= 0 || now < gTrimmedKb.load() + kTrimGrowthKb)
        return true;
    const qint64 at = SqlDb::SteadyMs();
    if (at - gTrimmedAt.load() < kTrimPauseMs)
        return false;
    std::unique_lock lock(gTrimming, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    if (db && db->IsOpen())
        sqlite3_db_release_memory(db->Handle());
    malloc_trim(0);
    gTrimmedKb = ResidentKb();
    gTrimmedAt = SqlDb::SteadyMs();
    return true;
}
