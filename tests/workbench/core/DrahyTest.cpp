#include "workbench/core/Drahy.h"
#include "workbench/core/Kontury.h"
#include "workbench/core/RezGeneratory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

using namespace core;
using namespace core::generatory;

namespace {

struct TZaznam : TRezyUdalosti {
    std::vector<double> Pruchody;
    std::vector<std::string> Chyby;
    void OnPass(double Z) override { Pruchody.push_back(Z); }
    void OnChyba(const std::string& z) override { Chyby.push_back(z); }
};

TRezPar Par(double tl)
{
    TRezPar p;
    p.TlVrstvy = tl;
    p.TolSTL = 0.01;
    p.TolNC = 0.01;
    p.Optimal = 1;
    return p;
}

// Gives preset contours per layer, whatever it is asked to cut.
class TPevnyRezac : public TRezac {
public:
    std::map<int, TDataRezu> Vrstvy;
    void Rez(int vrstva, bool start) override { vrstva_ = start ? 0 : vrstva; }
    void Zahod() override {}
    void Optimalizuj(double, double, int, TDataRezu& R) override
    {
        auto it = Vrstvy.find(vrstva_);
        R = it == Vrstvy.end() ? TDataRezu{} : it->second;
    }

private:
    int vrstva_ = 0;
};

// A model that only gives the box: Zmin 0, top `vyska`.
std::vector<TRezTeleso> Obal(float vyska)
{
    TRezTeleso t;
    t.Stavet = true;
    t.Min = {0, 0, 0};
    t.Max = {30, 30, vyska};
    return {t};
}

TPolyline Kontura(TBodXYarray b, int priznak)
{
    TPolyline p;
    p.Priznak = priznak;
    p.Body = std::move(b);
    return p;
}

// A closed square ending at its corner (x, y).
TPolyline Ctverec(double x, double y, double a = 10)
{
    return Kontura({{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}, {x, y}}, 1);
}

std::vector<TBod3f> Uzly(std::initializer_list<std::array<double, 3>> u)
{
    std::vector<TBod3f> v;
    for (const auto& b : u) v.push_back({static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2])});
    return v;
}

const TBarva Seda{128.0f / 255, 128.0f / 255, 128.0f / 255, 1};
const TBarva Cervena{1, 0, 0, 1};

std::vector<TDraha> Drahy(const std::vector<TRezTeleso>& m, const TRezPar& p, TZaznam& z, TZpusobRezu zp,
                          bool ocekavanyVysledek = true)
{
    std::vector<TDraha> L;
    EXPECT_EQ(VypoctiDrahy(m, p, z, L, zp), ocekavanyVysledek);
    return L;
}

const TZpusobRezu Zpusoby[] = {TZpusobRezu::Primy, TZpusobRezu::Rychly};

}  // namespace

TEST(Drahy, ChecksBeforeCutting)
{
    for (double tl : {0.0, -1.0, std::nan("")}) EXPECT_EQ(KontrolaTlVrstvy(Par(tl)), "Tloušťka vrstvy musí být větší než nula.");
    EXPECT_EQ(KontrolaTlVrstvy(Par(0.2)), "");
    TRezPar p = Par(0.2);
    for (double tol : {0.0, -1.0, std::nan("")}) {
        p.TolSTL = tol;
        EXPECT_EQ(KontrolaTolSTL(p), "Tolerance STL dat musí být větší než nula.");
        std::vector<TDraha> L;
        TZaznam z;
        EXPECT_THROW(VypoctiDrahy({}, p, z, L), std::invalid_argument);
    }
    EXPECT_EQ(TextPruchodu(2.5), "  Generuji řez Z: 2.50");
    EXPECT_EQ(TextPruchodu(12.345), "  Generuji řez Z: 12.35");
}

TEST(Drahy, NothingToBuildEmptiesTheList)
{
    std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 10, 10, 10)};
    m[0].Stavet = false;
    std::vector<TDraha> L(3);
    TZaznam z;
    EXPECT_TRUE(VypoctiDrahy(m, Par(1), z, L));
    EXPECT_TRUE(L.empty());
    EXPECT_TRUE(z.Pruchody.empty());
}

