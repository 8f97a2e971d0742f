/*
 * Tests the G-code simulator, from its text helpers through whole listings. The free functions
 * strip comments, read integer and real words, format coordinates and split listings into lines.
 * Most tests feed blocks one at a time to TSimulace::ZpracujRadek. They then check the machine
 * state in SimStroje and the drawn lines in L_Sim; each line carries a G kind, a Z level, a grey
 * flag Seda and its nodes Uzly. The extruder on and off texts must be set with NastavProfil before
 * the first block, and the last tests run listings made by both writers and by the batch driver.
 */
#include "workbench/core/Simulace.h"

#include "workbench/core/Davka.h"
#include "workbench/core/GKodTest.h"
#include "workbench/core/Oktra.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace core;

namespace {

// Parentheses end at the first ")" and an unclosed one runs to the end of the block. Outside them
// "'" and ";" end the block, and a leading "/" blanks it. Only the two ends are trimmed of spaces,
// tabs and CR, so the double space left inside "G1 X1  Y2" stays, and letter case is kept.
TEST(OdstranKomentarTest, DropsCommentsAndTrims)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"N00010 G01 X10.000 Y20.000 F1500 (cas: 0:00:01)", "N00010 G01 X10.000 Y20.000 F1500"},
        {"G1 X1 (a) Y2 (b)", "G1 X1  Y2"},
        {"(a (b) c) G1", "c) G1"},  // no nesting: the first ")" ends it
        {"G1 X5 (unclosed", "G1 X5"},
        {"G1 X5 ' rest", "G1 X5"},
        {"/G1 X5", ""},
        {"G1 X5; rest (x)", "G1 X5"},
        {"(a;b) G1", "G1"},  // inside a comment ";" ends nothing
        {" \t G1 X1 \r", "G1 X1"},
        {"; header only", ""},
        {"", ""},
        {"g1 x5", "g1 x5"},
    };
    for (const auto& c : cases) EXPECT_EQ(OdstranKomentar(c.in), c.out) << c.in;
}

// Positions are 1-based and the returned position is the first unread character. So "G01" read
// from 2 ends at 4, one past the end. A "+" is consumed even when no digit follows ("G+" ends at
// 3), while a "-" is refused with the position unchanged. "M101" stops after two digits and leaves
// the final "1" unread.
TEST(CteniCislaTest, IntegerReaderTakesAtMostTwoDigits)
{
    const struct {
        const char* s;
        int pos, value, end;
    } cases[] = {
        {"G01", 2, 1, 4},      {"G1X", 2, 1, 3},    {"M101", 2, 10, 4},
        {"G+2 ", 2, 2, 4},     {"G-1", 2, CeleSentinel, 2}, {"G", 2, CeleSentinel, 2},
        {"G+", 2, CeleSentinel, 3}, {"GX", 2, CeleSentinel, 2},
    };
    for (const auto& c : cases) {
        int p = c.pos;
        EXPECT_EQ(CtiCeleCislo(c.s, p), c.value) << c.s;
        EXPECT_EQ(p, c.end) << c.s;
    }
}

// Reading stops at "e", so "X1e5" gives 1 and ends on the "e". A sign or point with no digits
// consumes itself and still gives the sentinel. A comma is not a decimal point. 400 nines overflow
// to the sentinel after consuming every digit, and 400 zeros before a 1 underflow to 0.
TEST(CteniCislaTest, RealReaderHasNoExponentAndGivesTheSentinel)
{
    const std::string huge = "X" + std::string(400, '9');
    const std::string tiny = "X0." + std::string(400, '0') + "1";
    const std::string e40 = "X1" + std::string(40, '0');
    const struct {
        std::string s;
        double value;
        int end;
    } cases[] = {
        {"X10.5Y", 10.5, 6},  {"X-.5", -0.5, 5},       {"X+3.", 3, 5},  {"X007", 7, 5},
        {"X1e5", 1, 3},       {"X-", RealneSentinel, 3}, {"X.", RealneSentinel, 3},
        {"X", RealneSentinel, 2}, {"X Y", RealneSentinel, 2}, {"X,5", RealneSentinel, 2},
        {huge, RealneSentinel, 402}, {tiny, 0, static_cast<int>(tiny.size()) + 1}, {e40, 1e40, 43},
    };
    for (const auto& c : cases) {
        int p = 2;
        EXPECT_EQ(CtiRealneCislo(c.s, p), c.value) << c.s;
        EXPECT_EQ(p, c.end) << c.s;
    }
}

