// The fast engine against the direct one: the same head paths, node for node.
#include "workbench/core/Drahy.h"
#include "workbench/core/KonturyRychle.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/core/RezRychly.h"

#include <gtest/gtest.h>

#include <random>

using namespace core;
using namespace core::generatory;

namespace {

// Ignores progress and counts reported errors in Chyb; each engine run gets its own instance so
// one run's errors never add to another's.
struct TTicho : TRezyUdalosti {
    int Chyb = 0;
    void OnPass(double) override {}
    void OnChyba(const std::string&) override { ++Chyb; }
};

// One fixture: a label printed on failure, the models cut together, and the layer thickness both
// engines use for them.
struct TSada {
    const char* nazev;
    std::vector<TRezTeleso> modely;
    double tl;
};

// Takes a copy, keeps from its first mesh only the wall triangles on the positive-X side, and
// recomputes the box so it matches the kept triangles; vertices past the last full triple are
// dropped.
TRezTeleso Otevrena(TRezTeleso t)
{
    // Half a cylinder's wall, no caps: an open surface.
    std::vector<TBod3f> v;
    const auto& s = t.MeshObjects[0].Vertices;
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
        // A triangle whose three vertices share one Z lies in a cap, so only triangles with
        // differing Z count as wall.
        const bool stena = s[i].Z != s[i + 1].Z || s[i].Z != s[i + 2].Z;
        if (stena && s[i].X + s[i + 1].X + s[i + 2].X > 0) v.insert(v.end(), s.begin() + i, s.begin() + i + 3);
    }
    t.MeshObjects[0].Vertices = v;
    SpoctiBox(t);
    return t;
}

// The seed makes every run draw the same triangles. With mrizka 0.5, X and Y take the 13 values 0,
// 0.5, ..., 6 and Z the values 0, 0.25, ..., 3, so corners often coincide and triangles may
// collapse to a line or a point.
TRezTeleso Polevka(unsigned seed, int n, float mrizka)
{
    // Random triangles on a lattice: coplanar edges, shared points, ties.
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> d(0, 12);
    TRezObjekt o;
    for (int i = 0; i < n; ++i) {
        // A braced list evaluates its elements left to right, so the three draws map to X, Y, Z in
        // the same order on every compiler.
        auto b = [&] { return TBod3f{d(g) * mrizka, d(g) * mrizka, d(g) * mrizka * 0.5f}; };
        Trojuhelnik(o, b(), b(), b());
    }
    return Teleso(std::move(o));
}

// Nine fixtures. The per-fixture thickness also sets how many layers each one takes.
std::vector<TSada> Sady()
{
    std::vector<TSada> s;
    s.push_back({"cube", {Kvadr(0, 0, 0, 10, 10, 10)}, 0.5});
    s.push_back({"cylinder, rings on layers", {Valec(5, 5, 4, 0, 6, 40, 6)}, 0.5});
    s.push_back({"sphere", {Koule(0, 0, 10, 10, 20, 40)}, 0.7});
    s.push_back({"open surface", {Otevrena(Valec(0, 0, 5, 0, 4, 24, 2))}, 0.5});
    s.push_back({"touching cubes", {Kvadr(0, 0, 0, 10, 10, 5), Kvadr(10, 0, 0, 20, 10, 5), Kvadr(0, 10, 0, 20, 15, 5)},
                 0.5});
    {
        std::vector<TRezTeleso> m{Koule(20, 0, 5, 5, 12, 24), Kvadr(0, 0, 0, 6, 6, 2), Valec(-10, 0, 3, 0, 5, 16)};
        // One model is the start object and one is not built, so the selection rules are compared
        // as well as the geometry.
        m[1].Start = true;
        m[2].Stavet = false;
        s.push_back({"start object", m, 0.4});
    }
    {
        std::vector<TRezTeleso> m{Koule(0, 0, 0, 8, 16, 32), Valec(0, 0, 3, 0, 9, 20, 3), Kvadr(0, 0, 0, 7, 5, 9)};
        Umisti(m[0], 30, 20, 45, 1.2f, 0.8f, 1.5f, 30, 10, 3);
        Umisti(m[1], 80, -10, 15, 1, 1, 1, -5, 2, 1);
        Umisti(m[2], 12, 33, 71, 0.7f, 1.3f, 1.1f, 5, -20, 0.37f);
        s.push_back({"rotated and scaled", m, 0.3});
    }
    {
        std::vector<TRezTeleso> m;
        // 36 thin cylinders on a 3 mm grid; the radius of 0.6 keeps them apart.
        for (int i = 0; i < 6; ++i)
            for (int k = 0; k < 6; ++k) m.push_back(Valec(i * 3.0f, k * 3.0f, 0.6f, 0, 3, 12));
        s.push_back({"many cylinders", m, 0.25});
    }
    s.push_back({"lattice soup", {Polevka(7, 300, 1), Polevka(8, 200, 0.5f)}, 0.25});
    return s;
}

