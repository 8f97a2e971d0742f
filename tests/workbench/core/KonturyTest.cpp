#include "workbench/core/Kontury.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/core/KonturyRychle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace core;

namespace {

TDataRezu Segmenty(const std::vector<std::pair<TBodXY, TBodXY>>& s)
{
    TDataRezu R;
    for (const auto& [a, b] : s) R.push_back(TPolyline{0, 0, {a, b}});
    return R;
}

TRezPar Par(double tolSTL, double tolNC, int optimal)
{
    TRezPar p;
    p.TlVrstvy = 1;
    p.TolSTL = tolSTL;
    p.TolNC = tolNC;
    p.Optimal = optimal;
    return p;
}

// The square (0,0)-(10,10) cut into `n` pieces per side.
TDataRezu Ctverec(double x0, double y0, double a, int n)
{
    TDataRezu R;
    const TBodXY rohy[5] = {{x0, y0}, {x0 + a, y0}, {x0 + a, y0 + a}, {x0, y0 + a}, {x0, y0}};
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < n; ++k) {
            auto bod = [&](int i) {
                return TBodXY{rohy[s].X + (rohy[s + 1].X - rohy[s].X) * i / n,
                              rohy[s].Y + (rohy[s + 1].Y - rohy[s].Y) * i / n};
            };
            R.push_back(TPolyline{0, 0, {bod(k), bod(k + 1)}});
        }
    return R;
}

const TBodXYarray CtverecCCW{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}};

}  // namespace

TEST(NajdiNejblizsi, TiesGoToTheLaterCandidate)
{
    double d = 0;
    TDataRezu R = Segmenty({{{1, 0}, {5, 5}}, {{-1, 0}, {7, 7}}});
    TNalez n = NajdiNejblizsi(R, d, 0, 0);
    EXPECT_TRUE(n.Nalezeno);
    EXPECT_EQ(n.Index, 1);
    EXPECT_EQ(n.Bod, 0);
    EXPECT_EQ(d, 1);
    // Both ends of one piece equally far: its last point.
    R = Segmenty({{{1, 0}, {-1, 0}}});
    n = NajdiNejblizsi(R, d, 0, 0);
    EXPECT_EQ(n.Bod, 1);
    EXPECT_EQ(n.XY, (TBodXY{-1, 0}));
    // Empty pieces are skipped; nothing left is "not found".
    R[0].Body.clear();
    n = NajdiNejblizsi(R, d, 0, 0);
    EXPECT_FALSE(n.Nalezeno);
    EXPECT_EQ(d, 9223372036854775808.0);
}

TEST(SpojUsecky, EmptyStaysEmpty)
{
    TDataRezu R;
    SpojUsecky(R, 0, 0, 0.1);
    EXPECT_TRUE(R.empty());
    OptimalizujRez(R, 0, 0, Par(0.1, 0.01, 1));
    EXPECT_TRUE(R.empty());
}

TEST(SpojUsecky, LoneShortSegmentBecomesClosedPointPair)
{
    TDataRezu R = Segmenty({{{1, 1}, {1.05, 1}}});
    SpojUsecky(R, 0, 0, 0.1);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Priznak, 1);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{1, 1}, {1, 1}}));
}

TEST(SpojUsecky, SquareInAnyOrderAndDirection)
{
    const std::vector<std::vector<int>> poradi{{0, 1, 2, 3}, {3, 1, 0, 2}, {2, 0, 3, 1}};
    const TDataRezu strany = Ctverec(0, 0, 10, 1);
    for (const auto& p : poradi)
        for (int otoc = 0; otoc < 16; otoc += 5) {
            TDataRezu R;
            for (size_t i = 0; i < 4; ++i) {
                R.push_back(strany[static_cast<size_t>(p[i])]);
                if (otoc & (1 << i)) OtocPolyline(R.back().Body);
            }
            SpojUsecky(R, 11, 11, 0.1);
            ASSERT_EQ(R.size(), 1u);
            EXPECT_EQ(R[0].Priznak, 1);
            EXPECT_EQ(R[0].Body, CtverecCCW);
            EXPECT_GT(PlochaPolygonu(R[0].Body), 0);
        }
}

TEST(OptimalizujRez, EightSegmentSquareLosesItsSideMidpoints)
{
    TDataRezu R = Ctverec(0, 0, 10, 2);
    SpojUsecky(R, 11, 11, 0.1);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Body.size(), 9u);
    R = Ctverec(0, 0, 10, 2);
    OptimalizujRez(R, 11, 11, Par(0.1, 0.01, 1));
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Body, CtverecCCW);  // five points: no start clean-up
}

