/*
 * Checks how the parameter form's texts (TTiskParTexty) are turned into print parameters
 * (TTiskPar) by core::NactiTiskPar. It covers fallbacks for texts that are not numbers, size
 * refusals from core::KontrolaVelikosti, clamping of the wall width and the material coefficient
 * with its caption. It also covers comment and ordering buttons, joined start and end code, the
 * change marks from core::ZmenyTiskPar, build-area figures from core::SpoctiProstor and the
 * character filters of core::FiltrujTexty. Most tests start from core::DesignTexty() and change
 * one or a few boxes, so each expectation isolates one rule.
 */
#include "workbench/core/TiskPar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <set>

using core::TTiskPar;
using core::TTiskParTexty;

namespace {

// Reads into a default-constructed TTiskPar and ignores NactiTiskPar's return value; tests that
// need the coefficient caption call NactiTiskPar themselves.
TTiskPar Read(const TTiskParTexty& t)
{
    TTiskPar p;
    core::NactiTiskPar(t, p);
    return p;
}

}  // namespace

TEST(TiskPar, DesignTextsReadAsTheFormGivesThem)
{
    const TTiskPar p = Read(core::DesignTexty());
    EXPECT_EQ(p.PosuvXY, 1500);
    EXPECT_EQ(p.RychlXY, 3000);
    EXPECT_EQ(p.MinCas, 15);
    EXPECT_EQ(p.KrokNC, 2);
    EXPECT_EQ(p.Evel, 50);
    EXPECT_EQ(p.Koment, 4);
    EXPECT_EQ(p.Optimal, 1);
    EXPECT_TRUE(p.OsaE);
    EXPECT_TRUE(p.ParamIJ);
    EXPECT_FALSE(p.Mereni);
    // The design text gives exactly 1.0; the 1.1 fallback seen in the next test applies only when
    // the text is not a number.
    EXPECT_DOUBLE_EQ(p.PomerUsec, 1.0);  // held above 1 only when the box is left
    EXPECT_DOUBLE_EQ(p.MaxRadius, 999);
    EXPECT_DOUBLE_EQ(p.MinX, -150);
    EXPECT_DOUBLE_EQ(p.MaxZ, 150);
    EXPECT_EQ(p.Ezap, "40");
    EXPECT_EQ(p.MerVypoc, "G172");
    EXPECT_EQ(p.Pripona, "");
    EXPECT_EQ(p.StartNC, "");
}

// Each fallback can differ from the design value: for example E_MaxRadius reads 999 from the
// design text but 999.9 when the text is empty, "-" or ".". The fallback therefore proves that the
// box was not read as a number.
TEST(TiskPar, TextsThatAreNoNumberGiveTheFallbacks)
{
    struct Case {
        // A pointer to member selects which text box to overwrite, and the lambda pulls the
        // matching field out as a double, so integer and floating fields share one loop.
        std::string TTiskParTexty::* box;
        std::function<double(const TTiskPar&)> field;
        double fallback;
    };
    const std::vector<Case> cases = {
        {&TTiskParTexty::E_KrokNC, [](const TTiskPar& p) { return p.KrokNC; }, 2},
        {&TTiskParTexty::E_MaxRadius, [](const TTiskPar& p) { return p.MaxRadius; }, 999.9},
        {&TTiskParTexty::E_PosuvXY, [](const TTiskPar& p) { return p.PosuvXY; }, 0},
        {&TTiskParTexty::E_PomerUsec, [](const TTiskPar& p) { return p.PomerUsec; }, 1.1},
        {&TTiskParTexty::E_MaxChybKr, [](const TTiskPar& p) { return p.MaxChybKr; }, 0.1},
        {&TTiskParTexty::E_MerVyskaZ, [](const TTiskPar& p) { return p.MerVyskaZ; }, 100},
        {&TTiskParTexty::E_MerCidloX, [](const TTiskPar& p) { return p.MerCidloX; }, 100},
        {&TTiskParTexty::E_MerCidloY, [](const TTiskPar& p) { return p.MerCidloY; }, 100},
        {&TTiskParTexty::E_MerNvrst, [](const TTiskPar& p) { return p.MerNvrst; }, 10},
        {&TTiskParTexty::E_Tloustka, [](const TTiskPar& p) { return p.TlVrstvy; }, 0},
        {&TTiskParTexty::E_Evel, [](const TTiskPar& p) { return p.Evel; }, 0},
        {&TTiskParTexty::E_MaxX, [](const TTiskPar& p) { return p.MaxX; }, 0},
    };
    for (const char* text : {"", "-", "."}) {
        for (const auto& c : cases) {
            TTiskParTexty t = core::DesignTexty();
            // Every box except the one under test keeps its design text, so a failure points at
            // that single box.
            t.*c.box = text;
            EXPECT_DOUBLE_EQ(c.field(Read(t)), c.fallback) << "text '" << text << "'";
        }
    }
}

