/*
 * Tests the G-code generator: GenerujGKod turns head-path entries and a print-parameter record
 * into a listing of statistics, start lines, timed layer blocks, end lines and a record of the
 * parameters. The tests compare whole listings or chosen lines against expected text. The shared
 * header supplies the parameters (ZakladniPar), the entries (Draha) and the line split. Other
 * tests drive the block writer TGKodZapis directly by setting its position, feed and sums and then
 * calling ZapisBlok. The rest cover the validators, the fixed-point formatter against the platform
 * one, and refusals of unwritable figures by both GenerujGKod and GenerujOktra.
 */
#include "workbench/core/GKodTest.h"

#include "platform/Format.h"

#include <gtest/gtest.h>

#include "workbench/core/Oktra.h"

#include <algorithm>
#include <limits>
#include <random>

using namespace core;
using namespace gkodtest;

namespace {

// Two printing entries with a travel between them, all on layer 1.
std::vector<TDraha> DveKontury(float x0 = 0)
{
    // Only entries with G=1 print. With the default XY lengths they print 10 + 10 and 10 mm and
    // travel 10 mm, so a layer of 30 mm and a head path of 40 mm. x0 lets a test start slightly
    // off zero.
    return {
        Draha(1, 1, 0.2, {{x0, 0, 0.2f}, {10, 0, 0.2f}, {10, 10, 0.2f}}),
        Draha(0, 1, 0.2, {{10, 10, 0.2f}, {20, 10, 0.2f}}),
        Draha(1, 1, 0.2, {{20, 10, 0.2f}, {30, 10, 0.2f}}),
    };
}

// The block lines' G function and F word, in order, for blocks that have one.
std::vector<std::string> Posuvy(const std::vector<std::string>& listing)
{
    std::vector<std::string> r;
    for (const std::string& s : listing) {
        // Keeps timed block lines only: a line must start with "G0" and carry a "( T:" time, so
        // numbered lines and the untimed first move to X0 Y0 are left out.
        if (s.rfind("G0", 0) != 0 || s.find("( T:") == std::string::npos) continue;
        const size_t f = s.find(" F");
        if (f == std::string::npos) continue;
        // Joins the three-character function with the feed word up to its next space, so "G01
        // X10.000 F1500   ( T:0.4 )" gives "G01 F1500".
        r.push_back(s.substr(0, 3) + s.substr(f, s.find(' ', f + 1) - f));
    }
    return r;
}

// The most digits any written number has before its point.
size_t NejdelsiCelaCast(const std::string& text)
{
    size_t cislic = 0, nejvic = 0;
    for (char ch : text) {
        // A point closes the current run of digits before the counter is reset, and any non-digit
        // resets it, so "X-123.456" counts 3.
        if (ch == '.') nejvic = std::max(nejvic, cislic);
        cislic = ch >= '0' && ch <= '9' ? cislic + 1 : 0;
    }
    return nejvic;
}

TEST(GKod, WholeListingInMFunctionMode)
{
    // Start lines are trimmed and empty ones dropped; without numbering a leading '#' stays in the
    // line. Only the file name of the source path appears in the program line.
    TGKodZdroj zdroj{{"  G28 ", "", " #M104 S200"}, {"M30"}, "PLA", "C:\\data\\part.stl"};
    TTiskPar P = ZakladniPar();
    P.PosunZ = 0;
    // Times are cumulative seconds: 10 mm at F1500 takes 0.4 s and the 10 mm travel at F3000 0.2
    // s, so the last block ends at 1.4 s. A feed is written only when it changes, and M40/M41 wrap
    // each printing run.
    std::vector<std::string> expected = {
        "; Program part.stl",
        "; Delka drahy pojezdu hlavy:         40 [mm]",
        "; Predpokladana doba tisku:       00:00 [hod:min]",
        "",
        "G28",
        "#M104 S200",
        "G01 X0.000 Y0.000 F3000",
        "; vrstva 1, Z = 0.200, delka vrstvy = 30.000 ",
        "G01 Z0.200 F600   ( T:0.0 )",
        "M40",
        "G01 X10.000 F1500   ( T:0.4 )",
        "G01 Y10.000   ( T:0.8 )",
        "M41",
        "G00 X20.000 F3000   ( T:1.0 )",
        "M40",
        "G01 X30.000 F1500   ( T:1.4 )",
        "M41",
        "M30",
        "",
        "; parametry nastaveni",
        "; Profil=PLA",
        "; TlVrstvy=0.2",
        "; PosuvXY=1500",
        "; PosuvZ=600",
        "; RychlXY=3000",
        "; ZdvihZ=0",
        "; MinCas=0",
        "; PosunutiZ=0",
        "; Ezap=M40",
        "; Evyp=M41",
        "; EzNC=M42",
        "; Evel=50",
        "; PouzitE=0",
        "; TolSTL=0.01",
        "; TolNC=1E-005",
        "; StartNC=G28\\n",
        "; KonecNC=M30\\n",
        "; Pomalu1=0",
        "; Spirala=0",
        "; ProklObl=0",
        "; ParamIJ=1",
        "; PomerUsec=1.1",
        "; MaxChybKr=0.1",
        "; MaxRadius=999.9",
        "; Tiskova plocha: [0, 0] x [200, 200]",
    };
    std::vector<std::string> info;
    // The callback gets one message per layer, naming its Z.
    TGKodVysledek v = GenerujGKod(DveKontury(), P, zdroj, [&](const std::string& s) { info.push_back(s); });
    EXPECT_EQ(v.Stav, TGKodVysledek::Hotovo);
    EXPECT_EQ(v.Radky(), expected);
    EXPECT_EQ(info, std::vector<std::string>{"  Generuji dráhy hlavy pro vrstvu Z: 0.200"});
}

TEST(GKod, EAxisModeWithNumberingStep2AndParentheses)
{
    TTiskPar P = ZakladniPar();
    P.OsaE = true;
    P.Koment = 3;
    P.RadkyNC = true;
    P.KrokNC = 2;
    P.PosunZ = 0.1;
    P.Ezap = "";
    P.Evyp = "";
    TGKodZdroj zdroj{{"#G28", "M104 S200", "  #  M109  "}, {"#M30", "#"}, "PETG", "part.stl"};
    // The start at -0.0004 must be written as X0.000, with no minus sign.
    std::vector<std::string> l = Listing(DveKontury(-0.0004f), P, zdroj);
    std::vector<std::string> hlava(l.begin(), l.begin() + 23);
    // E is the printed length times KoefMat, reset by G92 E0 at each printing run: 10 mm gives
    // E5.000 and 20 mm E10.000. Filament is 30 mm times 0.5, so 0.015 m, and material is that over
    // a 1.75 mm strand, about 36 mm3. PosunZ moves the written Z to 0.300 while the layer comment
    // keeps 0.200. Start and end lines are numbered only when marked by '#', with the mark
    // removed. Empty Ezap and Evyp write no lines.
    std::vector<std::string> expected = {
        "( Program part.stl)",
        "( Delka drahy pojezdu hlavy:         40 [mm])",
        "( Predpokladana doba tisku:       00:00 [hod:min])",
        "( Delka filamentu:                0.015 [m])",
        "( Spotreba materialu:             0.036 [cm3])",
        "",
        "N00002 G28",
        "M104 S200",
        "N00004 M109",
        "N00006 G01 X0.000 Y0.000 F3000",
        "( vrstva 1, Z = 0.200, delka vrstvy = 30.000 )",
        "N00008 G01 Z0.300 F600   ( T:0.0 )",
        "N00010 G92 E0",
        "N00012 G01 X10.000 E5.000 F1500   ( T:0.4 )",
        "N00014 G01 Y10.000 E10.000   ( T:0.8 )",
        "N00016 G00 X20.000 F3000   ( T:1.0 )",
        "N00018 G92 E0",
        "N00020 G01 X30.000 E5.000 F1500   ( T:1.4 )",
        "N00022 M30",
        "N00024 ",
        "",
        "( parametry nastaveni)",
        "( Profil=PETG)",
    };
    EXPECT_EQ(hlava, expected);
    // In E-axis mode the record goes on after PosunutiZ with the material and nozzle parameters.
    std::vector<std::string> zaznam(l.begin() + 29, l.begin() + 34);
    EXPECT_EQ(zaznam, (std::vector<std::string>{"( PosunutiZ=0.1)", "( Dmat=1.75)", "( Dtrysky=0.4)",
                                                 "( TlSteny=0.45)", "( NasMat=1)"}));
    EXPECT_EQ(l[34], "( KoefMat=0.5)");
    EXPECT_EQ(l[35], "( TolSTL=0.01)");
}

TEST(GKod, CommentStyles)
{
    struct Case {
        int Koment;
        const char* hlava;
        const char* vrstva;
        const char* zaznam;
    };
    // Style 7 has no entry of its own and is written like style 1. Only style 3 closes its
    // comments with ')'.
    const Case cases[] = {
        {1, "' Program part.stl", "' vrstva 1, Z = 0.200, delka vrstvy = 20.000 ", "' parametry nastaveni"},
        {2, "/ Program part.stl", "/ vrstva 1, Z = 0.200, delka vrstvy = 20.000 ", "/ parametry nastaveni"},
        {3, "( Program part.stl)", "( vrstva 1, Z = 0.200, delka vrstvy = 20.000 )", "( parametry nastaveni)"},
        {4, "; Program part.stl", "; vrstva 1, Z = 0.200, delka vrstvy = 20.000 ", "; parametry nastaveni"},
        {7, "' Program part.stl", "' vrstva 1, Z = 0.200, delka vrstvy = 20.000 ", "' parametry nastaveni"},
    };
    for (const Case& c : cases) {
        TTiskPar P = ZakladniPar();
        P.Koment = c.Koment;
        P.PouzitE = true;
        // Only the first entry is given, so the layer prints 20 mm.
        std::vector<std::string> l = Listing({DveKontury()[0]}, P);
        ASSERT_GT(l.size(), 10u);
        EXPECT_EQ(l[0], c.hlava) << c.Koment;
        EXPECT_EQ(l[1].substr(0, 7), std::string(c.hlava).substr(0, 1) + " Delka") << c.Koment;
        // With PouzitE the EzNC function follows the start lines, carrying a comment in the chosen
        // style.
        EXPECT_EQ(l[5], "M42 " + std::string(c.hlava).substr(0, 1) + "M-funkce pro rizeni rychlosti E z G-kodu" +
                            (c.Koment == 3 ? ")" : ""));
        EXPECT_EQ(l[7], c.vrstva) << c.Koment;
        // The heading of the parameter record sits 26 lines from the end of this listing.
        EXPECT_EQ(l[l.size() - 26], c.zaznam) << c.Koment;
        EXPECT_EQ(l.back(), std::string(c.hlava).substr(0, 1) + " Tiskova plocha: [0, 0] x [200, 200]" +
                                (c.Koment == 3 ? ")" : ""));
    }
}

TEST(GKod, BlockWriterThousandthRuleAndExtrusionOnlyBlocks)
{
    std::string buf;
    TTiskPar P = ZakladniPar();
    P.OsaE = true;
    // The writer appends to buf. Its position, last feed and sums are public fields that the test
    // sets and reads between calls.
    TGKodZapis w(P, buf);
    w.X = 10;
    w.Y = 0;
    w.Z = 0.2;
    w.PosledniPosuv = 1500;

    // A travel that moves less than a thousandth writes nothing but counts.
    w.ZapisBlok(0, 10.0005, 0, 0.2, 0);
    // Both X values round to 10.001, so the block has no word to write. The 0.0005 mm still go
    // into DelkaXY, and X follows the unrounded target, so the next block is measured from it.
    EXPECT_TRUE(buf.empty());
    EXPECT_NEAR(w.DelkaXY, 0.0005, 1e-12);
    EXPECT_EQ(w.Cas, 0);
    EXPECT_EQ(w.X, 10.0005);

    // A printing block of that size still extrudes: only the E word, feed PosuvZ.
    w.ZapisBlok(1, 10.0013, 0, 0.2, 0);
    // From 10.0005 to 10.0013 is 0.0008 mm, still 10.001 after rounding, so the line has only an E
    // word. Ecelkem sums the printed length, not E.
    const std::vector<std::string> out = Radky(buf);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "G92 E0");
    EXPECT_EQ(out[1], "G01 E0.000 F600   ( T:0.0 )");
    EXPECT_NEAR(w.Ecelkem, 0.0008, 1e-12);

