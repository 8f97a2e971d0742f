#include "platform/Memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

constexpr std::uint64_t Neomezeno = kUnlimitedMemory;

std::uint64_t Minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return a > Neomezeno - b ? Neomezeno : a + b; }

// A whole decimal number, or nothing ("max", empty, junk, too big).
std::optional<std::uint64_t> Cislo(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (Neomezeno - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Calls f(line) for each line of the text, without its line feed.
template <class F> void ProRadky(std::string_view text, F&& f)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        f(text.substr(at, end - at));
        at = end + 1;
    }
}

// The value of "key value [kB]" lines (meminfo, status, a group's
// memory.stat), in bytes where the unit is kB.
std::optional<std::uint64_t> Hodnota(const std::string& text, std::string_view key)
{
    std::optional<std::uint64_t> r;
    bool nalezeno = false;
    ProRadky(text, [&](std::string_view line) {
        if (nalezeno || line.size() <= key.size() || line.substr(0, key.size()) != key) return;
        std::string_view rest = line.substr(key.size());
        if (rest.front() != ' ' && rest.front() != '\t') return;
        nalezeno = true;
        const bool kb = rest.size() >= 3 && rest.substr(rest.size() - 3) == " kB";
        if (kb) rest.remove_suffix(3);
        r = Cislo(rest);
        if (r && kb) r = *r > Neomezeno / 1024 ? Neomezeno : *r * 1024;
    });
    return r;
}

