// Project files, the save command and the two dialogs on the real main window.
#include "controls/RealEdit.h"
#include "support/FileDialogUser.h"
#include "support/TestData.h"
#include "support/TestWindow.h"
#include "workbench/core/Projekt.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Unit2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::TMsgKind;

const std::string kFix = MORVELAN_FIXTURES;

std::uint32_t B(float f) { return std::bit_cast<std::uint32_t>(f); }

void ExpectSameBits(const scene::TVector4f& a, const scene::TVector4f& b)
{
    for (int k = 0; k < 4; ++k) EXPECT_EQ(B(a[k]), B(b[k])) << "component " << k;
}

QImage Img(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); }

// Runs Act while the next modal dialog is up; Act closes it.
void WhileModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

class ProjektUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(win.tmp.isValid());
        dir = fs::path(win.tmp.path().toStdString()) / "data";
        fs::create_directories(dir);
        for (const char* f : {"cube.stl", "START_cube.stl", "cube_z5.stl"})
            fs::copy_file(kFix + "/models/" + f, dir / f);
        // Two profiles: PLA (the default) and ABS with another layer height.
        const std::string pla = ReadAll(kFix + "/profiles/PLA.ini");
        std::string abs = pla.substr(pla.find('\n'));
        abs.replace(abs.find("TlVrstvy=0.2"), 12, "TlVrstvy=0.3");
        WriteAll(win.SettingsFile(), "[nast_prg]\nAppData=1\n[vychoziprofil]\nProfil=PLA\n" + pla + "\n[ABS]" + abs);
    }

    void Open(ui::TCommandLine args = {})
    {
        ASSERT_TRUE(win.Open(args));
        form = win.form.get();
        dialogs = win.dialogs;
    }

    core::TMesh& M(int i) { return *form->Modely->MeshList.at(static_cast<size_t>(i)); }
    int Count() { return static_cast<int>(form->Modely->MeshList.size()); }

    void LoadByDialog(const fs::path& f)
    {
        dialogs->Files.push_back(f.string());
        form->TB_OtevriSTL->click();
    }
    void Select(int row)
    {
        form->LB_Mesh->clearSelection();
        form->LB_Mesh->item(row)->setSelected(true);
    }
    void ChooseProfile(const QString& name)
    {
        form->CB_Profily->setCurrentIndex(form->CB_Profily->findText(name));
        form->CB_ProfilyClick();
    }
    static void Type(controls::TRealEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void Save(const fs::path& f)
    {
        dialogs->Files.push_back(f.string());
        form->TB_UlozProj->click();
    }
    void OpenProject(const fs::path& f)
    {
        dialogs->Files.push_back(f.string());
        form->TB_OtevriProj->click();
    }
    // The save command through Qt's own dialog, per case: the file type
    // picked (0 project, 1 G-code, offered as GCodeType), the name typed,
    // the file written in the models' folder and whether it holds the
    // listing "G0 X1\nM30" or a project.
    struct TUlozeni {
        int filter;
        const char* typed;
        const char* file;
        bool gcode;
    };
    void SaveByQtDialog(const std::vector<TUlozeni>& cases, const QString& GCodeType)
    {
        for (const TUlozeni& c : cases) {
            SCOPED_TRACE(c.typed ? c.typed : "the proposed name");
            TFileDialogUser user;
            user.Filter = c.filter;
            user.Name = QString::fromUtf8(c.typed);
            user.Start();
            form->TB_UlozProj->click();
            user.Stop();
            ASSERT_TRUE(user.Seen);
            EXPECT_EQ(user.Filters, (QStringList{"Soubory projektu (*.3dt)", GCodeType}));
            EXPECT_TRUE(user.Refusals.isEmpty()) << user.Refusals.join('\n').toStdString();
            ASSERT_TRUE(fs::exists(dir / c.file));
            if (c.gcode)
                EXPECT_EQ(ReadAll(dir / c.file), "G0 X1\r\nM30");
            else
                EXPECT_EQ(ReadAll(dir / c.file).substr(0, 7), std::string("3dt-v.\0", 7));
        }
    }
    QImage BuildHalf(int row) { return Img(form->Modely->Obrazek(row)).copy(21, 0, 21, 15); }
    QImage Cell(int x) { return Img(form->Modely->MeshStatus()).copy(x, 0, 21, 15); }

    // A project of the models in the files, written as the program writes it.
    std::string Project(const std::string& profil, std::vector<core::TProjektModel> models)
    {
        core::TProjekt p;
        p.Verze = {1, 1, 0, 69};
        p.Profil = profil;
        p.Modely = std::move(models);
        return core::ZapisProjekt(p);
    }
    core::TProjektModel Entry(const std::string& file, bool stavet = true, bool start = false)
    {
        core::TProjektModel m;
        m.Soubor = (dir / file).string();
        m.Stavet = stavet;
        m.Start = start;
        return m;
    }

    TTestWindow win;
    fs::path dir;
    ui::TForm1* form = nullptr;
    platform::TRecordingDialogs* dialogs = nullptr;
};