TEST(Drahy, PassesAndLayersOfACube)
{
    for (TZpusobRezu zp : Zpusoby) {
        TZaznam z;
        const auto L = Drahy({Kvadr(0, 0, 0, 10, 10, 10)}, Par(2.5), z, zp);
        EXPECT_EQ(z.Pruchody, (std::vector<double>{2.5, 2.5, 5, 7.5, 10}));
        ASSERT_EQ(L.size(), 7u);
        const int vrstvy[] = {1, 2, 2, 3, 3, 4, 4};
        for (size_t i = 0; i < L.size(); ++i) {
            EXPECT_EQ(L[i].Vrstva, vrstvy[i]);
            EXPECT_EQ(L[i].Z, 2.5 * vrstvy[i]);
            EXPECT_EQ(L[i].G, i % 2 == 0 ? 1 : 0);  // the first print entry has no travel
            EXPECT_DOUBLE_EQ(L[i].Delka, i % 2 == 0 ? 40 : 2.5);
        }
        EXPECT_EQ(L[0].LineColor, Cervena);
        EXPECT_EQ(L[0].LinePattern, 0xFFFF);
        EXPECT_EQ(L[0].LineWidth, 2);
        EXPECT_EQ(L[1].LineColor, Seda);
        EXPECT_EQ(L[1].LinePattern, 0x0F0F);
        EXPECT_EQ(L[1].LineWidth, 1);
        EXPECT_EQ(L[0].Uzly.size(), 5u);
        for (const TBod3f& u : L[0].Uzly) EXPECT_EQ(u.Z, 2.5f);

        // A top just above a layer: one more, empty pass.
        TZaznam z2;
        const auto L2 = Drahy({Kvadr(0, 0, 0, 10, 10, 10.1f)}, Par(2.5), z2, zp);
        EXPECT_EQ(z2.Pruchody.back(), 12.5);
        EXPECT_EQ(L2.back().Vrstva, 4);
    }
}

TEST(Drahy, TravelRules)
{
    struct Pripad {
        const char* nazev;
        double ZdvihZ, KratkyXY;
        bool NevypEvXY, NevypEvZ;
        int dalsiVrstva;  // 1: same layer, 2: the next layer
        TBodXY B0;
        std::vector<TBod3f> uzly;
        double delka;
        int G;
    };
    const Pripad pripady[] = {
        {"plain", 0, 1, false, false, 1, {3, 4}, Uzly({{0, 0, 0.5}, {3, 4, 0.5}}), 5, 0},
        {"short", 0, 1, true, false, 1, {0.3, 0.4}, Uzly({{0, 0, 0.5}, {0.3, 0.4, 0.5}}), 0.5, 1},
        {"short off", 0, 1, false, true, 1, {0.3, 0.4}, Uzly({{0, 0, 0.5}, {0.3, 0.4, 0.5}}), 0.5, 0},
        {"lift", 1, 1, false, false, 1, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 1.5}, {3, 4, 1.5}, {3, 4, 0.5}}), 7, 0},
        {"lift, strict", 1, 7, true, false, 1, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 1.5}, {3, 4, 1.5}, {3, 4, 0.5}}), 7, 0},
        {"lift, short", 1, 7.5, true, false, 1, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 1.5}, {3, 4, 1.5}, {3, 4, 0.5}}), 7, 1},
        {"new level, lift", 1, 100, true, false, 2, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 2}, {3, 4, 2}, {3, 4, 1}}), 7.5, 0},
        {"new level, short", 1, 100, true, true, 2, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 2}, {3, 4, 2}, {3, 4, 1}}), 7.5, 1},
        {"new level", 0, 1, false, false, 2, {3, 4}, Uzly({{0, 0, 0.5}, {0, 0, 1}, {3, 4, 1}}), 5.5, 0},
    };
    for (const Pripad& p : pripady) {
        TPevnyRezac rezac;
        rezac.Vrstvy[1] = {Ctverec(0, 0)};
        rezac.Vrstvy[p.dalsiVrstva].push_back(Kontura({p.B0, {p.B0.X + 2, p.B0.Y}}, 0));
        TRezPar par = Par(0.5);
        par.ZdvihZ = p.ZdvihZ;
        par.KratkyXY = p.KratkyXY;
        par.NevypEvXY = p.NevypEvXY;
        par.NevypEvZ = p.NevypEvZ;
        std::vector<TDraha> L;
        TZaznam z;
        EXPECT_TRUE(VypoctiDrahy(Obal(1), par, z, L, rezac));
        ASSERT_EQ(L.size(), 3u) << p.nazev;
        const TDraha& t = L[1];
        EXPECT_EQ(t.Uzly, p.uzly) << p.nazev;
        EXPECT_DOUBLE_EQ(t.Delka, p.delka) << p.nazev;
        EXPECT_EQ(t.G, p.G) << p.nazev;
        EXPECT_EQ(t.LineColor, p.G ? Cervena : Seda) << p.nazev;
        EXPECT_EQ(t.LinePattern, p.G ? 0xFFFF : 0x0F0F) << p.nazev;
        EXPECT_EQ(t.Vrstva, p.dalsiVrstva) << p.nazev;
        EXPECT_EQ(L[2].Uzly.front(), t.Uzly.back()) << p.nazev;
        EXPECT_DOUBLE_EQ(L[2].Delka, 2) << p.nazev;
    }
}

