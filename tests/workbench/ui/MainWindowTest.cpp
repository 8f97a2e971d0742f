/*
 * Starts the main form TForm1 with a private per-user settings folder and program folder, then
 * checks settings files, profiles, mouse-binding check boxes, command-line loading, focus exits,
 * view framing, wheel handling, layout and the splitter. Each test builds the form through Make,
 * which hands it a recording dialog object, so messages are read back instead of shown.
 * TWatchedForm replaces the two loaders with recorders, so command-line handling is checked
 * without loading files. Settings are read while the form is constructed and written when it is
 * closed, which is why most tests inspect files only after close().
 */
#include "workbench/ui/Unit1.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"

#include "controls/RealEdit.h"
#include "platform/IniFile.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/Startup.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QListWidget>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using core::TShiftMember;
using core::TShiftState;

namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders, then writes the text; the temporary stream is flushed and
// closed at the end of the statement.
void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Remembers what the command line handed to the loaders.
class TWatchedForm : public ui::TForm1 {
public:
    using ui::TForm1::TForm1;
    std::vector<std::string> Stl, Projekty;
    // Records the name instead of loading, so no file content is parsed.
    void NactiSTL(const std::string& s) override { Stl.push_back(s); }
    void NactiProjekt(const std::string& s) override { Projekty.push_back(s); }
};

// Each test gets its own application-data folder and program folder.
class MainWindowTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME points the per-user settings folder into the temporary folder, so no test
    // touches a real configuration.
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        appData_ = fs::path(tmp_.path().toStdString()) / "config";
        exe_ = fs::path(tmp_.path().toStdString()) / "bin";
        fs::create_directories(appData_);
        fs::create_directories(exe_);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(appData_.string()));
        // ZakazZmen is a global, so each test sets it rather than inheriting what an earlier form
        // left.
        ui::ZakazZmen = true;  // as at the program's load
    }

    std::unique_ptr<TWatchedForm> Make(QStringList args = {}) { return Make(ui::TCommandLine(args)); }
    // The raw pointer is taken before ownership moves into the form, so tests can read the
    // recorded messages; the program path ends with a slash.
    std::unique_ptr<TWatchedForm> Make(ui::TCommandLine args)
    {
        auto d = std::make_unique<platform::TRecordingDialogs>();
        dialogs_ = d.get();
        return std::make_unique<TWatchedForm>(std::move(args), std::move(d), exe_.string() + "/");
    }

    // ASSERT in a helper only returns from the helper; the calling test keeps running with the
    // failure recorded.
    static void Show(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    // Settings file in the per-user folder; ExeFile is the one beside the program.
    fs::path UserFile() const { return appData_ / "Morvelan" / "Param.cfg"; }
    fs::path ExeFile() const { return exe_ / "Param.cfg"; }

    // Clicks on the caption's start: a stretched box does not react to clicks beside its text.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2)); }

    template <class T>
    static T* Find(QWidget& form, const char* name)
    {
        // Finds a child by object name and records a failure naming it when missing; callers then
        // use the pointer directly.
        T* w = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QTemporaryDir tmp_;
    fs::path appData_, exe_;
    platform::TRecordingDialogs* dialogs_ = nullptr;
};

// The four sets a form uses when no settings file exists, compared with ParSW below.
const TShiftState kPosun{TShiftMember::ssMiddle};
const TShiftState kRotace{TShiftMember::ssRight};
const TShiftState kVyber{TShiftMember::ssLeft, TShiftMember::ssCtrl};
const TShiftState kPosunObj{TShiftMember::ssLeft, TShiftMember::ssShift};

}  // namespace

