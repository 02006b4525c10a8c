#pragma once
// Memory a request took is given back to the system once it is freed: glibc keeps freed memory
// of its arenas for the process, so a single large request would leave the server bigger for
// good.
class SqlDb;

// On a worker idle a while after its jobs: when the process has grown past its size after the
// last trim by kTrimGrowthKb, the freed memory of every arena goes back to the system (malloc_trim), with the
// unused cache of the worker's connection (db may be null). At most one trim at a time, and
// at most one per kTrimPauseMs (a second: a trim walks every arena, and the memory it gives
// back is faulted in again by the next large request). False when a trim is due but put off
// (too soon after the last, or another under way): the caller tries again later.
bool GiveBackMemory(SqlDb *db);

// The resident size of this process in kilobytes without pages of mapped files
// (/proc/self/statm), 0 when unknown.
long ResidentKb();