TEST(Drahy, SpiralOnACylinder)
{
    for (TZpusobRezu zp : Zpusoby) {
        TRezPar p = Par(1);
        p.Spirala = true;
        TZaznam z;
        const auto L = Drahy({Valec(0, 0, 5, 0, 5, 32)}, p, z, zp);
        ASSERT_EQ(L.size(), 5u);
        EXPECT_EQ(L[0].Uzly.front().Z, 1.0f);
        EXPECT_EQ(L[0].Uzly.back().Z, 1.0f);
        for (size_t i = 0; i < L.size(); ++i) {
            EXPECT_EQ(L[i].G, 1);
            EXPECT_EQ(L[i].Vrstva, static_cast<int>(i) + 1);
            if (i == 0) continue;
            // Starts where the previous layer ended and climbs one layer.
            EXPECT_EQ(L[i].Uzly.front(), L[i - 1].Uzly.back());
            EXPECT_NEAR(L[i].Uzly.back().Z, L[i].Uzly.front().Z + 1, 1e-5);
            for (size_t k = 1; k < L[i].Uzly.size(); ++k) EXPECT_GE(L[i].Uzly[k].Z, L[i].Uzly[k - 1].Z);
            EXPECT_EQ(L[i].Uzly.size(), L[0].Uzly.size());  // B0 left out, P put first
        }
    }
}

TEST(Drahy, SpiralAcrossATwoContourLayer)
{
    TPevnyRezac rezac;
    rezac.Vrstvy[1] = {Ctverec(0, 0)};
    rezac.Vrstvy[2] = {Ctverec(0, 0)};
    rezac.Vrstvy[3] = {Ctverec(0, 0), Ctverec(20, 0, 5)};
    rezac.Vrstvy[4] = {Ctverec(0, 0)};
    TRezPar p = Par(1);
    p.Spirala = true;
    std::vector<TDraha> L;
    TZaznam z;
    EXPECT_TRUE(VypoctiDrahy(Obal(4), p, z, L, rezac));
    ASSERT_EQ(L.size(), 7u);
    const int G[] = {1, 1, 0, 1, 0, 1, 1};
    const int vrstva[] = {1, 2, 3, 3, 3, 3, 4};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(L[i].G, G[i]) << i;
        EXPECT_EQ(L[i].Vrstva, vrstva[i]) << i;
    }
    EXPECT_EQ(L[1].Uzly.size(), 5u);
    EXPECT_EQ(L[1].Uzly.front(), (TBod3f{0, 0, 1}));
    EXPECT_EQ(L[1].Uzly.back(), (TBod3f{0, 0, 2}));
    EXPECT_EQ(L[6].Uzly.front(), L[5].Uzly.back());  // from the end of the two-contour layer
    EXPECT_EQ(L[6].Uzly.front(), (TBod3f{20, 0, 3}));
    EXPECT_EQ(L[6].Uzly.back(), (TBod3f{0, 0, 4}));
}

