/*
 * Tests printer profiles kept in an INI file: UlozProfil writes a TTiskPar under a named section,
 * NactiProfil loads a section into control texts, FiltrujTexty normalises those texts as the boxes
 * would, and NactiTiskPar turns them into a TTiskPar. The fixture gives each test its own
 * Param.cfg in a temporary folder, and Load runs load, filter and read in the window's order.
 * Further tests cover the default-profile name, splitting stored code into memo lines, and reading
 * that ignores line ends and section letter case.
 */
#include "workbench/core/Profily.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using core::TTiskPar;
using core::TTiskParTexty;
using platform::TIniFile;

namespace {

class ProfilyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test name, so tests and concurrent runs use
        // separate files.
        dir_ = std::filesystem::temp_directory_path() /
               ("morvelan_profily_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "Param.cfg").string();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(dir_, ec);
    }
    // Binary mode writes line ends exactly as given, which the CR and CR LF test needs.
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    // What the window does: load into the controls, the boxes filter, read.
    TTiskPar Load(const std::string& section, TTiskParTexty& t, int optimalInEffect = 1)
    {
        TIniFile ini(path_);
        // optimalInEffect settles the ordering buttons when the profile has no Optimal key: 2
        // selects RB_Opt_uzavrene1otrvrene2 and 0 selects neither.
        core::NactiProfil(ini, section, t, optimalInEffect);
        core::FiltrujTexty(t);
        TTiskPar p;
        core::NactiTiskPar(t, p);
        return p;
    }

    // A set of values unlike the design values, for round trips.
    static TTiskParTexty Sample(bool osaE)
    {
        // Starts from the design texts, so fields not set here keep the design values.
        TTiskParTexty t = core::DesignTexty();
        t.E_Tloustka = "0.25";
        t.E_PosuvXY = "1200";
        t.E_PosuvZ = "300";
        t.E_RychlXY = "6000";
        t.E_ZdvihZ = "0.8";
        t.E_MinCas = "12";
        t.E_PosunZ = "-0.5";
        t.CB_Extruder = osaE;
        t.E_Dmat = "1.75";
        t.E_Dtrysky = "0.4";
        t.E_TlSteny = "0.45";
        t.E_NasMat = "1.05";
        t.E_Ezap = "M10";
        t.E_Evyp = "M11";
        t.E_EzNC = "M12";
        t.E_Evel = "75";
        t.CB_EzNC = true;
        t.E_TolSTL = "0.00005";
        t.E_TolNC = "0.01";
        t.CB_Pomalu1 = true;
        t.CB_Spirala = true;
        t.CB_ProklObl = true;
        t.RB_ParamIJ = false;
        t.RB_ParamR = true;
        t.E_PomerUsec = "1.25";
        t.E_MaxChybKr = "0.02";
        t.E_MaxRadius = "250";
        t.CB_NevypEvXY = true;
        t.E_KratkyXY = "2.5";
        t.CB_NevypEvZ = true;
        t.CB_RadkyNC = true;
        t.E_KrokNC = "5";
        t.E_PriponaNC = "gcode";
        t.RB_Strednik = false;
        t.RB_Zavorky = true;
        t.RB_Opt_prejezdy = false;
        t.RB_Opt_uzavrene1otrvrene2 = true;
        t.E_MerVyskaZ = "80";
        t.E_MerCidloX = "-12.5";
        t.E_MerCidloY = "7";
        t.E_MerNvrst = "4";
        t.E_MerFunkce = "M51";
        t.E_MerVypoc = "G173";
        // The padded and blank lines exercise trimming: the stored code ends up with three lines.
        t.M_StartNC = {"G28", "  M104 S200 ", "", "G1 Z5 ; příprava"};
        t.M_KonecNC = {"M104 S0", "M2"};
        t.E_MinX = "-100";
        t.E_MinY = "-80";
        t.E_MaxX = "100";
        t.E_MaxY = "80";
        t.E_MaxZ = "200";
        t.E_Rastr = "20";
        return t;
    }

