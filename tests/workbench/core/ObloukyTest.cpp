/*
 * Tests arc output for G-code: the helpers for rounding to thousandths, signed area, vector angle
 * and runs of similar segments, then ZapisOblouk, which fits a circle to path nodes and writes
 * G02/G03 blocks through a TGKodZapis. The ObloukyTest fixture clears the shared math::MatChyba
 * around each test and starts from ZakladniPar with arc fitting and the E axis on. Its Oblouk
 * helper stands a fresh writer on the starting node before the call, and Bloky reduces the output
 * to geometry and feed. The last test runs whole paths through Listing and counts arcs against
 * straight moves.
 */
#include "workbench/core/Oblouky.h"

#include "workbench/core/GKodTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <memory>
#include <numbers>

using namespace core;
using namespace gkodtest;

namespace {

constexpr double pi = std::numbers::pi;

// Nodes on a circle about (cx, cy) from angle a0 to a1 (degrees, a1 < a0 for
// clockwise) in `kroky` equal steps.
std::vector<TBod3f> Kruh(double cx, double cy, double r, double a0, double a1, int kroky, float z = 0.2f)
{
    std::vector<TBod3f> u;
    for (int i = 0; i <= kroky; ++i) {
        // Node i sits at a0 + (a1 - a0) i / kroky degrees, so kroky steps give kroky + 1 nodes;
        // Kruh(50, 50, 10, 0, 90, 4) runs from (60, 50) in 22.5° steps to (50, 60).
        const double a = (a0 + (a1 - a0) * i / kroky) * pi / 180;
        u.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), z});
    }
    return u;
}

std::vector<TBod3f> Primka(std::initializer_list<float> xs)
{
    std::vector<TBod3f> u;
    // Nodes along the X axis, so each segment's length is the gap between neighbouring values.
    for (float x : xs) u.push_back({x, 0, 0.2f});
    return u;
}

class ObloukyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // MatChyba is global state of the math kernel; clearing it here and in TearDown keeps one
        // test's failed fit from failing the next.
        math::MatChyba = 0;
        P = ZakladniPar();
        P.ProklObl = true;
        P.OsaE = true;
    }
    void TearDown() override { math::MatChyba = 0; }

    // The arc step at node o of u with the head standing at node o.
    int Oblouk(const std::vector<TBod3f>& u, int o = 0)
    {
        // A new writer over an emptied buffer on every call, so lengths, E and position never
        // carry over between calls within one test.
        buf.clear();
        w = std::make_unique<TGKodZapis>(P, buf);
        w->X = u[o].X;
        w->Y = u[o].Y;
        w->Z = u[o].Z;
        // Setting the written coordinates as well as the current ones makes node o the point where
        // the last block ended.
        w->ZapsaneX = u[o].X;
        w->ZapsaneY = u[o].Y;
        const int e = ZapisOblouk(*w, u, o);
        // Even a rejected fit must leave MatChyba at zero.
        EXPECT_EQ(math::MatChyba, 0);
        out = Radky(buf);
        return e;
    }

    // Block lines without their time comment and E word.
    std::vector<std::string> Bloky() const
    {
        std::vector<std::string> r;
        for (const std::string& s : out) {
            // Only lines starting with G0 are kept, which drops the G92 E0 reset.
            if (s.rfind("G0", 0) != 0) continue;
            std::string b = s.substr(0, s.find("   ( T:"));
            const size_t e = b.find(" E");
            // Removes from the space before E up to the next space, so " E7.854" goes while F1500
            // stays.
            if (e != std::string::npos) b.erase(e, b.find(' ', e + 1) - e);
            r.push_back(b);
        }
        return r;
    }

    TTiskPar P;
    std::string buf;
    std::vector<std::string> out;
    std::unique_ptr<TGKodZapis> w;
};