TEST(Drahy, ZeroLengthSpiralStaysLevel)
{
    TPevnyRezac rezac;
    rezac.Vrstvy[1] = {Ctverec(0, 0)};
    rezac.Vrstvy[2] = {Kontura({{5, 5}, {5, 5}}, 1)};
    TRezPar p = Par(1);
    p.Spirala = true;
    std::vector<TDraha> L;
    TZaznam z;
    EXPECT_TRUE(VypoctiDrahy(Obal(2), p, z, L, rezac));
    ASSERT_EQ(L.size(), 2u);
    EXPECT_EQ(L[1].Uzly, Uzly({{0, 0, 1}, {5, 5, 1}}));
}

TEST(Drahy, StartObjectComesFirst)
{
    for (TZpusobRezu zp : Zpusoby)
        for (bool spirala : {false, true}) {
            std::vector<TRezTeleso> m{Kvadr(10, 0, 0, 14, 4, 10), Kvadr(0, 0, 0, 4, 4, 1)};
            m[1].Start = true;
            TRezPar p = Par(1);
            p.Spirala = spirala;
            TZaznam z;
            const auto L = Drahy(m, p, z, zp);
            ASSERT_GE(L.size(), 4u);
            EXPECT_LE(L[0].Uzly.back().X, 4);  // the start object
            EXPECT_EQ(L[0].Vrstva, 1);
            if (spirala) {
                // Its single closed contour counted: the other's layer 1 is a spiral.
                EXPECT_EQ(L[1].G, 1);
                EXPECT_EQ(L[1].Uzly.front(), L[0].Uzly.back());
                EXPECT_GE(L[1].Uzly.back().X, 10);
                EXPECT_EQ(L[1].Vrstva, 1);
                EXPECT_EQ(L[2].Vrstva, 2);
            } else {
                EXPECT_EQ(L[1].G, 0);
                EXPECT_EQ(L[1].Vrstva, 1);
                EXPECT_EQ(L[2].Vrstva, 1);
                EXPECT_EQ(L[2].Z, L[0].Z);
                EXPECT_GE(L[2].Uzly.front().X, 10);
                EXPECT_EQ(L[3].Vrstva, 2);
            }
        }
}

TEST(Drahy, OnlyStartObjects)
{
    for (TZpusobRezu zp : Zpusoby) {
        std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 4, 4, 10)};
        m[0].Start = true;
        TZaznam z;
        const auto L = Drahy(m, Par(2.5), z, zp);
        ASSERT_EQ(L.size(), 1u);
        EXPECT_EQ(L[0].Vrstva, 1);
        EXPECT_EQ(z.Pruchody.size(), 5u);
    }
}

TEST(Drahy, FailedCutAtLayerThree)
{
    // The real engine, failing at layer 3 as the 3D library might.
    class TSelhani : public TRezac {
    public:
        explicit TSelhani(std::unique_ptr<TRezac> r) : r_(std::move(r)) {}
        void Rez(int vrstva, bool start) override
        {
            if (vrstva == 3) throw std::runtime_error("Chyba knihovny");
            r_->Rez(vrstva, start);
        }
        void Zahod() override { r_->Zahod(); }
        void Optimalizuj(double X, double Y, int o, TDataRezu& R) override { r_->Optimalizuj(X, Y, o, R); }

    private:
        std::unique_ptr<TRezac> r_;
    };
    const std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 10, 10, 10)};
    const TRezPar p = Par(1);
    TSelhani rezac(VytvorRezac(m, p, TZpusobRezu::Rychly));
    std::vector<TDraha> L;
    TZaznam z;
    EXPECT_FALSE(VypoctiDrahy(m, p, z, L, rezac));
    EXPECT_EQ(z.Chyby, (std::vector<std::string>{"Chyba knihovny"}));
    EXPECT_EQ(z.Pruchody.size(), 4u);  // start, layer 1, 2, 3
    ASSERT_EQ(L.size(), 3u);
    EXPECT_EQ(L.back().Vrstva, 2);
}