TEST_F(ProjektUiTest, SavedProjectOpensAgainWithProfileModelsPlacementsAndFlags)
{
    Open();
    LoadByDialog(dir / "cube.stl");
    LoadByDialog(dir / "START_cube.stl");
    ASSERT_EQ(Count(), 2);
    // The first: moved, turned and scaled unequally (lock opened), then avoided.
    Select(0);
    form->TB_Zamek->click();
    Type(form->E_PolX, "12.5");
    Type(form->E_PolY, "-7.25");
    Type(form->E_RotZ, "30");
    Type(form->E_MerX, "2");
    Type(form->E_MerY, "0.5");
    Type(form->E_MerZ, "1.25");
    form->TB_STLnestav->click();
    EXPECT_FLOAT_EQ(M(0).Meritko.Y, 0.5f);
    ChooseProfile("ABS");
    const std::vector<core::TMesh> before = {M(0), M(1)};
    dialogs->Clear();

    const fs::path f = dir / "arrangement.3dt";
    Save(f);
    ASSERT_EQ(dialogs->DialogsRun.size(), 1u);
    const platform::TFileDialog& sd = dialogs->DialogsRun[0];
    EXPECT_EQ(sd.Title, "Uložení souboru");
    EXPECT_EQ(sd.DefaultExt, "3dt");
    EXPECT_EQ(sd.Filter, "Soubory projektu (*.3dt)|*.3dt");
    EXPECT_EQ(sd.FilterIndex, 1);
    EXPECT_EQ(sd.InitialDir, dir.string() + "/");
    EXPECT_EQ(sd.FileName, "START_cube.3dt");  // the last opened file's name
    EXPECT_TRUE(dialogs->Questions.empty());
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(dialogs->BusyDepth, 0);
    ASSERT_TRUE(fs::exists(f));

    ChooseProfile("PLA");
    dialogs->Clear();
    OpenProject(f);
    const platform::TFileDialog& od = dialogs->DialogsRun.at(0);
    EXPECT_EQ(od.Title, "Otevření souboru projektu");
    EXPECT_EQ(od.DefaultExt, "3dt");
    EXPECT_EQ(od.Filter, "Soubory projektu (*.3dt)|*.3dt|Všechny soubory (*.*)|*.*");
    EXPECT_EQ(od.FilterIndex, 1);
    EXPECT_EQ(od.FileName, "");
    EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Texts().front();
    EXPECT_EQ(dialogs->BusyDepth, 0);
    EXPECT_EQ(form->OpenDialog.FileName, f.string());
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("ABS"));
    EXPECT_DOUBLE_EQ(form->TiskPar().TlVrstvy, 0.3);

    ASSERT_EQ(Count(), 2);
    ASSERT_EQ(form->LB_Mesh->count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(M(i).Soubor, before[static_cast<size_t>(i)].Soubor);
        ExpectSameBits(M(i).Posun, before[static_cast<size_t>(i)].Posun);
        ExpectSameBits(M(i).Rotace, before[static_cast<size_t>(i)].Rotace);
        ExpectSameBits(M(i).Meritko, before[static_cast<size_t>(i)].Meritko);
        EXPECT_EQ(M(i).Stavet, before[static_cast<size_t>(i)].Stavet);
        EXPECT_EQ(M(i).Start, before[static_cast<size_t>(i)].Start);
        // The scene takes the stored placement.
        const scene::TMatrix4f want = core::MaticeModelu(M(i));
        EXPECT_EQ(M(i).DC_Mesh->AbsoluteMatrix(), want);
        EXPECT_TRUE(form->LB_Mesh->item(i)->isSelected());
    }
    EXPECT_EQ(BuildHalf(0), Cell(66));
    EXPECT_EQ(BuildHalf(1), Cell(88));
}