    // In M-function mode the same block has no word: no line, but the extruder goes on.
    std::string bufM;
    TTiskPar PM = ZakladniPar();
    TGKodZapis m(PM, bufM);
    // Ezap M40 is written and the extruder flag set, but no feed is written, so PosledniPosuv
    // stays 0.
    m.ZapisBlok(1, 0.0008, 0, 0, 0);
    EXPECT_EQ(Radky(bufM), std::vector<std::string>{"M40"});
    EXPECT_TRUE(m.ExtruderZap);
    EXPECT_EQ(m.PosledniPosuv, 0);
    // A G00 switches it off with the Evyp line, before the block.
    m.ZapisBlok(0, 5, 0, 0, 0);
    // 5 mm at the RychlXY feed of 3000 mm/min takes 0.1 s.
    EXPECT_EQ(Radky(bufM), (std::vector<std::string>{"M40", "M41", "G00 X5.000 F3000   ( T:0.1 )"}));
}

TEST(GKod, BlockWriterLengthsAndZ)
{
    std::string buf;
    TTiskPar P = ZakladniPar();
    // PosunZ is added to every written Z, so 0.6 is written as 0.400.
    P.PosunZ = -0.2;
    TGKodZapis w(P, buf);
    w.PosledniPosuv = 600;
    // Z only: counted in the Z length and timed at PosuvZ.
    w.ZapisBlok(0, 0, 0, 0.6, 0);
    // 0.6 mm at PosuvZ 600 mm/min takes 0.06 s, shown rounded as T:0.1.
    EXPECT_EQ(Radky(buf).back(), "G00 Z0.400   ( T:0.1 )");
    EXPECT_DOUBLE_EQ(w.DelkaZ, 0.6);
    // XY and Z together: the 3-D length for the time, only XY in the sums.
    w.ZapisBlok(1, 3, 4, 0.6 + 12, 0);
    EXPECT_DOUBLE_EQ(w.DelkaXY, 5);
    EXPECT_DOUBLE_EQ(w.DelkaZ, 0.6);
    // The 5 mm XY move with a 12 mm Z step makes a 13 mm path, 0.52 s at F1500, on top of the
    // earlier 0.06 s. DelkaZ keeps only the Z-only move.
    EXPECT_NEAR(w.Cas, 0.06 + 13.0 / 1500 * 60, 1e-12);
    EXPECT_EQ(Radky(buf).back(), "G01 X3.000 Y4.000 Z12.400 F1500   ( T:0.6 )");
}