TEST(Drahy, BadMeshStopsAtTheFirstPassThatCutsIt)
{
    for (TZpusobRezu zp : Zpusoby)
        for (bool start : {false, true}) {
            std::vector<TRezTeleso> m{Kvadr(0, 0, 0, 10, 10, 10)};
            m[0].Start = start;
            m[0].MeshObjects[0].Vertices.pop_back();
            TZaznam z;
            const auto L = Drahy(m, Par(2.5), z, zp, false);
            EXPECT_TRUE(L.empty());
            EXPECT_EQ(z.Chyby, (std::vector<std::string>{"Špatný formát STL dat - počet bodů není dělitelný třemi."}));
            EXPECT_EQ(z.Pruchody.size(), start ? 1u : 2u);
        }
}

namespace {

TRezTeleso Box(float z0, float z1)
{
    TRezTeleso t;
    t.Stavet = true;
    t.Min = {0, 0, z0};
    t.Max = {10, 10, z1};
    return t;
}

}  // namespace

TEST(Drahy, LayerCountThatCannotEndIsRefusedBeforeCutting)
{
    const char* mnoho = ZpravaPocetVrstev;
    const char* stoji = ZpravaVyskaVrstev;
    const float inf = std::numeric_limits<float>::infinity();
    struct Pripad {
        const char* nazev;
        std::vector<TRezTeleso> modely;
        double tl;
        const char* chyba;
    };
    const Pripad pripady[] = {
        {"cube, 0.2 mm", {Box(0, 10)}, 0.2, ""},
        {"cube, 1e-8 mm: 1e9 layers", {Box(0, 10)}, 1e-8, ""},
        {"cube, 4e-9 mm: 2.5e9 layers", {Box(0, 10)}, 4e-9, mnoho},
        {"cube, 1e-9 mm", {Box(0, 10)}, 1e-9, mnoho},
        {"stray vertex at 1e30", {Box(0, 1e30f)}, 0.2, mnoho},
        {"triangles within 1e30", {Box(-1e30f, 1e30f)}, 0.2, mnoho},
        {"an infinite box", {Box(0, inf)}, 0.2, mnoho},
        {"one model of two reaches far", {Box(0, 10), Box(0, 3e38f)}, 1, mnoho},
        // 2^60 mm up, 100 mm layers: the level moves only every few layers.
        {"levels stand still", {Box(1152921504606846976.0f, 1152921642045800448.0f)}, 100, stoji},
        {"far up, but each level rises", {Box(1152921504606846976.0f, 1152921642045800448.0f)}, 1e5, ""},
        {"a layer higher than the model", {Box(1e30f, 1e30f)}, 1e38, ""},
        {"nothing to build", {}, 1e-12, ""},
    };
    for (const Pripad& p : pripady) {
        const TRezPar par = Par(p.tl);
        EXPECT_EQ(KontrolaPoctuVrstev(p.modely, par), p.chyba) << p.nazev;
        if (!*p.chyba) continue;
        for (TZpusobRezu zpusob : {TZpusobRezu::Primy, TZpusobRezu::Rychly}) {
            TZaznam z;
            std::vector<TDraha> L(1);
            try {
                VypoctiDrahy(p.modely, par, z, L, zpusob);
                ADD_FAILURE() << p.nazev;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), p.chyba);
            }
            EXPECT_TRUE(z.Pruchody.empty()) << "refused before the first pass";
            EXPECT_EQ(L.size(), 1u) << "the old list stays";
        }
    }
}

namespace {

// What the list took at its peak: now, or at its array's last doubling,
// when the old and the new array were held at once.
std::uint64_t Spicka(const std::vector<TDraha>& L)
{
    const std::uint64_t slot = sizeof(TDraha), n = L.size();
    std::uint64_t r = PametDrah(L, {});
    if (n > 1) {
        const std::uint64_t m = std::bit_ceil(n) / 2;
        std::uint64_t mimo = 0;
        for (std::uint64_t i = 0; i < m; ++i) mimo += PametZaznamu(L[i].Uzly.capacity(), {}) - slot;
        r = std::max(r, mimo + 3 * m * slot);
    }
    return r;
}

// Records the most the list took at any pass.
struct TSledovani : TZaznam {
    const std::vector<TDraha>* L = nullptr;
    std::uint64_t Nejvic = 0;
    void OnPass(double Z) override
    {
        TZaznam::OnPass(Z);
        Nejvic = std::max(Nejvic, PametDrah(*L, {}));
    }
};

}  // namespace