TEST(OptimalizujRez, StartOnASideMovesToTheNearerCorner)
{
    struct Pripad {
        double stred;  // the split point of the bottom side
        TBodXYarray ocekavano;
    };
    const Pripad pripady[] = {
        {5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},   // exact midpoint: the previous corner
        {6, {{10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}}},  // nearer the next corner
        {3, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
    };
    for (const Pripad& p : pripady) {
        TDataRezu R = Segmenty({{{0, 0}, {p.stred, 0}}, {{p.stred, 0}, {10, 0}}, {{10, 0}, {10, 10}},
                                {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}});
        OptimalizujRez(R, p.stred, -1, Par(0.1, 0.01, 0));
        ASSERT_EQ(R.size(), 1u);
        EXPECT_EQ(R[0].Body, p.ocekavano) << p.stred;
    }
}

TEST(SpojUsecky, SecondSquareStartsNearTheFirstOnesEnd)
{
    TDataRezu R = Ctverec(0, 0, 10, 1);
    const TDataRezu druhy = Ctverec(20, 0, 10, 1);
    R.insert(R.end(), druhy.begin(), druhy.end());
    SpojUsecky(R, -1, -1, 0.1);
    ASSERT_EQ(R.size(), 2u);
    EXPECT_EQ(R[0].Body.front(), (TBodXY{0, 0}));
    // The first ends at (0, 0); of the second, (20, 0) is nearest.
    EXPECT_EQ(R[1].Body, (TBodXYarray{{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}));
}

TEST(SpojUsecky, OpenChainStartsAtTheNearerEnd)
{
    // Pieces in scrambled order; the chain grows at its end, then at its start.
    TDataRezu R = Segmenty({{{2, 0}, {3, 1}}, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{3, 1}, {4, 1}}});
    SpojUsecky(R, 1.9, 0.2, 0.1);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Priznak, 0);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}));
    R = Segmenty({{{2, 0}, {3, 1}}, {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{3, 1}, {4, 1}}});
    SpojUsecky(R, 5, 1, 0.1);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST(SpojUsecky, GapBelowToleranceKeepsTheChainsEnd)
{
    TDataRezu R = Segmenty({{{0, 0}, {1, 0}}, {{1.05, 0}, {2, 0}}});
    SpojUsecky(R, -1, 0, 0.1);
    ASSERT_EQ(R.size(), 1u);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{0, 0}, {1, 0}, {2, 0}}));
    // At or above the tolerance: two contours.
    R = Segmenty({{{0, 0}, {1, 0}}, {{1.2, 0}, {2, 0}}});
    SpojUsecky(R, -1, 0, 0.1);
    EXPECT_EQ(R.size(), 2u);
}

TEST(OptimalizujRez, ClosedFirstThenOpenJoined)
{
    TDataRezu R = Ctverec(0, 0, 10, 1);
    const TDataRezu otevrena = Segmenty({{{13, 5}, {18, 5}}});
    R.insert(R.end(), otevrena.begin(), otevrena.end());
    const TDataRezu druhy = Ctverec(20, 0, 10, 1);
    R.insert(R.end(), druhy.begin(), druhy.end());
    OptimalizujRez(R, -1, -1, Par(0.1, 0.01, 2));
    ASSERT_EQ(R.size(), 3u);
    EXPECT_EQ(R[0].Priznak, 1);
    EXPECT_EQ(R[1].Priznak, 1);
    EXPECT_EQ(R[2].Priznak, 0);
    EXPECT_EQ(R[0].Body.front(), (TBodXY{0, 0}));
    // The open piece starts at its end nearer (-1, -1); the last closed one
    // ends at its vertex nearest that start.
    EXPECT_EQ(R[2].Body, (TBodXYarray{{13, 5}, {18, 5}}));
    EXPECT_EQ(R[1].Body.front(), (TBodXY{20, 10}));
    EXPECT_EQ(R[1].Body.back(), (TBodXY{20, 10}));
    EXPECT_EQ(R[1].Body.size(), 5u);
}

