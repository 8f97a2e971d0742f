// Memory made ready while the program waits serves the big blocks that follow.
#include "platform/HeapWarmer.h"

#include "platform/Heap.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Resident bytes of this process.
std::size_t Resident()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// A block as big as a model's vertex list comes from the memory the warmer
// touched and freed, not from pages the process takes anew: filling it
// hardly adds to the resident size.
TEST(HeapWarmer, TouchedMemoryServesTheNextBigBlock)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
#if !defined(__linux__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the heap keeps freed memory only as the C library of Linux does";
#endif
    // As the program sets the heap up at its start.
    platform::PrepareHeap();
    constexpr std::size_t kWarm = std::size_t(192) << 20, kBlock = std::size_t(160) << 20;
    {
        platform::THeapWarmer warmer(kWarm + 12345);
        int steps = 0;
        while (warmer.Step()) ++steps;
        EXPECT_EQ(warmer.Touched(), kWarm) << "whole steps only";
        EXPECT_EQ(steps + 1, int(kWarm / platform::THeapWarmer::kStep)) << "a step at a time";
        EXPECT_FALSE(warmer.Step());
    }
    const std::size_t before = Resident();
    auto* block = static_cast<volatile char*>(std::malloc(kBlock));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < kBlock; i += 4096) block[i] = 1;
    const std::size_t added = Resident() - before;
    std::free(const_cast<char*>(block));
    EXPECT_LT(added, kBlock / 10) << added / 1024 << " kB taken anew for " << kBlock / 1024 << " kB";
}

TEST(HeapWarmer, NothingAskedNothingTouched)
{
    platform::THeapWarmer warmer(platform::THeapWarmer::kStep - 1);
    EXPECT_FALSE(warmer.Step());
    EXPECT_EQ(warmer.Touched(), 0u);
}

}  // namespace
