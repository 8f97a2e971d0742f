#include "platform/Heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#endif

namespace platform {

namespace {
constexpr std::size_t kHuge = std::size_t(2) << 20;
constexpr std::size_t kReserve = std::size_t(512) << 20;
bool g_prepared = false;
}  // namespace

#if defined(__linux__) && defined(__GLIBC__)
namespace {

// The address-space limit, or 0 without one.
std::uint64_t AddressSpaceLimit()
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_AS, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<std::uint64_t>(lim.rlim_cur);
}

// What the rest of the window maps once the heap is prepared, where the
// heap's free room is of no use: the libraries of the toolkit and the
// renderer (some 250 MB), the heap the other threads share, and a stack for
// each thread, about one a processor and a dozen more. Leaving less makes a
// window that would fit under the limit fail to start a thread: it hangs
// or crashes before it shows.
std::uint64_t LeaveToMap()
{
    constexpr std::uint64_t MB = std::uint64_t(1) << 20;
    std::uint64_t stack = 8 * MB;
    rlimit st{};
    if (::getrlimit(RLIMIT_STACK, &st) == 0 && st.rlim_cur != RLIM_INFINITY)
        stack = std::min<std::uint64_t>(st.rlim_cur, 64 * MB);
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::uint64_t threads = static_cast<std::uint64_t>(std::clamp(cpus, 1L, 1024L)) + 12;
    return 384 * MB + threads * stack;
}

// Room the heap may reserve now: under an address-space limit no more than
// leaves what the rest of the program maps room to do so.
std::size_t Reservable()
{
    const std::uint64_t limit = AddressSpaceLimit();
    if (limit == 0) return kReserve;
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const std::uint64_t mapped = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t leave = LeaveToMap();
    if (limit < mapped + leave) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(kReserve, limit - mapped - leave));
}

// The heap's next growth takes room for a session's big blocks at once,
// untouched until used; asking for huge pages over it makes each first touch
// bring in 2 MB instead of 4 kB.
void ReserveTop()
{
    const std::size_t reserve = Reservable();
    if (reserve < kHuge) return;
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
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
    // Each thread that allocates gets a heap of its own, 64 MB of address
    // space at once, and the renderer starts a thread per core: under an
    // address-space limit that is more than a gigabyte gone before any job,
    // and a thread that cannot start then hangs the paint engine. The
    // program's work runs on the main thread; one more heap serves the rest.
    if (AddressSpaceLimit() != 0) mallopt(M_ARENA_MAX, 2);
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
