/*
 * Holds one switch, shared by all callers, between eight-box and four-box compares.
 */
#include "geo/BoxCompares.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
const bool kBoxesAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
const bool kBoxesAvx2 = false;
#endif
// Stays below kBoxesAvx2, as initialization runs in order of definition.
bool gWideBoxes = kBoxesAvx2;

} // namespace

bool WideBoxCompares()
{
    return gWideBoxes;
}

bool SetWideBoxCompares(bool On)
{
    const bool was = gWideBoxes;
    gWideBoxes = On && kBoxesAvx2;
    return was;
}