    std::filesystem::path dir_;
    std::string path_;
};

}  // namespace

TEST_F(ProfilyTest, RoundTripInEachExtruderMode)
{
    for (bool osaE : {true, false}) {
        const std::string name = osaE ? "PLA" : "Mfce";
        TTiskParTexty typed = Sample(osaE);
        // Filtering before conversion saves what the boxes would have shown.
        core::FiltrujTexty(typed);  // what the boxes show
        TTiskPar saved;
        core::NactiTiskPar(typed, saved);
        {
            TIniFile ini(path_);
            core::UlozProfil(ini, name, saved);
        }
        TTiskParTexty t = core::DesignTexty();
        // Loading into texts set to the opposite mode shows that the profile's OsaE decides the
        // mode.
        t.CB_Extruder = !osaE;
        TTiskPar loaded = Load(name, t);
        if (osaE) {
            // E-axis mode empties the switch texts and leaves the other M-function boxes.
            EXPECT_EQ(loaded.Ezap, "");
            EXPECT_EQ(loaded.Evyp, "");
            // In E-axis mode EzNC is not taken from the profile, so it keeps the design text's
            // value instead of the saved M12.
            EXPECT_EQ(loaded.EzNC, "42");
            // The M-function fields are copied from what was saved, so the full comparison below
            // covers only what the profile restores.
            loaded.Ezap = saved.Ezap;
            loaded.Evyp = saved.Evyp;
            loaded.EzNC = saved.EzNC;
            loaded.Evel = saved.Evel;
            loaded.PouzitE = saved.PouzitE;
        } else {
            // The material boxes read 0.0 in M-function mode; KoefMat stays.
            EXPECT_EQ(t.E_Dmat, "0.0");
            EXPECT_EQ(t.E_TlSteny, "0.0");
            EXPECT_DOUBLE_EQ(loaded.Dtrysky, 0);
            EXPECT_DOUBLE_EQ(loaded.TlSteny, 0);
            // Pointers to members let one loop copy each material field back.
            for (auto f : {&TTiskPar::Dmat, &TTiskPar::Dtrysky, &TTiskPar::TlSteny, &TTiskPar::NasMat,
                           &TTiskPar::KoefMat})
                loaded.*f = saved.*f;
        }
        // ZmenyTiskPar reports each control separately, so a failure names the control; the ==
        // check then covers the whole struct.
        for (const auto& z : core::ZmenyTiskPar(loaded, saved)) EXPECT_FALSE(z.Differs) << name << " " << z.Control;
        EXPECT_TRUE(loaded == saved) << name;
        // Stored code is one string with a literal backslash-n after each line; the padded line is
        // trimmed and the blank one dropped.
        EXPECT_EQ(loaded.StartNC, "G28\\nM104 S200\\nG1 Z5 ; příprava\\n");
        EXPECT_EQ(t.M_StartNC, (std::vector<std::string>{"G28", "M104 S200", "G1 Z5 ; příprava"}));
        EXPECT_EQ(t.E_PomerUsec, "1.25");
    }
}