// The exact half 0.0625 rounds up to 0.063, and -0.0004 rounds to zero with no minus sign. For
// 1e40 the 41 integer digits plus ",000" make 45 characters.
TEST(TextSouradniceTest, ThreeDecimalsWithTheGivenSeparator)
{
    EXPECT_EQ(TextSouradnice(1.5, ","), "1,500");
    EXPECT_EQ(TextSouradnice(-12.3456, ","), "-12,346");
    EXPECT_EQ(TextSouradnice(0.0625, "."), "0.063");
    EXPECT_EQ(TextSouradnice(-0.0004, ","), "0,000");
    const std::string big = TextSouradnice(1e40, ",");
    // 41 digits, the program's 18 significant ones and zeros.
    EXPECT_EQ(big.size(), 45u);
    EXPECT_EQ(big.substr(0, 17), "1" + std::string(16, '0'));
    EXPECT_EQ(big.substr(41), ",000");
}

// SetUp gives every fixture test the extruder texts M40 (on) and M41 (off) before any block is
// fed. Stejne compares points axis by axis within 1e-4.
class SimulaceTest : public ::testing::Test {
protected:
    void SetUp() override { sim.NastavProfil("M40", "M41"); }
    void Bloky(std::initializer_list<const char*> radky)
    {
        for (const char* r : radky) sim.ZpracujRadek(r);
    }
    const TStrojData& m() const { return sim.SimStroje; }
    // at() makes a test that expects a missing line throw instead of reading past the end of
    // L_Sim.
    std::vector<TBod3f> Uzly(size_t i) const { return sim.L_Sim.at(i).Uzly; }
    static bool Stejne(const TBod3f& a, const TBod3f& b, float tol = 1e-4f)
    {
        return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol && std::fabs(a.Z - b.Z) <= tol;
    }

    TSimulace sim;
};

// The block has no Z word, so the node takes Z = 3 from the machine state. N and F change neither
// X nor Y. The first move opens one line whose only node is the end point.
TEST_F(SimulaceTest, PrinterBlockPassesOverNumberFeedAndComment)
{
    sim.SimStroje.Z = 3;
    Bloky({"N00010 G01 X10.000 Y20.000 F1500 (cas: 0:00:01)"});
    EXPECT_EQ(m().X, 10);
    EXPECT_EQ(m().Y, 20);
    EXPECT_EQ(m().Z, 3);
    EXPECT_EQ(m().FceG, 1);
    ASSERT_EQ(sim.L_Sim.size(), 1u);
    EXPECT_EQ(Uzly(0), (std::vector<TBod3f>{{10, 20, 3}}));
    EXPECT_TRUE(sim.ZmenaSouradnic);
}

TEST_F(SimulaceTest, CharacterAfterANumberIsPassedOverUnread)
{
    // After G1 the X is skipped unread, so "10" is never taken as X and only Y5 applies.
    Bloky({"G1X10Y5"});
    EXPECT_EQ(m().X, 0);
    EXPECT_EQ(m().Y, 5);
    // A word without digits is followed by the same skip.
    Bloky({"G X7"});
    EXPECT_EQ(m().X, 7);
}

