/*
 * Tests the platform helpers: where settings live and where the executable is, splitting and
 * joining file names, making paths absolute, creating nested folders, the program version and the
 * millisecond clock. The EnvScope guards make each block of the settings-folder test see only the
 * variables it sets. They also put the earlier values back when the block ends, in the reverse
 * order of setting them.
 */
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Version.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace platform;

namespace {

// Sets an environment variable for one scope.
class EnvScope {
public:
    // Saves the old value only when the variable exists. A null value unsets the variable rather
    // than setting it to empty, so tests can tell unset apart from empty.
    EnvScope(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~EnvScope()
    {
        // Restores the saved value, or unsets a variable that had none before the scope.
        if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, ApplicationDataFolder)
{
    {
        EnvScope x("XDG_CONFIG_HOME", "/tmp/cfg/");
        EnvScope h("HOME", "/home/u");
        // The trailing slash of the variable is dropped.
        EXPECT_EQ(AppDataFolder(), "/tmp/cfg");
    }
    {
        // An empty XDG_CONFIG_HOME counts as unset, so the folder falls back to HOME plus
        // ".config".
        EnvScope x("XDG_CONFIG_HOME", "");
        EnvScope h("HOME", "/home/u");
        EXPECT_EQ(AppDataFolder(), "/home/u/.config");
    }
    {
        EnvScope x("XDG_CONFIG_HOME", nullptr);
        EnvScope h("HOME", nullptr);
        // With both variables unset there is no folder, and the result is empty.
        EXPECT_EQ(AppDataFolder(), "");
    }
}

TEST(Paths, ExecutableFolderHoldsThisTest)
{
    std::string d = ExeFolder();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back(), '/');
    EXPECT_TRUE(DirectoryExists(d));
}

TEST(Paths, NameParts)
{
    EXPECT_EQ(ExtractFileExt("/a/b/model.STL"), ".STL");
    // A dot in a folder name is no extension.
    EXPECT_EQ(ExtractFileExt("/a.b/model"), "");
    // Only the text from the last dot counts.
    EXPECT_EQ(ExtractFileExt("archive.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileName("/a/b/model.stl"), "model.stl");
    EXPECT_EQ(ExtractFileDir("/a/b/model.stl"), "/a/b");
    EXPECT_EQ(ExtractFileDir("model.stl"), "");
    EXPECT_EQ(ChangeFileExt("/a/model.stl", ".gcode"), "/a/model.gcode");
    EXPECT_EQ(ChangeFileExt("/a.b/model", ".nc"), "/a.b/model.nc");
    EXPECT_EQ(LowerAscii("Model.STL"), "model.stl");
    EXPECT_EQ(Trim("\t  name.stl \n"), "name.stl");
}

// Made absolute against the current folder without touching the links on
// the way: ".." stays, since "link/.." need not be the folder of "link".
TEST(Paths, AbsolutePathKeepsLinks)
{
    const std::string cwd = std::filesystem::current_path().string();
    // At the root the base is empty, so joined paths start with one slash, not two.
    const std::string base = cwd == "/" ? "" : cwd;
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"/a/b.stl", "/a/b.stl"},
        {"/a/./b//c.stl", "/a/b/c.stl"},
        {"/a/../b.stl", "/a/../b.stl"},
        {"kostka.stl", base + "/kostka.stl"},
        {"./kostka.stl", base + "/kostka.stl"},
        {"link/../kostka.stl", base + "/link/../kostka.stl"},
        {"sub/", base + "/sub/"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.in), c.out) << c.in;
}

TEST(Paths, ForceDirectoriesMakesEveryLevel)
{
    // The process id keeps parallel runs from sharing a folder.
    auto base = std::filesystem::temp_directory_path() / ("morvelan_paths_" + std::to_string(getpid()));
    std::string deep = (base / "a" / "b" / "Morvelan").string();
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    // An empty path makes no folder and reports failure.
    EXPECT_FALSE(ForceDirectories(""));
    std::filesystem::remove_all(base);
}

TEST(Version, ProgramFileVersion)
{
    EXPECT_EQ(ProgramVersion.Major, 1);
    EXPECT_EQ(ProgramVersion.Minor, 1);
    EXPECT_EQ(ProgramVersion.Release, 0);
    EXPECT_EQ(ProgramVersion.Build, 69);
}

TEST(Clock, NeverGoesBack)
{
    auto a = TickCountMs();
    auto b = TickCountMs();
    // Equal ticks pass; only going backwards fails.
    EXPECT_LE(a, b);
}

}  // namespace