TEST(GKod, FeedRuleFirstLayerAndMinimalLayerTime)
{
    // Layer 1 prints 20 mm, layer 2 prints 10 mm; travels between.
    auto cesta = [](double delka1) {
        // The printing entries carry delka1 / 2 as their Delka instead of their XY length, so the
        // feed rule is seen to use Delka. The travel into layer 2 first rises in Z and is written
        // at PosuvZ.
        return std::vector<TDraha>{
            Draha(1, 1, 0.2, {{0, 0, 0.2f}, {10, 0, 0.2f}}, delka1 / 2),
            Draha(0, 1, 0.2, {{10, 0, 0.2f}, {10, 10, 0.2f}}),
            Draha(1, 1, 0.2, {{10, 10, 0.2f}, {20, 10, 0.2f}}, delka1 / 2),
            Draha(0, 2, 0.4, {{20, 10, 0.2f}, {20, 10, 0.4f}, {0, 0, 0.4f}}),
            Draha(1, 2, 0.4, {{0, 0, 0.4f}, {10, 0, 0.4f}}),
        };
    };
    struct Case {
        bool Pomalu1;
        int MinCas;
        double delka1;
        const char* F1;
        const char* F2;
    };
    // Feeds are rounded half to even, so 1501 / 2 = 750.5 is written 750. With MinCas 15 a layer's
    // feed is capped so that its Delka lasts 15 s: 20 * 60 / 15 = 80 and 10 mm gives 40, and
    // Pomalu1 halves the 80 to 40. A 0.01 mm layer gives 0.04, halved to 0.02, and a zero length
    // gives no usable feed; both end at 1.
    const Case cases[] = {
        {true, 0, 20, "750", "1501"},   // odd feed loses its half
        {false, 15, 20, "80", "40"},    // 20 mm in 15 s, 10 mm in 15 s
        {true, 15, 20, "40", "40"},     // the reduced feed is halved too
        {true, 15, 0.01, "1", "40"},    // 0 mm/min would stop the head: 1
        {false, 15, 0, "1", "40"},
    };
    for (const Case& c : cases) {
        TTiskPar P = ZakladniPar();
        P.PosuvXY = 1501;
        P.Pomalu1 = c.Pomalu1;
        P.MinCas = c.MinCas;
        std::vector<std::string> l = Listing(cesta(c.delka1), P);
        const std::string f1 = std::string(" F") + c.F1, f2 = std::string(" F") + c.F2;
        // Each printing block after a travel writes its feed again, because the travel changed it.
        EXPECT_EQ(Posuvy(l), (std::vector<std::string>{"G01 F600", "G01" + f1, "G00 F3000", "G01" + f1,
                                                       "G00 F600", "G00 F3000", "G01" + f2}))
            << c.Pomalu1 << " " << c.MinCas << " " << c.delka1;
        for (const std::string& s : l) {
            EXPECT_FALSE(Obsahuje(s, "inf") || Obsahuje(s, "INF") || Obsahuje(s, "nan") || Obsahuje(s, "NAN")) << s;
        }
    }
    // PosuvBloku itself, G and XY tests after the clamp.
    TTiskPar P = ZakladniPar();
    P.MinCas = 30;
    // A feed that falls below 1 becomes 1. A G=0 block gets RychlXY and a non-XY block gets
    // PosuvZ, whatever MinCas gives.
    EXPECT_EQ(PosuvBloku(P, 0.001, 3, 1, true), 1);
    EXPECT_EQ(PosuvBloku(P, 0.001, 3, 0, true), 3000);
    EXPECT_EQ(PosuvBloku(P, 0.001, 3, 1, false), 600);
    EXPECT_EQ(PosuvBloku(P, 12.5, 3, 1, true), 25);   // 750 / 30 = 25
    EXPECT_EQ(PosuvBloku(P, 12.75, 3, 1, true), 26);  // 25.5: halves to even
    EXPECT_EQ(PosuvBloku(P, 12.25, 3, 1, true), 24);  // 24.5
}