TEST_F(MainWindowTest, FirstStartWithoutSettingsFileUsesTheFormAndCreatesTheFileAtClose)
{
    auto form = Make();
    // Exactly one error is recorded, during construction, for the missing file.
    ASSERT_EQ(dialogs_->Messages.size(), 1u);
    EXPECT_EQ(dialogs_->Messages[0].Kind, platform::TMsgKind::Error);
    EXPECT_EQ(dialogs_->Messages[0].Text, "Soubor s parametry tisku 'Param.cfg' nebyl nalezen!");
    // Construction releases the ZakazZmen set in SetUp.
    EXPECT_FALSE(ui::ZakazZmen);

    const core::TParSW& par = form->ParSWValue();
    EXPECT_EQ(par.Posun, kPosun);
    EXPECT_EQ(par.Rotace, kRotace);
    EXPECT_EQ(par.VyberMesh, kVyber);
    EXPECT_EQ(par.PosunMesh, kPosunObj);
    EXPECT_EQ(par.SmerZoom, -1);
    EXPECT_TRUE(par.OrtoProj);
    EXPECT_FALSE(par.SystCesta);
    EXPECT_TRUE(form->RB_CestaPrg->isChecked());
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("Výchozí"));
    // Drops are accepted while the form is open; close turns this off, as checked below.
    EXPECT_TRUE(form->acceptDrops());

    Show(*form);
    // Nothing is written before close.
    EXPECT_FALSE(fs::exists(UserFile()));
    form->close();
    EXPECT_FALSE(form->acceptDrops());
    ASSERT_TRUE(fs::exists(UserFile()));
    EXPECT_FALSE(fs::exists(ExeFile()));
    platform::TIniFile ini(UserFile().string());
    // Saved forms of the default sets: 16 for middle alone, 8 for right alone, 34 for left with
    // Ctrl and 33 for left with Shift.
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Posun", 0), 16);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Rotace", 0), 8);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "VyberObj", 0), 34);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "PosunObj", 0), 33);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Zoom", 0), -1);
    EXPECT_EQ(ini.ReadString("nast_prg", "Orto", ""), "1");
    EXPECT_EQ(ini.ReadString("nast_prg", "AppData", ""), "0");
    // Exactly these keys, in this order, are written to the section.
    EXPECT_EQ(ini.ReadSection("nast_prg"),
              (std::vector<std::string>{"Posun", "Rotace", "VyberObj", "PosunObj", "Zoom", "Orto", "AppData"}));
    // The new file also gets the current parameters as the default profile.
    EXPECT_EQ(ini.ReadString("vychoziprofil", "Profil", ""), "Výchozí");
    EXPECT_TRUE(ini.SectionExists("Výchozí"));
    EXPECT_EQ(ini.ReadString("Výchozí", "PosuvXY", ""), "1500");
}

TEST_F(MainWindowTest, StartWithSettingsFileFillsProfilesAndShowsTheSettings)
{
    // Sections appear in a different order from the profile list below, with the two fixed
    // sections among them.
    WriteFile(UserFile(),
              "[Zeta]\nA=1\n[nast_prg]\nPosun=48\nRotace=64\nZoom=5\nOrto=0\n"
              "[vychoziprofil]\nProfil=beta\n[alfa]\nA=1\n[beta]\nA=1\n[Výchozí]\nA=1\n");
    auto form = Make();
    EXPECT_TRUE(dialogs_->Messages.empty());
    // Loading the default profile released the lock it set; the mouse boxes
    // were filled under the start-up lock, so they did not rebuild the settings
    // (checked on ParSW below).
    EXPECT_FALSE(ui::ZakazZmen);

    QStringList items;
    for (int i = 0; i < form->CB_Profily->count(); ++i) items << form->CB_Profily->itemText(i);
    // The list leaves out nast_prg and vychoziprofil and sorts without regard to letter case, so
    // "Zeta" comes after "Výchozí".
    EXPECT_EQ(items, (QStringList{"alfa", "beta", QStringLiteral("Výchozí"), "Zeta"}));
    EXPECT_EQ(form->CB_Profily->currentIndex(), 1);
    EXPECT_EQ(form->CB_Profily->currentText(), QStringLiteral("beta"));

    const core::TParSW& par = form->ParSWValue();
    // Posun=48 reads back as left plus middle, Rotace=64 as an empty set, Zoom=5 as direction 1
    // and Orto=0 as no orthographic projection; with no AppData key the user file still gives
    // SystCesta true.
    EXPECT_EQ(par.Posun, (TShiftState{TShiftMember::ssLeft, TShiftMember::ssMiddle}));
    EXPECT_TRUE(par.Rotace.Empty());
    EXPECT_EQ(par.SmerZoom, 1);
    EXPECT_FALSE(par.OrtoProj);
    EXPECT_TRUE(par.SystCesta);
    // Six boxes per row, one per set member; only Posun's left and middle should be ticked,
    // matching 48.
    const char* rows[2] = {"Posun", "Rotace"};
    const char* members[6] = {"L", "M", "R", "A", "C", "S"};
    for (const char* r : rows)
        for (const char* m : members) {
            const std::string name = std::string("CB_") + r + "_" + m;
            auto* cb = Find<QCheckBox>(*form, name.c_str());
            EXPECT_EQ(cb->isChecked(), name == "CB_Posun_L" || name == "CB_Posun_M") << name;
        }
    // CB_Zoom is ticked only for direction -1.
    EXPECT_FALSE(form->CB_Zoom->isChecked());
    EXPECT_FALSE(form->CB_OrtoProjekce->isChecked());
    EXPECT_TRUE(form->RB_AppData->isChecked());

    Show(*form);
    EXPECT_FALSE(ui::ZakazZmen);
    EXPECT_EQ(form->PageControl->currentWidget(), form->TS_CAD);
}

