// The memory the system can give, read from its files as they are on real
// machines, and what a job takes as the process grows.
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using platform::kUnlimitedMemory;
using platform::TMemorySources;

constexpr std::uint64_t MB = std::uint64_t(1) << 20;
constexpr std::uint64_t GB = std::uint64_t(1) << 30;

using TSoubory = std::map<std::string, std::string>;

// Read looks each path up in the map through a pointer, so a test that changes the map later is
// read afresh on every call. A path not in the map reads as missing.
TMemorySources Zdroje(const TSoubory* soubory)
{
    TMemorySources s;
    s.Read = [soubory](const std::string& path) -> std::optional<std::string> {
        const auto it = soubory->find(path);
        if (it == soubory->end()) return std::nullopt;
        return it->second;
    };
    return s;
}

// Only the MemAvailable figure varies; the other lines are there to be skipped.
std::string Meminfo(std::uint64_t availableKb)
{
    return "MemTotal:       24682084 kB\nMemFree:         1187172 kB\nMemAvailable:   " +
           std::to_string(availableKb) + " kB\nBuffers:            3104 kB\nCached:           319308 kB\n";
}

// VmSize, RssAnon and RssShmem are the figures the tests vary, and the test at the end of the file
// shows that RssFile does not count.
std::string Status(std::uint64_t vmKb, std::uint64_t anonKb, std::uint64_t shmemKb = 0)
{
    return "Name:\tmorvelan\nVmPeak:\t 9999999 kB\nVmSize:\t " + std::to_string(vmKb) +
           " kB\nVmRSS:\t  500000 kB\nRssAnon:\t  " + std::to_string(anonKb) +
           " kB\nRssFile:\t  400000 kB\nRssShmem:\t " + std::to_string(shmemKb) + " kB\nThreads:\t12\n";
}

// A hybrid machine: v1 controllers, v2 mounted beside them.
const char* kMountinfoHybrid =
    "22 1 0:21 / / rw,relatime - ext4 /dev/vda rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// The memory controller places this process in /job/run under the v1 memory mount; the other lines
// name other controllers.
const char* kCgroupHybrid = "9:name=systemd:/\n4:memory:/job/run\n1:cpu:/\n0::/\n";

const char* kMountinfoV2 =
    "22 1 0:21 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "26 22 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// A v2 line has an empty controller list and gives the group's path under the cgroup2 mount, which
// kV2 spells out in full.
const char* kCgroupV2 = "0::/user.slice/user-1000.slice/session-2.scope\n";
const std::string kV2 = "/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope";
const std::string kV2Uzivatel = "/sys/fs/cgroup/user.slice/user-1000.slice";

// file_mapped, active_file and inactive_file are the figures the tests vary; the other lines stay
// fixed.
std::string StatV2(std::uint64_t inactiveFile, std::uint64_t activeFile, std::uint64_t mapped = 0)
{
    return "anon 104857600\nfile 2040109465\nkernel 8388608\nfile_mapped " + std::to_string(mapped) +
           "\nshmem 0\nactive_anon 0\ninactive_anon 104857600\n"
           "active_file " + std::to_string(activeFile) + "\ninactive_file " + std::to_string(inactiveFile) +
           "\nunevictable 0\nslab_reclaimable 1000000\n";
}

// The group's own file figures are all 1, so a result that read them instead of the total_* lines
// would differ from the one expected.
std::string StatV1(std::uint64_t inactiveFile, std::uint64_t activeFile, std::uint64_t mapped = 0)
{
    // The group's own figures first, its subtree's as total_*.
    return "cache 2040109465\nrss 1781760\nmapped_file 1\ninactive_file 1\nactive_file 1\n"
           "hierarchical_memory_limit 2147483648\ntotal_cache 2040109465\ntotal_rss 1781760\ntotal_mapped_file " +
           std::to_string(mapped) + "\ntotal_inactive_file " + std::to_string(inactiveFile) +
           "\ntotal_active_file " + std::to_string(activeFile) + "\n";
}

