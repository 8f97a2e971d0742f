// Every committed seed and every minimized finding of the fuzz targets keeps
// passing the target's own checks (a broken check aborts the test).
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

struct Target {
    const char* name;
    int (*body)(const uint8_t*, size_t);
    // Further input directories, read after the target's corpus and regressions directories; the
    // stl target adds its fixtures here.
    std::vector<std::string> extraDirs;
};

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsAndRegressionsPass)
{
    const Target& t = GetParam();
    std::vector<std::string> dirs = {std::string(MORVELAN_FUZZ_DIR) + "/corpus/" + t.name,
                                     std::string(MORVELAN_FUZZ_DIR) + "/regressions/" + t.name};
    dirs.insert(dirs.end(), t.extraDirs.begin(), t.extraDirs.end());
    size_t inputs = 0;
    for (const std::string& dir : dirs) {
        // A missing directory is skipped without failing, so any one of the lists may be absent.
        if (!std::filesystem::is_directory(dir)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
        // directory_iterator gives no fixed order, so sorting keeps the replay order the same on
        // every run.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            // Reads the whole file as raw bytes; an empty file yields an empty input, which is
            // still replayed.
            const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            SCOPED_TRACE(f.string());
            EXPECT_EQ(t.body(data.data(), data.size()), 0);
            ++inputs;
        }
    }
    // Fails when none of the directories held a file, so a target cannot pass by having no inputs.
    EXPECT_GT(inputs, 0u);
}

// Each target's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(Target{"stl", fuzz::Stl, {std::string(MORVELAN_FIXTURES) + "/stl"}},
                                           Target{"ini", fuzz::Ini, {}}, Target{"cisla", fuzz::Cisla, {}},
                                           Target{"davka", fuzz::Davka, {}}, Target{"simulace", fuzz::Simulace, {}},
                                           Target{"projekt", fuzz::Projekt, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