// A number beyond its field reads as the fallback; the commands that read
// the box refuse it by the box's caption instead.
TEST(TiskPar, NumbersTooLargeForTheirFieldAreNamed)
{
    // 5000 nines exceed the largest double, so the text parses as no finite number. "0." followed
    // by the same digits stays just below 1, and 1 followed by 308 zeros is 1e308, still a finite
    // double.
    const std::string devitky(5000, '9');
    const struct {
        std::string TTiskParTexty::* box;
        std::string text;
        std::vector<const char*> prvky;
        std::string zprava;
    } cases[] = {
        {&TTiskParTexty::E_Tloustka, devitky, core::PrvkyRezu(), "Hodnota parametru 'Tloušťka vrstvy' je příliš velká."},
        {&TTiskParTexty::E_Tloustka, "1" + std::string(308, '0'), core::PrvkyRezu(), ""},  // 1e308 is a number
        {&TTiskParTexty::E_Tloustka, "0." + devitky, core::PrvkyRezu(), ""},
        {&TTiskParTexty::E_PosunZ, "-" + devitky, core::PrvkyOktra(), "Hodnota parametru 'Posunutí Z v G-kódu' je příliš velká."},
        {&TTiskParTexty::E_PosuvZ, "2147483648", core::PrvkyOktra(), "Hodnota parametru 'Posuv Z' je příliš velká."},
        {&TTiskParTexty::E_PosuvZ, "2147483647", core::PrvkyOktra(), ""},
        {&TTiskParTexty::E_Dtrysky, devitky, core::PrvkyGKodu(true), "Hodnota parametru 'Průměr trysky' je příliš velká."},
        // Read in E-axis mode only; the simulation program's dialect not at all.
        {&TTiskParTexty::E_Dtrysky, devitky, core::PrvkyGKodu(false), ""},
        {&TTiskParTexty::E_Dtrysky, devitky, core::PrvkyOktra(), ""},
        {&TTiskParTexty::E_Evel, "99999999999", core::PrvkyGKodu(false), "Hodnota parametru 'Výchozí rychl. E_VEL' je příliš velká."},
        {&TTiskParTexty::E_MaxRadius, devitky, core::PrvkyGKodu(true), "Hodnota parametru 'Max. poloměr oblouku' je příliš velká."},
        {&TTiskParTexty::E_PomerUsec, devitky, core::PrvkyGKodu(true),
         "Hodnota parametru 'Poměr délek úseček pro proložení oblouku' je příliš velká."},
        {&TTiskParTexty::E_KratkyXY, devitky, core::PrvkyRezu(), "Hodnota parametru 'Krátký přejezd XY <' je příliš velká."},
        // No output reads the measurement.
        {&TTiskParTexty::E_MerVyskaZ, devitky, core::PrvkyGKodu(true), ""},
        // A text that is no number keeps its fallback quietly.
        {&TTiskParTexty::E_Tloustka, "-", core::PrvkyRezu(), ""},
    };
    for (const auto& c : cases) {
        TTiskParTexty t = core::DesignTexty();
        t.*c.box = c.text;
        // KontrolaVelikosti looks only at the boxes named in prvky. It returns the refusal naming
        // that box's caption, or an empty string when every listed box holds a value its field can
        // take.
        EXPECT_EQ(core::KontrolaVelikosti(t, c.prvky), c.zprava) << c.text.substr(0, 12);
    }
    // Every box a command reads is an edit box of the table.
    for (const auto& prvky : {core::PrvkyRezu(), core::PrvkyGKodu(true), core::PrvkyGKodu(false), core::PrvkyOktra()})
        for (const char* p : prvky) {
            // Every name in every list must resolve to a table entry of kind Edit, or the caption
            // lookup above would have nothing to name.
            const core::TParControl* c = core::FindParControl(p);
            ASSERT_NE(c, nullptr) << p;
            EXPECT_EQ(c->Kind, core::TParKind::Edit) << p;
        }
}