// In the first v1 case the group uses 2100000000 of 2147483648, but 1500000000 + 440000000 of that
// is file cache, so 160000000 is in use. In the next case the 90000000 of mapped file pages stay
// in use, leaving 1850000000 of cache. The old kernel's figure is MemFree plus both file lists
// plus SReclaimable, 650000 kB. A group higher up counts only where its limit is lower: the
// parent's 1073741824 less 900000000 - 100000000 in use leaves 273741824.
TEST(Memory, RoomFromTheSystemsFiles)
{
    // In v2, 2140000000 in use less 1200000000 + 800000000 of file pages, with 60000000 of them
    // mapped and so kept, leaves 200000000 in use. A memory.high of 3 GB under a 4 GB max bounds
    // the room at 3 GB - 1 GB = 2 GB. A group over its limit gives 0 rather than wrapping. A limit
    // without its usage, a junk figure, or one too big for 64 bits sets no limit, so MemAvailable
    // decides.
    const std::string v1 = "/sys/fs/cgroup/memory/job/run", v1Nad = "/sys/fs/cgroup/memory/job";
    // Each case has a name, the readable files as paths mapped to their contents, and the room
    // expected in bytes.
    const struct {
        const char* nazev;
        TSoubory soubory;
        std::uint64_t fyzicka;
    } pripady[] = {
        {"nothing readable: no limit", {}, kUnlimitedMemory},
        {"MemAvailable", {{"/proc/meminfo", Meminfo(1000000)}}, 1000000ull * 1024},
        {"an old kernel: free pages and the cache that can be dropped",
         {{"/proc/meminfo", "MemTotal: 4000000 kB\nMemFree: 100000 kB\nActive(file): 200000 kB\n"
                            "Inactive(file): 300000 kB\nSReclaimable: 50000 kB\n"}},
         650000ull * 1024},
        {"a v1 group of 2 GB holding 1.9 GB of page cache",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupHybrid},
          {"/proc/self/mountinfo", kMountinfoHybrid},
          {v1 + "/memory.limit_in_bytes", "2147483648\n"}, {v1 + "/memory.usage_in_bytes", "2100000000\n"},
          {v1 + "/memory.stat", StatV1(1500000000, 440000000)},
          {v1Nad + "/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1Nad + "/memory.usage_in_bytes", "2100000000\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "3000000000\n"}},
         2147483648ull - (2100000000ull - 1940000000ull)},
        {"v1: the pages of the programs and libraries its processes have mapped are in use",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupHybrid},
          {"/proc/self/mountinfo", kMountinfoHybrid},
          {v1 + "/memory.limit_in_bytes", "2147483648\n"}, {v1 + "/memory.usage_in_bytes", "2100000000\n"},
          {v1 + "/memory.stat", StatV1(1500000000, 440000000, 90000000)}},
         2147483648ull - (2100000000ull - 1850000000ull)},
        {"v2: the same",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "2147483648\n"},
          {kV2 + "/memory.current", "2140000000\n"}, {kV2 + "/memory.stat", StatV2(1200000000, 800000000, 60000000)}},
         2147483648ull - 200000000ull},
        {"a v1 limit above the group: the least holds",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupHybrid},
          {"/proc/self/mountinfo", kMountinfoHybrid},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"}, {v1 + "/memory.usage_in_bytes", "100000000\n"},
          {v1Nad + "/memory.limit_in_bytes", "1073741824\n"}, {v1Nad + "/memory.usage_in_bytes", "900000000\n"},
          {v1Nad + "/memory.stat", StatV1(100000000, 0)}},
         1073741824ull - 800000000ull},
        {"v2: a session group of 2 GB holding page cache",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "2147483648\n"},
          {kV2 + "/memory.high", "max\n"}, {kV2 + "/memory.current", "2140000000\n"},
          {kV2 + "/memory.stat", StatV2(1200000000, 800000000)}},
         2147483648ull - 140000000ull},
        {"v2: the user's group above it is lower, its own is \"max\"",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "max\n"},
          {kV2 + "/memory.current", "500000000\n"}, {kV2Uzivatel + "/memory.max", "1073741824\n"},
          {kV2Uzivatel + "/memory.current", "900000000\n"}, {kV2Uzivatel + "/memory.stat", StatV2(0, 100000000)}},
         1073741824ull - 800000000ull},
        {"v2: the high mark below the limit",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "4294967296\n"},
          {kV2 + "/memory.high", "3221225472\n"}, {kV2 + "/memory.current", "1073741824\n"}},
         2147483648ull},
        {"the system has less than the group lets",
         {{"/proc/meminfo", Meminfo(500000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "4294967296\n"},
          {kV2 + "/memory.current", "1073741824\n"}},
         500000ull * 1024},
        {"a group above its limit: nothing left, not a wrap",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "1000\n"},
          {kV2 + "/memory.current", "5000\n"}},
         0},
        {"a limit without its usage, junk and overflowing figures set no limit",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {"/proc/self/mountinfo", kMountinfoV2}, {kV2 + "/memory.max", "2147483648\n"},
          {kV2Uzivatel + "/memory.max", "lots\n"}, {kV2Uzivatel + "/memory.current", "1\n"},
          {"/sys/fs/cgroup/user.slice/memory.max", "99999999999999999999999\n"},
          {"/sys/fs/cgroup/user.slice/memory.current", "1\n"}},
         20000000ull * 1024},
        {"a container: the mount shows the group's own folder as its top",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"/proc/self/mountinfo",
           "40 31 0:32 /docker/abc /sys/fs/cgroup/memory ro,relatime - cgroup cgroup rw,memory\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "1073741824\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "73741824\n"}},
         1000000000ull},
        {"a group outside what is mounted cannot be read",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", "4:memory:/elsewhere\n"},
          {"/proc/self/mountinfo",
           "40 31 0:32 /docker/abc /sys/fs/cgroup/memory ro,relatime - cgroup cgroup rw,memory\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "1073741824\n"},
          {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "73741824\n"}},
         20000000ull * 1024},
        {"a mount point with a space in its name",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", "0::/g\n"},
          {"/proc/self/mountinfo", "26 22 0:23 / /run/my\\040groups rw - cgroup2 none rw\n"},
          {"/run/my groups/g/memory.max", "1073741824\n"}, {"/run/my groups/g/memory.current", "0\n"}},
         1073741824ull},
        {"no mountinfo: the groups cannot be found",
         {{"/proc/meminfo", Meminfo(20000000)}, {"/proc/self/cgroup", kCgroupV2},
          {kV2 + "/memory.max", "1000\n"}, {kV2 + "/memory.current", "0\n"}},
         20000000ull * 1024},
    };
    // In the container case the mount's root /docker/abc is the group's own folder, so its files
    // sit at the mount point itself (1073741824 - 73741824 = 1000000000). A group outside that
    // root, or a missing mountinfo, falls back to MemAvailable. \040 in mountinfo stands for a
    // space.
    for (const auto& p : pripady) {
        const platform::TMemoryRoom r = platform::MemoryRoom(Zdroje(&p.soubory));
        EXPECT_EQ(r.Physical, p.fyzicka) << p.nazev;
        // These sources set no AddressSpaceLimit, so that part of the room stays unlimited.
        EXPECT_EQ(r.AddressSpace, kUnlimitedMemory) << p.nazev;
    }
}