TEST_F(MainWindowTest, ProfileListWithoutUsableDefault)
{
    struct Case {
        const char* file;
        QStringList items;
        QString text;
    } cases[] = {
        // Only the two fixed sections: no profile at all.
        {"[nast_prg]\nZoom=1\n[vychoziprofil]\nProfil=nast_prg\n", {}, QStringLiteral("Výchozí")},
        // The default names no section, or differs in letter case.
        {"[nast_prg]\nZoom=1\n[vychoziprofil]\nProfil=Chybi\n[PLA]\nA=1\n", {"PLA"}, QStringLiteral("Výchozí")},
        {"[nast_prg]\nZoom=1\n[vychoziprofil]\nProfil=pla\n[PLA]\nA=1\n", {"PLA"}, QStringLiteral("Výchozí")},
    };
    for (const Case& c : cases) {
        WriteFile(UserFile(), c.file);
        auto form = Make();
        QStringList items;
        for (int i = 0; i < form->CB_Profily->count(); ++i) items << form->CB_Profily->itemText(i);
        EXPECT_EQ(items, c.items) << c.file;
        // With no matching profile nothing is selected, yet the box still shows the default
        // profile name as its text.
        EXPECT_EQ(form->CB_Profily->currentIndex(), -1) << c.file;
        EXPECT_EQ(form->CB_Profily->currentText(), c.text) << c.file;
    }
}

TEST_F(MainWindowTest, MouseBoxesAndSettingsRoundTrip)
{
    // Starts from the default sets in saved form, with Zoom=1 and AppData=1.
    WriteFile(UserFile(), "[nast_prg]\nPosun=16\nRotace=8\nVyberObj=34\nPosunObj=33\nZoom=1\nOrto=1\nAppData=1\n");
    auto form = Make();
    Show(*form);
    form->PageControl->setCurrentWidget(form->TS_NastPrg);
    QApplication::processEvents();
    // A click rebuilds all four sets from the boxes.
    Click(Find<QCheckBox>(*form, "CB_Rotace_L"));
    Click(Find<QCheckBox>(*form, "CB_PosMesh_S"));
    Click(Find<QCheckBox>(*form, "CB_VybMesh_A"));
    EXPECT_EQ(form->ParSWValue().Rotace, (TShiftState{TShiftMember::ssRight, TShiftMember::ssLeft}));
    EXPECT_EQ(form->ParSWValue().PosunMesh, (TShiftState{TShiftMember::ssLeft}));
    // Ticking CB_Zoom switches the direction to -1; unticking CB_OrtoProjekce clears orthographic
    // projection.
    Click(form->CB_Zoom);
    EXPECT_EQ(form->ParSWValue().SmerZoom, -1);
    Click(form->CB_OrtoProjekce);
    EXPECT_FALSE(form->ParSWValue().OrtoProj);
    form->close();

    platform::TIniFile ini(UserFile().string());
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Posun", 0), 16);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Rotace", 0), 40);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "VyberObj", 0), 38);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "PosunObj", 0), 32);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Zoom", 0), -1);
    // Defaults of 9 make sure the keys were written as 0 and 1 rather than left out.
    EXPECT_EQ(ini.ReadInteger("nast_prg", "Orto", 9), 0);
    EXPECT_EQ(ini.ReadInteger("nast_prg", "AppData", 9), 1);

    // A second form reads the saved file back into the same sets and boxes.
    auto again = Make();
    EXPECT_EQ(again->ParSWValue().VyberMesh,
              (TShiftState{TShiftMember::ssLeft, TShiftMember::ssCtrl, TShiftMember::ssAlt}));
    EXPECT_TRUE(Find<QCheckBox>(*again, "CB_VybMesh_A")->isChecked());
    EXPECT_TRUE(again->CB_Zoom->isChecked());
    EXPECT_FALSE(again->CB_OrtoProjekce->isChecked());
}

TEST_F(MainWindowTest, SettingsFileBesideTheProgramIsUsedOnlyWithAppDataZero)
{
    struct Case {
        const char* exeAppData;  // nullptr: no key
        bool usesExeFile;
    } cases[] = {{"0", true}, {"1", false}, {nullptr, false}};
    for (const Case& c : cases) {
        std::string exeBody = "[nast_prg]\nPosun=1\n";
        if (c.exeAppData) exeBody += std::string("AppData=") + c.exeAppData + "\n";
        WriteFile(ExeFile(), exeBody);
        WriteFile(UserFile(), "[nast_prg]\nPosun=2\nAppData=1\n");
        auto form = Make();
        // ShiftNaCislo turns the set back into its saved number, 1 or 2 as written.
        EXPECT_EQ(core::ShiftNaCislo(form->ParSWValue().Posun), c.usesExeFile ? 1 : 2) << c.usesExeFile;
        EXPECT_EQ(form->ParSWValue().SystCesta, !c.usesExeFile);
        EXPECT_EQ(form->RB_CestaPrg->isChecked(), c.usesExeFile);
    }
}

