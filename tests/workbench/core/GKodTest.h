// Shared helpers of the G-code tests: a parameter record and hand-made head
// paths.
#pragma once

#include "workbench/core/GKod.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace gkodtest {

using core::TBod3f;
using core::TDraha;
using core::TTiskPar;

// M-function mode, no numbering, semicolon comments, no arcs.
inline TTiskPar ZakladniPar()
{
    TTiskPar P;
    P.TlVrstvy = 0.2;
    P.PosuvXY = 1500;
    P.PosuvZ = 600;
    P.RychlXY = 3000;
    P.ZdvihZ = 0;
    P.MinCas = 0;
    P.PosunZ = 0;
    P.OsaE = false;
    P.Ezap = "M40";
    P.Evyp = "M41";
    P.EzNC = "M42";
    P.Evel = 50;
    P.PouzitE = false;
    P.Dmat = 1.75;
    P.Dtrysky = 0.4;
    P.TlSteny = 0.45;
    P.NasMat = 1;
    P.KoefMat = 0.5;
    P.TolSTL = 0.01;
    P.TolNC = 0.00001;
    P.StartNC = "G28\\n";
    P.KonecNC = "M30\\n";
    P.Koment = 4;
    P.RadkyNC = false;
    P.KrokNC = 1;
    P.ProklObl = false;
    P.ParamIJ = true;
    P.PomerUsec = 1.1;
    P.MaxChybKr = 0.1;
    P.MaxRadius = 999.9;
    P.MinX = 0;
    P.MinY = 0;
    P.MaxX = 200;
    P.MaxY = 200;
    return P;
}

inline double DelkaXY(const std::vector<TBod3f>& u)
{
    double d = 0;
    for (size_t i = 1; i < u.size(); ++i)
        d += std::hypot(double(u[i].X) - u[i - 1].X, double(u[i].Y) - u[i - 1].Y);
    return d;
}

// An entry; Delka defaults to the XY length of its nodes.
inline TDraha Draha(int G, int vrstva, double Z, std::vector<TBod3f> uzly,
                    double delka = std::numeric_limits<double>::quiet_NaN())
{
    TDraha d;
    d.G = G;
    d.Vrstva = vrstva;
    d.Z = Z;
    d.Delka = std::isnan(delka) ? DelkaXY(uzly) : delka;
    d.Uzly = std::move(uzly);
    return d;
}

inline std::vector<std::string> Listing(const std::vector<TDraha>& Lines, const TTiskPar& P,
                                        core::TGKodZdroj zdroj = {{"G28"}, {"M30"}, "PLA", "/data/part.stl"})
{
    core::TGKodVysledek v = core::GenerujGKod(Lines, P, zdroj);
    return v.Radky();
}

// The lines a writer appended to its buffer, each ended by a line break.
inline std::vector<std::string> Radky(const std::string& buf)
{
    if (buf.empty()) return {};
    std::vector<std::string> r = core::RozdelRadky(buf);
    r.pop_back();
    return r;
}

inline bool Obsahuje(const std::string& s, const std::string& co) { return s.find(co) != std::string::npos; }

}  // namespace gkodtest