// The room is the limit less VmSize, plus what the heap has free, since free heap serves
// allocations without mapping more: 4 GB - 1 GB + 512 MB. 2 GB mapped under a 1 GB limit gives 0,
// and without a status file the whole limit counts. Least is the smaller of this and the physical
// room of 20000000 kB.
TEST(Memory, RoomUnderAnAddressSpaceLimit)
{
    const struct {
        const char* nazev;
        std::uint64_t limit, vmKb, heapFree, room;
    } pripady[] = {
        {"the limit less what is mapped", 4 * GB, 1048576, 0, 3 * GB},
        {"the heap's free room is no room taken", 4 * GB, 1048576, 512 * MB, 3 * GB + 512 * MB},
        {"more mapped than the limit lets", 1 * GB, 2097152, 0, 0},
        {"no status: what the limit lets", 1 * GB, 0, 0, 1 * GB},
    };
    for (const auto& p : pripady) {
        TSoubory soubory{{"/proc/meminfo", Meminfo(20000000)}};
        // A zero vmKb leaves the status file out.
        if (p.vmKb) soubory["/proc/self/status"] = Status(p.vmKb, 1000);
        TMemorySources s = Zdroje(&soubory);
        s.AddressSpaceLimit = p.limit;
        const std::uint64_t heapFree = p.heapFree;
        s.HeapFree = [heapFree] { return heapFree; };
        const platform::TMemoryRoom r = platform::MemoryRoom(s);
        EXPECT_EQ(r.AddressSpace, p.room) << p.nazev;
        EXPECT_EQ(r.Least(), std::min<std::uint64_t>(p.room, 20000000ull * 1024)) << p.nazev;
    }
}

