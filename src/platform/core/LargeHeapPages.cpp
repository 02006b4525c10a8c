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
    // One block held for good takes the free room on top and what lies beyond it up to the
    // first large page boundary past the heap's end: the heap grows for it, by the reserve
    // besides, and the reserve's header lands just below the boundary, so that no page above it
    // is written before it asks for large pages (a page written before would keep its large
    // page from being given).
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t top = end - mallinfo2().keepcost;
    constexpr std::uintptr_t kHeader = 2 * sizeof(std::size_t);
    const std::uintptr_t from = (end + kHeader + kLargePage) / kLargePage * kLargePage;
    HeldBelow = std::malloc(std::size_t(from - kHeader - top) - sizeof(std::size_t));
    const std::uintptr_t grown = reinterpret_cast<std::uintptr_t>(sbrk(0));
    if (grown <= from)
        return 0;
    ::madvise(reinterpret_cast<void *>(from), std::size_t(grown - from), MADV_HUGEPAGE);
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
