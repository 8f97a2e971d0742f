// The headless pipeline must give exactly the listing the window gives.
#include "workbench/core/Davka.h"
#include "workbench/core/Projekt.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Startup.h"
#include "support/TestData.h"
#include "support/TestWindow.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// kFix is the root of every fixture path used below.
const std::string kFix = MORVELAN_FIXTURES;

// A copy of a binary STL file moved up by dz.
void WriteLifted(const std::string& from, const std::string& to, float dz)
{
    std::string b = ReadAll(from);
    // In a binary STL file, triangle records start after the 84-byte header and count and are 50
    // bytes each. A vertex's z lies 8 bytes into its 12-byte vertex, and the vertices follow a
    // 12-byte normal. Only the z values move; a trailing partial record is left alone.
    for (std::size_t t = 84; t + 50 <= b.size(); t += 50)
        for (int v = 0; v < 3; ++v) {
            float z;
            const std::size_t at = t + 12 + v * 12 + 8;
            // memcpy reads and writes the float without alignment or aliasing requirements on the
            // byte buffer.
            std::memcpy(&z, b.data() + at, 4);
            z += dz;
            std::memcpy(b.data() + at, &z, 4);
        }
    std::ofstream(to, std::ios::binary) << b;
}

// Keeps only the lines containing "vrstva", so two listings can be compared by their layer lines
// alone.
std::vector<std::string> LayerLines(const std::string& listing)
{
    std::vector<std::string> r;
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);)
        if (l.find("vrstva") != std::string::npos) r.push_back(l);
    return r;
}

struct Case {
    const char* name;
    std::vector<std::string> models;
    bool oktra;
};

class DavkaTest : public ::testing::TestWithParam<Case> {};

// Builds a settings file whose default profile is PLA, opens the models in the test window, slices
// them and runs the chosen G-code command, then takes the window's listing as the expected text
// for core::ZpracujDavku with the same settings, profile and models.
TEST_P(DavkaTest, PipelineGivesTheWindowsListing)
{
    const Case& c = GetParam();
    TTestWindow win;
    ASSERT_TRUE(win.tmp.isValid());
    const std::string settings = win.SettingsFile();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    {
        std::ofstream f(settings, std::ios::binary);
        // The PLA profile text is appended after the [nast_prg] and [vychoziprofil] sections, so
        // the file holds the program settings, the default-profile choice and the PLA profile in
        // one place.
        f << "[nast_prg]\nAppData=1\n[vychoziprofil]\nProfil=PLA\n" << ReadAll(kFix + "/profiles/PLA.ini");
    }
    QStringList args;
    for (const std::string& m : c.models) args << QString::fromStdString(m);
    ASSERT_TRUE(win.Open(args));
    ui::TForm1* form = win.form.get();
    platform::TRecordingDialogs* dialogs = win.dialogs;
    ASSERT_EQ(form->Modely->MeshList.size(), c.models.size());
    form->TB_STLrezy->click();
    (c.oktra ? form->TB_NC_Oktra : form->TB_NCkod)->click();
    // A recorded message would mean the window refused the job, and its listing would then be no
    // reference.
    ASSERT_TRUE(dialogs->Messages.empty());
    const std::string window = form->M_Gkod->Text().toStdString();
    ASSERT_FALSE(window.empty());

    core::TDavka job;
    job.Nastaveni = settings;
    job.Profil = "PLA";
    job.Oktra = c.oktra;
    job.Modely = c.models;
    const core::TDavkaVysledek r = core::ZpracujDavku(job);
    EXPECT_TRUE(r.Uspech);
    EXPECT_TRUE(r.Zpravy.empty());
    EXPECT_EQ(r.Text, window);
}