TEST(GKod, SpeedLineAndNumbering)
{
    struct Case {
        int Evel;
        const char* vel;
    };
    // E_VEL is Evel scaled by the block feed over PosuvXY, 750 / 1500. 50 gives 25, 45 gives 22.5
    // written as 22, and 47 gives 23.5 written as 24: halves go to even.
    for (const Case c : {Case{50, "E_VEL=25"}, Case{45, "E_VEL=22"}, Case{47, "E_VEL=24"}}) {
        TTiskPar P = ZakladniPar();
        P.PouzitE = true;
        P.Evel = c.Evel;
        P.Pomalu1 = true;  // block feed 750
        P.RadkyNC = true;
        std::vector<std::string> l = Listing({DveKontury()[0]}, P);
        // Blocks are numbered by ones, while comment lines and unmarked start lines get no number.
        // 10 mm at F750 takes 0.8 s.
        std::vector<std::string> telo(l.begin() + 4, l.begin() + 13);
        EXPECT_EQ(telo, (std::vector<std::string>{
                            "G28",
                            "N00001 M42 ;M-funkce pro rizeni rychlosti E z G-kodu",
                            "N00002 G01 X0.000 Y0.000 F3000",
                            "; vrstva 1, Z = 0.200, delka vrstvy = 20.000 ",
                            "N00003 G01 Z0.200 F600   ( T:0.0 )",
                            "N00004 M40",
                            std::string("N00005 ") + c.vel,
                            "N00006 G01 X10.000 F750   ( T:0.8 )",
                            "N00007 G01 Y10.000   ( T:1.6 )",
                        }));
        EXPECT_EQ(l[13], "N00008 M41");
    }
}