// No range test is applied when reading: a negative step, a tolerance of 0 and a ratio below 1 are
// all taken as typed.
TEST(TiskPar, NumbersAreReadWithoutRangeTest)
{
    TTiskParTexty t = core::DesignTexty();
    t.E_PomerUsec = "0.5";
    t.E_PosunZ = "-3.25";
    t.E_KrokNC = "-7";
    t.E_TolSTL = "0";
    const TTiskPar p = Read(t);
    EXPECT_DOUBLE_EQ(p.PomerUsec, 0.5);
    EXPECT_DOUBLE_EQ(p.PosunZ, -3.25);
    EXPECT_EQ(p.KrokNC, -7);
    EXPECT_DOUBLE_EQ(p.TolSTL, 0);
}

TEST(TiskPar, TextsAreTakenUntrimmed)
{
    TTiskParTexty t = core::DesignTexty();
    t.E_Ezap = " M3 ";
    // E_PriponaNC is read into the Pripona field.
    t.E_PriponaNC = "Gcode";
    const TTiskPar p = Read(t);
    EXPECT_EQ(p.Ezap, " M3 ");
    EXPECT_EQ(p.Pripona, "Gcode");
}

// The typed wall width is held between 0.95 and 1.25 times the nozzle diameter. With a 0.4 nozzle,
// 1.0 is cut to 0.5, 0.3 is raised to 0.38 and 0.45 stays. A zero nozzle forces zero. The same
// clamp applies with and without the E axis.
TEST(TiskPar, WallWidthIsClampedToTheNozzle)
{
    struct Case {
        const char* nozzle;
        const char* typed;
        double held;
    };
    for (const Case& c : {Case{"0.4", "1.0", 1.25 * 0.4}, Case{"0.4", "0.3", 0.95 * 0.4}, Case{"0.4", "0.45", 0.45},
                          Case{"0", "3", 0}}) {
        for (bool osaE : {true, false}) {
            TTiskParTexty t = core::DesignTexty();
            t.CB_Extruder = osaE;
            t.E_Dtrysky = c.nozzle;
            t.E_TlSteny = c.typed;
            EXPECT_DOUBLE_EQ(Read(t).TlSteny, c.held) << c.typed << " osaE " << osaE;
        }
    }
    // The expectations are written as products rather than 0.5 and 0.38 because 1.25 * 0.4 equals
    // 0.5 exactly but 0.95 * 0.4 is only within 1e-15 of 0.38, and EXPECT_DOUBLE_EQ compares
    // within a few units in the last place.
    EXPECT_DOUBLE_EQ(1.25 * 0.4, 0.5);
    EXPECT_NEAR(0.95 * 0.4, 0.38, 1e-15);
}