TEST_F(ProjektUiTest, ProjectMovedWithItsModelsFindsThemInItsFolder)
{
    Open();
    const fs::path a = dir / "a";
    fs::create_directories(a);
    fs::copy_file(dir / "cube.stl", a / "cube.stl");
    WriteAll(a / "p.3dt", Project("PLA", {core::TProjektModel{(a / "cube.stl").string()}}));
    const fs::path b = dir / "moved elsewhere";
    fs::rename(a, b);
    form->NactiProjekt((b / "p.3dt").string());
    EXPECT_TRUE(dialogs->Messages.empty());
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(M(0).Soubor, (b / "cube.stl").string());
}

TEST_F(ProjektUiTest, ZeroModelsLoadTheProfileAndLeaveTheListEmpty)
{
    Open();
    LoadByDialog(dir / "cube.stl");
    WriteAll(dir / "empty.3dt", Project("ABS", {}));
    OpenProject(dir / "empty.3dt");
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(form->LB_Mesh->count(), 0);
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("ABS"));
}

TEST_F(ProjektUiTest, ProfileDifferingInLetterCaseIsRefused)
{
    Open();
    WriteAll(dir / "p.3dt", Project("abs", {Entry("cube.stl")}));
    form->NactiProjekt((dir / "p.3dt").string());
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Profil parametrů tisku 'abs' nebyl nalezen!"});
    EXPECT_EQ(dialogs->Messages[0].Kind, TMsgKind::Error);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("PLA"));
}

TEST_F(ProjektUiTest, StoredFlagsReplaceTheDerivedOnes)
{
    Open();
    WriteAll(dir / "p.3dt", Project("PLA", {Entry("cube.stl", true, true), Entry("START_cube.stl", false, false),
                                            Entry("cube.stl", true, false)}));
    form->NactiProjekt((dir / "p.3dt").string());
    ASSERT_EQ(Count(), 3);
    EXPECT_TRUE(M(0).Start);
    EXPECT_FALSE(M(1).Start);
    EXPECT_FALSE(M(1).Stavet);
    EXPECT_EQ(BuildHalf(0), Cell(88));
    EXPECT_EQ(BuildHalf(1), Cell(66));
    EXPECT_EQ(BuildHalf(2), Cell(44));
}

TEST_F(ProjektUiTest, DamagedProjectKeepsWhatWasLoaded)
{
    Open();
    const std::string bytes = Project("PLA", {Entry("cube.stl"), Entry("cube_z5.stl")});
    // Cut inside the second model's path.
    const size_t cut = 15 + 4 + 2 + 2 + (dir / "cube.stl").string().size() + 1 + 50 + 2 + 5;
    WriteAll(dir / "cut.3dt", bytes.substr(0, cut));
    form->NactiProjekt((dir / "cut.3dt").string());
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Kind, TMsgKind::Error);
    EXPECT_EQ(dialogs->Messages[0].Text,
              "Soubor projektu 'cut.3dt' je poškozený: soubor končí uprostřed cesty 2. modelu (bajt " +
                  std::to_string(cut - 5) + ").");
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(form->LB_Mesh->count(), 1);
    EXPECT_EQ(dialogs->BusyDepth, 0);

    // A model that cannot be read is reported by the loading and ends the reading.
    fs::copy_file(kFix + "/models/broken.stl", dir / "broken.stl");
    WriteAll(dir / "broken.3dt", Project("PLA", {Entry("broken.stl"), Entry("cube.stl")}));
    dialogs->Clear();
    form->NactiProjekt((dir / "broken.3dt").string());
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Soubor má nestandardní formát!"});
    EXPECT_EQ(Count(), 1);
}

TEST_F(ProjektUiTest, CommandLineModelKeepsItsPlacementBesideAProject)
{
    core::TProjektModel moved = Entry("cube.stl");
    // 1e-8 agrees with the next model's 0 within 1e-7: placing the models
    // together through the boxes would round it away.
    moved.Posun = {1e-8f, 2.71828f, 0, 1};
    moved.Meritko = {1.5f, 1.5f, 1.5f, 1};
    WriteAll(dir / "p.3dt", Project("PLA", {moved, Entry("cube_z5.stl")}));
    Open(ui::TCommandLine({(dir / "START_cube.stl").string(), (dir / "p.3dt").string()}));
    EXPECT_TRUE(dialogs->Messages.empty());
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(M(0).Posun, (scene::TVector4f{0, 0, 0, 1}));
    EXPECT_EQ(M(0).Meritko, (scene::TVector4f{1, 1, 1, 1}));
    ExpectSameBits(M(1).Posun, moved.Posun);
    ExpectSameBits(M(1).Meritko, moved.Meritko);
    EXPECT_EQ(M(2).Posun, (scene::TVector4f{0, 0, 0, 1}));  // as stored, not put down anew
    EXPECT_EQ(form->OpenDialog.FileName, (dir / "p.3dt").string());
}

