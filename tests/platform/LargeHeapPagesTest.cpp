// The main heap on large pages: it keeps its reserve on top, grows for blocks up to the bound and
// maps larger ones on their own, its free room begins on a large page boundary and asks for large
// pages where the kernel gives them on request, and a second call grows nothing.
#include "platform/core/LargeHeapPages.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

#ifdef __GLIBC__
namespace {

std::uintptr_t Break()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

std::string FileText(const char *Path)
{
    std::ifstream f(Path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The flags of the mapping that holds Address, from /proc/self/smaps; empty when none holds it.
std::string MappingFlags(std::uintptr_t Address)
{
    std::istringstream smaps(FileText("/proc/self/smaps"));
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            inside = from <= Address && Address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8);
    }
    return {};
}

class LargeHeapPages : public ::testing::Test
{
protected:
    void SetUp() override { UseLargeHeapPages(); }
};

} // namespace

// the reserve less the room below its first large page boundary
constexpr std::size_t KeptOnTop = std::size_t(LargeHeapReserve) - (std::size_t(2) << 20);

TEST_F(LargeHeapPages, TheHeapKeepsItsReserveOnTopAndASecondCallGrowsNothing)
{
    EXPECT_GE(mallinfo2().keepcost, KeptOnTop);
    // freed blocks go back to the top, which keeps the reserve rather than shrinking to it
    void *block = std::malloc(std::size_t(8) << 20);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, std::size_t(8) << 20);
    std::free(block);
    EXPECT_GE(mallinfo2().keepcost, KeptOnTop);
    const std::uintptr_t before = Break();
    UseLargeHeapPages();
    EXPECT_EQ(Break(), before);
}

TEST_F(LargeHeapPages, BlocksUpToTheBoundGrowTheHeapLargerOnesAreMapped)
{
    struct TCase
    {
        std::size_t bytes;
        bool fromHeap;
    };
    const TCase cases[] = {
        {std::size_t(1) << 20, true},
        {std::size_t(1280) * 800 * 4, true}, // a window's picture
        {std::size_t(LargeHeapBlocksUpTo) - 4096, true},
        {std::size_t(LargeHeapBlocksUpTo) + 4096, false},
    };
    for (const TCase &c : cases) {
        // the free room on top taken, the block needs new memory
        void *filler = std::malloc(mallinfo2().keepcost - 4096);
        ASSERT_NE(filler, nullptr);
        void *p = std::malloc(c.bytes);
        ASSERT_NE(p, nullptr);
        // the mappings of their own lie above the heap's break
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) < Break(), c.fromHeap) << c.bytes;
        std::free(p);
        std::free(filler);
    }
}

TEST_F(LargeHeapPages, TheRoomOnLargePagesBeginsOnABoundaryAndAsksForThemWhereTheKernelGivesThemOnRequest)
{
    const std::uintptr_t from = UseLargeHeapPages();
    ASSERT_NE(from, 0u);
    EXPECT_EQ(from % (std::uintptr_t(2) << 20), 0u);
    EXPECT_LT(from, Break());
    // the room below the boundary stays taken: the free room on top lies above it, but for its
    // header just below
    EXPECT_GE(Break() - mallinfo2().keepcost + 2 * sizeof(std::size_t), from);
    const std::string mode = FileText("/sys/kernel/mm/transparent_hugepage/enabled");
    if (mode.find("[madvise]") == std::string::npos && mode.find("[always]") == std::string::npos)
        GTEST_SKIP() << "no transparent huge pages on request here";
    const std::string flags = MappingFlags(from);
    ASSERT_FALSE(flags.empty());
    EXPECT_NE((' ' + flags + ' ').find(" hg "), std::string::npos) << flags;
}
#endif