// Four sets, Optimal 1 or 2 each with and without the spiral; the lift, tolerances and skip flags
// follow those two choices so that each set exercises its own travel rules.
std::vector<TRezPar> Parametry()
{
    std::vector<TRezPar> v;
    for (int optimal : {1, 2})
        for (bool spirala : {false, true}) {
            TRezPar p;
            p.TlVrstvy = 0;  // per fixture
            p.TolSTL = spirala ? 0.3 : 0.01;
            p.TolNC = optimal == 1 ? 0.01 : 0.05;
            p.Optimal = optimal;
            p.ZdvihZ = spirala ? 0 : 0.5;
            p.KratkyXY = 2;
            p.NevypEvXY = optimal == 2;
            p.NevypEvZ = spirala;
            p.Spirala = spirala;
            v.push_back(p);
        }
    return v;
}

// Printed beside the failing entry so a mismatch shows its layer, type, height, length and node
// count.
std::string Popis(const TDraha& d)
{
    return "Vrstva " + std::to_string(d.Vrstva) + " G " + std::to_string(d.G) + " Z " + std::to_string(d.Z) +
           " Delka " + std::to_string(d.Delka) + " nodes " + std::to_string(d.Uzly.size());
}

}  // namespace

// 9 fixtures times 4 parameter sets gives 36 runs of both engines. Entries are compared with
// operator==, and ASSERT stops the test at the first differing entry.
TEST(DrahyRychle, SameHeadPathsAsTheDirectEngine)
{
    for (const TSada& s : Sady())
        for (TRezPar p : Parametry()) {
            p.TlVrstvy = s.tl;
            TTicho t1, t2;
            std::vector<TDraha> primo, rychle;
            const bool v1 = VypoctiDrahy(s.modely, p, t1, primo, TZpusobRezu::Primy);
            const bool v2 = VypoctiDrahy(s.modely, p, t2, rychle, TZpusobRezu::Rychly);
            const std::string kde = std::string(s.nazev) + ", Optimal " + std::to_string(p.Optimal) +
                                    (p.Spirala ? ", spiral" : "");
            EXPECT_TRUE(v1 && v2) << kde;
            EXPECT_FALSE(primo.empty()) << kde;
            ASSERT_EQ(primo.size(), rychle.size()) << kde;
            for (size_t i = 0; i < primo.size(); ++i)
                ASSERT_TRUE(primo[i] == rychle[i]) << kde << ", entry " << i << ": " << Popis(primo[i]) << " / "
                                                   << Popis(rychle[i]);
        }
}

TEST(DrahyRychle, SameSegmentsInTheSameOrder)
{
    for (const TSada& s : Sady()) {
        // One fast cutter serves all layers and both start settings, so state it keeps between
        // calls is compared too.
        TRychlyRezac rychly(s.modely, s.tl);
        for (bool start : {true, false})
            for (int j = 0; j <= 45; ++j) {
                TDataRezu R;
                std::vector<TUsecka> u;
                std::string chyba;
                // Layers 0 to 45 reach beyond the tallest fixture, so empty layers must match as
                // well. Segments must come in the same order with exactly equal ends.
                VypoctiRez(s.modely, s.tl, j, R, start, chyba);
                rychly.Rez(j, start, u);
                ASSERT_EQ(R.size(), u.size()) << s.nazev << " layer " << j;
                for (size_t i = 0; i < u.size(); ++i)
                    ASSERT_TRUE(R[i].Body[0] == u[i].A && R[i].Body[1] == u[i].B) << s.nazev << " layer " << j;
            }
    }
}