TEST(TiskPar, MaterialCoefficientAndItsCaption)
{
    TTiskParTexty t = core::DesignTexty();
    t.E_Tloustka = "2.5";
    t.E_Dtrysky = "2.5";
    t.E_TlSteny = "3.0";
    t.E_NasMat = "1.0";
    t.E_Dmat = "4.0";
    TTiskPar p;
    // In E-axis mode NactiTiskPar returns the coefficient's caption, which is KoefMat printed with
    // three decimals (0.490097 gives "0.490").
    EXPECT_EQ(core::NactiTiskPar(t, p), std::optional<std::string>("0.490"));
    EXPECT_NEAR(p.KoefMat, 0.490097, 1e-6);

    // A filament diameter of zero, a tiny one or an empty text each leave KoefMat at positive
    // infinity, and the caption becomes "-".
    for (const char* d : {"0", "0.0000001", ""}) {
        t.E_Dmat = d;
        EXPECT_EQ(core::NactiTiskPar(t, p), std::optional<std::string>("-")) << d;
        EXPECT_TRUE(std::isinf(p.KoefMat) && p.KoefMat > 0);
    }

    // M-function mode leaves the coefficient and the caption alone.
    t.CB_Extruder = false;
    t.E_Dmat = "4.0";
    p.KoefMat = 7.5;
    // With CB_Extruder off, NactiTiskPar returns no caption and leaves the previous KoefMat in
    // place.
    EXPECT_EQ(core::NactiTiskPar(t, p), std::nullopt);
    EXPECT_DOUBLE_EQ(p.KoefMat, 7.5);
}

TEST(TiskPar, CommentStyleAndOrderingFromTheButtons)
{
    TTiskParTexty t = core::DesignTexty();
    // Unchecking the only checked buttons of each group shows the values used when none is
    // selected: Koment 1 and Optimal 1.
    t.RB_Strednik = false;
    t.RB_Opt_prejezdy = false;
    TTiskPar p = Read(t);
    EXPECT_EQ(p.Koment, 1);  // none selected
    EXPECT_EQ(p.Optimal, 1);

    // An apostrophe alone also gives 1, so it cannot be told apart from no selection.
    t.RB_Apostrof = true;
    EXPECT_EQ(Read(t).Koment, 1);
    t.RB_Apostrof = false;
    t.RB_Lomeno = true;
    EXPECT_EQ(Read(t).Koment, 2);
    // The buttons are tested in the order apostrophe, slash, brackets, semicolon, and a later
    // checked button overrides an earlier one, so checking a new button on top of others raises
    // Koment to that button's number.
    t.RB_Zavorky = true;  // the last test that holds wins
    EXPECT_EQ(Read(t).Koment, 3);
    t.RB_Strednik = true;
    EXPECT_EQ(Read(t).Koment, 4);

    t.RB_Opt_uzavrene1otrvrene2 = true;
    EXPECT_EQ(Read(t).Optimal, 2);
}

TEST(TiskPar, StartAndEndCodeInTheirJoinedForm)
{
    // Each line is trimmed of spaces, tabs and carriage returns, and blank lines are dropped. Each
    // kept line ends in a backslash followed by n (two characters, not a newline), including the
    // last one. An empty or all-blank list joins to an empty string.
    EXPECT_EQ(core::SpojRadky({"  G28 ", "", "M104 S200"}), "G28\\nM104 S200\\n");
    EXPECT_EQ(core::SpojRadky({"", "   ", "\t"}), "");
    EXPECT_EQ(core::SpojRadky({}), "");
    EXPECT_EQ(core::SpojRadky({"\tM3 S1\r"}), "M3 S1\\n");

    TTiskParTexty t = core::DesignTexty();
    t.M_StartNC = {" G28 ", "", "M104 S200"};
    t.M_KonecNC = {"M2"};
    const TTiskPar p = Read(t);
    EXPECT_EQ(p.StartNC, "G28\\nM104 S200\\n");
    EXPECT_EQ(p.KonecNC, "M2\\n");
}

