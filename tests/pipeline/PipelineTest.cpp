// The pipeline driver run as a user runs it: bad models, profiles and
// arguments end promptly with a message and the right exit status, and no
// listing it writes holds a figure that is not finite.
#include "workbench/core/Drahy.h"
#include "workbench/core/GKod.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        TPripad{"layers_of_1e_7", Args(kMeze, "TenkaVrstva1e7", Model("cube.stl")), 1,
                "Nedostatek paměti: dráhy hlavy pro 99999999 vrstev by zabraly nejméně "},
        // Arguments.
        TPripad{"unknown_section", Args(kPLA, "NoSuchProfile", Model("cube.stl")), 1,
                "section 'NoSuchProfile' not found"}),
    [](const auto& info) { return std::string(info.param.nazev); });

// Ten million layers of the cube take some 4 GB of head paths at their peak:
// under a 3 GB address-space limit they are refused before cutting, at once.
TEST(Pipeline, HeadPathsBeyondTheMemoryLimitAreRefusedBeforeCutting)
{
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
