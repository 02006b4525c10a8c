#include "platform/core/LargeHeapPages.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void UseLargeHeapPages()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // The values glibc's sliding thresholds reach after the first large buffers anyway.
    if (!mallopt(M_TOP_PAD, LargeHeapReserve) || !mallopt(M_MMAP_THRESHOLD, LargeHeapBlocksUpTo))
        return;
    // A block beyond the free room on top makes the heap grow, by the reserve besides (unless a
    // free block elsewhere serves it: then one more).
    void *blocks[4] = {};
    for (void *&b : blocks) {
        if (mallinfo2().keepcost >= std::size_t(LargeHeapReserve))
            break;
        b = std::malloc(mallinfo2().keepcost + (std::size_t(1) << 20));
    }
    for (void *b : blocks)
        std::free(b);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (end - mallinfo2().keepcost + page - 1) / page * page;
    if (end > from)
        ::madvise(reinterpret_cast<void *>(from), std::size_t(end - from), MADV_HUGEPAGE);
#endif
}