TEST(TiskPar, ComparisonMarksOnlyRealDifferences)
{
    TTiskParTexty t = core::DesignTexty();
    t.E_Tloustka = "2.5";
    t.E_TolNC = "0.1";
    t.E_MinCas = "10";
    const TTiskPar inEffect = Read(t);

    // marked collects the names of the controls whose entry from ZmenyTiskPar has Differs set,
    // comparing freshly read values against a reference TTiskPar.
    auto marked = [](const TTiskParTexty& now, const TTiskPar& ref) {
        std::set<std::string> r;
        for (const auto& z : core::ZmenyTiskPar(Read(now), ref))
            if (z.Differs) r.insert(z.Control);
        return r;
    };
    TTiskParTexty now = t;
    // The comparison is made on read values, so "2.50" equals 2.5, and start code made only of
    // blank lines joins to the same empty string as the design text.
    now.E_Tloustka = "2.50";
    now.E_TolNC = "0.10";
    now.M_StartNC = {"", "  "};
    now.RB_Strednik = false;  // comment buttons are never compared
    now.RB_Lomeno = true;
    EXPECT_TRUE(marked(now, inEffect).empty());

    now.E_MinCas = "15";
    EXPECT_EQ(marked(now, inEffect), std::set<std::string>{"E_MinCas"});

    // The clamped width is compared: 1.0 over a 0.4 nozzle is the 0.5 in effect.
    now = t;
    // The reference is read with a 0.4 nozzle and a 0.5 wall, and that width is clamped to itself.
    now.E_Dtrysky = "0.4";
    now.E_TlSteny = "0.5";
    const TTiskPar clamped = Read(now);
    now.E_TlSteny = "1.0";
    EXPECT_TRUE(marked(now, clamped).empty());
    now.E_TlSteny = "0.45";
    // 0.45 is a real change, and because the wall width enters the material coefficient, its
    // caption L_KoefMat is marked as well.
    EXPECT_EQ(marked(now, clamped), (std::set<std::string>{"E_TlSteny", "L_KoefMat"}));

    now = t;
    now.RB_ParamIJ = false;
    now.RB_ParamR = true;
    now.RB_Opt_prejezdy = false;
    now.RB_Opt_uzavrene1otrvrene2 = true;
    now.E_Dmat = "2";
    // Both buttons of each changed radio group are marked, and a new filament diameter also marks
    // L_KoefMat.
    EXPECT_EQ(marked(now, inEffect), (std::set<std::string>{"RB_ParamIJ", "RB_ParamR", "RB_Opt_prejezdy",
                                                  "RB_Opt_uzavrene1otrvrene2", "E_Dmat", "L_KoefMat"}));
}

TEST(TiskPar, ComparedControlsAreAllInTheTable)
{
    const auto names = core::PorovnavanePrvky();
    // Every compared name must exist in the control table, and none of the four comment-style
    // buttons may appear, since Koment is not compared.
    EXPECT_EQ(names.size(), 51u);  // 49 fields without Koment, two of them with two buttons
    for (const char* n : names) EXPECT_NE(core::FindParControl(n), nullptr) << n;
    for (const char* n : {"RB_Apostrof", "RB_Lomeno", "RB_Zavorky", "RB_Strednik"})
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const char* x) { return std::string(x) == n; }), 0);
}

