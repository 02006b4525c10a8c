#include "platform/core/LargeHeapPages.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// the block below the first boundary, held for good (volatile: the compiler may not drop it)
void *volatile HeldBelow = nullptr;

std::uintptr_t Grow()
{
    // The values glibc's sliding thresholds reach after the first large buffers anyway.
    if (!mallopt(M_TOP_PAD, LargeHeapReserve) || !mallopt(M_MMAP_THRESHOLD, LargeHeapBlocksUpTo))
        return 0;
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
    // The room on top, up to its first large page boundary, can have no large page: a block
    // that is never freed takes it (its pages untouched but the first), so that the allocations
    // that follow begin on the boundary.
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t top = end - mallinfo2().keepcost;
    const std::uintptr_t from = (top + kLargePage - 1) / kLargePage * kLargePage;
    if (from >= end)
        return 0;
    if (from > top)
        HeldBelow = std::malloc(std::size_t(from - top) - sizeof(std::size_t));
    ::madvise(reinterpret_cast<void *>(from), std::size_t(end - from), MADV_HUGEPAGE);
    return from;
}
#endif

} // namespace

std::uintptr_t UseLargeHeapPages()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    static const std::uintptr_t from = Grow();
    return from;
#else
    return 0;
#endif
}