// A model named relatively on the command line is stored by its absolute
// path, links in it kept: the project opens from any folder.
TEST_F(ProjektUiTest, RelativeCommandLineNameIsStoredAbsolute)
{
    fs::create_directories(dir / "real");
    fs::copy_file(dir / "cube.stl", dir / "real/kostka.stl");
    fs::create_directory_symlink("real", dir / "link");
    const fs::path start = fs::current_path();
    fs::current_path(dir);  // where the user started the program
    Open(ui::TCommandLine(std::vector<std::string>{"kostka.stl", "./link/kostka.stl", " link//kostka.stl "}));
    fs::current_path(start);
    ASSERT_EQ(Count(), 2) << dialogs->Texts().front();
    EXPECT_EQ(M(0).Soubor, (dir / "link/kostka.stl").string());
    EXPECT_EQ(M(1).Soubor, (dir / "link/kostka.stl").string());
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Soubor 'kostka.stl' nenalezen!"});
    EXPECT_EQ(form->OpenDialog.InitialDir, (dir / "link").string() + "/");
    EXPECT_EQ(form->SaveDialog.InitialDir, (dir / "link").string() + "/");

    fs::create_directories(dir / "elsewhere");
    Save(dir / "elsewhere/p.3dt");
    const std::string bytes = ReadAll(dir / "elsewhere/p.3dt");
    EXPECT_NE(bytes.find('\0' + (dir / "link/kostka.stl").string() + '\0'), std::string::npos);
    dialogs->Clear();
    OpenProject(dir / "elsewhere/p.3dt");
    EXPECT_TRUE(dialogs->Messages.empty());
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(M(0).Soubor, (dir / "link/kostka.stl").string());
}

// A folder under a project's name is said to be one, wherever it is named:
// on the command line (the other names are still opened), dropped, or passed
// by an open dialog. Qt's own open dialog opens a folder typed in it instead
// of passing it.
TEST_F(ProjektUiTest, FolderGivenAsAProjectSaysSo)
{
    const fs::path folder = dir / "slozka.3dt";
    fs::create_directories(folder);
    const std::string said = "Soubor '" + folder.string() + "' nelze otevřít: je to složka, ne soubor.";
    const std::string saidByReader = "Soubor projektu 'slozka.3dt' nelze otevřít: je to složka, ne soubor.";
    Open(std::vector<std::string>{(dir / "cube.stl").string(), folder.string(), (dir / "START_cube.stl").string()});
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{said});
    EXPECT_EQ(dialogs->Messages.at(0).Kind, TMsgKind::Error);
    ASSERT_EQ(Count(), 2);

    const auto dropped = [&](const fs::path& what) {
        dialogs->Clear();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(what.string()))});
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form, &drop);
        EXPECT_TRUE(drop.isAccepted());
        QCoreApplication::processEvents();  // a drop loads once the drag is over
        return dialogs->Texts();
    };
    EXPECT_EQ(dropped(folder), std::vector<std::string>{saidByReader});
    EXPECT_EQ(Count(), 2);
    // A folder under a model's name is no model "of a nonstandard format".
    const fs::path modelFolder = dir / "slozka.stl";
    fs::create_directories(modelFolder);
    EXPECT_EQ(dropped(modelFolder),
              std::vector<std::string>{"Soubor 'slozka.stl' nelze otevřít: je to složka, ne soubor."});
    EXPECT_EQ(Count(), 2);

    dialogs->Clear();
    OpenProject(folder);
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{saidByReader});
    EXPECT_EQ(Count(), 2);
    win.form.reset();

    // Qt's open dialog, the name typed and Enter pressed.
    TTestWindow real;
    fs::create_directories(fs::path(real.SettingsFile()).parent_path());
    fs::copy_file(win.SettingsFile(), real.SettingsFile());
    ASSERT_TRUE(real.Open({}, true));
    real.form->Modely->NactiSTL((dir / "cube.stl").string());
    TFileDialogUser user;
    user.Name = QStringLiteral("slozka.3dt");
    user.Start();
    real.form->TB_OtevriProj->click();
    user.Stop();
    EXPECT_TRUE(user.Seen);
    EXPECT_TRUE(user.Refusals.isEmpty()) << user.Refusals.join('\n').toStdString();
    EXPECT_EQ(real.form->Modely->MeshList.size(), 1u);
}

