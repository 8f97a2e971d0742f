// Writing a file so that it is either replaced whole or left as it was.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Refusals of a target that exists but is no regular file (besides EISDIR
// for a folder); negative, so that they never meet an errno value.
inline constexpr int kTargetIsFifo = -1;
inline constexpr int kTargetIsDevice = -2;
inline constexpr int kTargetIsSocket = -3;
inline constexpr int kTargetIsOther = -4;

// Writes data into a new file beside path and renames it over path once it is
// completely on disk. A link is followed to where it points, also when
// nothing is there yet. An existing target must be a regular file that this
// user may write (the rule a plain write would meet); a replaced file keeps
// its permissions, a new one gets the usual ones (0666 less the umask). On
// failure nothing of the new content is left behind, path is untouched and
// the errno of the failing step (or one of the refusals above) is returned;
// 0 on success.
int WriteFileAtomic(const std::string& path, std::string_view data);

// The same for data written piece by piece: the checks and the new file when
// made, the pieces as they come, the rename at Commit. A file not committed
// is removed with the object.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    // The errno (or refusal) of the first step that failed; 0 so far.
    int Error() const { return err_; }
    // Does nothing once a step failed.
    void Write(std::string_view data);
    // Completes the file and puts it in place of path: Error() afterwards.
    int Commit();

private:
    std::string path_, tmp_;
    int fd_ = -1;
    int err_ = 0;
    bool replacing_ = false;
    unsigned oldUid_ = 0, oldGid_ = 0, oldMode_ = 0;
};

// Writing past the file-size limit then fails with EFBIG instead of ending
// the process. The program's start-up calls it.
void IgnoreFileSizeSignal();

}  // namespace platform