std::vector<std::string_view> Slova(std::string_view line, char sep)
{
    std::vector<std::string_view> r;
    size_t at = 0;
    while (at <= line.size()) {
        size_t end = line.find(sep, at);
        if (end == std::string_view::npos) end = line.size();
        if (sep != ' ' || end > at) r.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return r;
}

// mountinfo writes a space, tab, newline or backslash in a path as \ooo.
std::string Odescapuj(std::string_view s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        auto oktal = [&](size_t k, char max) { return s[k] >= '0' && s[k] <= max; };
        if (s[i] == '\\' && i + 3 < s.size() && oktal(i + 1, '3') && oktal(i + 2, '7') && oktal(i + 3, '7')) {
            r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

// A group's folder, and whether it is one of v1's memory controller.
struct TSkupina {
    std::string Slozka;
    bool V1 = false;
};

// A mounted control-group hierarchy: where it is, and which part of the
// hierarchy it shows.
struct TPripojeni {
    std::string Koren;   // the hierarchy's folder mounted there
    std::string Misto;   // the mount point
};

// The mount of the v2 hierarchy (v1 == false) or of v1's memory controller.
bool Obsahuje(const std::vector<std::string_view>& v, std::string_view co)
{
    return std::find(v.begin(), v.end(), co) != v.end();
}

std::optional<TPripojeni> Pripojeni(const std::string& mountinfo, bool v1)
{
    std::optional<TPripojeni> r;
    ProRadky(mountinfo, [&](std::string_view line) {
        if (r) return;
        // ID parent dev root mountpoint options [optional...] - type source superoptions
        const std::vector<std::string_view> w = Slova(line, ' ');
        const auto dash = std::find(w.begin(), w.end(), std::string_view("-"));
        if (w.size() < 5 || dash == w.end() || w.end() - dash < 4) return;
        if (v1 ? dash[1] != "cgroup" || !Obsahuje(Slova(dash[3], ','), "memory") : dash[1] != "cgroup2") return;
        r = TPripojeni{Odescapuj(w[3]), Odescapuj(w[4])};
    });
    return r;
}

// What one group lets its members take: its limit less what it holds that
// cannot be reclaimed.
std::uint64_t ZbytekUrovne(const TMemorySources& s, const std::string& dir, bool v1, std::uint64_t nejmene)
{
    auto cislo = [&](const char* file) -> std::optional<std::uint64_t> {
        const std::optional<std::string> t = s.Read(dir + "/" + file);
        if (!t) return std::nullopt;
        return Cislo(*t);
    };
    // v2's high mark is a limit too: past it the group's members are held
    // back until memory is reclaimed.
    std::uint64_t limit = Neomezeno;
    for (const char* file : {v1 ? "memory.limit_in_bytes" : "memory.max", v1 ? "" : "memory.high"})
        if (*file)
            if (const std::optional<std::uint64_t> v = cislo(file)) limit = std::min(limit, *v);
    if (limit == Neomezeno) return Neomezeno;
    const std::optional<std::uint64_t> used = cislo(v1 ? "memory.usage_in_bytes" : "memory.current");
    // A limit without its usage: nothing known of what is left.
    if (!used) return Neomezeno;
    // Its page cache only adds to this: no need to read it when the group
    // leaves more than the least found so far anyway.
    if (Minus(limit, *used) >= nejmene) return Minus(limit, *used);
    std::uint64_t cache = 0;
    if (const std::optional<std::string> stat = s.Read(dir + "/memory.stat")) {
        // v1 gives the group's own and, as total_*, its subtree's; usage
        // counts the subtree.
        auto pole = [&](const char* key) {
            if (v1)
                if (const std::optional<std::uint64_t> v = Hodnota(*stat, std::string("total_") + key)) return *v;
            return Hodnota(*stat, key).value_or(0);
        };
        // Pages the group's processes have mapped (their programs and
        // libraries) are in use: taking them back only makes them come again.
        cache = Minus(Plus(pole("inactive_file"), pole("active_file")), pole(v1 ? "mapped_file" : "file_mapped"));
    }
    return Minus(limit, Minus(*used, cache));
}

// The folders of the process's groups and of every group above them, each
// with whether it is v1's.
std::vector<TSkupina> SkupinyProcesu(const TMemorySources& s)
{
    std::vector<TSkupina> r;
    const std::optional<std::string> cgroup = s.Read("/proc/self/cgroup");
    if (!cgroup) return r;
    std::optional<std::string> mountinfo;
    ProRadky(*cgroup, [&](std::string_view line) {
        // id:controllers:path; v2 is "0::path".
        const size_t a = line.find(':'), b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos) return;
        const std::string_view controllers = line.substr(a + 1, b - a - 1);
        const bool v1 = !controllers.empty();
        if (v1 ? !Obsahuje(Slova(controllers, ','), "memory") : line.substr(0, a) != "0") return;
        if (!mountinfo) mountinfo = s.Read("/proc/self/mountinfo");
        const std::optional<TPripojeni> m = mountinfo ? Pripojeni(*mountinfo, v1) : std::nullopt;
        if (!m) return;
        // The group's path as the mount shows it; one outside what is
        // mounted cannot be read.
        const std::string path(line.substr(b + 1));
        const std::string& koren = m->Koren;
        std::string rel;
        if (koren == "/") {
            rel = path;
        } else if (path.compare(0, koren.size(), koren) == 0 &&
                   (path.size() == koren.size() || path[koren.size()] == '/')) {
            rel = path.substr(koren.size());
        } else {
            return;
        }
        while (!rel.empty() && rel.back() == '/') rel.pop_back();
        // From the group up to the top of the mount.
        for (;;) {
            r.push_back({m->Misto + rel, v1});
            if (rel.empty()) break;
            rel.erase(rel.rfind('/'));
        }
    });
    return r;
}

// What the system can give now: MemAvailable and each group's remainder.
std::uint64_t Fyzicka(const TMemorySources& s, const std::vector<TSkupina>& skupiny)
{
    std::uint64_t r = Neomezeno;
    if (const std::optional<std::string> meminfo = s.Read("/proc/meminfo")) {
        if (const std::optional<std::uint64_t> v = Hodnota(*meminfo, "MemAvailable:")) {
            r = *v;
        } else if (const std::optional<std::uint64_t> free = Hodnota(*meminfo, "MemFree:")) {
            // Kernels before 3.14: free pages and the page cache the system can drop.
            r = Plus(Plus(*free, Hodnota(*meminfo, "Active(file):").value_or(0)),
                     Plus(Hodnota(*meminfo, "Inactive(file):").value_or(0),
                          Hodnota(*meminfo, "SReclaimable:").value_or(0)));
        }
    }
    for (const TSkupina& g : skupiny) r = std::min(r, ZbytekUrovne(s, g.Slozka, g.V1, r));
    return r;
}

std::optional<std::string> CtiSoubor(const std::string& path)
{
    // Read often while slicing runs: no stream machinery.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string r;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            r.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(fd);
            if (n < 0) return std::nullopt;
            return r;
        }
    }
}

}  // namespace

