// Writing a file so that it is either replaced whole or left as it was.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes data into a new file beside path and renames it over path once it is
// completely on disk. A replaced file keeps its permissions; a new one gets
// the usual ones (0666 less the umask). On failure nothing of the new content
// is left behind, path is untouched and the errno of the failing step is
// returned; 0 on success.
int WriteFileAtomic(const std::string& path, std::string_view data);

}  // namespace platform
