/*
 * Tests the Oktra listing: GenerujOktra turns paths and print parameters into a header with
 * length, time and feed comments, then a comment per layer and G00/G01 moves with time and
 * distance comments, with extruder switch lines around printing moves. Each layer is reported
 * through an optional callback. TOktraZapis writes single moves while keeping position, elapsed
 * time and XY and Z length totals. StatistikaOktra formats the two header statistics, and
 * KontrolaPosuvu gives the message for a refused feed setting.
 */
#include "workbench/core/Oktra.h"

#include "workbench/core/GKodTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace core;
using namespace gkodtest;

namespace {

// A print, a short travel that keeps extruding, a travel, a print.
std::vector<TDraha> Cesta()
{
    // The head travels 10 + 5 + 10 + 10 = 35 mm, the header's length; the layer length of 25
    // leaves out the third path, which does not print.
    return {
        Draha(1, 1, 0.2, {{0, 0, 0.2f}, {10, 0, 0.2f}}),
        Draha(1, 1, 0.2, {{10, 0, 0.2f}, {10, 5, 0.2f}}),
        Draha(0, 1, 0.2, {{10, 5, 0.2f}, {20, 5, 0.2f}}),
        Draha(1, 1, 0.2, {{20, 5, 0.2f}, {30, 5, 0.2f}}),
    };
}

TEST(Oktra, WholeListing)
{
    TTiskPar P = ZakladniPar();
    // PosunZ lifts every written Z by 0.2, so layer Z 0.200 appears as Z0.400 in the moves.
    P.PosunZ = 0.2;
    P.RadkyNC = true;  // never numbered
    P.Koment = 4;      // always parentheses
    std::vector<std::string> info;
    TGKodVysledek v = GenerujOktra(Cesta(), P, "/x/part.stl", [&](const std::string& s) { info.push_back(s); });
    ASSERT_EQ(v.Stav, TGKodVysledek::Hotovo);
    // Times add up: 10 mm at 1500 mm/min is 0.4 s, 5 mm more gives 0.6, the 10 mm travel at 3000
    // mm/min reaches 0.8 and the last 10 mm 1.2; M40 comes before printing and M41 before travel.
    EXPECT_EQ(v.Radky(), (std::vector<std::string>{
                           "( Program part.stl)",
                           "( Delka drahy pojezdu hlavy:         35 [mm] )",
                           "( Predpokladana doba tisku:       00:00 [hod:min] )",
                           "",
                           "( Pracovni posuv   = 1500 [mm/min] )",
                           "( Rychloposuv v XY = 3000 [mm/min] )",
                           "( Rychloposuv v Z  =  600 [mm/min] )",
                           "",
                           "( vrstva 1, Z = 0.200, delka vrstvy = 25.000 [mm] )",
                           "G00 X0.000    Y0.000    Z0.400    ( T:0.0 [s], Dxy:0.000 [mm] )",
                           "M40",
                           "G01 X10.000   Y0.000    Z0.400    ( T:0.4 [s], Dxy:10.000 [mm] )",
                           "G01 X10.000   Y5.000    Z0.400    ( T:0.6 [s], Dxy:5.000 [mm] )",
                           "M41",
                           "G00 X20.000   Y5.000    Z0.400    ( T:0.8 [s], Dxy:10.000 [mm] )",
                           "M40",
                           "G01 X30.000   Y5.000    Z0.400    ( T:1.2 [s], Dxy:10.000 [mm] )",
                           "M41",
                           "",
                       }));
    EXPECT_EQ(info, std::vector<std::string>{"  Generuji dráhy hlavy pro vrstvu Z: 0.200"});
}

TEST(Oktra, ExtruderTextsInBothModesAndEmpty)
{
    TTiskPar P = ZakladniPar();
    P.OsaE = true;
    P.KoefMat = std::numeric_limits<double>::infinity();  // not used here
    P.Ezap = "";
    P.Evyp = "";
    std::vector<std::string> l = GenerujOktra(Cesta(), P, "part.stl").Radky();
    ASSERT_EQ(l.size(), 19u);
    // Indices 10, 13, 15 and 17 hold the M40 and M41 lines of the full listing; with empty switch
    // texts they remain as empty lines, so the count is still 19.
    for (int i : {10, 13, 15, 17}) EXPECT_EQ(l[i], "") << i;
    for (const std::string& s : l) {
        EXPECT_FALSE(Obsahuje(s, " F") || Obsahuje(s, " E")) << s;
    }
}

TEST(Oktra, MoveWriter)
{
    std::string buf;
    TTiskPar P = ZakladniPar();
    TOktraZapis w(P, buf);
    w.cz = 0.2;

    // Within eps on every axis: nothing, but the XY distance counts.
    w.ZapisPohyb(1, 5e-8, 0, 0.2);
    EXPECT_TRUE(buf.empty());
    EXPECT_DOUBLE_EQ(w.DelkaXY, 5e-8);

    // X moved by no more than eps: it keeps its old value, the line shows the given one.
    w.ZapisPohyb(1, 5e-8, 1, 0.2);
    EXPECT_EQ(w.cx, 0);
    EXPECT_EQ(w.cy, 1);
    // The given X of 5e-8 prints as 0.000; M40 comes first because the move extrudes while the
    // extruder is off.
    EXPECT_EQ(Radky(buf), (std::vector<std::string>{"M40", "G01 X0.000    Y1.000    Z0.200    ( T:0.0 [s], Dxy:1.000 [mm] )"}));
    const double predtim = w.DelkaXY;
    w.ZapisPohyb(1, 1.5e-7, 1, 0.2);  // measured from the old X
    EXPECT_NEAR(w.DelkaXY - predtim, 1.5e-7, 1e-15);
    // Measured from the kept 0, X moves by 1.5e-7, more than eps, so cx takes the new value.
    EXPECT_EQ(w.cx, 1.5e-7);

    // Z alone: no extruder switch, timed at PosuvZ, counted as Z length.
    w.Extruder = false;
    buf.clear();
    w.Cas = 0;
    w.ZapisPohyb(1, 1.5e-7, 1, 0.8);
    EXPECT_EQ(Radky(buf), std::vector<std::string>{"G01 X0.000    Y1.000    Z0.800    ( T:0.1 [s], Dxy:0.000 [mm] )"});
    EXPECT_FALSE(w.Extruder);
    // 0.6 mm of Z at PosuvZ 600 mm/min is 0.06 s, printed as T:0.1.
    EXPECT_NEAR(w.Cas, 0.06, 1e-12);
    EXPECT_NEAR(w.DelkaZ, 0.6, 1e-12);

    // XY and Z together: Dxy and the time use the 3-D length, the sums only XY.
    buf.clear();
    w.cx = 0;
    w.cy = 0;
    w.cz = 0;
    w.Cas = 0;
    w.DelkaXY = 0;
    w.ZapisPohyb(1, 3, 4, 12);
    // From (0, 0, 0) to (3, 4, 12) is 13 mm in space but 5 mm in XY; M40 returns because the
    // extruder was switched off above.
    EXPECT_EQ(Radky(buf), (std::vector<std::string>{"M40", "G01 X3.000    Y4.000    Z12.000   ( T:0.5 [s], Dxy:13.000 [mm] )"}));
    EXPECT_DOUBLE_EQ(w.DelkaXY, 5);
    EXPECT_NEAR(w.DelkaZ, 0.6, 1e-12);
    // 13 mm at 1500 mm/min is 0.52 s; DelkaZ stays 0.6, so the Z part of a combined move is not
    // added to it.
    EXPECT_NEAR(w.Cas, 13.0 / 1500 * 60, 1e-12);

    // A long number takes its full width.
    buf.clear();
    w.ZapisPohyb(0, -12345.6789, 4, 12);
    // The travel from X3 to X-12345.6789 is 12348.679 mm, which adds 246.97 s at 3000 mm/min to
    // the 0.52 s so far, printed as 247.5.
    EXPECT_EQ(Radky(buf).back(), "G00 X-12345.679 Y4.000    Z12.000   ( T:247.5 [s], Dxy:12348.679 [mm] )");
}

TEST(Oktra, StatisticsLines)
{
    // 1234.5 mm prints as 1235; 5430 s is 90.5 min and shows 01:30, while 5490 s, 91.5 min, shows
    // 01:32, so a half minute goes to the even minute.
    EXPECT_EQ(StatistikaOktra(1234.5, 5430),
              (std::vector<std::string>{"( Delka drahy pojezdu hlavy:       1235 [mm] )",
                                        "( Predpokladana doba tisku:       01:30 [hod:min] )"}));
    EXPECT_EQ(StatistikaOktra(0, 5490)[1], "( Predpokladana doba tisku:       01:32 [hod:min] )");
    // More than 99 hours widens the field instead of cutting it.
    EXPECT_EQ(StatistikaOktra(0, 123 * 3600 + 59 * 60)[1], "( Predpokladana doba tisku:      123:59 [hod:min] )");
}

TEST(Oktra, LayersWithAGapAndTheirFeeds)
{
    TTiskPar P = ZakladniPar();
    P.MinCas = 15;
    P.Pomalu1 = true;
    std::vector<TDraha> Lines = {
        Draha(1, 1, 0.2, {{0, 0, 0.2f}, {30, 0, 0.2f}}),
        Draha(0, 2, 0.4, {{30, 0, 0.2f}, {30, 0, 0.4f}, {0, 0, 0.4f}}),
        Draha(1, 2, 0.4, {{0, 0, 0.4f}, {20, 0, 0.4f}}),
        Draha(0, 4, 0.8, {{20, 0, 0.4f}, {20, 0, 0.8f}, {0, 0, 0.8f}}),
        Draha(1, 4, 0.8, {{0, 0, 0.8f}, {5, 0, 0.8f}}),
    };
    std::vector<std::string> l = GenerujOktra(Lines, P, "a.stl").Radky();
    std::vector<std::string> vrstvy;
    std::vector<double> casy;
    for (const std::string& s : l) {
        if (Obsahuje(s, "( vrstva")) vrstvy.push_back(s);
        if (s.rfind("G01", 0) == 0) casy.push_back(std::stod(s.substr(s.find("T:") + 2)));
    }
    // Layer numbers come from the paths, so the gap at layer 3 stays; each layer length counts
    // only its printing path.
    EXPECT_EQ(vrstvy, (std::vector<std::string>{"( vrstva 1, Z = 0.200, delka vrstvy = 30.000 [mm] )",
                                                 "( vrstva 2, Z = 0.400, delka vrstvy = 20.000 [mm] )",
                                                 "( vrstva 4, Z = 0.800, delka vrstvy = 5.000 [mm] )"}));
    // Layer 1 at 120 / 2 mm/min, then every printing layer takes 15 s.
    ASSERT_EQ(casy.size(), 3u);
    // 30 mm at 60 mm/min takes 30 s.
    EXPECT_NEAR(casy[0], 30.0, 0.05);
    // Between the two later stamps lie the 0.4 mm lift at 600 mm/min, the 20 mm travel at 3000
    // mm/min and the 5 mm move stretched to 15 s.
    EXPECT_NEAR(casy[2] - casy[1], 15.0 + 0.4 / 600 * 60 + 20.0 / 3000 * 60, 0.1);
}

TEST(Oktra, TinyLayerFeedAndRefusals)
{
    TTiskPar P = ZakladniPar();
    P.MinCas = 20;
    std::vector<TDraha> Lines = {Draha(1, 1, 0.2, {{0, 0, 0.2f}, {0.03f, 0, 0.2f}})};
    TGKodVysledek v = GenerujOktra(Lines, P, "a.stl");
    ASSERT_EQ(v.Stav, TGKodVysledek::Hotovo);
    // 0.03 mm in 20 s would be 0 mm/min: written at 1 mm/min.
    EXPECT_EQ(v.Radky()[11], "G01 X0.030    Y0.000    Z0.200    ( T:1.8 [s], Dxy:0.030 [mm] )");

    // Unary + turns each lambda without captures into a plain function pointer, so the list has a
    // single element type.
    for (auto zmena : {+[](TTiskPar& p) { p.PosuvXY = 0; }, +[](TTiskPar& p) { p.PosuvZ = 0; },
                       +[](TTiskPar& p) { p.RychlXY = 0; }}) {
        TTiskPar Q = ZakladniPar();
        zmena(Q);
        TGKodVysledek r = GenerujOktra(Lines, Q, "a.stl");
        EXPECT_EQ(r.Stav, TGKodVysledek::Odmitnuto);
        // The refusal carries exactly the text KontrolaPosuvu gives for the same parameters, and
        // no lines.
        EXPECT_EQ(r.Chyba, KontrolaPosuvu(Q));
        EXPECT_FALSE(r.Chyba.empty());
        EXPECT_TRUE(r.Radky().empty());
    }
    EXPECT_EQ(GenerujOktra({}, P, "a.stl").Stav, TGKodVysledek::BezDrah);
}

}  // namespace
