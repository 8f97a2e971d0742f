/*
 * Exercises the settings module: conversion between mouse-button code numbers and TShiftState
 * sets, reading and writing the program-settings INI section through platform::TIniFile, and
 * choosing where the settings file lives. Tests that touch files work inside a TempDir unique to
 * the test, create their inputs with WriteFile, and read results back through a fresh TIniFile.
 */
#include "workbench/core/Nastaveni.h"

#include "platform/IniFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using core::TShiftMember;
using core::TShiftState;

namespace {

namespace fs = std::filesystem;

// Temporary folder named from the run's random seed and the current test's name, so separate tests
// get separate folders; it is emptied when constructed and deleted when destroyed.
struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path() / ("nastaveni_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first keeps files left by an earlier run with the same seed and test name out
        // of this test.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string str() const { return path.string(); }
};

void WriteFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    // The unnamed stream dies at the end of the statement, so the text is flushed and the file
    // closed before any reader opens it.
    std::ofstream(p) << text;
}

}  // namespace

// The table fixes one bit per member: Shift 1, Ctrl 2, Alt 4, Right 8, Middle 16, Left 32; for
// example 34 = 32 + 2 gives Left and Ctrl, and the reverse mapping must give 34 back.
TEST(Nastaveni, MouseCodesMapMemberByMember)
{
    struct Case {
        int code;
        TShiftState set;
    } cases[] = {
        {16, {TShiftMember::ssMiddle}},
        {8, {TShiftMember::ssRight}},
        {34, {TShiftMember::ssLeft, TShiftMember::ssCtrl}},
        {33, {TShiftMember::ssLeft, TShiftMember::ssShift}},
        {48, {TShiftMember::ssLeft, TShiftMember::ssMiddle}},
        {4, {TShiftMember::ssAlt}},
        {0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::CisloNaShift(c.code), c.set) << c.code;
        EXPECT_EQ(core::ShiftNaCislo(c.set), c.code) << c.code;
    }
    // Bits above 32 are ignored.
    EXPECT_TRUE(core::CisloNaShift(64).Empty());
    // 194 = 128 + 64 + 2: both high bits are dropped and only Ctrl survives.
    EXPECT_EQ(core::CisloNaShift(64 + 128 + 2), TShiftState({TShiftMember::ssCtrl}));
    // Every code 0..63 must round-trip, so each of the six low bits maps to a member of its own.
    for (int code = 0; code < 64; ++code) EXPECT_EQ(core::ShiftNaCislo(core::CisloNaShift(code)), code);
}