// Mapped is VmSize, 3000000 kB; Private adds RssAnon 200000 kB and RssShmem 50000 kB and leaves
// the file pages out.
TEST(Memory, InUseCountsWhatTheSystemCannotDrop)
{
    TSoubory soubory{{"/proc/self/status", Status(3000000, 200000, 50000)}};
    const platform::TMemoryUse u = platform::MemoryInUse(Zdroje(&soubory));
    EXPECT_EQ(u.Mapped, 3000000ull * 1024);
    EXPECT_EQ(u.Private, 250000ull * 1024) << "anonymous and shared, not the file pages";
}

// A watch set at the start of a job: what the process takes from then on
// spends the room, and so does what others take meanwhile.
TEST(Memory, WatchSpendsTheRoomByWhatIsTaken)
{
    const std::uint64_t keep = 64 * MB;
    TSoubory soubory{{"/proc/meminfo", Meminfo(4 * 1024 * 1024)}, {"/proc/self/status", Status(2000000, 100000)}};
    const platform::TMemoryWatch w(Zdroje(&soubory));
    // The room is 4 GB from MemAvailable, and Left keeps 64 MB of it back.
    EXPECT_EQ(w.Room(), 4 * GB);
    EXPECT_EQ(w.Left(), 4 * GB - keep);

    // The job takes 1 GB; the system's figure follows.
    EXPECT_EQ(w.Taken(), 0u);
    // RssAnon grows by 1048576 kB, so 1 GB is taken.
    soubory["/proc/self/status"] = Status(3048576, 100000 + 1048576);
    soubory["/proc/meminfo"] = Meminfo(3 * 1024 * 1024);
    EXPECT_EQ(w.Left(), 3 * GB - keep);
    EXPECT_EQ(w.Taken(), 1 * GB);
    // Memory the system gives back from its page cache does not make the
    // job's own use smaller.
    soubory["/proc/meminfo"] = Meminfo(5 * 1024 * 1024);
    // Left stays within the starting room less what was taken, 4 GB - 1 GB, so a rise of
    // MemAvailable to 5 GB gives nothing back, while a drop to 1 GB below lowers it.
    EXPECT_EQ(w.Left(), 3 * GB - keep);
    // Another program takes 2 GB.
    soubory["/proc/meminfo"] = Meminfo(1 * 1024 * 1024);
    EXPECT_EQ(w.Left(), 1 * GB - keep);
    // Spent: nothing left, not a wrap.
    soubory["/proc/self/status"] = Status(9000000, 100000 + 5 * 1048576);
    // 5 GB taken against a 4 GB room.
    EXPECT_EQ(w.Left(), 0u);
}