// The open command replaces the arrangement only with a project it can use:
// a name that is not there, a file that is no project or is for another
// version, or a profile not in the list leave the models and head paths as
// they were. Once the header and the profile are accepted, the models go and
// a damaged entry keeps those read before it.
TEST_F(ProjektUiTest, UnusableProjectLeavesTheArrangement)
{
    Open();
    LoadByDialog(dir / "cube.stl");
    LoadByDialog(dir / "cube_z5.stl");
    form->TB_STLrezy->click();
    ASSERT_FALSE(form->Lines.empty());
    const size_t paths = form->Lines.size();
    const std::string good = Project("ABS", {Entry("START_cube.stl"), Entry("cube.stl")});
    std::string version = good;
    version[9] = static_cast<char>(version[9] + 1);
    std::string reserved = good;
    reserved[11] = 1;
    fs::create_directories(dir / "folder.3dt");
    struct Case {
        const char* file;
        std::optional<std::string> bytes;  // none: no such file (or a folder)
        std::string message;
    };
    const std::vector<Case> cases = {
        {"typo.3dt", std::nullopt, "Soubor projektu 'typo.3dt' nelze otevřít."},
        {"folder.3dt", std::nullopt, "Soubor projektu 'folder.3dt' nelze otevřít: je to složka, ne soubor."},
        {"short.3dt", good.substr(0, 14), "Soubor projektu nemá správný formát!"},
        {"text.3dt", std::string("G0 X1\nG1 Y2\nM30\n"), "Soubor projektu nemá správný formát, nebo je pro jinou verzi programu!"},
        {"version.3dt", version, "Soubor projektu nemá správný formát, nebo je pro jinou verzi programu!"},
        {"reserved.3dt", reserved, ""},
        {"profile.3dt", Project("PETG", {Entry("START_cube.stl")}), "Profil parametrů tisku 'PETG' nebyl nalezen!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.bytes) WriteAll(dir / c.file, *c.bytes);
        dialogs->Clear();
        OpenProject(dir / c.file);
        EXPECT_EQ(dialogs->Texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        ASSERT_EQ(Count(), 2);
        EXPECT_EQ(form->LB_Mesh->count(), 2);
        EXPECT_EQ(M(0).Soubor, (dir / "cube.stl").string());
        EXPECT_EQ(form->Lines.size(), paths);
        EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("PLA"));
        EXPECT_EQ(dialogs->BusyDepth, 0);
    }
    // The same reading for a project named on the command line or dropped.
    dialogs->Clear();
    form->Modely->PretazeniSouboru({(dir / "profile.3dt").string()});
    QCoreApplication::processEvents();  // a drop may load once the drag is over
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Profil parametrů tisku 'PETG' nebyl nalezen!"});
    EXPECT_EQ(Count(), 2);

    // Accepted, then damaged in the second entry: the first stays.
    WriteAll(dir / "cut.3dt", good.substr(0, good.size() - 51));
    dialogs->Clear();
    OpenProject(dir / "cut.3dt");
    ASSERT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_TRUE(dialogs->Messages[0].Text.starts_with("Soubor projektu 'cut.3dt' je poškozený:")) << dialogs->Texts()[0];
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(form->LB_Mesh->count(), 1);
    EXPECT_EQ(M(0).Soubor, (dir / "START_cube.stl").string());
    EXPECT_TRUE(form->Lines.empty());
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("ABS"));
}

TEST_F(ProjektUiTest, SaveDialogOffersGCodeOnlyWithAListing)
{
    Open();
    form->TB_UlozProj->click();  // cancelled
    ASSERT_EQ(dialogs->DialogsRun.size(), 1u);
    EXPECT_EQ(dialogs->DialogsRun[0].Filter, "Soubory projektu (*.3dt)|*.3dt");
    EXPECT_EQ(dialogs->DialogsRun[0].FileName, ".3dt");  // no file opened yet
    EXPECT_EQ(dialogs->BusyCalls, 0);

    form->M_Gkod->SetText(QStringLiteral("G0 X1"));
    form->TB_UlozProj->click();
    EXPECT_EQ(dialogs->DialogsRun[1].Filter, "Soubory projektu (*.3dt)|*.3dt|Soubory G-kódu (*.nc)|*.nc");
    EXPECT_EQ(dialogs->BusyCalls, 0);
}

