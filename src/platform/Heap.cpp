#include "platform/Heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kReserve = std::size_t(512) << 20;
bool g_prepared = false;
}  // namespace

#if defined(__linux__) && defined(__GLIBC__)
namespace {

// The heap's next growth takes room for a session's big blocks at once,
// untouched until used; asking for huge pages over it makes each first touch
// bring in 2 MB instead of 4 kB.
void ReserveTop()
{
    mallopt(M_TOP_PAD, static_cast<int>(kReserve));
    // The free room at the heap's top is small; a block a little bigger
    // makes it grow. (A checking allocator of its own leaves the break where
    // it is: then nothing is done.)
    auto* before = static_cast<char*>(sbrk(0));
    void* probe = nullptr;
    for (std::size_t size = 64 << 10; size <= (std::size_t(4) << 20) && static_cast<char*>(sbrk(0)) == before;
         size *= 2) {
        std::free(probe);
        probe = std::malloc(size);
    }
    auto* top = static_cast<char*>(sbrk(0));
    const auto from = (reinterpret_cast<std::uintptr_t>(before) + kHuge - 1) / kHuge * kHuge;
    const auto to = reinterpret_cast<std::uintptr_t>(top) / kHuge * kHuge;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    std::free(probe);
    // Later growth in ordinary steps.
    mallopt(M_TOP_PAD, 1 << 20);
}

}  // namespace
#endif

void PrepareHeap()
{
#if defined(__linux__) && defined(__GLIBC__)
    if (g_prepared) return;
    g_prepared = true;
    // Blocks up to 32 MB from the heap rather than from mappings of their
    // own, which would be fresh memory each time; freed memory stays.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    ReserveTop();
#endif
}

void ReturnFreeMemory()
{
#if defined(__linux__) && defined(__GLIBC__)
    // The trim gives back the free pages wherever they lie and the heap's
    // top; the room at the top is then taken anew, untouched, so that the
    // next model's first frame is as quick.
    malloc_trim(0);
    if (g_prepared) ReserveTop();
#endif
}

}  // namespace platform