TEST_F(ProfilyTest, SaveWritesTheKeysOfItsModeInOrderAndWrittenForm)
{
    TTiskParTexty t = Sample(true);
    t.E_TlSteny = "1.0";  // clamps to 0.5
    t.E_Tloustka = "2.50";
    t.E_MinX = "-150.";
    TTiskPar p;
    core::NactiTiskPar(t, p);
    TIniFile ini(path_);
    core::UlozProfil(ini, "PLA", p);

    const std::vector<std::string> eKeys = {
        "TlVrstvy", "PosuvXY", "PosuvZ", "RychlXY", "ZdvihZ", "MinCas", "PosunutiZ", "OsaE", "Dmat", "Dtrysky",
        "TlSteny", "NasMat", "TolSTL", "TolNC", "StartNC", "KonecNC", "Pomalu1", "Spirala", "ProklObl", "ParamIJ",
        "PomerUsec", "MaxChybKr", "MaxRadius", "NevypEvXY", "KratkyXY", "NevypEvZ", "MinX", "MinY", "MaxX", "MaxY",
        "MaxZ", "Rastr", "RadkyNC", "KrokNC", "Pripona", "Koment", "Optimal", "Mereni", "MerVyskaZ", "MerCidloX",
        "MerCidloY", "MerNvrst", "MerFunkce", "MerVypoc"};
    // Only the E-axis mode keys are written, in this order; Ezap, Evyp, EzNC, Evel and PouzitE do
    // not appear.
    EXPECT_EQ(ini.ReadSection("PLA"), eKeys);

    TIniFile back(path_);
    // Numbers are written in short form: 2.50 as 2.5, -150. as -150, and 0.00005 without an
    // exponent.
    EXPECT_EQ(back.ReadString("PLA", "TlVrstvy", ""), "2.5");
    EXPECT_EQ(back.ReadString("PLA", "TlSteny", ""), "0.5");
    EXPECT_EQ(back.ReadString("PLA", "TolSTL", ""), "0.00005");
    EXPECT_EQ(back.ReadString("PLA", "MinX", ""), "-150");
    EXPECT_EQ(back.ReadString("PLA", "PosunutiZ", ""), "-0.5");
    EXPECT_EQ(back.ReadString("PLA", "OsaE", ""), "1");
    EXPECT_EQ(back.ReadString("PLA", "ParamIJ", ""), "0");
    // The parenthesis button is stored as Koment 3 and the closed-then-open ordering as Optimal 2.
    EXPECT_EQ(back.ReadString("PLA", "Koment", ""), "3");
    EXPECT_EQ(back.ReadString("PLA", "Optimal", ""), "2");
    EXPECT_EQ(back.ReadString("PLA", "Pripona", ""), "gcode");
    EXPECT_EQ(back.ReadString("PLA", "KonecNC", ""), "M104 S0\\nM2\\n");

    // Saved once more in M-function mode, the E-axis keys stay as they were.
    p.OsaE = false;
    p.Dmat = 3;
    core::UlozProfil(ini, "PLA", p);
    TIniFile again(path_);
    // p.Dmat was changed to 3, yet the file keeps 1.75 from the first save.
    EXPECT_EQ(again.ReadString("PLA", "Dmat", ""), "1.75");
    EXPECT_EQ(again.ReadString("PLA", "OsaE", ""), "0");
    EXPECT_EQ(again.ReadString("PLA", "Ezap", ""), "M10");
    EXPECT_EQ(again.ReadString("PLA", "PouzitE", ""), "1");
}

TEST_F(ProfilyTest, EAxisProfileEmptiesTheSwitchTextsAndKeepsTheRest)
{
    // The file's EzNC, Evel and PouzitE differ from the Sample texts, so keeping the Sample values
    // can be seen.
    WriteFile("[PLA]\nOsaE=1\nEzap=M3\nEvyp=M5\nEzNC=M7\nEvel=9\nPouzitE=0\nDmat=1.75\n");
    TTiskParTexty t = Sample(false);
    Load("PLA", t);
    EXPECT_TRUE(t.CB_Extruder);
    EXPECT_EQ(t.E_Ezap, "");
    EXPECT_EQ(t.E_Evyp, "");
    EXPECT_EQ(t.E_EzNC, "M12");
    EXPECT_EQ(t.E_Evel, "75");
    EXPECT_TRUE(t.CB_EzNC);
    EXPECT_EQ(t.E_Dmat, "1.75");
    // Dtrysky and TlSteny are absent from the file and read as 2.5 and 3.0.
    EXPECT_EQ(t.E_Dtrysky, "2.5");
    EXPECT_EQ(t.E_TlSteny, "3.0");
}