TEST(GKod, StatisticsLines)
{
    std::string buf;
    TTiskPar P = ZakladniPar();
    TGKodZapis w(P, buf);
    struct Case {
        double cas;
        const char* text;
    };
    for (const Case c : {Case{5430, "   01:30"}, Case{5490, "   01:32"}, Case{442800, "  123:00"},
                         Case{29.9, "   00:00"}, Case{30.1, "   00:01"}}) {
        // Cas is in seconds and is written as hours and minutes. 5430 s is 90.5 min, shown as
        // 01:30, and 5490 s is 91.5 min, shown as 01:32, so halves go to even; 442800 s is 123
        // hours.
        w.Cas = c.cas;
        EXPECT_EQ(StatistikaGKodu(w)[1], std::string("; Predpokladana doba tisku:    ") + c.text + " [hod:min]");
    }
    w.DelkaXY = 1234;
    w.DelkaZ = 0.5;
    // DelkaZ is part of the written path length: 1234 and 0.5 appear as 1235. In M-function mode
    // the statistics have just two lines.
    EXPECT_EQ(StatistikaGKodu(w)[0], "; Delka drahy pojezdu hlavy:       1235 [mm]");
    EXPECT_EQ(StatistikaGKodu(w).size(), 2u);

    P.OsaE = true;
    P.Koment = 3;
    P.KoefMat = 0.04;
    P.Dmat = 1.75;
    TGKodZapis e(P, buf);
    // Filament is Ecelkem times KoefMat: 100000 * 0.04 = 4000 mm, or 4 m. Over a 1.75 mm strand
    // that is 9621 mm3.
    e.Ecelkem = 100000;
    std::vector<std::string> s = StatistikaGKodu(e);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[2], "( Delka filamentu:                4.000 [m])");
    EXPECT_EQ(s[3], "( Spotreba materialu:             9.621 [cm3])");
}

TEST(GKod, LayerNumbersWithAGap)
{
    TTiskPar P = ZakladniPar();
    P.MinCas = 15;
    // Layer numbers come from Vrstva, so the missing layer 3 leaves a gap instead of a
    // renumbering.
    std::vector<TDraha> Lines = {
        Draha(1, 1, 0.2, {{0, 0, 0.2f}, {30, 0, 0.2f}}),
        Draha(0, 2, 0.4, {{30, 0, 0.2f}, {30, 0, 0.4f}, {0, 0, 0.4f}}),
        Draha(1, 2, 0.4, {{0, 0, 0.4f}, {20, 0, 0.4f}}),
        Draha(0, 4, 0.8, {{20, 0, 0.4f}, {20, 0, 0.8f}, {0, 0, 0.8f}}),
        Draha(1, 4, 0.8, {{0, 0, 0.8f}, {5, 0, 0.8f}}),
    };
    std::vector<std::string> info;
    TGKodVysledek v = GenerujGKod(Lines, P, {}, [&](const std::string& s) { info.push_back(s); });
    std::vector<std::string> vrstvy;
    for (const std::string& s : v.Radky())
        if (Obsahuje(s, " vrstva ")) vrstvy.push_back(s);
    EXPECT_EQ(vrstvy, (std::vector<std::string>{"; vrstva 1, Z = 0.200, delka vrstvy = 30.000 ",
                                                 "; vrstva 2, Z = 0.400, delka vrstvy = 20.000 ",
                                                 "; vrstva 4, Z = 0.800, delka vrstvy = 5.000 "}));
    EXPECT_EQ(info.size(), 3u);
    EXPECT_EQ(info[2], "  Generuji dráhy hlavy pro vrstvu Z: 0.800");
    // 30, 20 and 5 mm in 15 s each.
    const std::vector<std::string> f = Posuvy(v.Radky());
    // MinCas 15 caps each layer's feed: 30 mm gives 120, 20 mm gives 80 and 5 mm gives 20. Each
    // travel first rises at PosuvZ.
    EXPECT_EQ(f, (std::vector<std::string>{"G01 F600", "G01 F120", "G00 F600", "G00 F3000", "G01 F80",
                                           "G00 F600", "G00 F3000", "G01 F20"}));
    // With no source given, the program line has no name.
    EXPECT_EQ(v.Radky()[0], "; Program ");
}

