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

// Writing past the file-size limit then fails with EFBIG instead of ending
// the process. The program's start-up calls it.
void IgnoreFileSizeSignal();

}  // namespace platform
