#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<unsigned> counter{0};

int WriteAll(int fd, std::string_view data)
{
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

std::string DirOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows the links that the last part of the name is, as opening it would,
// to the name that is written: the link's target even when nothing is there.
int FollowLinks(const std::string& target, std::string& path)
{
    path = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (hops == 40) return ELOOP;
        std::string to(static_cast<size_t>(st.st_size > 255 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(path.c_str(), to.data(), to.size())) >= static_cast<ssize_t>(to.size()))
            to.resize(to.size() * 2);  // longer than it said (or grew meanwhile)
        if (n < 0) return errno;
        to.resize(static_cast<size_t>(n));
        path = !to.empty() && to[0] == '/' ? to : DirOf(path) + to;
    }
}

int KindOf(mode_t mode)
{
    if (S_ISREG(mode)) return 0;
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISFIFO(mode)) return kTargetIsFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return kTargetIsDevice;
    if (S_ISSOCK(mode)) return kTargetIsSocket;
    return kTargetIsOther;
}

// A short name of fixed length, so that a target name near the folder's
// limit still has its temporary file.
std::string TemporaryName(const std::string& dir)
{
    thread_local std::mt19937_64 rng{std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32)};
    const std::uint64_t v = rng() ^ counter++;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
    return dir + ".mv" + hex + ".tmp";
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& target)
{
    if ((err_ = FollowLinks(target, path_))) return;
    // The temporary file lives in the target's folder, so the rename never
    // crosses file systems.
    const std::string dir = DirOf(path_);

    struct stat old {};
    replacing_ = ::stat(path_.c_str(), &old) == 0;
    if (!replacing_ && errno != ENOENT) {
        err_ = errno;
        return;
    }
    if (replacing_) {
        // Renaming over a pipe, a device or a folder would replace it.
        if ((err_ = KindOf(old.st_mode))) return;
        // The rename needs only the folder's permission; the file's own one
        // decides, as for a plain write.
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            err_ = errno;
            return;
        }
        oldUid_ = old.st_uid;
        oldGid_ = old.st_gid;
        oldMode_ = old.st_mode & 07777;
    }

    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tmp_ = TemporaryName(dir);
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            err_ = errno;
            return;
        }
    }
    if (fd_ < 0) err_ = EEXIST;
}

TAtomicFile::~TAtomicFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tmp_.c_str());
    }
}

void TAtomicFile::Write(std::string_view data)
{
    if (!err_) err_ = WriteAll(fd_, data);
}

int TAtomicFile::Commit()
{
    if (err_) return err_;
    if (replacing_) {
        // Owner and group as before where this user may set them (root).
        if (oldUid_ != ::geteuid() || oldGid_ != ::getegid()) {
            const bool kept = ::fchown(fd_, oldUid_, oldGid_) == 0;
            (void)kept;  // otherwise it is this user's, as any new file
        }
        if (::fchmod(fd_, oldMode_) != 0) err_ = errno;
    }
    if (!err_ && ::fsync(fd_) != 0) err_ = errno;
    if (::close(fd_) != 0 && !err_) err_ = errno;
    fd_ = -1;
    if (!err_ && std::rename(tmp_.c_str(), path_.c_str()) != 0) err_ = errno;
    if (err_) ::unlink(tmp_.c_str());
    return err_;
}

int WriteFileAtomic(const std::string& target, std::string_view data)
{
    TAtomicFile f(target);
    f.Write(data);
    return f.Commit();
}

void IgnoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