TEST(GKod, RefusalsAndNothingToDo)
{
    struct Case {
        void (*zmena)(TTiskPar&);
        const char* chyba;
    };
    // Each case changes the record, and an empty message means it is accepted. A zero diameter is
    // reported before the infinite coefficient, and KoefMat is checked only with OsaE.
    const Case cases[] = {
        {[](TTiskPar& P) { P.PosuvXY = 0; }, "Posuv XY musí být větší než nula."},
        {[](TTiskPar& P) { P.PosuvZ = 0; }, "Posuv Z musí být větší než nula."},
        {[](TTiskPar& P) { P.RychlXY = -5; }, "Rychloposuv XY musí být větší než nula."},
        {[](TTiskPar& P) {
             P.OsaE = true;
             P.Dmat = 0;
             P.KoefMat = std::numeric_limits<double>::infinity();
         },
         "Průměr materiálu musí být větší než nula."},
        {[](TTiskPar& P) {
             P.OsaE = true;
             P.KoefMat = std::numeric_limits<double>::quiet_NaN();
         },
         "Koeficient množství materiálu musí být konečné číslo."},
        // First-start defaults: no nozzle, no wall, a negative coefficient.
        {[](TTiskPar& P) {
             P.OsaE = true;
             P.KoefMat = -0.011;
         },
         "Koeficient množství materiálu musí být větší než nula."},
        {[](TTiskPar& P) {
             P.OsaE = true;
             P.KoefMat = 0;
         },
         "Koeficient množství materiálu musí být větší než nula."},
        {[](TTiskPar& P) { P.KoefMat = -0.011; }, ""},
        // M-function mode never uses KoefMat.
        {[](TTiskPar& P) { P.KoefMat = std::numeric_limits<double>::infinity(); }, ""},
        {[](TTiskPar& P) { P.MinCas = 1000; }, ""},
    };
    for (const Case& c : cases) {
        TTiskPar P = ZakladniPar();
        c.zmena(P);
        EXPECT_EQ(KontrolaGKodu(P), c.chyba);
        // GenerujGKod refuses with the same message as KontrolaGKodu and then writes no lines.
        TGKodVysledek v = GenerujGKod(DveKontury(), P, {});
        EXPECT_EQ(v.Stav, *c.chyba ? TGKodVysledek::Odmitnuto : TGKodVysledek::Hotovo);
        EXPECT_EQ(v.Chyba, c.chyba);
        if (*c.chyba) {
            EXPECT_TRUE(v.Radky().empty());
        }
    }

    // No entries, or entries with no nodes, give BezDrah before any parameter is checked.
    EXPECT_EQ(GenerujGKod({}, ZakladniPar(), {}).Stav, TGKodVysledek::BezDrah);
    std::vector<TDraha> prazdna{Draha(1, 1, 0.2, {})};
    EXPECT_EQ(GenerujGKod(prazdna, ZakladniPar(), {}).Stav, TGKodVysledek::BezDrah);
    // Bad parameters are not even looked at without head paths.
    TTiskPar P = ZakladniPar();
    P.PosuvXY = 0;
    EXPECT_EQ(GenerujGKod({}, P, {}).Stav, TGKodVysledek::BezDrah);
}

}  // namespace