TEST(Drahy, LayersThatCutAModel)
{
    TRezTeleso start = Box(0, 10);
    start.Start = true;
    TRezTeleso nestavet = Box(0, 50);
    nestavet.Stavet = false;
    const struct {
        const char* nazev;
        std::vector<TRezTeleso> modely;
        double tl;
        std::int64_t vrstev;
    } pripady[] = {
        {"cube, 2.5 mm: the top level cuts no wall", {Box(0, 10)}, 2.5, 3},
        {"cube, 3 mm", {Box(0, 10)}, 3, 3},
        {"each model from its own bottom", {Box(0, 10), Box(100, 105)}, 1, 9},
        {"a start object only at layer 1", {start}, 1, 1},
        {"a model not to build", {nestavet}, 1, 0},
        {"a flat model", {Box(5, 5)}, 1, 0},
        {"cube, 1e-7 mm", {Box(0, 10)}, 1e-7, 99999999},
        {"nothing", {}, 1, 0},
    };
    for (const auto& p : pripady) EXPECT_EQ(VrstvySModelem(p.modely, Par(p.tl)), p.vrstev) << p.nazev;
}

// The estimate rests on the least a layer takes; real slicing, whatever the
// contours, never takes less at its peak.
TEST(Drahy, MemoryEstimateIsALowerBoundOfWhatSlicingTakes)
{
    const struct {
        const char* nazev;
        TRezTeleso model;
    } modely[] = {
        {"triangular prism", Valec(0, 0, 5, 0, 10, 3)},
        {"cube", Kvadr(0, 0, 0, 10, 10, 10)},
        {"64-gon", Valec(0, 0, 5, 0, 10, 64)},
    };
    for (const auto& m : modely)
        for (bool spirala : {false, true})
            for (double zdvih : {0.0, 1.0}) {
                TRezPar p = Par(0.01);
                p.Spirala = spirala;
                p.ZdvihZ = zdvih;
                TZaznam z;
                const auto L = Drahy({m.model}, p, z, TZpusobRezu::Rychly);
                ASSERT_EQ(L.back().Vrstva, 1000) << m.nazev;
                EXPECT_LE(OdhadPametiDrah({m.model}, p, {}), Spicka(L))
                    << m.nazev << (spirala ? ", spiral" : "") << ", lift " << zdvih;
            }
    // The window's own copies count too.
    TPametDrah okno;
    okno.NaZaznam = 500;
    okno.NaUzel = 190;
    EXPECT_EQ(PametZaznamu(4, okno), PametZaznamu(4, {}) + 500 + 4 * 190);
}

TEST(Drahy, HeadPathsBeyondTheBudgetAreRefusedOrStopped)
{
    const std::vector<TRezTeleso> kostka = {Kvadr(0, 0, 0, 10, 10, 10)};
    const TRezPar p = Par(0.01);  // 1000 layers, 999 of them below the top
    const std::uint64_t odhad = OdhadPametiDrah(kostka, p, {});
    ASSERT_GT(odhad, 999u * 2 * sizeof(TDraha));
    for (TZpusobRezu zp : Zpusoby) {
        // Below the estimate: refused before the first pass, the old list kept.
        TZaznam z;
        std::vector<TDraha> L(1);
        TPametDrah pamet;
        pamet.Rozpocet = odhad - 1;
        EXPECT_EQ(KontrolaPameti(kostka, p, pamet), ZpravaPametiDrah(999, odhad, odhad - 1));
        try {
            VypoctiDrahy(kostka, p, z, L, zp, pamet);
            ADD_FAILURE() << "not refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), ZpravaPametiDrah(999, odhad, odhad - 1));
        }
        EXPECT_TRUE(z.Pruchody.empty());
        EXPECT_EQ(L.size(), 1u);

        // At the estimate: the cube's contours take more than the least, so
        // slicing starts and stops before the list outgrows the budget, and
        // gives its memory back.
        TSledovani s;
        s.L = &L;
        pamet.Rozpocet = odhad;
        EXPECT_EQ(KontrolaPameti(kostka, p, pamet), "");
        try {
            VypoctiDrahy(kostka, p, s, L, zp, pamet);
            ADD_FAILURE() << "not stopped";
        } catch (const EPametDrah& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Nedostatek paměti: dráhy hlavy by ve vrstvě ", 0), 0u) << text;
            EXPECT_NE(text.find(" přesáhly dostupnou paměť (0 MB), řezání bylo zastaveno."), std::string::npos) << text;
        }
        EXPECT_GT(s.Pruchody.size(), 100u);
        EXPECT_LT(s.Pruchody.size(), 1000u);
        EXPECT_LE(s.Nejvic, odhad);
        EXPECT_TRUE(L.empty());
        EXPECT_EQ(L.capacity(), 0u);

        // With room for the peak the job runs to its end.
        TZaznam z2;
        L.clear();
        pamet.Rozpocet = Spicka(Drahy(kostka, p, z2, zp)) + 3 * 2048 * sizeof(TDraha);
        EXPECT_TRUE(VypoctiDrahy(kostka, p, z2, L, zp, pamet));
        EXPECT_EQ(L.back().Vrstva, 1000);
    }
}