// NulujStroj stops motion and sets G1, but it keeps Y = 2 and Z = 3 from before. The new line's
// single node therefore lands at (5, 2, 3).
TEST_F(SimulaceTest, FirstMoveAfterResetStartsFromTheOldPosition)
{
    Bloky({"G0 X1 Y2 Z3", "G2 X5 Y2 R2"});
    sim.SmazCary();
    sim.NulujStroj();
    EXPECT_FALSE(m().Pohyb);
    EXPECT_EQ(m().FceG, 1);
    Bloky({"G01 X5"});
    ASSERT_EQ(sim.L_Sim.size(), 1u);
    EXPECT_EQ(Uzly(0), (std::vector<TBod3f>{{5, 2, 3}}));
}

TEST_F(SimulaceTest, BlocksBeforeTheFirstMotionOnlyChangeTheState)
{
    // Lowercase "g1 x3" moves nothing. No line exists until the first motion, even though M40
    // switches the extruder on and E is set to 5.
    Bloky({"G28", "M40", "E5", "g1 x3"});
    EXPECT_TRUE(sim.L_Sim.empty());
    EXPECT_TRUE(m().Extruze);
    EXPECT_EQ(m().E, 5);
    EXPECT_FALSE(sim.ZmenaSouradnic);
    // Once moving, any non-empty block adds a node where the head is.
    Bloky({"G0 X1", "G28", "g1 x3", "", "(only a comment)"});
    ASSERT_EQ(sim.L_Sim.size(), 1u);
    // The start node of G0 X1 is followed by one node each for G28 and "g1 x3". The empty block
    // and the comment-only block add none.
    EXPECT_EQ(Uzly(0), (std::vector<TBod3f>{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(m().FceG, 0) << "G28 lies outside 0 to 3";
}

TEST_F(SimulaceTest, ExtruderMFunctions)
{
    const struct {
        const char *ezap, *evyp, *line;
        bool before, after;
    } cases[] = {
        {"40", "41", "M40", false, true},      {"40", "41", "M41", true, false},
        {"M40", "M41", "M40", false, true},    {"M40", "M41", "M41 (vyp)", true, false},
        {"M40", "M41", "M4", false, false},    {"M40", "M41", "M400", false, true},
        // Three digits read as two: both texts give 10, and off wins.
        {"M101", "M102", "M101", false, false}, {"M101", "M102", "M102", true, false},
        // An M without digits never matches a text without digits.
        {"", "", "M", false, false},           {"", "", "M", true, true},
        {"M", "MX", "M", true, true},
    };
    // Each case uses a fresh TSimulace, so the fixture's M40/M41 profile plays no part.
    for (const auto& c : cases) {
        TSimulace s;
        s.NastavProfil(c.ezap, c.evyp);
        s.SimStroje.Extruze = c.before;
        s.ZpracujRadek(c.line);
        EXPECT_EQ(s.SimStroje.Extruze, c.after) << c.ezap << " " << c.evyp << " " << c.line;
    }
}

TEST_F(SimulaceTest, PrintingFollowsEGrowthOrTheExtruder)
{
    // A change between printing and travel starts a new line, and its first node repeats the last
    // node of the previous line. E1 is growth and prints. After G92 E0 the move to X2 has no
    // growth, M40 turns printing on and M41 turns it off.
    Bloky({"G1 X1 E1", "G92 E0", "G1 X2", "M40", "G1 X3", "M41", "G1 X4"});
    ASSERT_EQ(sim.L_Sim.size(), 4u);
    EXPECT_EQ(sim.L_Sim[0].G, 1);
    // G92 E0 is no growth: it and the next move draw as travel.
    EXPECT_EQ(sim.L_Sim[1].G, 0);
    EXPECT_EQ(Uzly(1), (std::vector<TBod3f>{{1, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(sim.L_Sim[2].G, 1);
    EXPECT_EQ(Uzly(2), (std::vector<TBod3f>{{2, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(sim.L_Sim[3].G, 0);
    EXPECT_EQ(Uzly(3).back(), (TBod3f{4, 0, 0}));
    for (const TLSim& l : sim.L_Sim) EXPECT_FALSE(l.Seda) << "a change of state greys nothing";
}

TEST_F(SimulaceTest, WordsWithoutANumberAreIgnored)
{
    // "E_VEL=50" and the bare "X", "X-" and "Z." words give the sentinel, so E stays 3 and X and Z
    // keep their values.
    Bloky({"G1 X1 Y2 E3", "G1 X Y5", "E_VEL=50", "G1 X- Z."});
    EXPECT_EQ(m().X, 1);
    EXPECT_EQ(m().Y, 5);
    EXPECT_EQ(m().Z, 0);
    EXPECT_EQ(m().E, 3);
    for (const TLSim& l : sim.L_Sim)
        for (const TBod3f& u : l.Uzly) EXPECT_GT(u.X, -1.0f) << "no node 2^31 mm away";
}

TEST_F(SimulaceTest, HalfCircleByRadius)
{
    // From (0,0) to (10,0) with R5 the centre is (5,0). The inner nodes must lie on that circle,
    // stay on the side set by the direction, rise steadily in X, and reach within 0.015 of the
    // top.
    for (const char* g : {"G02", "G03"}) {
        TSimulace s;
        s.ZpracujRadek("G0 X0 Y0");
        s.ZpracujRadek((std::string(g) + " X10 Y0 R5").c_str());
        ASSERT_EQ(s.L_Sim.size(), 1u);
        const std::vector<TBod3f>& u = s.L_Sim[0].Uzly;
        // The start, 20 inner points (21 pieces) and the end.
        ASSERT_EQ(u.size(), 22u) << g;
        EXPECT_EQ(u.back(), (TBod3f{10, 0, 0}));
        const float strana = g[2] == '2' ? 1.0f : -1.0f;  // G02 over (5, 5), G03 under
        float extrem = 0;
        // Starting at 1 lets the X check compare the first inner node against the start node.
        for (size_t k = 1; k + 1 < u.size(); ++k) {
            EXPECT_NEAR(std::hypot(u[k].X - 5.0f, u[k].Y), 5.0f, 1e-4f);
            EXPECT_GT(u[k].Y * strana, 0.0f);
            EXPECT_GT(u[k].X, u[k - 1].X);
            extrem = std::max(extrem, u[k].Y * strana);
        }
        EXPECT_GT(extrem, 5.0f - 0.015f);
    }
}

TEST_F(SimulaceTest, CentreOffsetsGiveTheSameArcOrNothing)
{
    TSimulace r;
    r.ZpracujRadek("G0 X0 Y0");
    r.ZpracujRadek("G02 X10 Y0 R5");
    // I5 J0 is an offset from the start (0,0), so the centre is (5,0), the same arc as R5. The two
    // runs must agree node by node.
    Bloky({"G0 X0 Y0", "G02 X10 Y0 I5 J0"});
    ASSERT_EQ(Uzly(0).size(), r.L_Sim[0].Uzly.size());
    for (size_t k = 0; k < Uzly(0).size(); ++k) EXPECT_TRUE(Stejne(Uzly(0)[k], r.L_Sim[0].Uzly[k])) << k;

    // The end point 1 mm off the circle: nothing is drawn, the machine moves.
    TSimulace s;
    s.ZpracujRadek("G0 X0 Y0");
    // The centre is (5.5,0): the start lies 5.5 from it but the end only 4.5.
    s.ZpracujRadek("G02 X10 Y0 I5.5 J0");
    EXPECT_EQ(s.L_Sim[0].Uzly.size(), 1u);
    EXPECT_EQ(s.SimStroje.X, 10);
}

TEST_F(SimulaceTest, MoreThanAHalfCircleDrawsNothing)
{
    // Three quarters clockwise from the west to the south of (5, 0).
    Bloky({"G0 X0 Y0", "G02 X5 Y-5 I5 J0", "G1 X20"});
    // The arc adds no node, yet the machine reached Y = -5, which the next G1 node carries.
    EXPECT_EQ(Uzly(0), (std::vector<TBod3f>{{0, 0, 0}, {20, -5, 0}}));
}

TEST_F(SimulaceTest, ArcCornerCases)
{
    const struct {
        const char* arc;
        size_t nodes;  // after the start node
        const char* why;
    } cases[] = {
        {"G02 X0.004 Y0 R0.002", 1, "radius of at most 0.005: only the end point"},
        {"G03 X0.008 Y0 I0.004 J0", 1, "the same by centre offsets"},
        {"G02 X10 Y0 R4", 1, "chord longer than the diameter: a straight move"},
        {"G02 X0 Y0 R5", 1, "start equal to end: no centre, a straight move"},
        {"G02 X0 Y0 I0 J0", 1, "no radius at all"},
        {"G02 X10.004 Y0 R5", 21, "within the allowance the chord counts as the diameter"},
        {"G02 X10 Y0 I5.002 J0", 21, "end point within 0.005 of the circle"},
    };
    // Each arc starts from (0,0) in a fresh simulator. The last node must always equal the
    // machine's X and Y, whether the arc was drawn or replaced.
    for (const auto& c : cases) {
        TSimulace s;
        s.ZpracujRadek("G0 X0 Y0");
        s.ZpracujRadek(c.arc);
        ASSERT_EQ(s.L_Sim.size(), 1u);
        const std::vector<TBod3f>& u = s.L_Sim[0].Uzly;
        EXPECT_EQ(u.size() - 1, c.nodes) << c.why;
        EXPECT_TRUE(Stejne(u.back(), {float(s.SimStroje.X), float(s.SimStroje.Y), 0})) << c.why;
    }
}

TEST_F(SimulaceTest, ArcPiecesFollowTheSagittaRule)
{
    // A small arc needs only two pieces; a large one many, each within 0.015 mm.
    const struct {
        const char* arc;
        size_t pieces;
    } cases[] = {{"G02 X0.1 Y0 R0.05", 2}, {"G02 X0.2 Y0 R1", 2}, {"G02 X200 Y0 R100", 91}};
    for (const auto& c : cases) {
        TSimulace s;
        s.ZpracujRadek("G0 X0 Y0");
        s.ZpracujRadek(c.arc);
        EXPECT_EQ(s.L_Sim[0].Uzly.size() - 1, c.pieces) << c.arc;
    }
}

TEST_F(SimulaceTest, HugeFiguresStayFinite)
{
    const std::string e40 = "1" + std::string(40, '0');
    const std::string e300 = "1" + std::string(300, '0');
    const std::string lines[] = {
        "G1 X" + e40 + " Y0.000000001",
        "G02 X-" + e300 + " Y0 R" + e300,
        "G03 X" + e300 + " Y0 I" + e300 + " J0",
        "G02 X1000000000 Y5 R999999999",
        "G1 Z" + e300,
        "G1 X0 Y0 Z0",
    };
    // The blocks mix a 1e40 coordinate, arcs with radius 1e300 and a 1e300 Z, and end with an
    // ordinary move.
    for (const std::string& l : lines) sim.ZpracujRadek(l);
    size_t total = 0;
    for (const TLSim& l : sim.L_Sim) {
        EXPECT_TRUE(std::isfinite(l.Z));
        total += l.Uzly.size();
        for (const TBod3f& u : l.Uzly)
            ASSERT_TRUE(std::isfinite(u.X) && std::isfinite(u.Y) && std::isfinite(u.Z));
    }
    EXPECT_LT(total, 40000u) << "arcs of enormous radius are capped";
    // 1e40 is beyond float range, so the first node's X is held at FLT_MAX instead of becoming
    // infinite.
    EXPECT_EQ(sim.L_Sim.front().Uzly.front().X, FLT_MAX);
}

TEST_F(SimulaceTest, NewZLevelGreysOlderLines)
{
    for (bool cela : {false, true}) {
        TSimulace s;
        s.CelaVrstva = cela;
        for (const char* r : {"G0 X0 Y0 Z0", "G1 X10 E1", "G0 X20", "G0 Z1"}) s.ZpracujRadek(r);
        ASSERT_EQ(s.L_Sim.size(), 4u);
        EXPECT_TRUE(s.L_Sim[0].Seda);
        EXPECT_TRUE(s.L_Sim[1].Seda);
        EXPECT_EQ(s.L_Sim[2].Seda, !cela) << "the newest older line stays black with the whole-layer option";
        EXPECT_FALSE(s.L_Sim[3].Seda);
        EXPECT_EQ(s.L_Sim[3].Z, 1);
        EXPECT_EQ(s.L_Sim[3].G, 0);
        EXPECT_EQ(s.L_Sim[3].Uzly, (std::vector<TBod3f>{{20, 0, 0}, {20, 0, 1}}));
        // PrvniCerna is the index of the first line still drawn black.
        EXPECT_EQ(s.PrvniCerna, cela ? 2u : 3u);
    }
}

TEST(ZapisSimulaceTest, LinesThenTheMachine)
{
    TSimulace s;
    s.NastavProfil("M40", "M41");
    // The listing uses both CRLF and LF line ends. "(konec)" adds no node. The last block prints
    // because E grows from 0 to 2.
    for (std::string_view r : RadkyListingu("G0 X1 Y2 Z0.5\r\nM40\nG1 X3\n(konec)\nG0 Z1.5 E2\n")) s.ZpracujRadek(r);
    // Each line is written as "L", its G kind, its Z and its node count, then a flag. The flag
    // becomes 1 for both Z 0.5 lines once Z rises to 1.5. Its nodes follow, and a final "S" record
    // gives X, Y, Z and E.
    EXPECT_EQ(ZapisSimulace(s),
              "L 0 0.500000 1 1\n"
              "1.000000 2.000000 0.500000\n"
              "L 1 0.500000 3 1\n"
              "1.000000 2.000000 0.500000\n"
              "1.000000 2.000000 0.500000\n"
              "3.000000 2.000000 0.500000\n"
              "L 1 1.500000 2 0\n"
              "3.000000 2.000000 0.500000\n"
              "3.000000 2.000000 1.500000\n"
              "S 3.000000 2.000000 1.500000 2.000000\n");
}

TEST(RadkyListinguTest, LineBreaks)
{
    using V = std::vector<std::string_view>;
    // A CR before LF is dropped. A final newline adds no empty line, but an empty inner line is
    // kept, so "\n" alone gives one empty line.
    EXPECT_EQ(RadkyListingu(""), V{});
    EXPECT_EQ(RadkyListingu("a"), V{"a"});
    EXPECT_EQ(RadkyListingu("a\r\nb\n"), (V{"a", "b"}));
    EXPECT_EQ(RadkyListingu("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(RadkyListingu("\n"), V{""});
}

// The writers' own listings, both dialects and both extruder modes: every
// printing move lands in a printing line at its layer's level.
TEST(SimulaceListinguTest, ListingsOfBothWriters)
{
    using namespace gkodtest;
    const std::vector<TBod3f> ctverec0 = {{0, 0, 0.2f}, {20, 0, 0.2f}, {20, 20, 0.2f}, {0, 20, 0.2f}, {0, 0, 0.2f}};
    std::vector<TBod3f> ctverec1 = ctverec0;
    for (TBod3f& u : ctverec1) u.Z = 0.4f;
    const std::vector<TDraha> drahy = {Draha(0, 1, 0.2, {{0, 0, 0.2f}}), Draha(1, 1, 0.2, ctverec0),
                                       Draha(0, 2, 0.4, {{0, 0, 0.2f}, {0, 0, 0.4f}}), Draha(1, 2, 0.4, ctverec1)};
    // All four pairs of writer and extruder mode are run. Each corner of both squares must be a
    // node of some printing line (G == 1) whose Z is within 1e-6 of the corner's. No node may lie
    // 1000 mm or more out on X or Y.
    for (bool oktra : {false, true}) {
        for (bool osaE : {false, true}) {
            TTiskPar P = ZakladniPar();
            P.OsaE = osaE;
            const TGKodVysledek g = oktra ? GenerujOktra(drahy, P, "model.stl")
                                          : GenerujGKod(drahy, P, TGKodZdroj{{"G28"}, {"M30"}, "Profil", "model.stl"});
            ASSERT_EQ(g.Stav, TGKodVysledek::Hotovo);
            TSimulace s;
            // The simulator gets the same Ezap/Evyp texts that the writer emitted, so listings in
            // M mode switch the extruder as intended.
            s.NastavProfil(P.Ezap, P.Evyp);
            for (std::string_view r : RadkyListingu(g.Text)) s.ZpracujRadek(r);
            const std::string kdo = std::string(oktra ? "oktra" : "printer") + (osaE ? " E" : " M");
            // The cast gives both pointers one type; otherwise the braced list of a const and a
            // non-const pointer could not be deduced as one initializer_list.
            for (const std::vector<TBod3f>* c : {&ctverec0, static_cast<const std::vector<TBod3f>*>(&ctverec1)}) {
                for (const TBod3f& roh : *c) {
                    bool nalezen = false;
                    for (const TLSim& l : s.L_Sim)
                        if (l.G == 1 && std::fabs(l.Z - roh.Z) < 1e-6)
                            for (const TBod3f& u : l.Uzly) nalezen |= std::fabs(u.X - roh.X) < 1e-3f && std::fabs(u.Y - roh.Y) < 1e-3f;
                    EXPECT_TRUE(nalezen) << kdo << " corner " << roh.X << " " << roh.Y << " " << roh.Z;
                }
            }
            for (const TLSim& l : s.L_Sim)
                for (const TBod3f& u : l.Uzly) EXPECT_TRUE(std::fabs(u.X) < 1000 && std::fabs(u.Y) < 1000) << kdo;
        }
    }
}

// The pipeline driver simulates a listing file with the profile's extruder
// texts; without the settings file it refuses as the window would.
TEST(SimulaceDavkyTest, ProfileGivesTheExtruderTexts)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("morvelan_simulace_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string cfg = (dir / "Param.cfg").string();
    // The temporary stream is flushed and closed at the end of this statement, before
    // NactiParametry reads the file. OsaE=0 selects the M-text extruder mode.
    std::ofstream(cfg, std::ios::binary) << "[PLA]\nOsaE=0\nEzap=M7\nEvyp=M9\n";
    TDavka d;
    d.Nastaveni = cfg;
    d.Profil = "PLA";
    TDavkaVysledek r;
    ASSERT_TRUE(NactiParametry(d, r));
    EXPECT_EQ(r.TiskPar.Ezap, "M7");
    EXPECT_EQ(r.TiskPar.Evyp, "M9");
    // G0 X1 opens a travel line, M7 opens a printing line that includes G1 X5, and M9 opens a
    // final travel line.
    const TSimulace s = SimulujText("G0 X1\nM7\nG1 X5\nM9", r.TiskPar.Ezap, r.TiskPar.Evyp);
    ASSERT_EQ(s.L_Sim.size(), 3u);
    EXPECT_EQ(s.L_Sim[1].G, 1);
    EXPECT_EQ(s.L_Sim[2].G, 0);

    d.Nastaveni = (dir / "chybi.cfg").string();
    TDavkaVysledek chyba;
    EXPECT_FALSE(NactiParametry(d, chyba));
    // The message names only the file name, not the full temporary path.
    EXPECT_EQ(chyba.Zpravy, std::vector<std::string>{"Soubor s parametry tisku 'chybi.cfg' nebyl nalezen!"});
    std::filesystem::remove_all(dir);
}

}  // namespace