TEST(ObloukyPomocne, Thousandths)
{
    // Both inputs are exact binary halves, 62.5 and 187.5 thousandths, and they go to the even
    // thousandth: down to 0.062, up to 0.188.
    EXPECT_EQ(ZaokrouhliNaTisiciny(0.0625), 0.062);
    EXPECT_EQ(ZaokrouhliNaTisiciny(0.1875), 0.188);
    EXPECT_EQ(ZaokrouhliNaTisiciny(-0.0625), -0.062);
    EXPECT_EQ(ZaokrouhliNaTisiciny(12.3456), 12.346);
    // Defined everywhere: beyond 2^52 thousandths nothing is left to round.
    EXPECT_EQ(ZaokrouhliNaTisiciny(1e20), 1e20);
    EXPECT_EQ(ZaokrouhliNaTisiciny(-3.4e38), -3.4e38);
    EXPECT_EQ(ZaokrouhliNaTisiciny(9.3e15), 9.3e15);
    // Infinity comes back unchanged and NaN stays NaN.
    EXPECT_EQ(ZaokrouhliNaTisiciny(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(ZaokrouhliNaTisiciny(std::nan(""))));
}

TEST(ObloukyPomocne, SignedArea)
{
    // A 2 × 1 rectangle: the shoelace sum gives +2 anticlockwise and -2 clockwise.
    const math::TMatice ccw{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    const math::TMatice cw{{0, 0}, {0, 1}, {2, 1}, {2, 0}};
    math::TMatice opak = ccw;
    // Repeating the first node to close the ring adds a zero-length edge, so the area stays 2.
    opak.push_back(ccw[0]);
    EXPECT_DOUBLE_EQ(PlochaMatice(ccw), 2);
    EXPECT_DOUBLE_EQ(PlochaMatice(cw), -2);
    EXPECT_DOUBLE_EQ(PlochaMatice(opak), 2);
    EXPECT_EQ(PlochaMatice({}), 0);
}

TEST(ObloukyPomocne, VectorAngle)
{
    struct Case {
        double dx, dy, uhel;
    };
    // The angle runs clockwise from +Y: (1, 0) is pi/2 and (0, -1) is pi; the zero vector gives
    // 3pi/2, and dy = 5e-8 against dx = 1 must still give pi/2 within 1e-12, so a component that
    // small counts as zero.
    const Case cases[] = {
        {0, 1, 0},          {1, 0, pi / 2},      {0, -1, pi},         {-1, 0, 3 * pi / 2},
        {0, 0, 3 * pi / 2}, {1, 1, pi / 4},      {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4},
        {-1, 1, 7 * pi / 4}, {1, 5e-8, pi / 2},  {0, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(UhelVektoru(1, c.dx, c.dy), c.uhel, 1e-12) << c.dx << " " << c.dy;
        EXPECT_NEAR(UhelVektoru(0, c.dx, c.dy), c.uhel, 1e-12);
        // Direction -1 mirrors to 2pi minus the angle, so (0, 1) gives 2pi, not 0; directions 1
        // and 0 agree.
        EXPECT_NEAR(UhelVektoru(-1, c.dx, c.dy), 2 * pi - c.uhel, 1e-12);
    }
}

TEST(ObloukyPomocne, RunOfSimilarSegments)
{
    struct Case {
        std::vector<TBod3f> u;
        int o;
        double pomer;
        int e;
    };
    // KonecBehu gives the last node of a run from o of at least three segments whose neighbouring
    // length ratios lie strictly between 1/pomer and pomer, or -1; lengths 1, 1, 1, 2 with pomer 2
    // stop at node 3, since a ratio of exactly 2 is outside.
    const Case cases[] = {
        {Primka({0, 1, 2, 3.5}), 0, 1.1, -1},       // 1.0, 1.0, 1.5: two segments only
        {Primka({0, 1, 2, 3, 4}), 0, 1.1, 4},       // all in the band: to the last node
        {Primka({0, 1, 2, 3, 5}), 0, 2, 3},         // a ratio equal to PomerUsec ends the run
        {Primka({0, 1, 2, 3, 3.5}), 0, 2, 3},       // so does its reciprocal
        {Primka({0, 1, 2, 3, 4, 6}), 1, 1.1, 4},    // from a later node
        {Primka({0, 1, 1, 2, 3, 4}), 0, 1.1, -1},   // zero-length segment: ratio 0
        {Primka({0, 1, 2, 3, 4}), 0, 1, -1},        // empty band
        {Primka({0, 1, 2}), 0, 1.1, -1},            // three nodes
        {Primka({0, 1, 2, 3, 4}), 1, 1.1, 4},       // three segments left
        {Primka({0, 1, 2, 3, 4}), 2, 1.1, -1},      // two left
    };
    for (const Case& c : cases)
        EXPECT_EQ(KonecBehu(c.u, c.o, c.pomer), c.e) << c.u.size() << " " << c.o << " " << c.pomer;
}

TEST_F(ObloukyTest, QuarterCircleBothDirections)
{
    const std::vector<TBod3f> ccw = Kruh(50, 50, 10, 0, 90, 4);
    // The return value is the index of the last node the arc used, here node 4.
    EXPECT_EQ(Oblouk(ccw), 4);
    EXPECT_EQ(out.front(), "G92 E0");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1], "G03 X50.000 Y60.000 I-10.000 J0.000 E7.854 F1500   ( T:0.6 )");
    EXPECT_NEAR(w->DelkaXY, 10 * pi / 2, 1e-4);
    EXPECT_EQ(w->X, 50);
    EXPECT_EQ(w->Y, 60);

    std::vector<TBod3f> cw(ccw.rbegin(), ccw.rend());
    EXPECT_EQ(Oblouk(cw), 4);
    // Reversed, the head starts at (50, 60), so I = 50 - 50 and J = 50 - 60, with G02 for
    // clockwise.
    EXPECT_EQ(Bloky(), std::vector<std::string>{"G02 X60.000 Y50.000 I0.000 J-10.000 F1500"});

    P.ParamIJ = false;
    EXPECT_EQ(Oblouk(ccw), 4);
    EXPECT_EQ(Bloky(), std::vector<std::string>{"G03 X50.000 Y60.000 R10.000 F1500"});
}

TEST_F(ObloukyTest, FourNodesAndThreeNodes)
{
    // Four nodes are enough for one block; three are rejected with no output.
    EXPECT_EQ(Oblouk(Kruh(0, 0, 5, 0, 90, 3)), 3);
    EXPECT_EQ(Bloky(), std::vector<std::string>{"G03 X0.000 Y5.000 I-5.000 J0.000 F1500"});
    EXPECT_EQ(Oblouk(Kruh(0, 0, 5, 0, 60, 2)), -1);
    EXPECT_TRUE(out.empty());
}

TEST_F(ObloukyTest, LimitsAreStrict)
{
    std::vector<TBod3f> u = Kruh(0, 0, 10, 0, 90, 4);
    // Pushing the middle node out to radius 10.05 gives the fit a deviation above 0.001; the
    // kernel call below yields the exact R and MaxChyba the writer will see.
    u[2] = {float(10.05 * std::cos(pi / 4)), float(10.05 * std::sin(pi / 4)), 0.2f};
    math::TMatice body;
    for (const TBod3f& b : u) body.push_back({b.X, b.Y});
    double Xs, Ys, R, MaxChyba;
    int Index;
    math::ProlozKruznici(body, Xs, Ys, R, MaxChyba, Index);
    ASSERT_EQ(math::MatChyba, 0);
    ASSERT_GT(MaxChyba, 0.001);

    P.MaxChybKr = MaxChyba;
    EXPECT_EQ(Oblouk(u), -1);
    EXPECT_TRUE(out.empty());
    // The next double above the deviation passes, so the deviation must be strictly below
    // MaxChybKr; the radius checks show the same for MaxRadius.
    P.MaxChybKr = std::nextafter(MaxChyba, 1.0);
    EXPECT_EQ(Oblouk(u), 4);

    P.MaxRadius = R;
    EXPECT_EQ(Oblouk(u), -1);
    P.MaxRadius = std::nextafter(R, 1e9);
    EXPECT_EQ(Oblouk(u), 4);
}

TEST_F(ObloukyTest, StraightNodesClearTheErrorCode)
{
    // Exactly collinear: the fit itself fails.
    EXPECT_EQ(Oblouk(Primka({0, 1, 2, 3, 4})), -1);
    // Nearly collinear: the radius is too large.
    std::vector<TBod3f> u;
    // y = 0.0005 x² bends with a radius of 1 / (2 × 0.0005) = 1000 mm at its vertex.
    for (int i = 0; i < 6; ++i) u.push_back({float(i), float(0.0005 * i * i), 0.2f});
    EXPECT_EQ(Oblouk(u), -1);
    EXPECT_TRUE(out.empty());
}

TEST_F(ObloukyTest, FullCircleInTwoHalves)
{
    // No node straight above the centre: the kernel's deviation of such a
    // node can come out as a failed fit.
    EXPECT_EQ(Oblouk(Kruh(50, 50, 10, 0, 360, 10)), 10);
    // Ten 36° steps split at node 5, (40, 50); Y stays 50, so neither block writes it, and only
    // the first carries F.
    EXPECT_EQ(Bloky(), (std::vector<std::string>{"G03 X40.000 I-10.000 J0.000 F1500", "G03 X60.000 I10.000 J0.000"}));
    EXPECT_NEAR(w->DelkaXY, 2 * pi * 10, 1e-4);
    EXPECT_NEAR(w->Ecelkem, 2 * pi * 10, 1e-4);
}

TEST_F(ObloukyTest, ArcOf270DegreesInTwoBlocks)
{
    // 270° in 22.5° steps splits into two 135° blocks meeting at 145°, (50 - 8.191, 50 + 5.736);
    // the first I, J is the centre minus (59.848, 51.736), the second the centre minus the meeting
    // point.
    const std::vector<TBod3f> ccw = Kruh(50, 50, 10, 10, 280, 12);
    EXPECT_EQ(Oblouk(ccw), 12);
    EXPECT_EQ(Bloky(), (std::vector<std::string>{"G03 X41.809 Y55.736 I-9.848 J-1.736 F1500",
                                                 "G03 X51.736 Y40.152 I8.191 J-5.736"}));
    EXPECT_NEAR(w->DelkaXY, 2 * 10 * 3 * pi / 4, 1e-4);
    // Both blocks extrude: E grows by R 3pi/4 KoefMat each.
    EXPECT_TRUE(Obsahuje(out[1], " E11.781 "));
    EXPECT_TRUE(Obsahuje(out[2], " E23.562 "));

    std::vector<TBod3f> cw(ccw.rbegin(), ccw.rend());
    EXPECT_EQ(Oblouk(cw), 12);
    // The reversed start at 280°, (51.736, 40.152), gives I = -1.736 and J = 9.848.
    EXPECT_EQ(Bloky(), (std::vector<std::string>{"G02 X41.809 Y55.736 I-1.736 J9.848 F1500",
                                                 "G02 X59.848 Y51.736 I8.191 J-5.736"}));

    P.ParamIJ = false;
    EXPECT_EQ(Oblouk(ccw), 12);
    EXPECT_EQ(Bloky(), (std::vector<std::string>{"G03 X41.809 Y55.736 R10.000 F1500", "G03 X51.736 Y40.152 R10.000"}));
}

TEST_F(ObloukyTest, RadiusCoversTheWrittenChord)
{
    // A 19.75 mm circle in two halves: each written chord needs R >= 9.8755,
    // so R9.875 would leave a strict reader without a centre.
    P.ParamIJ = false;
    // Ten 36° steps from 13° to 373° give two 180° blocks, and both raise 9.875 to 9.876.
    EXPECT_EQ(Oblouk(Kruh(-3.5, 0, 9.875, 13, 373, 10)), 10);
    EXPECT_EQ(Bloky(), (std::vector<std::string>{"G03 X-13.122 Y-2.221 R9.876 F1500", "G03 X6.122 Y2.221 R9.876"}));

    // Circles and arcs of many sizes and places: every R word covers half of
    // its block's written chord, and stays within a thousandth of the fit.
    auto slovo = [](const std::string& b, char c, double& v) {
        // Reads the number after the first " c" in a block; a missing word leaves v as it was,
        // which carries X or Y over from the block before.
        const size_t p = b.find(std::string(" ") + c);
        if (p == std::string::npos) return false;
        v = std::stod(b.substr(p + 2));
        return true;
    };
    int zvyseno = 0;
    for (int i = 0; i < 200; ++i) {
        const double r = 2 + i * 0.37, cx = -40 + i * 0.731, cy = 17 - i * 0.413;
        // Odd i give full circles and even i 250° arcs, with radius, centre and start angle
        // shifting on each pass.
        const double a0 = i * 7.3, a1 = a0 + (i % 2 ? 360 : 250);
        if (Oblouk(Kruh(cx, cy, r, a0, a1, 12)) <= 0) continue;
        // The start is rounded as the writer prints it, so each chord is measured between printed
        // points.
        double x = ZaokrouhliNaTisiciny(Kruh(cx, cy, r, a0, a1, 12)[0].X);
        double y = ZaokrouhliNaTisiciny(Kruh(cx, cy, r, a0, a1, 12)[0].Y);
        for (const std::string& b : Bloky()) {
            double ex = x, ey = y, R = 0;
            slovo(b, 'X', ex);
            slovo(b, 'Y', ey);
            ASSERT_TRUE(slovo(b, 'R', R)) << b;
            EXPECT_GE(R, std::hypot(ex - x, ey - y) / 2) << b;
            EXPECT_LE(R, r + 0.002) << b;
            // Counts blocks whose R is further from the true radius than rounding alone explains;
            // the final check needs at least one.
            zvyseno += std::fabs(R - r) > 0.0005;
            x = ex;
            y = ey;
        }
    }
    EXPECT_GT(zvyseno, 0) << "some radii needed raising";
}

TEST_F(ObloukyTest, WordsComeFromRoundedStartAndCentre)
{
    // Unrounded I would be -9.9998 and print as -10.000.
    EXPECT_EQ(Oblouk(Kruh(50.0006, 50, 9.9998, 0, 90, 4)), 4);
    // The start X 60.0004 prints as 60.000 and the centre X 50.0006 as 50.001, so I = 50.001 -
    // 60.000 = -9.999; the end X 50.0006 prints as 50.001.
    EXPECT_EQ(Bloky(), std::vector<std::string>{"G03 X50.001 Y60.000 I-9.999 J0.000 F1500"});
}

TEST_F(ObloukyTest, OnlyTheFirstThreeNodesMustShareZ)
{
    std::vector<TBod3f> u = Kruh(0, 0, 10, 0, 90, 4);
    // Nodes 3 and 4 leave the layer, yet the arc still takes all five nodes and writes no Z word.
    u[3].Z = u[4].Z = 0.3f;
    EXPECT_EQ(Oblouk(u), 4);
    ASSERT_EQ(Bloky().size(), 1u);
    EXPECT_FALSE(Obsahuje(Bloky()[0], " Z"));
    EXPECT_EQ(w->Z, 0.2f);
    EXPECT_NEAR(w->DelkaXY, 10 * pi / 2, 1e-4);

    u[2].Z = 0.3f;
    // A Z change at node 2, one of the first three, rejects the arc.
    EXPECT_EQ(Oblouk(u), -1);
}

TEST(ObloukyZlom, BoxesStayBoxesCylindersBecomeArcs)
{
    auto mnohouhelnik = [](int strany, double r) {
        std::vector<TBod3f> u;
        for (int i = 0; i <= strany; ++i) {
            // i % strany closes the polygon on exactly its first node.
            const double a = 2 * pi * (i % strany) / strany;
            u.push_back({float(r * std::cos(a)), float(r * std::sin(a)), 0.2f});
        }
        return u;
    };
    const std::vector<TBod3f> kostka{{0, 0, 0.2f}, {20, 0, 0.2f}, {20, 20, 0.2f}, {0, 20, 0.2f}, {0, 0, 0.2f}};
    struct Case {
        const char* nazev;
        std::vector<TBod3f> u;
        int oblouky, primky;
    };
    const Case cases[] = {
        {"cube", kostka, 0, 4},
        {"hexagonal prism", mnohouhelnik(6, 10), 0, 6},
        {"64-sided cylinder", mnohouhelnik(64, 10), 2, 0},
    };
    TTiskPar P = ZakladniPar();
    P.ProklObl = true;
    for (const Case& c : cases) {
        // OstryZlom must find a sharp break in the box and the hexagon and none in the 64-gon.
        EXPECT_EQ(OstryZlom(c.u, 0, int(c.u.size()) - 1), c.oblouky == 0) << c.nazev;
        std::vector<TDraha> Lines{Draha(1, 1, 0.2, c.u), Draha(1, 2, 0.4, c.u)};
        // The second path gets a copy of the same nodes, so they are raised here to its Z of 0.4.
        for (TBod3f& b : Lines[1].Uzly) b.Z = 0.4f;
        int oblouky = 0, primky = 0;
        for (const std::string& s : Listing(Lines, P)) {
            if (s.rfind("G02", 0) == 0 || s.rfind("G03", 0) == 0) ++oblouky;
            // A printed straight move is a G01 that names X or Y first and carries a time comment;
            // each expected count is doubled for the two layers.
            if ((s.rfind("G01 X", 0) == 0 || s.rfind("G01 Y", 0) == 0) && Obsahuje(s, "( T:")) ++primky;
        }
        EXPECT_EQ(oblouky, 2 * c.oblouky) << c.nazev;
        EXPECT_EQ(primky, 2 * c.primky) << c.nazev;
        EXPECT_EQ(math::MatChyba, 0);
    }
}

}  // namespace