TEST_F(MainWindowTest, SwitchingToTheUserFolderMovesTheSettingsAtClose)
{
    // The program-folder file selects itself with AppData=0, and no user file exists yet.
    WriteFile(ExeFile(), "[nast_prg]\nPosun=1\nAppData=0\n");
    {
        auto form = Make();
        Show(*form);
        form->PageControl->setCurrentWidget(form->TS_NastPrg);
        ASSERT_FALSE(form->ParSWValue().SystCesta);
        // The choice changes ParSW at once, while the files change only at close.
        Click(form->RB_AppData);
        EXPECT_TRUE(form->ParSWValue().SystCesta);
        form->close();
    }
    platform::TIniFile exeIni(ExeFile().string());
    // The program-folder file keeps its settings and is only flagged AppData=1, so the next start
    // goes to the user file, which now holds the same settings.
    EXPECT_EQ(exeIni.ReadString("nast_prg", "AppData", ""), "1");
    EXPECT_EQ(exeIni.ReadInteger("nast_prg", "Posun", 0), 1);
    ASSERT_TRUE(fs::exists(UserFile()));
    platform::TIniFile userIni(UserFile().string());
    EXPECT_EQ(userIni.ReadInteger("nast_prg", "Posun", 0), 1);
    EXPECT_EQ(userIni.ReadString("nast_prg", "AppData", ""), "1");

    auto next = Make();
    EXPECT_TRUE(next->ParSWValue().SystCesta);
    // The next start finds the user file, so no missing-file message appears.
    EXPECT_TRUE(dialogs_->Messages.empty());
}

TEST_F(MainWindowTest, ChoosingTheProgramFolderWithoutAFileThereStaysInTheUserFolder)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    {
        auto form = Make();
        Show(*form);
        form->PageControl->setCurrentWidget(form->TS_NastPrg);
        Click(form->RB_CestaPrg);
        EXPECT_FALSE(form->ParSWValue().SystCesta);
        form->close();
    }
    // Nothing is created beside the program; the choice is stored as AppData=0 in the user file,
    // which later starts keep using while no program-folder file exists.
    EXPECT_FALSE(fs::exists(ExeFile()));
    EXPECT_EQ(platform::TIniFile(UserFile().string()).ReadString("nast_prg", "AppData", ""), "0");
    auto next = Make();
    EXPECT_FALSE(next->ParSWValue().SystCesta);
    EXPECT_TRUE(dialogs_->Messages.empty());
}

TEST_F(MainWindowTest, WithoutApplicationDataFolderNothingIsWrittenAnywhere)
{
    // Without XDG_CONFIG_HOME and HOME no per-user folder can be found; the working directory
    // moves into the temporary folder so that any relative write is caught by the scan below.
    qunsetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp_.path().toStdString());
    {
        auto form = Make();
        ASSERT_EQ(dialogs_->Texts(), std::vector<std::string>{"Soubor s parametry tisku 'Param.cfg' nebyl nalezen!"});
        Show(*form);
        form->close();
    }
    // HOME and the working directory are restored before the scan.
    fs::current_path(cwd);
    qputenv("HOME", home);
    std::vector<fs::path> found;
    // Any regular file anywhere under the temporary tree, the program folder included, fails the
    // test.
    for (const auto& e : fs::recursive_directory_iterator(tmp_.path().toStdString()))
        if (e.is_regular_file()) found.push_back(e.path());
    EXPECT_TRUE(found.empty());
}

TEST_F(MainWindowTest, CommandLineFiles)
{
    const fs::path dir = tmp_.path().toStdString();
    WriteFile(dir / "Model.STL", "solid x\nendsolid x\n");
    WriteFile(dir / "proj.3dt", "x");
    WriteFile(dir / "mesh.obj", "x");
    WriteFile(dir / "bezpripony", "x");
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    const std::string stl = (dir / "Model.STL").string();
    const std::string missing = (dir / "chybi.stl").string();
    // Arguments are trimmed of spaces and tabs, so the padded STL name is accepted and the blank
    // argument becomes an empty name.
    QStringList args{QString::fromStdString("  " + stl + " \t"), QString::fromStdString(missing),
                     QString::fromStdString((dir / "mesh.obj").string()),
                     QString::fromStdString((dir / "bezpripony").string()), QStringLiteral("   "),
                     QString::fromStdString((dir / "proj.3dt").string())};
    auto form = Make(args);
    ASSERT_TRUE(dialogs_->Messages.empty());
    Show(*form);

    // Only the .STL file reaches the STL loader, so the extension is matched without regard to
    // case, and the .3dt file goes to the project loader.
    EXPECT_EQ(form->Stl, std::vector<std::string>{stl});
    EXPECT_EQ(form->Projekty, std::vector<std::string>{(dir / "proj.3dt").string()});
    // One message per refused argument, in argument order: the missing file, the unsupported .obj,
    // the name without an extension, and the blank argument.
    EXPECT_EQ(dialogs_->Texts(), (std::vector<std::string>{
                                     "Soubor '" + missing + "' nenalezen!",
                                     "Typ souboru '.obj' není podporován.",
                                     "Typ souboru '' není podporován.",
                                     "Soubor '' nenalezen!",
                                 }));
    for (const auto& m : dialogs_->Messages) EXPECT_EQ(m.Kind, platform::TMsgKind::Error);
    // Every existing file becomes the last opened one, refused ones too.
    EXPECT_EQ(form->OpenDialog.FileName, (dir / "proj.3dt").string());
}