// Each instantiation is named after Case::name, so a failure names the model set and the G-code
// dialect.
INSTANTIATE_TEST_SUITE_P(
    Models, DavkaTest,
    ::testing::Values(Case{"donut", {kFix + "/stl/stl_binary_HalfDonut.stl"}, false},
                      Case{"donut_oktra", {kFix + "/stl/stl_binary_HalfDonut.stl"}, true},
                      Case{"three", {kFix + "/models/cube_z5.stl", kFix + "/stl/stl_ascii_Moon_Chinese.stl",
                                     kFix + "/models/START_cube.stl"},
                           false}),
    [](const auto& info) { return std::string(info.param.name); });

// A project on the command line and the save command: the pipeline writes
// what the window writes.
TEST(Davka, ProjectsAndSavingAsTheWindowDoes)
{
    TTestWindow win;
    ASSERT_TRUE(win.tmp.isValid());
    const std::filesystem::path dir = win.tmp.path().toStdString();
    const std::string settings = win.SettingsFile();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    const std::string pla = ReadAll(kFix + "/profiles/PLA.ini");
    // Drops the profile's first line and doubles the layer thickness; 12 is the length of
    // "TlVrstvy=0.2". The rest is then written under an [ABS] header as a second profile.
    std::string abs = pla.substr(pla.find('\n'));
    abs.replace(abs.find("TlVrstvy=0.2"), 12, "TlVrstvy=0.4");
    {
        std::ofstream f(settings, std::ios::binary);
        f << "[nast_prg]\nAppData=1\n[vychoziprofil]\nProfil=PLA\n" << pla << "\n[ABS]" << abs;
    }
    // A project in ABS with one model moved and turned, one avoided.
    std::filesystem::copy_file(kFix + "/stl/stl_binary_HalfDonut.stl", dir / "donut.stl");
    std::filesystem::copy_file(kFix + "/models/cube.stl", dir / "cube.stl");
    core::TProjekt p;
    p.Verze = {1, 1, 0, 69};
    p.Profil = "ABS";
    core::TProjektModel a{(dir / "donut.stl").string()};
    a.Posun = {40, -20, 0, 1};
    a.Rotace = {0, 0, 33, 1};
    core::TProjektModel b{(dir / "cube.stl").string()};
    // The cube is in the project but marked not to be built.
    b.Stavet = false;
    p.Modely = {a, b};
    {
        std::ofstream f(dir / "p.3dt", std::ios::binary);
        f << core::ZapisProjekt(p);
    }
    const std::string stl = kFix + "/models/START_cube.stl";
    // The command line gives one STL file and a project holding two models, hence three meshes.
    ASSERT_TRUE(win.Open(ui::TCommandLine({stl, (dir / "p.3dt").string()})));
    ui::TForm1* form = win.form.get();
    ASSERT_EQ(form->Modely->MeshList.size(), 3u);
    form->TB_STLrezy->click();
    form->TB_NCkod->click();
    ASSERT_TRUE(win.dialogs->Messages.empty()) << win.dialogs->Texts().front();
    // Each of the two save clicks is answered with the next of these names, giving the window's
    // project file and its G-code file.
    win.dialogs->Files = {(dir / "window.3dt").string(), (dir / "window.nc").string()};
    form->TB_UlozProj->click();
    form->TB_UlozProj->click();
    ASSERT_TRUE(win.dialogs->Messages.empty());

    core::TDavka job;
    job.Nastaveni = settings;
    job.Profil = "PLA";
    job.Modely = {stl, (dir / "p.3dt").string()};
    job.Ulozit = (dir / "pipeline.3dt").string();
    core::TDavkaVysledek r = core::ZpracujDavku(job);
    EXPECT_TRUE(r.Uspech);
    EXPECT_TRUE(r.Zpravy.empty());
    EXPECT_EQ(r.Text, form->M_Gkod->Text().toStdString());
    // Saving under a .3dt name writes the project, and it must match the window's project byte for
    // byte.
    EXPECT_EQ(ReadAll((dir / "pipeline.3dt").string()), ReadAll((dir / "window.3dt").string()));

    // G-code under the profile's extension, replacing an existing file.
    std::ofstream(dir / "pipeline.nc") << "old";
    job.Ulozit = (dir / "pipeline.nc").string();
    r = core::ZpracujDavku(job);
    EXPECT_TRUE(r.Uspech);
    EXPECT_EQ(ReadAll((dir / "pipeline.nc").string()), ReadAll((dir / "window.nc").string()));
    // The saved G-code file must use CRLF line ends.
    EXPECT_NE(ReadAll((dir / "pipeline.nc").string()).find("\r\n"), std::string::npos);

    // The project's profile must be one of the settings file's profiles.
    p.Profil = "nast_prg";
    {
        std::ofstream f(dir / "q.3dt", std::ios::binary);
        f << core::ZapisProjekt(p);
    }
    job.Modely = {(dir / "q.3dt").string()};
    job.Ulozit.clear();
    r = core::ZpracujDavku(job);
    EXPECT_FALSE(r.Uspech);
    EXPECT_EQ(r.Zpravy.front(), "Profil parametrů tisku 'nast_prg' nebyl nalezen!");
}