// Only the body after the section header varies: Zoom=5 reads as 1 while -1 is kept, text that is
// not a number keeps the default, and Posun=64 has no bit below 64, so it becomes the empty set,
// code 0.
TEST(Nastaveni, ReadsProgramSettingsWithTheirDefaultsAndChecks)
{
    struct Case {
        const char* body;
        int posun, zoom;
        bool orto;
    } cases[] = {
        {"", 16, 1, true},
        {"Zoom=5\nOrto=0\n", 16, 1, false},
        {"Zoom=-1\nOrto=2\n", 16, -1, true},
        {"Zoom=abc\nOrto=x\nPosun=48\n", 48, 1, true},
        {"Posun=64\n", 0, 1, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path p = dir.path / "Param.cfg";
        WriteFile(p, std::string("[NAST_PRG]\n") + c.body);
        platform::TIniFile ini(p.string());
        // No body sets Rotace or the two mesh codes, so their expected 8, 34 and 33 are the
        // defaults.
        core::TParSW par;
        core::NactiNastPrg(ini, par);
        EXPECT_EQ(core::ShiftNaCislo(par.Posun), c.posun) << c.body;
        EXPECT_EQ(core::ShiftNaCislo(par.Rotace), 8) << c.body;
        EXPECT_EQ(core::ShiftNaCislo(par.VyberMesh), 34) << c.body;
        EXPECT_EQ(core::ShiftNaCislo(par.PosunMesh), 33) << c.body;
        EXPECT_EQ(par.SmerZoom, c.zoom) << c.body;
        EXPECT_EQ(par.OrtoProj, c.orto) << c.body;
    }
}

TEST(Nastaveni, WritesEveryKeyAndKeepsOtherContent)
{
    TempDir dir;
    const fs::path p = dir.path / "Param.cfg";
    WriteFile(p, "[Výchozí]\nTloustka=0.2\n[nast_prg]\nJiny=7\nZoom=1\n");
    core::TParSW par;
    // Middle plus Alt is 16 + 4, so the file must get Posun=20.
    par.Posun = {TShiftMember::ssMiddle, TShiftMember::ssAlt};
    par.Rotace = {TShiftMember::ssRight};
    par.VyberMesh = {TShiftMember::ssLeft, TShiftMember::ssCtrl};
    par.PosunMesh = {TShiftMember::ssLeft, TShiftMember::ssShift};
    par.SmerZoom = -1;
    par.OrtoProj = false;
    par.SystCesta = true;
    {
        platform::TIniFile ini(p.string());
        core::ZapisNastPrg(ini, par);
    }
    platform::TIniFile ini(p.string());
    EXPECT_EQ(ini.ReadString("nast_prg", "Posun", ""), "20");
    EXPECT_EQ(ini.ReadString("nast_prg", "Rotace", ""), "8");
    // The mesh fields go under the keys VyberObj and PosunObj; SmerZoom is stored as Zoom,
    // OrtoProj as Orto and SystCesta as AppData.
    EXPECT_EQ(ini.ReadString("nast_prg", "VyberObj", ""), "34");
    EXPECT_EQ(ini.ReadString("nast_prg", "PosunObj", ""), "33");
    EXPECT_EQ(ini.ReadString("nast_prg", "Zoom", ""), "-1");
    EXPECT_EQ(ini.ReadString("nast_prg", "Orto", ""), "0");
    EXPECT_EQ(ini.ReadString("nast_prg", "AppData", ""), "1");
    EXPECT_EQ(ini.ReadString("nast_prg", "Jiny", ""), "7");
    EXPECT_EQ(ini.ReadString("Výchozí", "Tloustka", ""), "0.2");
}

// The user's file is the application-data folder plus /Morvelan/Param.cfg; the program folder
// string already ends in a slash, so its file is exe + "Param.cfg".
TEST(Nastaveni, SettingsFileLocation)
{
    TempDir dir;
    const std::string app = (dir.path / "config").string();
    const std::string exe = (dir.path / "bin").string() + "/";
    fs::create_directories(dir.path / "bin");
    const std::string user = app + "/Morvelan/Param.cfg";

    // No file beside the program: the user's file either way, never one beside the program.
    EXPECT_EQ(core::CestaNastaveni(true, app, exe), user);
    EXPECT_EQ(core::CestaNastaveni(false, app, exe), user);
    EXPECT_EQ(core::CestaNastaveni(false, app + "/", exe), user);

    WriteFile(dir.path / "bin" / "Param.cfg", "[nast_prg]\nAppData=0\n");
    // With a file beside the program and false as the first argument, that file wins; true still
    // picks the user's file.
    EXPECT_EQ(core::CestaNastaveni(false, app, exe), exe + "Param.cfg");
    EXPECT_EQ(core::CestaNastaveni(true, app, exe), user);

    // Without an application-data folder there is no user's file at all.
    EXPECT_EQ(core::CestaNastaveni(true, "", exe), "");
    EXPECT_EQ(core::CestaNastaveni(false, "", exe), exe + "Param.cfg");
    fs::remove(dir.path / "bin" / "Param.cfg");
    // With the file beside the program gone and no application-data folder given, no path is left
    // and the result is empty.
    EXPECT_EQ(core::CestaNastaveni(false, "", exe), "");
}
