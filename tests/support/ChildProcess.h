// A program run as a child process the way a user's shell would set it up
// (working folder, file-size and address-space limits, another user, a
// memory control group), its output read as it comes; and memory control
// groups of the tests' own.
#pragma once

#include "support/Unprivileged.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Whether this is the build with the address sanitizer, whose shadow memory
// does not fit under an address-space limit.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// A memory control group under this process's own (v1's memory controller or
// v2), removed with the object; Procs is empty where none can be made (no
// right to, no controller).
struct TMemoryGroup {
    std::filesystem::path Folder;
    std::string Procs;
    bool V1 = false;

    TMemoryGroup(const TMemoryGroup&) = delete;
    // No limit where limit is 0.
    explicit TMemoryGroup(std::uint64_t limit, const std::string& name = "morvelan-test")
    {
        namespace fs = std::filesystem;
        std::ifstream in("/proc/self/cgroup");
        std::string line;
        while (std::getline(in, line) && Procs.empty()) {
            const size_t a = line.find(':'), b = line.find(':', a + 1);
            if (b == std::string::npos) continue;
            const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
            std::vector<std::pair<fs::path, bool>> kde;
            if (controllers == "memory") kde.push_back({"/sys/fs/cgroup/memory", true});
            if (controllers.empty())
                for (const char* m : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) kde.push_back({m, false});
            for (const auto& [mount, v1] : kde) {
                const fs::path dir = fs::path(mount.string() + path) / (name + "-" + std::to_string(::getpid()));
                std::error_code ec;
                if (!fs::create_directory(dir, ec)) continue;
                Folder = dir;
                V1 = v1;
                if (fs::exists(dir / LimitFile()) && (limit == 0 || SetLimit(limit))) {
                    Procs = (dir / "cgroup.procs").string();
                    break;
                }
                fs::remove(dir, ec);
                Folder.clear();
            }
        }
    }
    ~TMemoryGroup()
    {
        std::error_code ec;
        if (!Folder.empty()) std::filesystem::remove(Folder, ec);
    }
    const char* LimitFile() const { return V1 ? "memory.limit_in_bytes" : "memory.max"; }
    // True when the group took it (it may refuse a limit below its use).
    bool SetLimit(std::uint64_t limit) const
    {
        std::ofstream(Folder / LimitFile()) << limit;
        std::ifstream check(Folder / LimitFile());
        std::uint64_t v = 0;
        return check >> v && v > 0 && v <= limit && v + 65536 > limit;
    }
    // What its processes hold now (page cache included).
    std::uint64_t Usage() const
    {
        std::ifstream in(Folder / (V1 ? "memory.usage_in_bytes" : "memory.current"));
        std::uint64_t v = 0;
        in >> v;
        return v;
    }
};

// How the child is started.
struct TChildSetup {
    std::string Folder;                       // working folder; empty: this one
    std::optional<rlim_t> FileSizeLimit;      // as "ulimit -f" or prlimit sets it
    std::optional<uid_t> User;                // run as this user (and its group)
    std::optional<rlim_t> AddressSpaceLimit;  // as "ulimit -v" sets it
    // A control group's process list the child joins first; there it writes
    // this many bytes to the file and syncs them, so that the group holds
    // them as page cache.
    std::string Group;
    std::string CacheFile;
    size_t CacheBytes = 0;
    unsigned TimeoutSeconds = 120;  // a run that hangs ends by the alarm
    // Called with each line of the standard output as it comes, with the
    // child's process and the writing end of its standard input (see
    // SendLine).
    std::function<void(const std::string& line, pid_t pid, int in)> OnLine;
};

// Writes a line to the child's standard input; false when it is gone (no
// signal for a child that ended).
inline bool SendLine(int in, const std::string& line)
{
    const std::string s = line + "\n";
    return ::send(in, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
}

struct TChildResult {
    int Status = -1;  // the exit status; -1 when a signal ended it
    int Signal = 0;
    std::string Out, Err;
    std::uint64_t VmPeakKb = 0;  // the child's peak address space, as last seen
    std::uint64_t MaxRssKb = 0;  // its peak resident size
};

inline std::uint64_t VmPeakKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    std::uint64_t kb = 0;
    while (in >> key)
        if (key == "VmPeak:" && in >> kb) return kb;
    return 0;
}

inline TChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                             const TChildSetup& p)
{
    // Its standard input is a socket, so that writing to a child that ended
    // raises no signal here.
    int out[2], err[2], in[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0) return {};
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::dup2(in[0], 0);
        ::close(out[0]);
        ::close(err[0]);
        ::close(in[1]);
        if (!p.Folder.empty() && ::chdir(p.Folder.c_str()) != 0) ::_exit(126);
        if (p.FileSizeLimit) {
            struct rlimit l {};
            ::getrlimit(RLIMIT_FSIZE, &l);
            l.rlim_cur = *p.FileSizeLimit;
            if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(126);
        }
        if (p.User && !DropPrivileges(*p.User)) ::_exit(126);
        if (p.AddressSpaceLimit) {
            struct rlimit l {};
            ::getrlimit(RLIMIT_AS, &l);
            l.rlim_cur = *p.AddressSpaceLimit;
            if (::setrlimit(RLIMIT_AS, &l) != 0) ::_exit(126);
        }
        if (!p.Group.empty()) {
            const int g = ::open(p.Group.c_str(), O_WRONLY);
            if (g < 0 || ::write(g, "0\n", 2) != 2) ::_exit(126);
            ::close(g);
            if (!p.CacheFile.empty()) {
                const int f = ::open(p.CacheFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (f < 0) ::_exit(126);
                static char block[1 << 16];
                for (size_t n = 0; n < p.CacheBytes; n += sizeof block)
                    if (::write(f, block, sizeof block) != static_cast<ssize_t>(sizeof block)) ::_exit(126);
                if (::fsync(f) != 0) ::_exit(126);
                ::close(f);
            }
        }
        ::alarm(p.TimeoutSeconds);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[0]);
    TChildResult b;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&b.Out, &b.Err};
    size_t lineStart = 0;
    int open = 2;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            b.VmPeakKb = std::max(b.VmPeakKb, VmPeakKb(pid));
            const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                into[k]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
        for (size_t nl; (nl = b.Out.find('\n', lineStart)) != std::string::npos; lineStart = nl + 1)
            if (p.OnLine) p.OnLine(b.Out.substr(lineStart, nl - lineStart), pid, in[1]);
    }
    ::close(in[1]);
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    b.MaxRssKb = static_cast<std::uint64_t>(ru.ru_maxrss);
    b.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) {
        b.Signal = WTERMSIG(status);
        b.Err += "\n[ended by signal " + std::to_string(b.Signal) + "]";
    }
    return b;
}