TEST(Memory, WatchUnderAnAddressSpaceLimitCountsWhatIsMapped)
{
    TSoubory soubory{{"/proc/meminfo", Meminfo(20 * 1024 * 1024)}, {"/proc/self/status", Status(1048576, 100000)}};
    TMemorySources s = Zdroje(&soubory);
    s.AddressSpaceLimit = 4 * GB;
    std::uint64_t volne = 512 * MB;
    s.HeapFree = [&volne] { return volne; };
    s.KeepBackToMap = 80 * MB;
    const platform::TMemoryWatch w(s);
    // Kept back as room to map: 80 MB.
    const std::uint64_t zpet = 80 * MB;
    // 4 GB limit - 1 GB mapped + 512 MB of free heap; KeepBackToMap then takes 80 MB off Left.
    EXPECT_EQ(w.Room(), 3 * GB + 512 * MB);
    EXPECT_EQ(w.Left(), 3 * GB + 512 * MB - zpet);
    // The job fills the heap's free room: that maps nothing more, but the
    // room is taken.
    volne = 0;
    // VmSize is unchanged but the 512 MB now in RssAnon was the heap's free room, so Left drops to
    // 3 GB - 80 MB.
    soubory["/proc/self/status"] = Status(1048576, 100000 + 512 * 1024);
    EXPECT_EQ(w.Left(), 3 * GB - zpet);
    // Then what is mapped reaches the limit: nothing is left, so the job
    // stops before an allocation fails.
    soubory["/proc/self/status"] = Status(4 * 1048576, 100000 + 3584 * 1024);
    EXPECT_EQ(w.Left(), 0u);
    // What it frees into the heap is room again, up to the free room there
    // was at the start.
    soubory["/proc/self/status"] = Status(3 * 1048576 + 512 * 1024, 100000 + 3072 * 1024);
    volne = 256 * MB;
    // At 3.5 GB mapped, 512 MB is left to map, less the 80 MB kept back. The heap's free room is
    // added but counts at most the 512 MB there was at the start: 256 MB adds 256 MB, and 2 GB
    // adds only 512 MB.
    EXPECT_EQ(w.Left(), 512 * MB - zpet + 256 * MB);
    volne = 2 * GB;
    EXPECT_EQ(w.Left(), 512 * MB - zpet + 512 * MB);
    // What is kept back must be room to map: the heap's free room does not
    // serve the rest of the program's mappings.
    soubory["/proc/self/status"] = Status(4 * 1048576 - 64 * 1024, 100000 + 3072 * 1024);
    // Only 64 MB is left to map, under the 80 MB kept back, so Left is 0 though the heap still has
    // free room.
    EXPECT_EQ(w.Left(), 0u);
    // A small room keeps back 16 MB of it for the rest of the program (or
    // what the sources ask), a tiny one half: a part, not all.
    TSoubory mala{{"/proc/meminfo", Meminfo(128 * 1024)}, {"/proc/self/status", Status(1048576, 100000)}};
    const platform::TMemoryWatch m(Zdroje(&mala));
    // A 128 MB room keeps back 16 MB, a KeepBack of 32 MB raises that, and an 8 MB room keeps
    // half, leaving 4 MB.
    EXPECT_EQ(m.Left(), 128 * MB - 16 * MB);
    TMemorySources vic = Zdroje(&mala);
    vic.KeepBack = 32 * MB;
    const platform::TMemoryWatch v(vic);
    EXPECT_EQ(v.Left(), 128 * MB - 32 * MB);
    mala["/proc/meminfo"] = Meminfo(8 * 1024);
    const platform::TMemoryWatch t(Zdroje(&mala));
    EXPECT_EQ(t.Left(), 4 * MB);
}

TEST(Memory, WatchWithoutReadingsSetsNoLimit)
{
    TSoubory nic;
    const platform::TMemoryWatch w(Zdroje(&nic));
    // With nothing to read, Room and Left are unlimited rather than zero, so no limit stops a job.
    EXPECT_EQ(w.Room(), kUnlimitedMemory);
    EXPECT_EQ(w.Left(), kUnlimitedMemory);
}

// The real system gives a figure, and the process's own use is part of what
// it shows.
TEST(Memory, ThisSystem)
{
    // Uses the running system's own sources; each figure only has to come out positive.
    const platform::TMemorySources s = platform::SystemMemorySources();
    const platform::TMemoryUse u = platform::MemoryInUse(s);
    EXPECT_GT(u.Mapped, 0u);
    EXPECT_GT(u.Private, 0u);
    EXPECT_GT(platform::AvailableMemory(), 0u);
}

}  // namespace