TEST_F(ProfilyTest, MissingSectionGivesTheReadDefaults)
{
    WriteFile("[jiny]\nTlVrstvy=1\n");
    TTiskParTexty t = Sample(false);
    // The texts start from Sample in M-function mode; the missing section turns the E axis on, and
    // the checked boxes show read defaults.
    const TTiskPar p = Load("smazany", t, 2);
    EXPECT_TRUE(t.CB_Extruder);
    EXPECT_EQ(t.E_Tloustka, "2.5");
    EXPECT_EQ(t.E_PosuvXY, "1500");
    EXPECT_EQ(t.E_MinCas, "10");
    EXPECT_EQ(t.E_ZdvihZ, "1.0");
    EXPECT_EQ(t.E_PosunZ, "0");
    EXPECT_EQ(t.E_TolSTL, "0.04");
    EXPECT_EQ(t.E_PomerUsec, "1.1");
    EXPECT_EQ(t.E_MaxRadius, "999.9");
    EXPECT_EQ(t.E_PriponaNC, "nc");
    EXPECT_EQ(t.E_MerFunkce, "M50");
    EXPECT_EQ(t.E_MerVyskaZ, "100.0");
    EXPECT_TRUE(t.CB_Pomalu1);
    EXPECT_TRUE(t.CB_RadkyNC);
    EXPECT_FALSE(t.CB_ProklObl);
    EXPECT_TRUE(t.RB_ParamIJ);
    EXPECT_FALSE(t.RB_ParamR);
    EXPECT_TRUE(t.RB_Strednik);
    EXPECT_TRUE(t.RB_Opt_uzavrene1otrvrene2);  // the ordering in effect
    // Without a StartNC key the memo holds a single empty line.
    EXPECT_EQ(t.M_StartNC, std::vector<std::string>{""});
    EXPECT_EQ(p.Koment, 4);
    EXPECT_EQ(p.Optimal, 2);
    EXPECT_DOUBLE_EQ(p.Dmat, 4.0);
    EXPECT_DOUBLE_EQ(p.TlSteny, 3.0);
}

TEST_F(ProfilyTest, KeysReadWithTheirForms)
{
    WriteFile(
        "[p]\nTlsteny=2.0\nPosuvXY=abc\nMinCas=12\nPomalu1=2\nSpirala=0\nRadkyNC=ano\nPosunutiZ=-0.5\n"
        "MaxX=0.0\nKoment=7\n");
    TTiskParTexty t = core::DesignTexty();
    const TTiskPar p = Load("p", t, 0);
    EXPECT_EQ(t.E_TlSteny, "2.0");  // read under any letter case
    EXPECT_EQ(t.E_PosuvXY, "1500");  // no integer: the default
    EXPECT_EQ(t.E_MinCas, "12");
    // Pomalu1=2 reads as on, and RadkyNC=ano reads as true, its default.
    EXPECT_TRUE(t.CB_Pomalu1);
    EXPECT_FALSE(t.CB_Spirala);
    EXPECT_TRUE(t.CB_RadkyNC);
    EXPECT_DOUBLE_EQ(p.PosunZ, -0.5);
    // Koment 7: no comment button, style 1. Optimal missing at start-up: none, 1.
    EXPECT_FALSE(t.RB_Apostrof || t.RB_Lomeno || t.RB_Zavorky || t.RB_Strednik);
    EXPECT_EQ(p.Koment, 1);
    EXPECT_FALSE(t.RB_Opt_prejezdy || t.RB_Opt_uzavrene1otrvrene2);
    EXPECT_EQ(p.Optimal, 1);
    // MaxX=0.0 is read as 0.
    EXPECT_DOUBLE_EQ(p.MaxX, 0);
}

TEST_F(ProfilyTest, MissingMaxXShowsDoubleZeroInItsIntegerBox)
{
    WriteFile("[p]\nTlVrstvy=0.3\n");
    TTiskParTexty t = core::DesignTexty();
    const TTiskPar p = Load("p", t);
    EXPECT_EQ(t.E_MaxX, "00");
    EXPECT_EQ(t.E_MinX, "0.0");  // a real box keeps it
    EXPECT_DOUBLE_EQ(p.MaxX, 0);
}

