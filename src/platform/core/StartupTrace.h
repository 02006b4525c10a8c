#pragma once
// Start-up trace: with VELMOR_STARTUP_TRACE set, StartupMark prints "startup <ms> <cpu> <what>"
// on the standard error, <cpu> the processor time of the process so far and <ms> counted from
// the start of the process (or, when the variable holds a
// number above 1000, from that CLOCK_MONOTONIC time in milliseconds, set by the program that
// started it).
// Without the variable a mark costs one test of a flag.

bool StartupTraceWanted();
void StartupMark(const char *What);
