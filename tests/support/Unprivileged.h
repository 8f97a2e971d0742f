// For tests of what permissions refuse: they do not bind root, so a test
// that runs as root does such a check in a child process that has dropped to
// an unprivileged user.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The user "nobody", or its usual number where the system does not name it.
inline uid_t UnprivilegedUser()
{
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

// In a child process: gives up root for user U (its uid as group too, no
// supplementary groups). False when the system does not let it.
inline bool DropPrivileges(uid_t U)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(U) == 0 && ::setuid(U) == 0 && ::geteuid() == U;
}

struct TChildRun {
    bool Dropped = false;  // the child became the user
    bool Ended = false;    // and ended normally after the check
    std::string Out;       // what the check returned
};

// Runs Check in a forked child as user U and gives back what it returned.
inline TChildRun RunAs(uid_t U, const std::function<std::string()>& Check)
{
    TChildRun r;
    int p[2];
    if (::pipe(p) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) return r;
    if (pid == 0) {
        ::close(p[0]);
        if (!DropPrivileges(U)) ::_exit(125);
        const std::string out = Check();
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(p[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(124);
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(p[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) r.Out.append(buf, static_cast<size_t>(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.Dropped = !(WIFEXITED(status) && WEXITSTATUS(status) == 125);
    r.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}