namespace {

TEST(GKod, FastFixedMatchesThePlatformRule)
{
    // A fixed seed makes every run test the same values.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> velikost(-9, 10);
    std::vector<double> hodnoty = {0, -0.0, 0.0625, -0.0625, 0.0005, -0.0004, 2.0005, 1.0005, 0.95, 0.05, 999999.9995,
                                   1e9, -1e9, 1e12, 123.4565, 0.00049999999999999, 5e-324,
                                   std::numeric_limits<double>::infinity()};
    for (int i = 0; i < 50000; ++i) {
        // Magnitudes run from 1e-9 to 1e10, alternating in sign.
        const double v = std::pow(10.0, velikost(rng)) * (i % 2 ? -1 : 1);
        hodnoty.push_back(v);
        // Values on and next to the halves of the last decimal.
        const double pul = (std::floor(v * 2000) + 1) / 2000;
        hodnoty.push_back(pul);
        hodnoty.push_back(std::nextafter(pul, 0.0));
        hodnoty.push_back(std::nextafter(pul, 1e300));
    }
    for (double v : hodnoty) {
        for (int d : {0, 1, 3}) {
            std::string a, b;
            PridejFixed(a, v, d);
            // PridejFixed must give exactly the platform's text for 0, 1 and 3 decimals, including
            // infinity and the smallest subnormal.
            platform::AppendFixed(b, v, d);
            ASSERT_EQ(a, b) << v << " " << d;
        }
    }
}

}  // namespace

TEST(GKod, FiguresMustBeWritableToTheirLastDigit)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Fifteen significant digits in all.
    EXPECT_EQ(MezZapisu(3), 1e12);
    EXPECT_EQ(MezZapisu(1), 1e14);
    EXPECT_EQ(MezZapisu(0), 1e15);
    EXPECT_TRUE(Zapisatelne(-999999999999.999, 3));
    EXPECT_FALSE(Zapisatelne(-1e12, 3));
    EXPECT_FALSE(Zapisatelne(std::nan(""), 3));

    // The path length "%9.0f", the time "%.1f" (and the minutes from it).
    EXPECT_EQ(KontrolaSouctu(999999999999999.0, 99999999999999.0), "");
    EXPECT_EQ(KontrolaSouctu(1e15, 1), ZpravaDelkaDrahy);
    EXPECT_EQ(KontrolaSouctu(inf, 1), ZpravaDelkaDrahy);
    EXPECT_EQ(KontrolaSouctu(1, 1e14), ZpravaDobaTisku);
    EXPECT_EQ(KontrolaSouctu(1, inf), ZpravaDobaTisku);
    EXPECT_EQ(KontrolaSouctu(1, std::nan("")), ZpravaDobaTisku);

    // E words, filament in metres, material in cm3: three decimals each.
    TTiskPar P = ZakladniPar();
    P.OsaE = true;
    P.KoefMat = 1e6;
    P.Dmat = 1.75;
    struct {
        double Ecelkem, maxE, Dmat;
        const char* zprava;
    } e[] = {
        {100, 999999999999.0, 1.75, ""},
        {100, 1e12, 1.75, ZpravaSlovoE},
        {100, std::nan(""), 1.75, ZpravaSlovoE},
        {1e9, 1e11, 1.75, ZpravaFilament},         // 1e12 m of filament
        {1e6, 1e11, 1e4, ZpravaSpotreba},          // 1e9 m through 78.5 cm2
        {1e6, 1e11, 1.75, ""},
    };
    // maxE is held below the E-word limit of 1e12, and NaN is refused. Ecelkem times KoefMat gives
    // the filament and the material that are checked next.
    for (const auto& c : e) {
        P.Dmat = c.Dmat;
        EXPECT_EQ(KontrolaFilamentu(c.Ecelkem, c.maxE, P), c.zprava) << c.Ecelkem << " " << c.maxE;
    }
    P.OsaE = false;
    // Outside E-axis mode no filament figure is checked.
    EXPECT_EQ(KontrolaFilamentu(1e300, 1e300, P), "");

    // Nodes and levels: coordinates with three decimals.
    P = ZakladniPar();
    struct {
        float x, z;     // of a travel node
        double level;   // of its entry
        double PosunZ;
        const char* zprava;
    } u[] = {
        {10, 0.2f, 0.2, 0, ""},
        {10, 0.2f, 0.2, 999999999999.0, ""},
        {10, 0.2f, 0.2, 1e12, ZpravaPosunZ},
        {10, 0.2f, 0.2, -inf, ZpravaPosunZ},
        {10, 2e12f, 0.2, 0, ZpravaZdvihZ},  // the lift took the node out
        {10, std::numeric_limits<float>::infinity(), 0.2, 0, ZpravaZdvihZ},
        {2e12f, 0.2f, 0.2, 0, ZpravaVelikostModelu},
        {-std::numeric_limits<float>::infinity(), 0.2f, 0.2, 0, ZpravaVelikostModelu},
        {10, 0.2f, 1e12, 0, ZpravaVelikostModelu},
    };
    for (const auto& c : u) {
        // Only the middle travel's second node and that entry's level are changed.
        std::vector<TDraha> L = DveKontury();
        L[1].Uzly[1].X = c.x;
        L[1].Uzly[1].Z = c.z;
        L[1].Z = c.level;
        P.PosunZ = c.PosunZ;
        EXPECT_EQ(KontrolaDrah(L, P), c.zprava) << c.x << " " << c.z << " " << c.level << " " << c.PosunZ;
    }
}