TEST(Davka, RefusalsAreReported)
{
    ui::InitializeUnits();
    core::TDavka job;
    job.Nastaveni = "/nonexistent/Param.cfg";
    job.Profil = "PLA";
    job.Modely = {kFix + "/models/cube.stl"};
    core::TDavkaVysledek r = core::ZpracujDavku(job);
    EXPECT_FALSE(r.Uspech);
    ASSERT_EQ(r.Zpravy.size(), 1u);
    // The refusal names only the file name of the missing settings file, not its full path.
    EXPECT_EQ(r.Zpravy[0], "Soubor s parametry tisku 'Param.cfg' nebyl nalezen!");

    job.Nastaveni = kFix + "/profiles/PLA.ini";
    // The inputs are a file in a nonstandard format, a missing file, a directory and one valid
    // model. They give three messages in input order, and the valid cube is still sliced.
    job.Modely = {kFix + "/models/broken.stl", kFix + "/models/missing.stl", kFix + "/models",
                  kFix + "/models/cube.stl"};
    r = core::ZpracujDavku(job);
    EXPECT_FALSE(r.Uspech);
    EXPECT_EQ(r.Zpravy, (std::vector<std::string>{"Soubor má nestandardní formát!",
                                                   "Soubor '" + kFix + "/models/missing.stl' nenalezen!",
                                                   "Soubor '" + kFix + "/models' nelze otevřít: je to složka, ne soubor."}));
    EXPECT_FALSE(r.Text.empty()) << "the models that loaded are still sliced";
}

TEST(Davka, PlacementValuesAreNotCutToTheBoxLength)
{
    // A model lifted by 12345.678 mm is put down on Z 0 from all ten
    // characters of "-12345.678", not from nine of them.
    ui::InitializeUnits();
    QTemporaryDir tmp;
    const std::string lifted = tmp.path().toStdString() + "/lifted.stl";
    // The cube is moved up by 12345.678 mm, so putting it down on Z 0 needs all ten characters of
    // "-12345.678". A value cut to the box length would leave the layers misplaced.
    WriteLifted(kFix + "/models/cube.stl", lifted, 12345.678f);
    core::TDavka job;
    job.Nastaveni = kFix + "/profiles/PLA.ini";
    job.Profil = "PLA";
    job.Modely = {kFix + "/models/cube.stl"};
    const core::TDavkaVysledek flat = core::ZpracujDavku(job);
    job.Modely = {lifted};
    const core::TDavkaVysledek r = core::ZpracujDavku(job);
    ASSERT_TRUE(flat.Uspech) << (flat.Zpravy.empty() ? "" : flat.Zpravy[0]);
    ASSERT_TRUE(r.Uspech);
    ASSERT_FALSE(LayerLines(flat.Text).empty());
    // Placed correctly, the lifted cube must give the same layer lines as the cube that already
    // rests on Z 0.
    EXPECT_EQ(LayerLines(r.Text), LayerLines(flat.Text));
}

}  // namespace
