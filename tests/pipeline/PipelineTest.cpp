// The pipeline driver run as a user runs it: bad models, profiles and
// arguments end promptly with a message and the right exit status, and no
// listing it writes holds a figure that is not finite.
#include "workbench/core/Drahy.h"
#include "workbench/core/GKod.h"
#include "support/ChildProcess.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kFix = MORVELAN_FIXTURES;
const std::string kPLA = kFix + "/profiles/PLA.ini";
const std::string kMeze = kFix + "/profiles/Meze.ini";

std::string Model(const char* name) { return kFix + "/models/" + name; }

struct TBeh {
    int Status = -1;
    std::string Out, Err;
};

std::string Cti(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the driver after the shell commands `pred`; a run that hangs is cut
// off and counts as a failure.
TBeh Spust(const std::vector<std::string>& args, const std::string& pred = "")
{
    static int n = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem = "morvelan-pipeline-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    const std::filesystem::path out = dir / (stem + ".out"), err = dir / (stem + ".err");
    std::string cmd = pred + "timeout 120";
    auto pridej = [&](const char* pred, const std::string& s) {
        cmd += pred;
        cmd += '\'';
        cmd += s;
        cmd += '\'';
    };
    pridej(" ", MORVELAN_PIPELINE);
    for (const std::string& a : args) pridej(" ", a);
    pridej(" >", out.string());
    pridej(" 2>", err.string());
    const int rc = std::system(cmd.c_str());
    TBeh b;
    b.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    b.Out = Cti(out);
    b.Err = Cti(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return b;
}

bool Obsahuje(const std::string& s, const std::string& co) { return s.find(co) != std::string::npos; }

struct TPripad {
    const char* nazev;
    std::vector<std::string> args;
    int status;
    std::string zprava;  // on the standard error; empty: a listing is written
};

class PipelineTest : public ::testing::TestWithParam<TPripad> {};

TEST_P(PipelineTest, EndsWithItsMessage)
{
    const TPripad& p = GetParam();
    const TBeh b = Spust(p.args);
    EXPECT_EQ(b.Status, p.status) << b.Err;
    if (p.zprava.empty()) {
        EXPECT_TRUE(b.Err.empty()) << b.Err;
        EXPECT_GT(b.Out.size(), 100u);
        for (const char* zle : {"INF", "NAN", "inf", "nan"}) EXPECT_FALSE(Obsahuje(b.Out, zle)) << zle;
        // Nor one too large to be true to its last digit: 1e12 or more.
        size_t cislic = 0;
        for (char c : b.Out) {
            if (c == '.') {
                ASSERT_LE(cislic, 12u);
            }
            cislic = c >= '0' && c <= '9' ? cislic + 1 : 0;
        }
    } else {
        EXPECT_TRUE(Obsahuje(b.Err, p.zprava)) << b.Err;
        EXPECT_TRUE(b.Out.empty() || p.status == 0) << "no listing after a refusal";
    }
}

std::vector<std::string> Args(const std::string& profil, const std::string& sekce, const std::string& model,
                              const char* dialekt = "printer")
{
    return {"--profile", profil, "--section", sekce, "--dialect", dialekt, model};
}

const std::string kVrstev = core::ZpravaPocetVrstev;

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineTest,
    ::testing::Values(
        TPripad{"cube", Args(kPLA, "PLA", Model("cube.stl")), 0, ""},
        TPripad{"cube_oktra", Args(kPLA, "PLA", Model("cube.stl"), "oktra"), 0, ""},
        // Slicing that would never end.
        TPripad{"junk_reaching_6e38", Args(kPLA, "PLA", Model("junk_6e38.stl")), 1, kVrstev},
        TPripad{"stray_vertex_at_1e30", Args(kPLA, "PLA", Model("cube_stray_1e30.stl")), 1, kVrstev},
        TPripad{"random_triangles_1e30", Args(kPLA, "PLA", Model("random_1e30.stl"), "oktra"), 1, kVrstev},
        TPripad{"layer_of_1e_9", Args(kMeze, "TenkaVrstva", Model("cube.stl")), 1, kVrstev},
        // Figures that would not be finite or not true to their last digit.
        TPripad{"lift_1e40", Args(kMeze, "Zdvih1e40", Model("cube.stl")), 1, core::ZpravaZdvihZ},
        TPripad{"lift_1e40_oktra", Args(kMeze, "Zdvih1e40", Model("cube.stl"), "oktra"), 1, core::ZpravaZdvihZ},
        TPripad{"lift_1e20", Args(kMeze, "Zdvih1e20", Model("cube.stl")), 1, core::ZpravaZdvihZ},
        TPripad{"lift_1e20_oktra", Args(kMeze, "Zdvih1e20", Model("cube.stl"), "oktra"), 1, core::ZpravaZdvihZ},
        TPripad{"material_1e308", Args(kMeze, "NasMat1e308", Model("cube.stl")), 1, core::ZpravaSlovoE},
        TPripad{"material_1e308_oktra", Args(kMeze, "NasMat1e308", Model("cube.stl"), "oktra"), 0, ""},
        TPripad{"material_1e300", Args(kMeze, "NasMat1e300", Model("cube.stl")), 1, core::ZpravaSlovoE},
        TPripad{"nozzle_1e300", Args(kMeze, "Dtrysky1e300", Model("cube.stl")), 1, core::ZpravaSlovoE},
        TPripad{"model_1e22_wide", Args(kPLA, "PLA", Model("wide_1e22.stl")), 1, core::ZpravaVelikostModelu},
        TPripad{"model_1e22_wide_oktra", Args(kPLA, "PLA", Model("wide_1e22.stl"), "oktra"), 1,
                core::ZpravaVelikostModelu},
        TPripad{"offset_1e308", Args(kMeze, "PosunZ1e308", Model("cube.stl")), 1, core::ZpravaPosunZ},
        TPripad{"offset_1e308_oktra", Args(kMeze, "PosunZ1e308", Model("cube.stl"), "oktra"), 1, core::ZpravaPosunZ},
        // Parameter texts beyond any number: named, not read as zero.
        TPripad{"nozzle_of_5000_digits", Args(kMeze, "Dtrysky5000", Model("cube.stl")), 1,
                "Hodnota parametru 'Průměr trysky' je příliš velká."},
        TPripad{"nozzle_of_5000_digits_oktra", Args(kMeze, "Dtrysky5000", Model("cube.stl"), "oktra"), 0, ""},
        TPripad{"layer_of_5000_digits", Args(kMeze, "Tloustka5000", Model("cube.stl"), "oktra"), 1,
                "Hodnota parametru 'Tloušťka vrstvy' je příliš velká."},
        // Head paths that would not fit the memory: refused before cutting.
        // A budget of its own: the same on every machine.
        TPripad{"layers_of_1e_7",
                {"--profile", kMeze, "--section", "TenkaVrstva1e7", "--memory", "16384", Model("cube.stl")}, 1,
                "Nedostatek paměti: dráhy hlavy pro 99999999 vrstev by zabraly nejméně 35840 MB, k dispozici je "
                "16384 MB."},
        // Arguments.
        TPripad{"unknown_section", Args(kPLA, "NoSuchProfile", Model("cube.stl")), 1,
                "section 'NoSuchProfile' not found"},
        TPripad{"memory_beyond_64_bits_of_bytes",
                {"--profile", kPLA, "--section", "PLA", "--memory", "99999999999999", Model("cube.stl")}, 2,
                "--memory 99999999999999 is too large: at most 17592186044415 megabytes"},
        TPripad{"memory_not_a_number",
                {"--profile", kPLA, "--section", "PLA", "--memory", "12x", Model("cube.stl")}, 2,
                "--memory needs a whole number of megabytes"},
        TPripad{"memory_largest_that_counts",
                {"--profile", kPLA, "--section", "PLA", "--memory", "17592186044415", Model("cube.stl")}, 0, ""}),
    [](const auto& info) { return std::string(info.param.nazev); });

// Ten million layers of the cube take some 4 GB of head paths at their peak:
// under a 3 GB address-space limit they are refused before cutting, at once.
TEST(Pipeline, HeadPathsBeyondTheMemoryLimitAreRefusedBeforeCutting)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
    const auto t0 = std::chrono::steady_clock::now();
    const TBeh b = Spust(Args(kMeze, "TenkaVrstva1e6", Model("cube.stl")), "ulimit -v 3000000; ");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(b.Status, 1) << b.Err;
    EXPECT_TRUE(Obsahuje(b.Err, "Nedostatek paměti: dráhy hlavy pro 9999999 vrstev by zabraly nejméně ")) << b.Err;
    EXPECT_TRUE(b.Out.empty());
    EXPECT_LT(s, 60) << "refused before cutting, not after running out";
}