TEST_F(MainWindowTest, CommandLineNamesThatAreNotUtf8ReachTheLoadersAsGiven)
{
    const fs::path dir = tmp_.path().toStdString();
    // Raw bytes that are not valid UTF-8 go into argv directly.
    const std::string stl = (dir / "model\xff\xfe.stl").string();   // no UTF-8 at all
    const std::string proj = (dir / "projekt\xe9.3dt").string();     // Latin-1
    const std::string missing = (dir / "chyb\xed.stl").string();
    WriteFile(stl, "x");
    WriteFile(proj, "x");
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    char* argv[] = {const_cast<char*>("morvelan"), const_cast<char*>(stl.c_str()), const_cast<char*>(missing.c_str()),
                    const_cast<char*>(proj.c_str())};
    // FromArgv keeps each argument's bytes, so the loaders receive the names exactly as written to
    // disk.
    auto form = Make(ui::TCommandLine::FromArgv(4, argv));
    Show(*form);
    EXPECT_EQ(form->Stl, std::vector<std::string>{stl});
    EXPECT_EQ(form->Projekty, std::vector<std::string>{proj});
    EXPECT_EQ(dialogs_->Texts(), std::vector<std::string>{"Soubor '" + missing + "' nenalezen!"});
    EXPECT_EQ(form->OpenDialog.FileName, proj);
    // The temporary folder cannot see names that are not UTF-8 to remove them.
    fs::remove(stl);
    fs::remove(proj);
}

TEST_F(MainWindowTest, RefusedFileStillBecomesTheLastOpenedOne)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    const std::string obj = (fs::path(tmp_.path().toStdString()) / "mesh.obj").string();
    WriteFile(obj, "x");
    // The unsupported type is refused with a message, but its name still goes to the open dialog.
    auto form = Make({QString::fromStdString(obj)});
    Show(*form);
    EXPECT_EQ(form->OpenDialog.FileName, obj);
    EXPECT_TRUE(form->Stl.empty());
}

TEST_F(MainWindowTest, BoxLeftWhileADialogIsActiveStillRunsItsExit)
{
    // A command shows a dialog and then switches the page: the box that had
    // the focus runs its exit (here: E_PomerUsec keeps its value above one).
    TTestWindow win;
    ASSERT_TRUE(win.Open());
    ui::TForm1* form = win.form.get();
    form->PageControl->setCurrentWidget(form->TS_Nast3Dtisk);
    // E_PomerUsec keeps values above one; 0.5 is typed while it has the focus.
    controls::TRealEdit* e = form->Par->E_PomerUsec;
    e->setFocus();
    ASSERT_TRUE(e->hasFocus());
    e->setText(QStringLiteral("0.5"));

    QWidget dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Switching the page while another window is active must still run the box's exit, replacing
    // 0.5 with 1.001.
    form->PageControl->setCurrentWidget(form->TS_CAD);
    EXPECT_EQ(e->text(), QStringLiteral("1.001"));
    dialog.hide();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Returning to the form does not give the focus back, and the corrected value stays.
    EXPECT_FALSE(e->hasFocus());
    EXPECT_EQ(e->text(), QStringLiteral("1.001"));
    // The corrected value differs from the stored record, so the box gets the change colour.
    EXPECT_EQ(form->Par->Barva("E_PomerUsec"), ui::TParametry::BarvaZmeny()) << "marked against the record";
}