// A fine model in thin layers: the fast cutter's index of triangles per
// layer takes more than the paths' least. It is never made where it would
// not fit, by the budget or by what is measured: the job stops before its
// first layer, the old list gone as for any start.
TEST(Drahy, AnIndexThatDoesNotFitIsNeverMade)
{
    // 20,000 triangles in bands of 0.1 mm on average, 10,000 layers: each
    // triangle lies in some 100 of them, an index of some 8 MB.
    const std::vector<TRezTeleso> koule = {Koule(0, 0, 5, 5, 100, 100)};
    const TRezPar p = Par(0.001);
    const std::uint64_t odhad = OdhadPametiDrah(koule, p, {});
    ASSERT_LT(odhad, std::uint64_t(6) << 20);
    for (const bool merena : {false, true}) {
        SCOPED_TRACE(merena ? "measured" : "budget");
        TPametDrah pamet;
        pamet.Rozpocet = std::uint64_t(6) << 20;
        if (merena) {
            pamet.Rozpocet = std::uint64_t(1) << 40;
            pamet.Zbyva = [] { return std::uint64_t(6) << 20; };
        }
        ASSERT_EQ(KontrolaPameti(koule, p, pamet), "") << "the paths' least fits";
        TZaznam z;
        std::vector<TDraha> L;
        try {
            VypoctiDrahy(koule, p, z, L, TZpusobRezu::Rychly, pamet);
            ADD_FAILURE() << "not stopped";
        } catch (const EPametDrah& e) {
            EXPECT_EQ(std::string(e.what()), ZpravaZastaveniPameti(1, pamet.Rozpocet));
        }
        EXPECT_TRUE(z.Pruchody.empty()) << "stopped at layer " << z.Pruchody.size();
        EXPECT_TRUE(L.empty());
    }
    // With room for it, the job runs to its end.
    TPametDrah pamet;
    pamet.Rozpocet = std::uint64_t(64) << 20;
    TZaznam z;
    std::vector<TDraha> L;
    EXPECT_TRUE(VypoctiDrahy(koule, p, z, L, TZpusobRezu::Rychly, pamet));
    EXPECT_GT(z.Pruchody.size(), 9990u);
}

// Measured memory: the job runs while what the process may still take lasts,
// whatever the list's own count says, and is read seldom.
// What drawing the paths will take stays free: the job stops once the
// measured room falls to it, not only when the room is spent.
TEST(Drahy, RoomForDrawingThePathsStaysFree)
{
    const std::vector<TRezTeleso> kostka = {Kvadr(0, 0, 0, 10, 10, 10)};
    const TRezPar p = Par(0.0005);  // 20,000 layers, 39,999 entries
    for (TZpusobRezu zp : Zpusoby) {
        TPametDrah pamet;
        pamet.Rozpocet = 1000 << 20;
        pamet.Zbyva = [] { return std::uint64_t(100) << 20; };
        std::uint64_t naZaznam = 1000, uzlu = 0, zaznamu = 0;
        pamet.Kresleni = [&](std::uint64_t z, std::uint64_t u) {
            zaznamu = z;
            uzlu = u;
            return z * naZaznam;
        };
        TZaznam z;
        std::vector<TDraha> L;
        EXPECT_TRUE(VypoctiDrahy(kostka, p, z, L, zp, pamet));
        EXPECT_EQ(L.back().Vrstva, 20000);
        std::uint64_t n = 0;
        for (const TDraha& d : L) n += d.Uzly.size();
        EXPECT_LE(zaznamu, L.size());
        EXPECT_GT(zaznamu + 10000, L.size()) << "asked with the entries so far";
        EXPECT_LE(uzlu, n);
        EXPECT_GT(uzlu * L.size(), n * zaznamu / 2) << "and their nodes";

        // 5,000 bytes an entry: the room is held by 20,000 of them.
        naZaznam = 5000;
        TZaznam d;
        EXPECT_THROW(VypoctiDrahy(kostka, p, d, L, zp, pamet), EPametDrah);
        EXPECT_TRUE(L.empty());
        EXPECT_GT(d.Pruchody.size(), 10000u);
        EXPECT_LT(d.Pruchody.size(), 10000u + 8000u) << "within a megabyte of the list's growth";
    }
}

