// The cut of one triangle, shared by the direct and the fast cutter so that
// both do the same arithmetic in the same order.
#pragma once

#include "workbench/core/Rez.h"

#include <cmath>

namespace core {

// The triangle's vertices as lowest, middle and highest (X, Y, Z each).
struct TTrojLSV {
    float L[3], M[3], H[3];
};

inline bool PodEps(long double d) { return std::fabs(d) < EpsRezu; }
inline bool NadEps(long double d) { return std::fabs(d) > EpsRezu; }

// Orders a triangle's vertices by Z with the tie rules of the cut. False for
// a horizontal triangle, which yields nothing, and for one whose Z values are
// not numbers or infinite in a way that leaves no lowest and highest vertex.
inline bool SeradTrojuhelnik(const TBod3f& v0, const TBod3f& v1, const TBod3f& v2, TTrojLSV& t)
{
    const float z0 = v0.Z, z1 = v1.Z, z2 = v2.Z;
    if (PodEps(static_cast<long double>(z0) - z1) && PodEps(static_cast<long double>(z0) - z2))
        return false;
    if (std::isnan(z0) || std::isnan(z1) || std::isnan(z2)) return false;
    int nejnizsi = 0, nejvyssi = 0;  // bits 1, 2, 4; a later true test wins
    if (z0 <= z1 && z0 <= z2) nejnizsi = 1;
    if (z1 < z0 && z1 <= z2) nejnizsi = 2;
    if (z2 < z0 && z2 < z1) nejnizsi = 4;
    if (z1 <= z0 && z2 <= z0) nejvyssi = 1;
    if (z0 < z1 && z2 <= z1) nejvyssi = 2;
    if (z0 < z2 && z1 < z2) nejvyssi = 4;
    if (nejnizsi == 0 || nejvyssi == 0 || nejnizsi == nejvyssi) return false;
    const int stredni = 7 - nejnizsi - nejvyssi;
    auto kopie = [&](int bit, float* cil) {
        const TBod3f& v = bit == 1 ? v0 : bit == 2 ? v1 : v2;
        cil[0] = v.X;
        cil[1] = v.Y;
        cil[2] = v.Z;
    };
    kopie(nejnizsi, t.L);
    kopie(stredni, t.M);
    kopie(nejvyssi, t.H);
    return true;
}

// Cuts an ordered triangle at height z. The sink takes a cut segment with
// Primo(P, Q) and an in-plane top edge with PridejUsecku(A, B).
template <class Sink>
inline void RezTrojuhelnik(const TTrojLSV& t, double z, Sink& sink)
{
    const double LX = t.L[0], LY = t.L[1], LZ = t.L[2];
    const double MX = t.M[0], MY = t.M[1], MZ = t.M[2];
    const double HX = t.H[0], HY = t.H[1], HZ = t.H[2];
    const long double dL = static_cast<long double>(LZ) - z;
    const long double dM = static_cast<long double>(MZ) - z;
    const long double dH = static_cast<long double>(HZ) - z;
    if (dL < 0 && NadEps(dL) && dH > 0 && NadEps(dH)) {
        TBodXY P, Q;
        P.X = LX + (z - LZ) * (HX - LX) / (HZ - LZ);
        P.Y = LY + (z - LZ) * (HY - LY) / (HZ - LZ);
        int bodu = 1;
        auto druhy = [&](double x, double y) {
            if (bodu >= 2) throw ESpatnyFormatSTL(ZpravaChybaRezu);
            Q.X = x;
            Q.Y = y;
            bodu = 2;
        };
        if (dM > 0 && NadEps(dM))
            druhy(LX + (z - LZ) * (MX - LX) / (MZ - LZ), LY + (z - LZ) * (MY - LY) / (MZ - LZ));
        if (dM < 0 && NadEps(dM))
            druhy(MX + (z - MZ) * (HX - MX) / (HZ - MZ), MY + (z - MZ) * (HY - MY) / (HZ - MZ));
        if (PodEps(dM)) druhy(MX, MY);
        if (bodu == 2 && !(PodEps(static_cast<long double>(P.X) - Q.X) &&
                           PodEps(static_cast<long double>(P.Y) - Q.Y)))
            sink.Primo(P, Q);
    }
    if (PodEps(dM) && PodEps(dH)) sink.PridejUsecku(TBodXY{MX, MY}, TBodXY{HX, HY});
}

// Equality of two points of a cut.
inline bool StejnyBod(const TBodXY& a, const TBodXY& b)
{
    return PodEps(static_cast<long double>(a.X) - b.X) && PodEps(static_cast<long double>(a.Y) - b.Y);
}

}  // namespace core