// The figures only the walk knows: refused before the listing is handed
// over, in both dialects; just below the limit they are written whole.
TEST(GKod, ListingWithAFigureTooLargeIsRefused)
{
    using TUprava = void (*)(std::vector<TDraha>&, TTiskPar&);
    // Each case edits the entries or parameters. printer and oktra are the expected refusals of
    // GenerujGKod and GenerujOktra.
    struct {
        const char* nazev;
        TUprava uprav;
        const char* printer;  // expected refusal, "" for a listing
        const char* oktra;
    } cases[] = {
        {"plain", [](std::vector<TDraha>&, TTiskPar&) {}, "", ""},
        {"E words of 300 digits", [](std::vector<TDraha>&, TTiskPar& P) { P.KoefMat = 1e300; }, ZpravaSlovoE, ""},
        // 20 mm extruded at most between two resets.
        {"E word just below", [](std::vector<TDraha>&, TTiskPar& P) { P.KoefMat = 999999999999.0 / 20; }, "", ""},
        {"layer length",
         [](std::vector<TDraha>& L, TTiskPar&) {
             // Both printing entries of layer 1 count 6e11 mm, 1.2e12 in all, so both dialects
             // refuse the layer.
             for (TDraha& d : L) d.Delka = 6e11;
         },
         ZpravaDelkaVrstvy, ZpravaDelkaVrstvy},
        // Coordinates that fit, a travel between them that does not: the
        // simulation program's dialect writes its length.
        {"travel of 1.2e12",
         [](std::vector<TDraha>& L, TTiskPar& P) {
             // Putting the last entry in layer 2 keeps each layer near 6e11, and the tiny KoefMat
             // keeps the E words short.
             L[0].Uzly[2].X = L[1].Uzly[0].X = 6e11f;
             L[1].Uzly[1].X = L[2].Uzly[0].X = -6e11f;
             L[2].Vrstva = 2;
             for (TDraha& d : L) d.Delka = DelkaXY(d.Uzly);
             P.KoefMat = 1e-13;
         },
         "", ZpravaDelkaDrahy},
    };
    for (const auto& c : cases) {
        std::vector<TDraha> L = DveKontury();
        TTiskPar P = ZakladniPar();
        P.OsaE = true;
        P.KoefMat = 0.05;
        c.uprav(L, P);
        const TGKodVysledek g = GenerujGKod(L, P, {});
        const TGKodVysledek o = GenerujOktra(L, P, "x.stl");
        // Both results are checked the same way, each against its own expected message.
        for (const auto& [v, zprava] : {std::pair{&g, c.printer}, std::pair{&o, c.oktra}}) {
            if (*zprava) {
                EXPECT_EQ(v->Stav, TGKodVysledek::Odmitnuto) << c.nazev;
                EXPECT_EQ(v->Chyba, zprava) << c.nazev;
                EXPECT_TRUE(v->Text.empty()) << c.nazev;
            } else {
                ASSERT_EQ(v->Stav, TGKodVysledek::Hotovo) << c.nazev << ": " << v->Chyba;
                // An accepted listing has no number with more than twelve digits before its point.
                EXPECT_LE(NejdelsiCelaCast(v->Text), 12u) << c.nazev;
            }
        }
    }
}

// A run of nearly collinear points under a huge radius limit would give arc
// words beyond what can be written: it is written as lines.
TEST(GKod, ArcWithAnUnwritableRadiusBecomesLines)
{
    TTiskPar P = ZakladniPar();
    P.ProklObl = true;
    // With no practical radius cap and a large allowed deviation, the points qualify to be joined
    // as an arc.
    P.MaxRadius = 1e300;
    P.MaxChybKr = 1;
    // Points 1000 km apart on a circle of radius 1e12 mm.
    std::vector<TBod3f> u;
    for (int i = 0; i <= 8; ++i) {
        const double x = (i - 4) * 1e6;
        // The points lie on a circle centred at (0, 1e12) and sag toward the origin; the float
        // cast keeps them only roughly.
        u.push_back({static_cast<float>(x), static_cast<float>(1e12 - std::sqrt(1e24 - x * x)), 0.2f});
    }
    const std::vector<TDraha> L = {Draha(1, 1, 0.2, u)};
    // Both arc forms, centre offsets and radius, must fall back to straight lines.
    for (bool ij : {true, false}) {
        P.ParamIJ = ij;
        const TGKodVysledek g = GenerujGKod(L, P, {});
        ASSERT_EQ(g.Stav, TGKodVysledek::Hotovo) << g.Chyba;
        EXPECT_FALSE(Obsahuje(g.Text, "G02") || Obsahuje(g.Text, "G03"));
        EXPECT_LE(NejdelsiCelaCast(g.Text), 12u);
    }
}
