#include "platform/Memory.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::uint64_t Neomezeno = std::numeric_limits<std::uint64_t>::max();

// The value of "Key:   123 kB" in a /proc file, in bytes.
std::uint64_t ProcKb(const char* file, const std::string& key)
{
    std::ifstream in(file);
    std::string name;
    std::uint64_t kb = 0;
    while (in >> name) {
        if (name == key) {
            if (in >> kb) return kb * 1024;
            break;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return Neomezeno;
}

// A single number in a file ("max" or nothing: no limit).
std::uint64_t CisloZeSouboru(const std::string& file)
{
    std::ifstream in(file);
    std::uint64_t v = 0;
    if (in >> v) return v;
    return Neomezeno;
}

// What the control group still lets the process take (v2, else v1's
// memory controller).
std::uint64_t ZbytekSkupiny()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::uint64_t r = Neomezeno;
    auto zbytek = [](const std::string& max, const std::string& used) {
        const std::uint64_t m = CisloZeSouboru(max);
        if (m == Neomezeno) return Neomezeno;
        const std::uint64_t u = CisloZeSouboru(used);
        if (u == Neomezeno) return Neomezeno;
        return m > u ? m - u : 0;
    };
    while (std::getline(in, line)) {
        const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        if (controllers.empty())
            r = std::min(r, zbytek("/sys/fs/cgroup" + path + "/memory.max", "/sys/fs/cgroup" + path + "/memory.current"));
        else if (controllers == "memory")
            r = std::min(r, zbytek("/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes",
                                   "/sys/fs/cgroup/memory" + path + "/memory.usage_in_bytes"));
    }
    return r;
}

}  // namespace

std::uint64_t AvailableMemory()
{
    std::uint64_t r = ProcKb("/proc/meminfo", "MemAvailable:");
    if (r == Neomezeno) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) r = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
    }
    rlimit lim{};
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = ProcKb("/proc/self/status", "VmSize:");
        const std::uint64_t cur = static_cast<std::uint64_t>(lim.rlim_cur);
        r = std::min(r, used == Neomezeno ? cur : (cur > used ? cur - used : 0));
    }
    return std::min(r, ZbytekSkupiny());
}

}  // namespace platform
