// Both dialects on a generated multi-layer print: the listing read back must
// agree with itself and with its statistics.
#include "math/Math.h"
#include "workbench/core/GKodTest.h"
#include "workbench/core/Oktra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>

using namespace core;
using namespace gkodtest;

namespace {

constexpr double pi = std::numbers::pi;

// Per layer: a polygonal circle, a square, a wavy closed contour, and a
// little open stub only 0.04 mm long; travels with a lift between them.
std::vector<TDraha> Tisk(int vrstev)
{
    std::vector<TDraha> Lines;
    TBod3f P{};
    bool prvni = true;
    auto pridej = [&](std::vector<TBod3f> kontura, int v, float z) {
        if (!prvni) {
            // Each travel rises from the previous contour's end to z + 0.5, moves across above the
            // next start, then drops onto it. On a layer change P.Z is still the previous layer's
            // height, so the rise is longer than the 0.5 drop.
            std::vector<TBod3f> t{P, {P.X, P.Y, z + 0.5f}, {kontura[0].X, kontura[0].Y, z + 0.5f}, kontura[0]};
            // The length is the XY length plus the 0.5 drop plus the rise. For example, going from
            // layer 1 (z 0.2) to layer 2 (z 0.4), the rise is 0.4 + 0.5 − 0.2 = 0.7.
            Lines.push_back(Draha(0, v, z, t, DelkaXY(t) + 0.5 + (z + 0.5f - P.Z)));
        }
        prvni = false;
        // P is taken before the contour is moved into the path, so the next travel starts where
        // this contour ends.
        P = kontura.back();
        Lines.push_back(Draha(1, v, z, std::move(kontura)));
    };
    for (int v = 1; v <= vrstev; ++v) {
        const float z = 0.2f * v;
        std::vector<TBod3f> kruh, ctverec, vlna;
        const double r = 15 + 0.3 * v;
        for (int i = 0; i <= 72; ++i) {
            // i % 72 makes the 73rd point repeat the first, so the circle closes. The 0.1 * v term
            // turns the start point a little on every layer.
            const double a = 2 * pi * (i % 72) / 72 + 0.1 * v;
            kruh.push_back({float(50 + r * std::cos(a)), float(50.3 + r * std::sin(a)), z});
        }
        for (auto [x, y] : {std::pair{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}})
            ctverec.push_back({float(100 + x), float(10 + y), z});
        for (int i = 0; i <= 90; ++i) {
            const double a = 2 * pi * (i % 90) / 90;
            // Five lobes, with the radius swinging between 8.5 and 11.5.
            const double rr = 10 + 1.5 * std::sin(5 * a);
            vlna.push_back({float(150 + rr * std::cos(a)), float(60 + rr * std::sin(a)), z});
        }
        pridej(kruh, v, z);
        pridej(ctverec, v, z);
        pridej(vlna, v, z);
        pridej({{10, 100, z}, {10.02f, 100, z}, {10.04f, 100, z}}, v, z);
    }
    return Lines;
}

std::optional<double> Slovo(const std::string& s, char c)
{
    const size_t comment = s.find('(');
    // The body returns at once, so only the first " c" found before a parenthesised comment
    // counts. With no match, find gives npos, which is never below comment.
    for (size_t i = s.find(std::string(" ") + c); i < comment; i = s.find(std::string(" ") + c, i + 1))
        return std::stod(s.substr(i + 2));
    return std::nullopt;
}

void BezNekonecen(const std::vector<std::string>& l)
{
    for (const std::string& s : l)
        for (const char* zle : {"inf", "INF", "nan", "NAN"}) ASSERT_FALSE(Obsahuje(s, zle)) << s;
}

// Reads the printer G-code back: the sum of block lengths, with arcs
// checked on the way.
double DelkaBloku(const std::vector<std::string>& l, bool ij)
{
    double x = 0, y = 0, z = 0, suma = 0;
    std::optional<double> e;
    bool start = true;
    int oblouky = 0;
    for (const std::string& s : l) {
        // A reset to zero drops the previous E, so restarting the count is not read as extrusion
        // going backwards.
        if (s == "G92 E0") e.reset();
        if (s.rfind("G0", 0) != 0) continue;
        // Moves are taken as two-digit G words, so the third character is the G number from 0 to
        // 3.
        const int G = s[2] - '0';
        const double nx = Slovo(s, 'X').value_or(x), ny = Slovo(s, 'Y').value_or(y);
        const double nz = Slovo(s, 'Z').value_or(z);
        if (start) {  // the first move is not a block
            start = false;
            x = nx, y = ny;
            continue;
        }
        if (auto E = Slovo(s, 'E')) {
            if (e) {
                // Within one stretch between resets, E must rise strictly on every move that
                // carries it.
                EXPECT_GT(*E, *e) << s;
            }
            e = E;
        }
        if (G <= 1) {
            const double dxy = std::hypot(nx - x, ny - y);
            // A move with no XY change is a lift and counts by its Z distance, as the travels in
            // Tisk do.
            suma += dxy > 0 ? dxy : std::fabs(nz - z);
        } else {
            ++oblouky;
            if (ij) {
                const double cx = x + *Slovo(s, 'I'), cy = y + *Slovo(s, 'J');
                const double r0 = std::hypot(x - cx, y - cy), r1 = std::hypot(nx - cx, ny - cy);
                EXPECT_NEAR(r0, r1, 0.005) << s;
                double a = std::atan2(ny - cy, nx - cx) - std::atan2(y - cy, x - cx);
                // G2 runs clockwise. Negating makes the sweep positive in both directions, and the
                // loop wraps it into [0, 2π).
                if (G == 2) a = -a;
                while (a < 0) a += 2 * pi;
                // No IJ arc may sweep more than a half turn.
                EXPECT_LE(a, pi + 1e-3) << s;
                suma += r0 * a;
            } else {
                const double R = *Slovo(s, 'R'), c = std::hypot(nx - x, ny - y);
                EXPECT_LE(c, 2 * R + 0.002) << s;
                // This takes the minor arc. A chord c = 2R gives asin(1) = π/2 and a length of πR,
                // a half turn; min keeps rounding from pushing the ratio above 1.
                suma += 2 * R * std::asin(std::min(1.0, c / (2 * R)));
            }
        }
        x = nx, y = ny, z = nz;
    }
    // Every listing read must contain at least one arc.
    EXPECT_GT(oblouky, 0);
    return suma;
}

// Reads the figure after the first colon of a statistics line.
double Statistika(const std::string& s) { return std::stod(s.substr(s.find(':') + 1)); }

TEST(GKodKonzistence, PrinterDialect)
{
    const std::vector<TDraha> Lines = Tisk(12);
    struct Case {
        bool OsaE, ParamIJ, RadkyNC;
        int MinCas;
    };
    for (const Case c : {Case{true, true, false, 15}, Case{true, false, false, 0}, Case{false, true, false, 30}}) {
        TTiskPar P = ZakladniPar();
        P.ProklObl = true;
        P.OsaE = c.OsaE;
        P.ParamIJ = c.ParamIJ;
        P.MinCas = c.MinCas;
        P.Pomalu1 = true;
        TGKodVysledek v = GenerujGKod(Lines, P, {});
        ASSERT_EQ(v.Stav, TGKodVysledek::Hotovo);
        BezNekonecen(v.Radky());
        EXPECT_EQ(math::MatChyba, 0);
        // A half turn whose R was raised to cover its written chord reads as
        // a little less than half a turn.
        const double delka = Statistika(v.Radky()[1]);
        EXPECT_NEAR(DelkaBloku(v.Radky(), c.ParamIJ), delka, c.ParamIJ ? 1.0 : delka * 1e-3) << c.OsaE << c.ParamIJ;
        // The squares keep their corners.
        int rohy = 0;
        for (const std::string& s : v.Radky())
            if (Obsahuje(s, " X130.000") || Obsahuje(s, " Y40.000")) ++rohy;
        EXPECT_GE(rohy, 2 * 12);
    }
}

TEST(GKodKonzistence, SimulationDialect)
{
    const std::vector<TDraha> Lines = Tisk(12);
    TTiskPar P = ZakladniPar();
    P.MinCas = 40;
    P.Pomalu1 = true;
    TGKodVysledek v = GenerujOktra(Lines, P, "tisk.stl");
    ASSERT_EQ(v.Stav, TGKodVysledek::Hotovo);
    BezNekonecen(v.Radky());
    // posledniZ starts at the first layer's height, 0.2.
    double suma = 0, cas = 0, posledniZ = 0.2;
    size_t pohyby = 0;
    for (const std::string& s : v.Radky()) {
        if (s.rfind("G0", 0) != 0) continue;
        ++pohyby;
        const double t = std::stod(s.substr(s.find("T:") + 2));
        // The T: stamp is a running time, so it never decreases from one move to the next.
        EXPECT_GE(t, cas);
        cas = t;
        // Dxy is the length in XY (or 3-D); a lift shows 0 and counts as Z length.
        const double dxy = std::stod(s.substr(s.find("Dxy:") + 4)), z = *Slovo(s, 'Z');
        suma += dxy > 0 ? dxy : std::fabs(z - posledniZ);
        posledniZ = z;
    }
    size_t uzly = 0;
    for (const TDraha& d : Lines) uzly += d.Uzly.size() - 1;
    // There is one line per segment of every path, plus one opening move.
    EXPECT_EQ(pohyby, uzly + 1);
    EXPECT_NEAR(suma, Statistika(v.Radky()[1]), 1.0);
    // Cas is the last move's time, in whole minutes.
    const std::string doba = v.Radky()[2];
    // The second colon separates hours from minutes; the hours are parsed from five characters
    // before it.
    const size_t dvojtecka = doba.find(':', doba.find(':') + 1);
    const int h = std::stoi(doba.substr(dvojtecka - 5)), m = std::stoi(doba.substr(dvojtecka + 1));
    // cas is in seconds. For example, 7530 s gives lround(125.5) = 126 minutes, written as 2:06.
    EXPECT_EQ(h * 60 + m, std::lround(cas / 60));
}

}  // namespace