TEST_F(MainWindowTest, ViewPresetsAndWheelOnTheCadPage)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\nZoom=-1\nOrto=0\n");
    auto form = Make();
    Show(*form);
    QApplication::processEvents();
    scene::TCamera* cam = form->Camera;
    ASSERT_EQ(cam->CameraStyle, scene::csPerspective);
    // Distance from the camera to the target cube, which wheel zoom changes in perspective.
    auto distance = [&] {
        scene::TVector3f d = cam->AbsolutePosition() - form->TargetCube->AbsolutePosition();
        return std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    };
    auto wheel = [&](QWidget* target, int delta) {
        const QPoint local = target->rect().center();
        QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    const float before = distance();
    wheel(form->SceneViewer, 120);  // SmerZoom -1: one notch comes closer
    // Divided by 1.1, e.g. 500 becomes about 454.5; the tolerance is 1e-4 of the starting
    // distance.
    EXPECT_NEAR(distance(), before / 1.1f, before * 1e-4f);
    wheel(form->LB_Mesh, 120);  // outside the viewer nothing zooms
    EXPECT_NEAR(distance(), before / 1.1f, before * 1e-4f);

    // Switching to the orthographic projection frames the scene again.
    form->CB_OrtoProjekce->click();
    EXPECT_EQ(cam->CameraStyle, scene::csOrthogonal);
    EXPECT_TRUE(form->ParSWValue().OrtoProj);
    // TB_PohlXY centres the target on the model's box in X and Y at Z 0 and puts the camera at Z
    // 10000.
    form->TB_PohlXY->click();
    const scene::TAABB box = form->ModelCube->BoundingBoxAbsolute(true);
    const scene::TVector3f c = box.Center();
    EXPECT_FLOAT_EQ(form->TargetCube->Position().X, c.X);
    EXPECT_FLOAT_EQ(form->TargetCube->Position().Y, c.Y);
    EXPECT_FLOAT_EQ(form->TargetCube->Position().Z, 0);
    EXPECT_FLOAT_EQ(cam->Position().Z, 10000);
    const float m = static_cast<float>(std::min(form->SceneViewer->width(), form->SceneViewer->height()));
    const scene::TVector3f d = box.Size();
    // The focal length fits the box into the smaller viewer side: e.g. a 800x600 viewer and a
    // 100x50 box give 600 / 100 * 0.05 = 0.3.
    EXPECT_FLOAT_EQ(cam->FocalLength, m / std::max(d.X, d.Y) * 0.05f);
    const float f = cam->FocalLength;
    wheel(form->SceneViewer, 120);
    // In orthographic mode one notch scales the focal length by 1.05, so 0.3 becomes 0.315.
    EXPECT_FLOAT_EQ(cam->FocalLength, f * 1.05f);
}

// The window reaches its final size only after it was shown, as a maximized
// one does: the start-up view and a command line's model are framed for it.
TEST_F(MainWindowTest, StartViewIsFramedForTheViewsFinalSize)
{
    // The cube model from the fixture folder serves as the command-line model.
    const std::string cube = std::string(MORVELAN_FIXTURES) + "/models/cube.stl";
    ui::InitializeUnits();
    for (const char* orto : {"1", "0"}) {
        for (bool model : {false, true}) {
            SCOPED_TRACE(std::string("Orto=") + orto + (model ? ", command-line model" : ""));
            WriteFile(UserFile(), std::string("[nast_prg]\nAppData=1\nOrto=") + orto + "\n");
            auto d = std::make_unique<platform::TRecordingDialogs>();
            QStringList args;
            if (model) args << QString::fromStdString(cube);
            // A plain TForm1 without recorders, so a given model is really loaded.
            ui::TForm1 form(ui::TCommandLine(args), std::move(d), exe_.string() + "/");
            form.resize(700, 500);
            Show(form);
            const int w0 = form.SceneViewer->width();
            // Growing after the first show stands for a late maximize; the wait ends once the
            // viewer has taken the new width.
            form.resize(1200, 780);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.SceneViewer->width() > w0; }, 5000));
            scene::TCamera* cam = form.Camera;
            const float focal = cam->FocalLength;
            const scene::TVector3f pos = cam->AbsolutePosition(), target = form.TargetCube->AbsolutePosition();
            // What the framing for this size gives.
            if (model)
                form.NastavPohled(form.Modely->MeshList.at(0)->Mesh, 3);
            else
                form.TB_PohlISO->click();
            // Framing again by hand must give the same focal length, camera and target, which
            // shows the resize had already reframed the view.
            EXPECT_FLOAT_EQ(cam->FocalLength, focal);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(cam->AbsolutePosition()[i], pos[i], 1e-3f * std::abs(pos[i]) + 1e-3f) << i;
                EXPECT_NEAR(form.TargetCube->AbsolutePosition()[i], target[i], 1e-3f) << i;
            }

            // Once the user acted, a new size keeps the view as it is.
            QTest::keyClick(form.SceneViewer, Qt::Key_Shift);
            const scene::TVector3f kept = cam->AbsolutePosition();
            const float keptFocal = cam->FocalLength;
            const int w1 = form.SceneViewer->width();
            form.resize(900, 600);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.SceneViewer->width() < w1; }, 5000));
            EXPECT_FLOAT_EQ(cam->FocalLength, keptFocal);
            EXPECT_FLOAT_EQ(cam->AbsolutePosition().X, kept.X);
        }
    }
}