TEST(Pipeline, HelpPrintsTheUsage)
{
    const TBeh b = Spust({"--help"});
    EXPECT_EQ(b.Status, 0);
    EXPECT_TRUE(Obsahuje(b.Out, "usage: morvelan-pipeline --profile"));
    EXPECT_EQ(Spust({"--bogus"}).Status, 2);
}

}  // namespace

// --save writes a project of what was loaded, which the driver reads back
// among its models, and the listing as a G-code file.
TEST(Pipeline, SavesAProjectAndReadsItBack)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morvelan-pipeline-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string project = (dir / "p.3dt").string(), gcode = (dir / "p.nc").string();
    TBeh b = Spust({"--profile", kPLA, "--section", "PLA", "--save", project, Model("cube.stl")});
    EXPECT_EQ(b.Status, 0) << b.Err;
    EXPECT_EQ(Cti(project).substr(0, 7), std::string("3dt-v.\0", 7));

    b = Spust({"--profile", kPLA, "--section", "PLA", "--save", gcode, project});
    EXPECT_EQ(b.Status, 0) << b.Err;
    const std::string g = Cti(gcode);
    ASSERT_FALSE(g.empty());
    EXPECT_TRUE(Obsahuje(g, "\r\n"));
    EXPECT_NE(g.back(), '\n');
    // The listing on the standard output is the file's, with line feeds.
    std::string lf;
    for (char c : g)
        if (c != '\r') lf += c;
    EXPECT_EQ(b.Out, lf + "\n");

    EXPECT_EQ(Spust({"--profile", kPLA, "--section", "PLA", "--save", gcode, "--listing", gcode}).Status, 2);
    std::filesystem::remove_all(dir);
}