TEST(Drahy, MeasuredMemoryDecidesWhenTheJobStops)
{
    const std::vector<TRezTeleso> kostka = {Kvadr(0, 0, 0, 10, 10, 10)};
    const TRezPar p = Par(0.0005);  // 20,000 layers
    const std::uint64_t odhad = OdhadPametiDrah(kostka, p, {});
    for (TZpusobRezu zp : Zpusoby) {
        // Room for the estimate only, where the list's own count would stop
        // the job (see above), but what is measured has room left.
        TPametDrah pamet;
        pamet.Rozpocet = odhad;
        int cteni = 0;
        pamet.Zbyva = [&cteni] {
            ++cteni;
            return std::uint64_t(1) << 40;
        };
        TZaznam z;
        std::vector<TDraha> L;
        EXPECT_TRUE(VypoctiDrahy(kostka, p, z, L, zp, pamet));
        EXPECT_EQ(L.back().Vrstva, 20000);
        // Each doubling of the array, and each megabyte the list grows by.
        const std::uint64_t doubling = std::bit_width(L.size()) + 1;
        EXPECT_LE(std::uint64_t(cteni), PametDrah(L, {}) / (1 << 20) + doubling) << "read seldom";
        EXPECT_GE(std::uint64_t(cteni), PametDrah(L, {}) / (1 << 20)) << "read as the list grows";

        // The room is spent at layer 8200, just past the doubling of the
        // array to 32,768 entries (at layer 8192): the job stops within a
        // megabyte of the list's growth after that, long before the next
        // doubling (layer 16384) would look, empties the list and names the
        // room there was at the start. The caller's copy counts 1,000 bytes
        // an entry, so a megabyte is some 500 layers.
        struct TDoVrstvy : TZaznam {
            bool dost = true;
            void OnPass(double Z) override
            {
                TZaznam::OnPass(Z);
                if (Z > 4.1) dost = false;
            }
        } d;
        pamet.Rozpocet = 300 << 20;
        pamet.NaZaznam = 1000;
        pamet.Zbyva = [&d] { return d.dost ? std::uint64_t(1) << 40 : 0; };
        try {
            VypoctiDrahy(kostka, p, d, L, zp, pamet);
            ADD_FAILURE() << "not stopped";
        } catch (const EPametDrah& e) {
            EXPECT_NE(std::string(e.what()).find(" přesáhly dostupnou paměť (300 MB), řezání bylo zastaveno."),
                      std::string::npos)
                << e.what();
        }
        EXPECT_GT(d.Pruchody.size(), 8200u);
        // A layer's two entries count more than 2,000 bytes.
        EXPECT_LT(d.Pruchody.size(), 8200u + (1u << 20) / 2000) << "stopped within a megabyte of the list's growth";
        EXPECT_TRUE(L.empty());
        EXPECT_EQ(L.capacity(), 0u);
        pamet.NaZaznam = 0;

        // Too little for the array's next doubling: stopped before it is made.
        pamet.Zbyva = [] { return std::uint64_t(1000) * sizeof(TDraha); };
        try {
            VypoctiDrahy(kostka, p, z, L, zp, pamet);
            ADD_FAILURE() << "not stopped";
        } catch (const EPametDrah&) {
        }
        EXPECT_TRUE(L.empty());
    }
}
