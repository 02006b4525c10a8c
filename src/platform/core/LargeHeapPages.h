#pragma once
// The main heap on large pages: the heap grows at once by a reserve that asks the kernel for
// 2 MB pages (transparent huge pages in their "madvise" mode) and keeps it on top when memory is
// freed, so that the many small allocations of the start-up fault in a large page at a time
// rather than 4 KB at a time; blocks up to LargeHeapBlocksUpTo (window pictures) come from that
// heap as well, larger ones from mappings of their own when the room on top is short. Where the
// system gives no large pages it only reserves address space; other allocators than glibc's
// are left as they are. Called first thing on the main thread; a second call does nothing.
// Returns where the heap's room on large pages begins (a 2 MB boundary), 0 when it has none.
#include <cstdint>

constexpr int LargeHeapReserve = 64 << 20;
constexpr int LargeHeapBlocksUpTo = 32 << 20;
std::uintptr_t UseLargeHeapPages();