TEST_F(ProfilyTest, PomerUsecIsNormalised)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // Values of 1 or less become 1.001, empty or unparsable text gives 1.1, a trailing zero is
    // dropped, and 1.0001 stays as it is.
    for (const Case& c : {Case{"1", "1.001"}, Case{"abc", "1.1"}, Case{"1.10", "1.1"}, Case{"0.9", "1.001"},
                          Case{"1.0001", "1.0001"}, Case{"", "1.1"}}) {
        WriteFile(std::string("[p]\nPomerUsec=") + c.stored + "\n");
        TTiskParTexty t = core::DesignTexty();
        Load("p", t);
        EXPECT_EQ(t.E_PomerUsec, c.shown) << c.stored;
    }
}

TEST(Profily, StoredCodeSplitsIntoMemoLines)
{
    using L = std::vector<std::string>;
    // Code splits on the two-character sequence backslash-n; a trailing one adds no empty line.
    EXPECT_EQ(core::RozdelKod("G28\\nM104 S200\\n"), (L{"G28", "M104 S200"}));
    EXPECT_EQ(core::RozdelKod(""), L{""});
    EXPECT_EQ(core::RozdelKod("G28"), L{"G28"});
    // Leading spaces are trimmed and a trailing blank segment is dropped, while an empty line
    // between others stays.
    EXPECT_EQ(core::RozdelKod("A\\n   B\\n  "), (L{"A", "B"}));
    EXPECT_EQ(core::RozdelKod("A\\n\\nB"), (L{"A", "", "B"}));
}

TEST_F(ProfilyTest, LongCodesAndNamesReadBackWhole)
{
    TTiskParTexty t = core::DesignTexty();
    t.M_StartNC.clear();
    // 400 lines with non-ASCII letters push the code past 5000 bytes.
    for (int i = 0; i < 400; ++i) t.M_StartNC.push_back("G1 X" + std::to_string(i) + " ; čárka ěščř");
    TTiskPar p;
    core::NactiTiskPar(t, p);
    ASSERT_GT(p.StartNC.size(), 5000u);
    // Names with outer spaces, non-ASCII letters or an inner space must come back exactly, both as
    // the default-profile name and as a section.
    for (const std::string name : {" Výchozí ", "Žluťoučký", "a b"}) {
        {
            TIniFile ini(path_);
            core::ZapisVychoziProfil(ini, name);
            core::UlozProfil(ini, name, p);
        }
        TIniFile ini(path_);
        EXPECT_EQ(core::CtiVychoziProfil(ini), name);
        TTiskParTexty back = core::DesignTexty();
        core::NactiProfil(ini, name, back, 1);
        EXPECT_EQ(back.M_StartNC, t.M_StartNC) << name;
        EXPECT_EQ(core::SpojRadky(back.M_StartNC), p.StartNC);
    }
}

TEST_F(ProfilyTest, ProfileReadsTheSameWhateverItsLineEndsOrLetterCase)
{
    std::ifstream in(std::string(MORVELAN_FIXTURES) + "/profiles/PLA.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string lf = ss.str();
    // 5 is the length of "[PLA]"; if the fixture lacked it, find would return npos and replace
    // would throw std::out_of_range.
    lf.replace(lf.find("[PLA]"), 5, "[Výchozí]");
    TTiskParTexty expectedTexts = core::DesignTexty();
    WriteFile(lf);
    const TTiskPar expected = Load("Výchozí", expectedTexts);
    ASSERT_EQ(expected.TlVrstvy, 0.2);
    for (const std::string eol : {"\r\n", "\r"}) {
        std::string text;
        // Every LF becomes CR LF or a lone CR.
        for (char c : lf) text += c == '\n' ? eol : std::string(1, c);
        WriteFile(text);
        TTiskParTexty t = core::DesignTexty();
        // The section is requested in upper case, so matching must fold non-ASCII letters as well.
        EXPECT_EQ(Load("VÝCHOZÍ", t), expected) << (eol == "\r" ? "CR" : "CR LF");
        EXPECT_EQ(t.M_StartNC, expectedTexts.M_StartNC);
    }
}