TEST(TiskPar, BuildAreaFigures)
{
    struct Case {
        double minX, maxX, minY, maxY;
        int s;
    };
    for (const Case& c : {Case{-150, 150, -150, 150, 10}, Case{0, 450, 0, 200, 20}, Case{-500, 500, 0, 500, 50},
                          Case{0, 5000, 0, 100, 50}, Case{0, 600, 0, 100, 30}, Case{0, 0, 0, 0, 10},
                          Case{100, -100, 50, -50, 10}, Case{0, 399.9, 0, 0, 10}}) {
        TTiskPar p;
        p.MinX = c.minX;
        p.MaxX = c.maxX;
        p.MinY = c.minY;
        p.MaxY = c.maxY;
        const core::TProstor d = core::SpoctiProstor(p);
        EXPECT_EQ(d.Sipka, c.s) << c.maxX - c.minX << " x " << c.maxY - c.minY;
        // Every arrow figure derives from Sipka. The radii use integer division, so an s of 10
        // gives a head radius of 10 / 3 = 3 and shaft radii of 10 / 10 = 1.
        EXPECT_FLOAT_EQ(d.ArrowHeight, 2.0f * c.s);
        EXPECT_FLOAT_EQ(d.ArrowPosition, static_cast<float>(c.s));
        EXPECT_FLOAT_EQ(d.TopArrowHeadHeight, static_cast<float>(c.s));
        EXPECT_FLOAT_EQ(d.TopArrowHeadRadius, static_cast<float>(c.s / 3));
        EXPECT_FLOAT_EQ(d.TopRadius, static_cast<float>(c.s / 10));
        EXPECT_FLOAT_EQ(d.BottomRadius, d.TopRadius);
    }

    TTiskPar p = Read(core::DesignTexty());
    p.MinY = -100;
    p.MaxY = 200;
    p.MaxZ = 120;
    p.Rastr = 10;
    const core::TProstor d = core::SpoctiProstor(p);
    // With X from -150 to 150, Y from -100 to 200 and Z up to 120, the box is 300 by 300 by 120.
    // It is centred at (0, 50, 60), the middle of each range, with Z measured from 0. The grid
    // spans the X and Y bounds in steps of Rastr.
    EXPECT_FLOAT_EQ(d.BoxScale[0], 300);
    EXPECT_FLOAT_EQ(d.BoxScale[1], 300);
    EXPECT_FLOAT_EQ(d.BoxScale[2], 120);
    EXPECT_FLOAT_EQ(d.BoxPosition[0], 0);
    EXPECT_FLOAT_EQ(d.BoxPosition[1], 50);
    EXPECT_FLOAT_EQ(d.BoxPosition[2], 60);
    EXPECT_FLOAT_EQ(d.GridXMin, -150);
    EXPECT_FLOAT_EQ(d.GridXMax, 150);
    EXPECT_FLOAT_EQ(d.GridYMin, -100);
    EXPECT_FLOAT_EQ(d.GridYMax, 200);
    EXPECT_FLOAT_EQ(d.GridStep, 10);
}

// FiltrujTexty removes characters the box would not accept, such as a comma, a dot in an integer
// box or a minus where none is allowed. It keeps the remaining characters in order and cuts
// nothing for length.
TEST(TiskPar, BoxFiltersApplyLikeTheBoxesAndNothingIsCut)
{
    // The maximum length of a box limits typing only: values set in code stay whole.
    struct Case {
        std::string TTiskParTexty::* box;
        const char* text;
        const char* kept;
    } cases[] = {
        {&TTiskParTexty::E_PosuvXY, "12000", "12000"},   // four characters typed at most
        {&TTiskParTexty::E_MinX, "0.0001", "0.0001"},    // five
        {&TTiskParTexty::E_MinX, "-12345.678", "-12345.678"},
        {&TTiskParTexty::E_Ezap, "M104 S", "M104 S"},    // text box, four
        {&TTiskParTexty::E_KrokNC, "-100", "-100"},      // two, minus allowed
        {&TTiskParTexty::E_MaxX, "0.0", "00"},           // integer box
        {&TTiskParTexty::E_Tloustka, "1,5.3", "1.53"},
        {&TTiskParTexty::E_TolSTL, "-3", "3"},           // minus not allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTiskParTexty t = core::DesignTexty();
        t.*c.box = c.text;
        core::FiltrujTexty(t);
        EXPECT_EQ(t.*c.box, c.kept);
    }
}