// The second model gets a 7-vertex mesh, which is not divisible by three, between two good copies.
// The direct cut reports false and the fast one throws, and both must have produced the same 16
// segments by then.
TEST(DrahyRychle, SameFailureAsTheDirectCut)
{
    std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 4, 4, 10), Kvadr(10, 0, 0, 14, 4, 10)};
    m[1].MeshObjects.push_back(m[0].MeshObjects[0]);
    m[1].MeshObjects.back().Vertices.resize(7);
    m[1].MeshObjects.push_back(m[0].MeshObjects[0]);
    TDataRezu R;
    std::string chyba;
    EXPECT_FALSE(VypoctiRez(m, 1, 2, R, false, chyba));
    TRychlyRezac rychly(m, 1);
    std::vector<TUsecka> u;
    EXPECT_THROW(rychly.Rez(2, false, u), ESpatnyFormatSTL);
    ASSERT_EQ(u.size(), R.size());
    EXPECT_EQ(u.size(), 16u);
}

TEST(DrahyRychle, ChainingMatchesOnTiesAndOddCoordinates)
{
    // Segments between lattice points: equal ends, equal distances, gaps,
    // single points, and a few coordinates beyond the index's range.
    std::mt19937 g(3);
    // Over the 60 rounds the lattice grows from 0..4 to 0..23 and the count from 20 to 256
    // segments, so ties become rarer as the rounds go on.
    for (int kolo = 0; kolo < 60; ++kolo) {
        std::uniform_int_distribution<int> d(0, 4 + kolo / 3);
        const int n = 20 + kolo * 4;
        std::vector<TUsecka> u;
        for (int i = 0; i < n; ++i) {
            TBodXY a{static_cast<double>(d(g)), static_cast<double>(d(g))};
            // Every 17th segment is a single point.
            TBodXY b = (i % 17 == 0) ? a : TBodXY{static_cast<double>(d(g)), static_cast<double>(d(g))};
            if (kolo % 5 == 4 && i % 23 == 0) b.X += 0.05;  // a gap below TolSTL
            if (kolo == 59 && i == 3) b.X = 2e16;         // outside the index
            u.push_back({a, b});
        }
        for (int optimal : {0, 1, 2}) {
            TRezPar p;
            // Odd rounds use a tolerance of 0.1 and even rounds 1.01, just above one lattice step,
            // so even rounds can join neighbouring ends.
            p.TolSTL = kolo % 2 ? 0.1 : 1.01;
            p.TolNC = 0.01;
            p.Optimal = optimal;
            // Every third round starts from (-1000, 7), far outside the lattice; the others start
            // from its inside.
            const double X = kolo % 3 == 0 ? -1e3 : 1.5, Y = kolo % 3 == 0 ? 7 : 1.5;
            TDataRezu primo;
            // The direct optimiser is given each segment as its own two-point polyline.
            for (const TUsecka& s : u) primo.push_back(TPolyline{0, 0, {s.A, s.B}});
            OptimalizujRez(primo, X, Y, p);
            TDataRezu rychle;
            TRychleKontury k;
            k.Optimalizuj(u, X, Y, p, rychle);
            ASSERT_EQ(primo, rychle) << "round " << kolo << ", mode " << optimal;
        }
    }
}

TEST(DrahyRychle, NearlyEqualInPlaneEdgesAcrossHashCells)
{
    // Ridges whose ends differ by less than 1e-7 on either side of a cell
    // boundary of the duplicate hash (x = 0, y = 0).
    TRezObjekt o;
    // All four triangles have an edge in the plane Z = 5, which layer 1 of thickness 5 cuts. Edge
    // ends 3e-8 apart straddle X = 0, Y = 0 and X = 20, so the direct cut should merge them into 2
    // segments, and the fast cutter must do the same.
    Trojuhelnik(o, {0, -5, 0}, {10, 0, 5}, {-3e-8f, 0, 5});
    Trojuhelnik(o, {10, 3e-8f, 5}, {3e-8f, -2e-8f, 5}, {0, 5, 0});
    Trojuhelnik(o, {20, -5, 0}, {10, 0, 5}, {20, 3e-8f, 5});
    Trojuhelnik(o, {20, -3e-8f, 5}, {10, 0, 5}, {20, 5, 0});
    const std::vector<TRezTeleso> m{Teleso(std::move(o))};
    TDataRezu R;
    RezVrstvy(m, 5, 1, R, false);
    EXPECT_EQ(R.size(), 2u);
    TRychlyRezac rychly(m, 5);
    std::vector<TUsecka> u;
    rychly.Rez(1, false, u);
    ASSERT_EQ(u.size(), R.size());
    for (size_t i = 0; i < u.size(); ++i) EXPECT_TRUE(R[i].Body[0] == u[i].A && R[i].Body[1] == u[i].B);
}