TEST_F(ProjektUiTest, ExtensionDecidesBetweenGCodeAndProject)
{
    Open();
    // An empty listing saved under the G-code extension is an empty file.
    Save(dir / "empty.nc");
    EXPECT_TRUE(dialogs->Messages.empty());
    EXPECT_EQ(ReadAll(dir / "empty.nc"), "");

    form->M_Gkod->SetText(QStringLiteral("; Tisk: čeština\nG0 X1\n\nM30"));
    Save(dir / "x.nc");
    EXPECT_EQ(ReadAll(dir / "x.nc"), "; Tisk: \xC4\x8D" "e\xC5\xA1tina\r\nG0 X1\r\n\r\nM30");
    // Letter case counts: ".NC" is not the extension "nc".
    Save(dir / "y.NC");
    EXPECT_EQ(ReadAll(dir / "y.NC").substr(0, 7), std::string("3dt-v.\0", 7));
    EXPECT_TRUE(dialogs->Messages.empty());
}

// In Qt's own save dialog the file type picked decides the extension of a
// name typed without one, and with it what is written.
TEST_F(ProjektUiTest, ChosenFileTypeDecidesWhatANameWithoutExtensionSaves)
{
    ASSERT_TRUE(win.Open({}, true));
    form = win.form.get();
    form->Modely->NactiSTL((dir / "cube.stl").string());
    form->OpenDialog.FileName = (dir / "cube.stl").string();  // as the open dialog leaves it
    form->M_Gkod->SetText(QStringLiteral("G0 X1\nM30"));
    SaveByQtDialog(
        {
            {1, "vystup", "vystup.nc", true},
            {0, "projekt", "projekt.3dt", false},
            {1, "jinak.3dt", "jinak.3dt", false},  // a typed extension decides
            {0, "kod.nc", "kod.nc", true},
        },
        QStringLiteral("Soubory G-kódu (*.nc)"));
    // Nothing else was written: the models' file and the four saved.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3 + 4);
}

// At a first start the G-code extension is empty: the G-code type then
// saves the listing under the name as typed, not a project named after it.
TEST_F(ProjektUiTest, GCodeTypeAtAFirstStartSavesTheListingUnderTheTypedName)
{
    fs::remove(win.SettingsFile());
    TFileDialogUser start;  // closes the start-up's message box
    start.Start();
    ASSERT_TRUE(win.Open({}, true));
    start.Stop();
    EXPECT_EQ(start.Refusals, QStringList{"Soubor s parametry tisku 'Param.cfg' nebyl nalezen!"});
    form = win.form.get();
    ASSERT_EQ(form->TiskPar().Pripona, "");
    form->Modely->NactiSTL((dir / "cube.stl").string());
    form->OpenDialog.FileName = (dir / "cube.stl").string();  // as the open dialog leaves it
    form->M_Gkod->SetText(QStringLiteral("G0 X1\nM30"));
    SaveByQtDialog(
        {
            {1, "first_start", "first_start", true},
            {1, "tecka.", "tecka.", true},
            {0, "projekt", "projekt.3dt", false},
            {1, "jinak.3dt", "jinak.3dt", false},  // a typed extension decides
            {1, nullptr, "cube", true},  // the proposed "cube.3dt" loses its extension
        },
        QStringLiteral("Soubory G-kódu (*.)"));
    EXPECT_FALSE(fs::exists(dir / "first_start.3dt"));
    // Nothing else was written: the models' files and the five saved.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3 + 5);
}

TEST_F(ProjektUiTest, OverwriteQuestion)
{
    Open();
    WriteAll(dir / "old.3dt", "old");
    dialogs->Answers = {false};
    Save(dir / "old.3dt");
    EXPECT_EQ(dialogs->Questions, std::vector<std::string>{"Soubor již existuje. Chcete ho přepsat?"});
    EXPECT_EQ(ReadAll(dir / "old.3dt"), "old");
    EXPECT_EQ(dialogs->BusyCalls, 0);

    dialogs->Answers = {true};
    Save(dir / "old.3dt");
    EXPECT_EQ(ReadAll(dir / "old.3dt").substr(0, 6), "3dt-v.");
}

