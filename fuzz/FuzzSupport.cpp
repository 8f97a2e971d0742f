/*
 * Provides helpers shared by the fuzz targets: a working folder, writing and reading whole files,
 * and Fail, which reports a broken property and aborts. WorkDir builds its folder once, on the
 * first call, through a function-local static. A folder the process names itself is removed when
 * static objects are destroyed, but a folder given in MORVELAN_FUZZ_WORKDIR is kept.
 */
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fuzz {

const std::string& WorkDir()
{
    // scripts/fuzz.sh names the folder, so that two runs of the same inputs
    // use the same paths; otherwise one of this process's own.
    struct Dir {
        std::string path;
        bool own = false;
        Dir()
        {
            if (const char* given = std::getenv("MORVELAN_FUZZ_WORKDIR"); given && *given) {
                path = given;
            } else {
                path = (std::filesystem::temp_directory_path() / ("morvelan_fuzz_" + std::to_string(getpid()))).string();
                own = true;
            }
            // This overload throws if the folder cannot be made.
            std::filesystem::create_directories(path);
        }
        ~Dir()
        {
            std::error_code ec;
            // The error_code keeps a failed removal from throwing out of a destructor.
            if (own) std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A write that fails ends the run through Fail, so a target never works on a partly written
    // file.
    if (!out) Fail("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // If the file cannot be opened, nothing is read and an empty string comes back.
    ss << in.rdbuf();
    return ss.str();
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::fflush(stderr);
    // The run aborts, so the fuzzer records the input as a crash.
    std::abort();
}

}  // namespace fuzz
