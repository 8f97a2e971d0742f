/*
 * Resolves the program's folders from the environment and from /proc/self/exe, tests and creates
 * paths through std::filesystem with error codes so that no call throws, and splits or rewrites
 * path strings purely as text, by their last '/' and '.'. The functions share no state; only
 * AbsolutePath reads the current folder, and ChangeFileExt builds on ExtractFileExt, which builds
 * on ExtractFileName.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

std::string AppDataFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) {
        // Trailing separators go but a lone "/" stays, so "/a//" gives "/a".
        std::string s = xdg;
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    }
    const char* home = std::getenv("HOME");
    if (home && *home) {
        std::string s = home;
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        // A home of "/" would otherwise give "//.config".
        return s == "/" ? "/.config" : s + "/.config";
    }
    return {};
}

std::string ExeFolder()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to a path relative to the current folder.
    if (ec) return "./";
    std::string d = p.parent_path().string();
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // The error_code overload turns a missing path or a denied lookup into false instead of an
    // exception.
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by the result, so a folder that already existed gives true and a regular file at the
    // path gives false.
    return DirectoryExists(path);
}

std::string AbsolutePath(const std::string& path)
{
    if (path.empty()) return path;
    std::string joined = path;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return path;
        joined = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    // Only what cannot change the meaning goes: "a/../b" would differ from
    // "b" when "a" is a link.
    std::string out;
    size_t i = 0;
    // Example: "/a//./b/" splits into "a", "", ".", "b", "" and keeps "/a/b"; the check below then
    // adds the trailing '/'.
    while (i < joined.size()) {
        const size_t end = std::min(joined.find('/', i), joined.size());
        const std::string_view part(joined.data() + i, end - i);
        if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        // May step past the end after the last part, which ends the loop.
        i = end + 1;
    }
    // A trailing separator names a folder; keep it (and the root).
    if (out.empty() || joined.back() == '/' || joined.ends_with("/.")) out.push_back('/');
    return out;
}

std::string ExtractFileDir(const std::string& path)
{
    size_t s = path.rfind('/');
    // "a" gives "", "/a" gives "/", "/a/b" gives "/a".
    if (s == std::string::npos) return {};
    if (s == 0) return "/";
    return path.substr(0, s);
}

std::string ExtractFileName(const std::string& path)
{
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    std::string name = ExtractFileName(path);
    // Searches only the name, so "d.x/f" has no extension, while ".bashrc" is all extension.
    size_t d = name.rfind('.');
    return d == std::string::npos ? std::string() : name.substr(d);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    std::string cur = ExtractFileExt(path);
    // "a/b.txt" with ".ini" gives "a/b.ini"; without an extension, ext is appended.
    return path.substr(0, path.size() - cur.size()) + ext;
}

std::string LowerAscii(std::string s)
{
    // Bytes of UTF-8 sequences are never in 'A'..'Z', so multi-byte characters pass unchanged.
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace platform