// Past the file-size limit the window's save fails with its message, the old
// file stays and no temporary file is left. The limit is set only in a child
// process, which runs this test again up to the save, as a limit set by the
// user's shell would be; the signal such a write raises is left to what the
// program's own start-up does with it.
TEST_F(ProjektUiTest, SavePastTheFileSizeLimitKeepsTheOldFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Open();
    LoadByDialog(dir / "cube.stl");
    WriteAll(dir / "p.3dt", "old");
    auto saveWithLimit = [this] {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t before = limit.rlim_cur;
        limit.rlim_cur = 20;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        Save(dir / "p.3dt");
        // The report goes to a file too.
        limit.rlim_cur = before;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string want = "Soubor '" + (dir / "p.3dt").string() +
                                 "' se nepodařilo uložit: soubor je příliš velký. Původní soubor zůstal beze změny.";
        std::string wrong;
        if (dialogs->Texts() != std::vector<std::string>{want}) wrong += " messages";
        if (dialogs->Messages.empty() || dialogs->Messages[0].Kind != TMsgKind::Error) wrong += " kind";
        if (ReadAll(dir / "p.3dt") != "old") wrong += " content";
        if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 4) wrong += " files";
        if (dialogs->BusyDepth != 0) wrong += " cursor";
        std::fprintf(stderr, "%s\n", wrong.empty() ? "saved cleanly" : ("wrong:" + wrong).c_str());
        std::fflush(stderr);
        win.tmp.remove();
        std::_Exit(wrong.empty() ? 0 : 1);
    };
    EXPECT_EXIT(saveWithLimit(), ::testing::ExitedWithCode(0), "saved cleanly");
}

// A pipe under the chosen name is refused and stays a pipe; a link whose
// target is not there yet is written where it points.
TEST_F(ProjektUiTest, SaveTargetsThatAreNoPlainFile)
{
    Open();
    LoadByDialog(dir / "cube.stl");
    form->M_Gkod->SetText(QStringLiteral("G0 X1"));
    const fs::path fifo = dir / "fifo.nc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    dialogs->Clear();
    Save(fifo);
    EXPECT_TRUE(dialogs->Questions.empty());
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Soubor '" + fifo.string() +
                                                         "' se nepodařilo uložit: je to pojmenovaná roura, ne "
                                                         "obyčejný soubor."});
    EXPECT_TRUE(fs::is_fifo(fifo));

    fs::create_symlink("out/later.nc", dir / "link.nc");
    fs::create_directories(dir / "out");
    dialogs->Clear();
    Save(dir / "link.nc");
    EXPECT_TRUE(dialogs->Messages.empty()) << dialogs->Texts().front();
    EXPECT_TRUE(fs::is_symlink(dir / "link.nc"));
    EXPECT_EQ(ReadAll(dir / "out/later.nc"), "G0 X1");
}

TEST_F(ProjektUiTest, OverlongProfileNameIsRefusedBeforeWriting)
{
    Open();
    // The box holds at most 32767 characters; as UTF-8 these are 90000 bytes.
    form->CB_Profily->setEditText(QString(30000, QChar(0x20AC)));
    Save(dir / "long.3dt");
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Projekt nelze uložit: název profilu je delší než 65534 bajtů."});
    EXPECT_FALSE(fs::exists(dir / "long.3dt"));
}

TEST_F(ProjektUiTest, CzechPathRoundTrips)
{
    Open();
    const fs::path cz = dir / "Žluťoučký kůň" / "díl č. 1.stl";
    fs::create_directories(cz.parent_path());
    fs::copy_file(dir / "cube.stl", cz);
    LoadByDialog(cz);
    Save(dir / "cz.3dt");
    OpenProject(dir / "cz.3dt");
    EXPECT_TRUE(dialogs->Messages.empty());
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(M(0).Soubor, cz.string());
    EXPECT_EQ(form->LB_Mesh->item(0)->text(), QStringLiteral("díl č. 1.stl"));
}

// ---- statistics

class StatistikaUiTest : public ProjektUiTest {
protected:
    QStringList Figures()
    {
        QStringList r;
        WhileModal([&r](QWidget* w) {
            auto* f = qobject_cast<ui::TForm2*>(w);
            ASSERT_NE(f, nullptr);
            r << f->L_PocVrstev->text() << f->L_PocPolygonu->text() << f->L_PocBodu->text() << f->L_Delka->text();
            QTest::mouseClick(f->Button1, Qt::LeftButton);
        });
        form->PanelCisel->show();
        form->P_Stat->show();
        QTest::mouseClick(form->P_Stat, Qt::LeftButton);
        return r;
    }
};

