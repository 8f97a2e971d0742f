// The print parameters the G-code and simulation benchmarks write with.
#pragma once

#include "workbench/core/TiskPar.h"

// Sets the same fields to the same values as bench::Parametry in KouleKruhy.h. Only OsaE and
// ProklObl follow the arguments, so the two profiles stay alike only if both are edited.
inline core::TTiskPar ParametryBench(bool osaE, bool oblouky)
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