namespace {

namespace fs = std::filesystem;

// How the driver is started: the way a user's shell would set up its
// process, nothing inside it.
struct TProces : TChildSetup {
    std::string Program = MORVELAN_PIPELINE;
};

// The child's peak address space, as last seen while it ran.
struct TVyslednyBeh : TBeh {
    std::uint64_t VmPeakKb = 0;
};

// Runs the driver as a child process; Status is -1 when a signal ended it.
TVyslednyBeh SpustProces(const std::vector<std::string>& args, const TProces& p)
{
    const TChildResult r = RunChild(p.Program, args, p);
    TVyslednyBeh b;
    b.Status = r.Status;
    b.Out = r.Out;
    b.Err = r.Err;
    b.VmPeakKb = r.VmPeakKb;
    return b;
}

std::vector<std::string> Jmena(const fs::path& dir)
{
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(dir)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

class PipelineSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("morvelan-pipeline-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(kPLA, dir_ / "PLA.ini");
        fs::copy_file(Model("cube.stl"), dir_ / "cube.stl");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Zapis(const fs::path& f, const std::string& s) { std::ofstream(f, std::ios::binary) << s; }
    std::vector<std::string> Ulozit(const fs::path& f)
    {
        return {"--profile", (dir_ / "PLA.ini").string(), "--section", "PLA", "--save", f.string(),
                (dir_ / "cube.stl").string()};
    }

    fs::path dir_;
};

// Writing past the file-size limit fails like any other write: the old file
// stays, no temporary file is left, the message says so, and the process
// ends by itself instead of by the signal.
TEST_F(PipelineSaveTest, SavePastTheFileSizeLimitFailsWithItsMessage)
{
    for (const char* name : {"p.nc", "p.3dt"}) {
        SCOPED_TRACE(name);
        const fs::path f = dir_ / name;
        Zapis(f, "old");
        TProces p;
        p.FileSizeLimit = 20;
        const TBeh b = SpustProces(Ulozit(f), p);
        EXPECT_EQ(b.Status, 1) << b.Err;
        EXPECT_TRUE(Obsahuje(b.Err, "Soubor '" + f.string() +
                                        "' se nepodařilo uložit: soubor je příliš velký. Původní soubor zůstal beze "
                                        "změny."))
            << b.Err;
        EXPECT_EQ(Cti(f), "old");
        EXPECT_EQ(Jmena(dir_), (std::vector<std::string>{"PLA.ini", "cube.stl", name}));
        fs::remove(f);

        // The same run without the limit saves.
        EXPECT_EQ(SpustProces(Ulozit(f), {}).Status, 0);
        EXPECT_GT(fs::file_size(f), 20u);
        fs::remove(f);
    }
}

// A file this user may not write is refused as a plain write would refuse
// it, though the folder would let a rename replace it. Permissions do not
// bind root, so under root the driver runs as the unprivileged user
// "nobody", in a folder of its own.
TEST_F(PipelineSaveTest, FileTheUserMayNotWriteIsRefused)
{
    TProces p;
    const fs::path program = dir_ / "morvelan-pipeline";
    if (::geteuid() == 0) {
        const uid_t kNobody = UnprivilegedUser();
        p.User = kNobody;
        // The driver and its inputs where that user can reach them.
        fs::copy_file(MORVELAN_PIPELINE, program);
        p.Program = program.string();
        for (const fs::path& f : {dir_, dir_ / "PLA.ini", dir_ / "cube.stl", program})
            ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0);
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    }
    struct Case {
        const char* name;
        fs::perms mode;
        bool saved;
    };
    const Case cases[] = {
        {"p.nc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
        {"p.3dt", fs::perms::owner_read, false},
        {"q.nc", fs::perms::owner_read | fs::perms::owner_write, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path f = dir_ / c.name;
        Zapis(f, "old");
        if (p.User) {
            ASSERT_EQ(::chown(f.c_str(), *p.User, *p.User), 0);
        }
        fs::permissions(f, c.mode);
        const TBeh b = SpustProces(Ulozit(f), p);
        EXPECT_EQ(fs::status(f).permissions(), c.mode);
        if (c.saved) {
            EXPECT_EQ(b.Status, 0) << b.Err;
            EXPECT_NE(Cti(f), "old");
        } else {
            EXPECT_EQ(b.Status, 1) << b.Err;
            EXPECT_TRUE(Obsahuje(b.Err, "Soubor '" + f.string() +
                                            "' se nepodařilo uložit: přístup byl odepřen. Původní soubor zůstal "
                                            "beze změny."))
                << b.Err;
            EXPECT_EQ(Cti(f), "old");
        }
    }
    std::vector<std::string> want = {"PLA.ini", "cube.stl", "p.3dt", "p.nc", "q.nc"};
    if (p.User) want.insert(want.begin() + 2, "morvelan-pipeline");
    EXPECT_EQ(Jmena(dir_), want);
}

// A G-code file named after a step that refused keeps what it held: no
// listing came out to write.
TEST_F(PipelineSaveTest, RefusedStepLeavesTheGCodeFileAsItWas)
{
    const fs::path f = dir_ / "p.nc", fresh = dir_ / "new.nc";
    Zapis(f, "old");
    for (const fs::path& target : {f, fresh}) {
        const TBeh b =
            SpustProces({"--profile", kMeze, "--section", "TenkaVrstva", "--save", target.string(), Model("cube.stl")}, {});
        EXPECT_EQ(b.Status, 1);
        EXPECT_TRUE(Obsahuje(b.Err, kVrstev)) << b.Err;
        EXPECT_TRUE(Obsahuje(b.Err, "Soubor '" + target.string() + "' nebyl uložen: G-kód nevznikl.")) << b.Err;
    }
    EXPECT_EQ(Cti(f), "old");
    EXPECT_FALSE(fs::exists(fresh));
}

// A model named relatively is stored by its absolute path, links in it kept,
// so the project opens from anywhere.
TEST_F(PipelineSaveTest, ProjectStoresTheAbsolutePathOfARelativeName)
{
    fs::create_directories(dir_ / "real");
    fs::rename(dir_ / "cube.stl", dir_ / "real/cube.stl");
    fs::create_directory_symlink("real", dir_ / "link");
    TProces p;
    p.Folder = dir_.string();
    TBeh b = SpustProces({"--profile", "PLA.ini", "--section", "PLA", "--save", "p.3dt", "./link/cube.stl"}, p);
    ASSERT_EQ(b.Status, 0) << b.Err;
    const std::string bytes = Cti(dir_ / "p.3dt");
    const std::string stored = (dir_ / "link/cube.stl").string();
    EXPECT_TRUE(Obsahuje(bytes, std::string(1, '\0') + stored + '\0')) << bytes;

    // Opened from another folder, the model is found at that path.
    fs::create_directories(dir_ / "elsewhere");
    fs::rename(dir_ / "p.3dt", dir_ / "elsewhere/p.3dt");
    p.Folder = (dir_ / "elsewhere").string();
    b = SpustProces({"--profile", (dir_ / "PLA.ini").string(), "--section", "PLA", "--save", "again.3dt", "p.3dt"}, p);
    EXPECT_EQ(b.Status, 0) << b.Err;
    EXPECT_EQ(Cti(dir_ / "elsewhere/again.3dt"), bytes);
}

// A profile like PLA's with another layer height.
std::string ProfilSVrstvou(const fs::path& dir, const char* tl)
{
    std::string text = Cti(kPLA);
    const size_t at = text.find("TlVrstvy=");
    text.replace(at, text.find('\n', at) - at, std::string("TlVrstvy=") + tl);
    const fs::path f = dir / "vrstvy.ini";
    std::ofstream(f, std::ios::binary) << text;
    return f.string();
}

using TSkupina = TMemoryGroup;

// A job that fits is never refused or stopped. Here the cube's 5,000 layers,
// run once without a limit to know its listing and what it maps.
class PipelineMemoryTest : public PipelineSaveTest {
protected:
    void SetUp() override
    {
        PipelineSaveTest::SetUp();
        args_ = {"--profile", ProfilSVrstvou(dir_, "0.002"), "--section", "PLA", (dir_ / "cube.stl").string()};
        volny_ = SpustProces(args_, TProces{});
        ASSERT_EQ(volny_.Status, 0) << volny_.Err;
        ASSERT_GT(volny_.Out.size(), 100000u);
    }

    static constexpr std::uint64_t MB = 1 << 20;
    std::vector<std::string> args_;
    TVyslednyBeh volny_;
};

// In a group whose limit its page cache has filled: the system drops that
// cache for the job.
TEST_F(PipelineMemoryTest, GroupFullOfPageCache)
{
    const TSkupina g(512 * MB);
    if (g.Procs.empty()) GTEST_SKIP() << "no memory control group can be made here";
    TProces p;
    p.Group = g.Procs;
    p.CacheFile = (dir_ / "cache.bin").string();
    p.CacheBytes = 640 * MB;
    const TBeh b = SpustProces(args_, p);
    fs::remove(p.CacheFile);
    EXPECT_EQ(b.Status, 0) << b.Err;
    EXPECT_TRUE(b.Out == volny_.Out) << "a listing of " << b.Out.size() << " bytes";
}

// Under an address-space limit just above what the job maps.
TEST_F(PipelineMemoryTest, AddressSpaceLimitJustAboveTheJob)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under an address-space limit";
#endif
    ASSERT_GT(volny_.VmPeakKb, 0u);
    TProces p;
    p.AddressSpaceLimit = (volny_.VmPeakKb + 16 * 1024) * 1024;
    const TBeh b = SpustProces(args_, p);
    EXPECT_EQ(b.Status, 0) << b.Err << " under " << *p.AddressSpaceLimit / 1024 << " kB";
    EXPECT_TRUE(b.Out == volny_.Out) << "a listing of " << b.Out.size() << " bytes";
}

}  // namespace

namespace {

// A profile like PLA's with other values.
std::string Profil(const fs::path& dir, const std::string& jmeno,
                   const std::vector<std::pair<std::string, std::string>>& hodnoty)
{
    std::string text = Cti(kPLA);
    for (const auto& [klic, hodnota] : hodnoty) {
        const size_t at = text.find(klic + "=");
        text.replace(at, text.find('\n', at) - at, klic + "=" + hodnota);
    }
    const fs::path f = dir / (jmeno + ".ini");
    std::ofstream(f, std::ios::binary) << text;
    return f.string();
}

// The driver under a memory group and under an address-space limit, set
// around what each step of a job needs (slicing, the listing, the saved
// file): each run completes with the listing of a free run, or ends with
// the memory message and exit status 1, writing no file and keeping the old
// one; none is killed or aborts.
TEST_F(PipelineSaveTest, EveryStepCompletesOrStopsWithItsMessage)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer maps shadow memory (no address-space limit fits it) and keeps freed "
                        "memory in quarantine: what a child holds under it is not what the program holds";
    // The cube in 100,000 layers without a lift, both dialects, saved.
    const std::string profil = Profil(dir_, "tenke", {{"TlVrstvy", "0.0001"}, {"ZdvihZ", "0"}, {"TolNC", "0"}});
    const fs::path cil = dir_ / "vysledek.nc";
    const TChildResult napoveda = RunChild(MORVELAN_PIPELINE, {"--help"}, {});
    const TMemoryGroup skupina(0, "morvelan-pipeline-test");
    if (skupina.Procs.empty()) std::printf("[ SKIPPED  ] memory groups: none can be made here\n");
    for (const char* dialekt : {"printer", "oktra"}) {
        SCOPED_TRACE(dialekt);
        const std::vector<std::string> args = {"--profile", profil, "--section", "PLA", "--dialect", dialekt,
                                               "--save", cil.string(), (dir_ / "cube.stl").string()};
        fs::remove(cil);
        const TChildResult volny = RunChild(MORVELAN_PIPELINE, args, {});
        ASSERT_EQ(volny.Status, 0) << volny.Err;
        ASSERT_GT(volny.Out.size(), 5000000u);
        const std::string soubor = Cti(cil);
        for (const double f : {0.3, 0.6, 0.9, 1.3}) {
            for (const bool adresy : {false, true}) {
                if (!adresy && skupina.Procs.empty()) continue;
                TChildSetup p;
                std::uint64_t mez = 0;
                if (adresy) {
                    mez = (napoveda.VmPeakKb + std::uint64_t(f * double(volny.VmPeakKb - napoveda.VmPeakKb))) * 1024;
                    p.AddressSpaceLimit = mez;
                } else {
                    mez = (napoveda.MaxRssKb + std::uint64_t(f * double(volny.MaxRssKb - napoveda.MaxRssKb))) * 1024;
                    ASSERT_TRUE(skupina.SetLimit(mez));
                    p.Group = skupina.Procs;
                }
                SCOPED_TRACE(std::string(adresy ? "address-space limit " : "memory group ") +
                             std::to_string(mez >> 20) + " MB (" + std::to_string(f) + " of the job)");
                Zapis(cil, "old");
                const TChildResult b = RunChild(MORVELAN_PIPELINE, args, p);
                std::printf("[ LIMIT    ] %s, %s %llu MB: exit %d%s%s\n", dialekt, adresy ? "address space" : "group",
                            static_cast<unsigned long long>(mez >> 20), b.Status, b.Err.empty() ? "" : ", ",
                            b.Err.substr(0, b.Err.find('\n')).c_str());
                EXPECT_EQ(b.Signal, 0) << b.Err;
                EXPECT_EQ(b.Err.find("std::bad_alloc"), std::string::npos) << b.Err;
                if (b.Status == 0) {
                    EXPECT_TRUE(b.Out == volny.Out) << "a listing of " << b.Out.size() << " bytes";
                    EXPECT_TRUE(Cti(cil) == soubor);
                    EXPECT_TRUE(b.Err.empty()) << b.Err;
                } else {
                    EXPECT_EQ(b.Status, 1) << b.Err;
                    EXPECT_EQ(b.Err.rfind("Nedostatek paměti", 0), 0u) << b.Err;
                    EXPECT_TRUE(b.Out.empty()) << "no listing after a stop";
                    EXPECT_EQ(Cti(cil), "old");
                }
                if (f > 1) {
                    EXPECT_EQ(b.Status, 0) << "room enough: " << b.Err;
                }
            }
        }
    }
    EXPECT_EQ(Jmena(dir_), (std::vector<std::string>{"PLA.ini", "cube.stl", "tenke.ini", "vysledek.nc"}))
        << "no temporary file left";
}

}  // namespace