TEST_F(MainWindowTest, WheelOnParameterPageScrollsBySystemLines)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    auto form = Make();
    auto* tall = form->ScrollBox->widget();
    tall->setMinimumHeight(5000);
    Show(*form);
    form->PageControl->setCurrentWidget(form->TS_Nast3Dtisk);
    QApplication::processEvents();
    QScrollBar* bar = form->ScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    // One wheel event should move the bar by singleStep times the system's wheel lines, whatever
    // the event's size.
    const int step = bar->singleStep() * QApplication::wheelScrollLines();

    QWidget* vp = form->ScrollBox->viewport();
    auto wheel = [&](QWidget* target, int delta) {
        const QPoint local = target->rect().center();
        QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    struct Case {
        int delta, change;
    } cases[] = {{-120, step}, {-480, step}, {120, -step}, {360, -step}};
    bar->setValue(2000);
    for (const Case& c : cases) {
        const int before = bar->value();
        wheel(vp, c.delta);
        EXPECT_EQ(bar->value() - before, c.change) << c.delta;
    }

    // No effect on the program-settings page.
    form->PageControl->setCurrentWidget(form->TS_NastPrg);
    QApplication::processEvents();
    const int before = bar->value();
    wheel(form->CB_Zoom, -120);
    EXPECT_EQ(bar->value(), before);
}