TMemorySources SystemMemorySources()
{
    TMemorySources s;
    s.Read = CtiSoubor;
    rlimit lim{};
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        s.AddressSpaceLimit = static_cast<std::uint64_t>(lim.rlim_cur);
#if defined(__GLIBC__)
    // Read only under a limit: it walks the heap's free lists.
    if (s.AddressSpaceLimit != Neomezeno) s.HeapFree = [] { return std::uint64_t(mallinfo2().fordblks); };
#endif
    return s;
}

TMemoryRoom MemoryRoom(const TMemorySources& s)
{
    TMemoryRoom r;
    r.Physical = Fyzicka(s, SkupinyProcesu(s));
    if (s.AddressSpaceLimit != Neomezeno)
        r.AddressSpace = Minus(Plus(s.AddressSpaceLimit, s.HeapFree ? s.HeapFree() : 0), MemoryInUse(s).Mapped);
    return r;
}

TMemoryUse MemoryInUse(const TMemorySources& s)
{
    TMemoryUse u;
    if (const std::optional<std::string> status = s.Read("/proc/self/status")) {
        u.Mapped = Hodnota(*status, "VmSize:").value_or(0);
        u.Private = Plus(Hodnota(*status, "RssAnon:").value_or(0), Hodnota(*status, "RssShmem:").value_or(0));
    }
    return u;
}

std::uint64_t AvailableMemory() { return MemoryRoom(SystemMemorySources()).Least(); }

struct TMemoryWatch::TSkupiny {
    std::vector<TSkupina> Seznam;
};

TMemoryWatch::TMemoryWatch(TMemorySources s)
    : s_(std::move(s)), skupiny_(std::make_shared<TSkupiny>(TSkupiny{SkupinyProcesu(s_)})), start_(MemoryInUse(s_))
{
    room_.Physical = Fyzicka(s_, skupiny_->Seznam);
    if (s_.AddressSpaceLimit != Neomezeno) {
        heapFree_ = s_.HeapFree ? s_.HeapFree() : 0;
        room_.AddressSpace = Minus(Plus(s_.AddressSpaceLimit, heapFree_), start_.Mapped);
    }
}

std::uint64_t TMemoryWatch::Taken() const { return Minus(MemoryInUse(s_).Private, start_.Private); }

std::uint64_t TMemoryWatch::Left() const
{
    // Kept back: what the program needs besides the job (a message box and
    // a frame of the window when the job stops), and what it may take
    // between two readings; a sixteenth of the room, up to 64 MB, but at
    // least KeepBack (KeepBackToMap of address space, below) of a room that
    // has twice that.
    constexpr std::uint64_t MB = std::uint64_t(1) << 20;
    auto rezerva = [](std::uint64_t room, std::uint64_t nejmene) {
        return std::max(std::min(64 * MB, room / 16), std::min(nejmene, room / 2));
    };
    auto zbyva = [&](std::uint64_t room, std::uint64_t free) {
        if (room == Neomezeno) return Neomezeno;
        return Minus(free, rezerva(room, s_.KeepBack));
    };
    const TMemoryUse now = MemoryInUse(s_);
    // What the job took, and what others took meanwhile: the system tells.
    const std::uint64_t fyzicka =
        std::min(Minus(room_.Physical, Minus(now.Private, start_.Private)), Fyzicka(s_, skupiny_->Seznam));
    if (room_.AddressSpace == Neomezeno) return zbyva(room_.Physical, fyzicka);
    // What is not mapped yet, and of the heap's free room at the start what
    // is still free; memory the job frees into the heap beyond it may lie in
    // pieces too small for what comes next. What is kept back must be room
    // to map: the rest of the program maps where the heap's free room is of
    // no use (a thread's stack, the heap of its own a thread that starts to
    // allocate reserves, the renderer's code).
    const std::uint64_t volne = std::min(heapFree_, s_.HeapFree ? s_.HeapFree() : 0);
    const std::uint64_t mapovat = Minus(s_.AddressSpaceLimit, now.Mapped);
    const std::uint64_t zpet = rezerva(room_.AddressSpace, s_.KeepBackToMap);
    const std::uint64_t adresy = Plus(Minus(mapovat, zpet), volne);
    return std::min(zbyva(room_.Physical, fyzicka), mapovat > zpet ? adresy : 0);
}

}  // namespace platform