TEST_F(StatistikaUiTest, DialogShowsTheFiguresOfTheHeadPaths)
{
    Open();
    ui::TForm2* f = form->Form2();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Statistika"));
    EXPECT_EQ(f->size(), QSize(343, 167));
    EXPECT_EQ(f->Button1->geometry(), QRect(134, 128, 75, 25));
    EXPECT_EQ(f->L_Delka->pos(), QPoint(216, 88));
    // Each caption ends before its value begins.
    int captions = 0;
    for (const QLabel* l : f->findChildren<QLabel*>())
        if (l->x() == 24) {
            ++captions;
            EXPECT_LT(l->x() + l->width(), 216) << l->text().toStdString();
        }
    EXPECT_EQ(captions, 4);

    EXPECT_EQ(Figures(), (QStringList{"0", "0", "0", "0.000 m"}));
    EXPECT_EQ(f->result(), QDialog::Accepted);

    // Three layers, the last with travels only; a Czech locale does not
    // change the decimal point.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool czech = std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    form->Drahy = {TestDraha(1, 0, 100, 2), TestDraha(1, 1, 400, 9), TestDraha(2, 1, 487.1, 4),
                   TestDraha(3, 0, 0.5, 2)};
    EXPECT_EQ(Figures(), (QStringList{"3", "2", "13", "0.988 m"}));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(czech) << "the Czech locale was not there to test with";
    form->Drahy.clear();
}

// ---- about box

TEST_F(ProjektUiTest, AboutBox)
{
    Open();
    ui::TForm3* f = form->Form3();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("O programu"));
    EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(f->L_Verze->text(), QStringLiteral("Verze: 1.1.0.69, 2023 - 2025"));
    std::uint8_t v[4] = {9, 9, 9, 9};
    ui::TForm3::PrectiVerziSW(QCoreApplication::applicationFilePath(), v[0], v[1], v[2], v[3]);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{1, 1, 0, 69}));
    ui::TForm3::PrectiVerziSW(QString::fromStdString((dir / "cube.stl").string()), v[0], v[1], v[2], v[3]);
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{0, 0, 0, 0}));

    // The notice: Czech, a blank line, English; the box's height follows it.
    const QStringList lines = f->L_Lic->text().split('\n');
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[3].isEmpty());
    // Everything fits: the heading texts inside the white frame, the maker
    // and the author side by side, the notice inside the box.
    for (const QLabel* l : {f->L_Nazev, f->L_Popis, f->L_Verze, f->L_Vyrobce, f->L_Autor}) {
        EXPECT_GE(l->x(), 22) << l->text().toStdString();
        EXPECT_LE(l->x() + l->width(), 441) << l->text().toStdString();
    }
    EXPECT_LT(f->L_Vyrobce->x() + f->L_Vyrobce->width(), f->L_Autor->x());
    EXPECT_EQ(f->L_Autor->x() + f->L_Autor->width(), 429);
    EXPECT_GE(f->L_Lic->x(), 0);
    EXPECT_EQ(f->L_Lic->x(), (463 - f->L_Lic->width()) / 2);
    EXPECT_EQ(f->L_Verze->x(), (463 - f->L_Verze->width()) / 2);
    EXPECT_EQ(f->B_OK->y(), f->L_Lic->y() + f->L_Lic->height() + 20);
    EXPECT_EQ(f->B_OK->size(), QSize(70, 25));
    EXPECT_EQ(f->width(), 463);
    EXPECT_EQ(f->height(), f->B_OK->y() + 25 + 20);
    EXPECT_TRUE(f->E_Kontakt->isReadOnly());
    EXPECT_TRUE(f->E_Kontakt->text().endsWith(QStringLiteral("@example.org")));

    // OK through the tool button, Esc even while a control has the focus.
    WhileModal([f](QWidget* w) {
        EXPECT_EQ(w, f);
        QTest::mouseClick(f->B_OK, Qt::LeftButton);
    });
    form->TB_Info->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(f->isVisible());
    WhileModal([f](QWidget*) {
        f->E_Kontakt->setFocus();
        QTest::keyClick(f->E_Kontakt, Qt::Key_Escape);
    });
    form->TB_Info->click();
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_FALSE(f->isVisible());
}

}  // namespace
