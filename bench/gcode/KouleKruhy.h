// Head paths of a finely meshed sphere: 250 layers of 0.2 mm, each two
// concentric circles, with lifted travels between them; one G-code block per
// node, and a profile to write them with. Shared by the benchmarks that need
// a long listing.
#pragma once

#include "workbench/core/Drahy.h"
#include "workbench/core/TiskPar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace bench {

inline std::vector<core::TDraha> KouleKruhy(int UzluKruhu)
{
    using namespace core;
    constexpr int Vrstev = 250;

    std::vector<TDraha> Lines;
    const double R = 25.0, tl = 0.2;
    TBod3f P{};
    bool prvni = true;
    for (int v = 1; v <= Vrstev; ++v) {
        const double z = v * tl;
        const double h = z - R - tl / 2;
        const double rv = std::sqrt(std::max(0.25, R * R - h * h));
        for (double r : {rv, rv - 0.4}) {
            if (r <= 0.1) continue;
            TDraha d;
            d.G = 1;
            d.Vrstva = v;
            d.Z = z;
            // Start angle turned per layer and circle, as a real seam wanders.
            const double a0 = 0.37 * v + r;
            for (int i = 0; i <= UzluKruhu; ++i) {
                const double a = a0 + 2 * std::numbers::pi * (i % UzluKruhu) / UzluKruhu;
                d.Uzly.push_back({float(100 + r * std::cos(a)), float(100 + r * std::sin(a)), float(z)});
            }
            d.Delka = 2 * std::numbers::pi * r;
            if (!prvni) {
                TDraha t;
                t.G = 0;
                t.Vrstva = v;
                t.Z = z;
                const TBod3f Q = d.Uzly.front();
                t.Uzly = {P, {P.X, P.Y, float(z + 0.5)}, {Q.X, Q.Y, float(z + 0.5)}, Q};
                t.Delka = std::hypot(Q.X - P.X, Q.Y - P.Y) + 1 + (z - P.Z);
                Lines.push_back(std::move(t));
            }
            prvni = false;
            P = d.Uzly.back();
            Lines.push_back(std::move(d));
        }
    }
    return Lines;
}

// A printer profile for them: E axis or M-functions, arcs or not.
inline core::TTiskPar Parametry(bool osaE, bool oblouky)
{
    core::TTiskPar P;
    P.TlVrstvy = 0.2;
    P.PosuvXY = 1500;
    P.PosuvZ = 600;
    P.RychlXY = 3000;
    P.MinCas = 15;
    P.Pomalu1 = true;
    P.OsaE = osaE;
    P.Dmat = 1.75;
    P.KoefMat = 0.04;
    P.Ezap = "M40";
    P.Evyp = "M41";
    P.Koment = 4;
    P.RadkyNC = true;
    P.KrokNC = 1;
    P.ProklObl = oblouky;
    P.ParamIJ = true;
    P.PomerUsec = 1.1;
    P.MaxChybKr = 0.05;
    P.MaxRadius = 999;
    P.MaxX = P.MaxY = 200;
    return P;
}

}  // namespace bench
