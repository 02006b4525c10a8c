#include "geo/BoxCompares.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#else
const bool kHasAvx2 = false;
#endif
bool gWide = kHasAvx2;

} // namespace

bool WideBoxCompares()
{
    return gWide;
}

bool SetWideBoxCompares(bool On)
{
    const bool was = gWide;
    gWide = On && kHasAvx2;
    return was;
}