TEST(OptimalizujRez, ModeOneRechainsWholeContours)
{
    // Chained from (-1,-1): the left square, the open piece, the right square.
    TDataRezu R = Ctverec(0, 0, 10, 1);
    const TDataRezu otevrena = Segmenty({{{13, 5}, {18, 5}}});
    R.insert(R.end(), otevrena.begin(), otevrena.end());
    const TDataRezu druhy = Ctverec(20, 0, 10, 1);
    R.insert(R.end(), druhy.begin(), druhy.end());
    OptimalizujRez(R, -1, -1, Par(0.1, 0.01, 1));
    ASSERT_EQ(R.size(), 3u);
    EXPECT_EQ(R[0].Priznak, 1);
    EXPECT_EQ(R[1].Priznak, 0);
    EXPECT_EQ(R[2].Priznak, 1);
    EXPECT_EQ(R[1].Body, (TBodXYarray{{13, 5}, {18, 5}}));
    // Re-started at the later of its two vertices nearest (18, 5).
    EXPECT_EQ(R[2].Body, (TBodXYarray{{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}}));
}

TEST(Kontury, Helpers)
{
    EXPECT_EQ(VzdalenostOdPrimky(1, 1, 1 + 5e-8, 1, 7, 9), 0);  // line points coincide
    EXPECT_DOUBLE_EQ(VzdalenostOdPrimky(0, 0, 10, 0, 3, -4), 4);
    EXPECT_DOUBLE_EQ(VzdalenostOdPrimky(0, 0, 1, 1, 2, 0), std::sqrt(2.0));  // the infinite line
    EXPECT_EQ(PlochaPolygonu({}), 0);
    EXPECT_EQ(PlochaPolygonu(CtverecCCW), 100);
    TBodXYarray cw = CtverecCCW;
    OtocPolyline(cw);
    EXPECT_EQ(PlochaPolygonu(cw), -100);
    TBodXYarray b = CtverecCCW;
    PosunZacatek(b, 0.1, -0.2);
    EXPECT_EQ(b, (TBodXYarray{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    TDataRezu a = Segmenty({{{1, 2}, {3, 4}}}), c;
    a[0].Delka = 7;
    a[0].Priznak = 1;
    KopirujRez(a, c);
    EXPECT_EQ(c, a);
}

TEST(SpojUsecky, RefusesNonPositiveTolerance)
{
    TDataRezu R = Segmenty({{{0, 0}, {1, 0}}});
    EXPECT_THROW(SpojUsecky(R, 0, 0, 0), std::invalid_argument);
    EXPECT_THROW(SpojUsecky(R, 0, 0, std::nan("")), std::invalid_argument);
}

namespace {

double VzdalenostOdUsecky(const TBodXY& p, const TBodXY& a, const TBodXY& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double l2 = dx * dx + dy * dy;
    double u = l2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    return std::hypot(p.X - (a.X + u * dx), p.Y - (a.Y + u * dy));
}

// The largest distance of a raw point from the simplified polyline.
double NejvetsiOdchylka(const TBodXYarray& surove, const TBodXYarray& zjednodusene)
{
    double nej = 0;
    for (const TBodXY& p : surove) {
        double d = std::numeric_limits<double>::infinity();
        for (size_t i = 1; i < zjednodusene.size(); ++i)
            d = std::min(d, VzdalenostOdUsecky(p, zjednodusene[i - 1], zjednodusene[i]));
        nej = std::max(nej, d);
    }
    return nej;
}

}  // namespace

TEST(OdstranBody, ErrorDoesNotBuildUpAlongAFineCurve)
{
    // A 80 mm sphere of about 320,000 triangles in 0.2 mm layers: every layer
    // keeps its raw contour within the tolerance.
    const std::vector<TRezTeleso> koule{generatory::Koule(0, 0, 40, 40, 200, 800)};
    TRychlyRezac rezac(koule, 0.2);
    std::vector<TUsecka> usecky;
    const double TolNC = 0.02, t = TolNC + 1e-5;
    int vrstev = 0;
    for (int j = 1; j <= 400; ++j) {
        rezac.Rez(j, false, usecky);
        TDataRezu R;
        for (const TUsecka& u : usecky) R.push_back(TPolyline{0, 0, {u.A, u.B}});
        TRychleKontury().SpojUsecky(R, -50, -50, 0.01);
        const TDataRezu surove = R;
        OdstranBody(R, TolNC);
        ASSERT_EQ(R.size(), surove.size());
        for (size_t c = 0; c < R.size(); ++c) {
            ASSERT_GE(R[c].Body.size(), 2u);
            EXPECT_LE(NejvetsiOdchylka(surove[c].Body, R[c].Body), t + 1e-9) << "layer " << j;
        }
        vrstev += !R.empty();
    }
    EXPECT_GE(vrstev, 399);
}

TEST(OdstranBody, ARunIsDroppedOnlyWhenEveryDroppedPointStaysNear)
{
    // A slow arc: each point alone lies within t of its neighbours' line, but
    // the points together bend away by much more.
    TBodXYarray oblouk;
    for (int i = 0; i <= 100; ++i) {
        const double a = i * 0.01;
        oblouk.push_back({100 * std::sin(a), 100 * (1 - std::cos(a))});
    }
    TDataRezu R{TPolyline{0, 0, oblouk}};
    OdstranBody(R, 0.01);
    EXPECT_GT(R[0].Body.size(), 5u);
    EXPECT_LE(NejvetsiOdchylka(oblouk, R[0].Body), 0.01 + 1e-5);
    EXPECT_EQ(R[0].Body.front(), oblouk.front());
    EXPECT_EQ(R[0].Body.back(), oblouk.back());

    // A long straight run, jittered below the tolerance, stays two points;
    // a point just beyond it is kept.
    TBodXYarray primka;
    for (int i = 0; i <= 100000; ++i) primka.push_back({i * 0.01, (i % 7) * 0.001});
    R = {TPolyline{0, 0, primka}};
    OdstranBody(R, 0.01);
    EXPECT_EQ(R[0].Body.size(), 2u);
    primka[50000].Y = 0.0225;
    R = {TPolyline{0, 0, primka}};
    OdstranBody(R, 0.01);
    EXPECT_GE(R[0].Body.size(), 3u);
    EXPECT_LE(R[0].Body.size(), 5u);
    EXPECT_NE(std::find(R[0].Body.begin(), R[0].Body.end(), primka[50000]), R[0].Body.end());
    EXPECT_LE(NejvetsiOdchylka(primka, R[0].Body), 0.01 + 1e-5);
}

TEST(OdstranBody, StartPointGoesOnlyWhenItsNeighbourhoodStaysNear)
{
    // A closed contour whose start lies on a slight bend: the start alone is
    // within t of the line through its neighbours, the points beside it are not.
    const TBodXYarray b{{0, 0.009}, {10, 0}, {20, 20}, {-20, 20}, {-10, 0}, {-5, 0.0135}, {0, 0.009}};
    TDataRezu R{TPolyline{0, 1, b}};
    OdstranBody(R, 0.01);
    EXPECT_EQ(R[0].Body, (TBodXYarray{{0, 0.009}, {10, 0}, {20, 20}, {-20, 20}, {-10, 0}, {0, 0.009}}));
    EXPECT_LE(NejvetsiOdchylka(b, R[0].Body), 0.01 + 1e-5);
}

TEST(OdstranBody, SameAsTestingEveryDroppedPoint)
{
    // The plain form of the rule, every dropped point tested at every step.
    auto primo = [](const TBodXYarray& b, double t) {
        TBodXYarray v{b[0], b[1]};
        size_t a = 0;  // the kept point before the last, in b
        for (size_t k = 2; k < b.size(); ++k) {
            bool vsechny = true;
            for (size_t i = a + 1; i < k && vsechny; ++i)
                vsechny = VzdalenostOdPrimky(b[a].X, b[a].Y, b[k].X, b[k].Y, b[i].X, b[i].Y) <= t;
            if (vsechny) {
                v.back() = b[k];
            } else {
                v.push_back(b[k]);
                a = k - 1;
            }
        }
        return v;
    };
    std::uint32_t s = 12345;
    auto nahoda = [&] {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / 16777216.0;
    };
    for (int pokus = 0; pokus < 300; ++pokus) {
        // Curves, zigzags and clusters at several scales and offsets.
        const double mer = std::pow(10.0, pokus % 5 - 2), posun = (pokus % 3) * 500.0;
        TBodXYarray b;
        double x = posun, y = -posun, smer = nahoda() * 6.3;
        for (int i = 0; i < 400; ++i) {
            smer += (nahoda() - 0.5) * (pokus % 2 ? 0.05 : 1.5);
            const double krok = mer * (pokus % 7 == 0 ? 0.001 : nahoda());
            x += krok * std::cos(smer);
            y += krok * std::sin(smer);
            b.push_back({x, y});
            if (pokus % 11 == 0 && i % 9 == 0) b.push_back({x, y});
        }
        TDataRezu R{TPolyline{0, 0, b}};
        OdstranBody(R, 0.01);
        ASSERT_EQ(R[0].Body, primo(b, 0.01 + 1e-5)) << pokus;
    }
}