TEST_F(MainWindowTest, WindowIsLaidOutWithItsControls)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    auto form = Make();
    Show(*form);

    const char* names[] = {
        "P_Ikony", "TB_Ovl", "ToolBar1", "ToolBar_Sim", "TB_CAD", "ToolBar2", "I_MeshStatus", "PageControl",
        "TS_CAD", "TS_Nast3Dtisk", "TS_NastPrg", "SceneViewer", "P_NC_kod", "P_VelSJ", "L_NCkod", "M_Gkod",
        "P_Simulace", "L_Xsim", "L_Ysim", "L_Zsim", "CB_CelaVrstva", "TB_Rychlost", "LB_Mesh", "TB_Zamek",
        "CB_PrizpPoloze", "P_Rezy", "RB_RezyVse", "RB_JedenRez", "RB_RezyOdDo", "TB_VrstvaOd", "TB_VrstvaDo",
        "ScrollBox", "CB_Profily", "CB_Zoom", "CB_OrtoProjekce", "RB_AppData", "RB_CestaPrg", "PanelCisel",
        "L_Trojuhelniku", "L_VelX", "L_VelY", "L_VelZ", "P_Stat", "InfoPanel"};
    for (const char* n : names) EXPECT_NE(form->findChild<QWidget*>(QString::fromLatin1(n)), nullptr) << n;
    // Four rows of six boxes each give 24.
    EXPECT_EQ(form->findChildren<QCheckBox*>(QRegularExpression("^CB_(Posun|Rotace|VybMesh|PosMesh)_[LMRACS]$")).size(), 24);

    struct Hint {
        const char* button;
        const char* hint;
    } hints[] = {
        {"TB_OtevriProj", "Otevření souboru projektu (*.3ds)"},
        {"TB_UlozProj", "Uložení souboru projektu (*.3ds) nebo G-kódu (*.cnc)"},
        {"TB_OtevriSTL", "Přidání STL dat ze souboru"},
        {"TB_SmazSTL", "Smazání vybraných STL dat"},
        {"TB_STLzobr", "Zviditelnění vybraných / všech STL dat"},
        {"TB_STLskryj", "Skrytí vybraných / všech STL dat"},
        {"TB_STLstav", "STL data budou použita ke stavbě objektu"},
        {"TB_STLnestav", "STL data jsou postavena, hlava se bude vyhýbat"},
        {"TB_STLrezy", "Výpočet a optimalizace řezů STL modelem"},
        {"TB_NCkod", "Vygenerování G-kódu pro 3D tisk"},
        {"TB_NC_Oktra", "Vygenerování G-kódu pro simulaci 3D tisku v SW OKTRA"},
        {"TB_Sim", "Simulace plynule"},
        {"TB_SimBlok", "Simulace blok po bloku"},
        {"TB_SimStop", "Zastavit simulaci"},
        {"TB_SimZpet", "Zpět na začátek programu"},
        {"TB_ZoomVse", "Zoom vše"},
        {"TB_PohlXY", "Pohled XY"},
        {"TB_PohlXZ", "Pohled XZ"},
        {"TB_PohlYZ", "Pohled YZ"},
        {"TB_PohlISO", "3D pohled"},
        {"TB_Info", "Informace o programu"},
    };
    for (const Hint& h : hints) {
        auto* b = Find<QToolButton>(*form, h.button);
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(h.hint)) << h.button;
        EXPECT_FALSE(b->icon().isNull()) << h.button;
        EXPECT_EQ(b->size(), QSize(34, 34)) << h.button;
    }

    EXPECT_EQ(form->PageControl->count(), 3);
    EXPECT_EQ(form->PageControl->tabText(0), QStringLiteral("CAD data"));
    EXPECT_EQ(form->PageControl->tabText(1), QStringLiteral("Nastavení parametrů 3D tisku"));
    EXPECT_EQ(form->PageControl->tabText(2), QStringLiteral("Nastavení programu"));
    EXPECT_EQ(form->RB_CestaPrg->text(), QStringLiteral("Složka aplikace (nemusí být kompatibilní s Windows 10 a vyšší)"));
    EXPECT_EQ(form->RB_AppData->text(), QStringLiteral("Systémová cesta v profilu uživatele \\ Data aplikací"));
    EXPECT_EQ(form->L_NCkod->text(), QStringLiteral("G-kód pro řízení tiskárny:"));
    EXPECT_EQ(form->L_Xsim->text(), QStringLiteral("-000.000"));
    EXPECT_EQ(form->P_Stat->text(), QStringLiteral("Další data..."));

    // Every edit box is a numeric edit box.
    for (const char* n : {"E_PolX", "E_PolY", "E_PolZ", "E_RotX", "E_RotY", "E_RotZ", "E_MerX", "E_MerY", "E_MerZ"}) {
        auto* e = Find<controls::TRealEdit>(*form, n);
        EXPECT_EQ(e->TypeEdit(), controls::TTypeEdit::teFloat) << n;
        EXPECT_EQ(e->maxLength(), 9) << n;
        EXPECT_EQ(e->DecimalSeparator(), QLatin1Char('.')) << n;
        // n[2] is the first letter after "E_", so only the E_Mer boxes refuse a minus sign.
        EXPECT_EQ(e->EnableMinus(), n[2] != 'M') << n;
        EXPECT_TRUE(e->ArrowLikeTab()) << n;
    }
    for (const char* n : {"E_VrstvaOd", "E_VrstvaDo"}) {
        auto* e = Find<controls::TRealEdit>(*form, n);
        EXPECT_EQ(e->TypeEdit(), controls::TTypeEdit::teInteger) << n;
        EXPECT_TRUE(e->AutoIncrement()) << n;
        EXPECT_EQ(e->text(), QStringLiteral("1")) << n;
    }

    // States after the first showing.
    EXPECT_FALSE(form->P_Rezy->isVisible());
    EXPECT_FALSE(form->PanelCisel->isVisible());
    EXPECT_TRUE(form->InfoPanel->isVisible());
    EXPECT_EQ(form->TB_Zamek->property("Tag").toInt(), 1);
    EXPECT_FALSE(form->E_MerY->isEnabled());
    EXPECT_EQ(form->E_MerZ->text(), QStringLiteral("1"));
    EXPECT_FALSE(form->TB_Sim->isEnabled());
    EXPECT_FALSE(form->TB_SimStop->isEnabled());
    EXPECT_EQ(form->P_NC_kod->height(), 185);
    // The listing pane sits directly below the viewer, with no gap between them.
    EXPECT_EQ(form->SceneViewer->geometry().bottom() + 1, form->P_NC_kod->geometry().top());
    EXPECT_EQ(form->OpenDialog.Filter, "Soubory STL (*.stl)|*.stl|Všechny soubory (*.*)|*.*");
    EXPECT_EQ(form->SaveDialog.DefaultExt, "gcode");
    EXPECT_EQ(form->SaveDialog.Title, "Uložení souboru G-kódu");

    // Only when the environment variable is set, the window is maximized with a sample listing and
    // each page is saved as an image; nothing is checked.
    if (qEnvironmentVariableIsSet("MORVELAN_SCREENSHOT")) {
        form->showMaximized();
        form->M_Gkod->SetText(QStringLiteral("; G-kod\nG90\nG00 X10.000 Y20.000 Z0.200\nG01 X30.000 E1.20000 F1200"));
        QTest::qWait(200);
        for (int page = 0; page < 3; ++page) {
            form->PageControl->setCurrentIndex(page);
            QTest::qWait(50);
            form->grab().save(QStringLiteral("/tmp/morvelan_window_%1.png").arg(page));
        }
    }
}

TEST_F(MainWindowTest, SplitterBarResizesTheListingPaneWithAnyButton)
{
    WriteFile(UserFile(), "[nast_prg]\nAppData=1\n");
    auto form = Make();
    Show(*form);
    QWidget* bar = Find<QWidget>(*form, "P_VelSJ");
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        const int h0 = form->P_NC_kod->height();
        const QPoint start = bar->rect().center();
        // Press, one move 60 pixels up with the button held in the buttons mask, then release at
        // the new point.
        QTest::mousePress(bar, b, Qt::NoModifier, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, -60)), bar->mapToGlobal(QPointF(start + QPoint(0, -60))),
                         Qt::NoButton, b, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, b, Qt::NoModifier, start + QPoint(0, -60));
        QApplication::processEvents();
        // Dragging the bar up by 60 grows the listing pane by 60, for either button.
        EXPECT_EQ(form->P_NC_kod->height(), h0 + 60) << b;
    }
}
