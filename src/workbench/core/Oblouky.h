// Arc fitting in the printer G-code: a run of segments of similar length
// that lies on a circle becomes one G02/G03 block (two beyond half a turn).
#pragma once

#include "math/Math.h"
#include "workbench/core/GKod.h"

#include <vector>

namespace core {

// x rounded to thousandths, exact halves to the even neighbour.
double ZaokrouhliNaTisiciny(double x);

// Signed area of the polygon whose vertices are the rows (X, Y) of M, taken
// cyclically; positive counter-clockwise.
double PlochaMatice(const math::TMatice& M);

// Direction angle of (dX, dY) in radians, clockwise from +Y; for Smer -1
// counter-clockwise (2 pi minus it).
double UhelVektoru(int Smer, double dX, double dY);

// The run of similar segments from node o: its end node e (at least o + 3),
// or -1 when no arc is tried.
int KonecBehu(const std::vector<TBod3f>& u, int o, double PomerUsec);

// Whether the path turns by more than 45 degrees at a node strictly inside
// o ... e. The corners of a polygon lie on a circle too, so a fit alone
// would round off every box.
bool OstryZlom(const std::vector<TBod3f>& u, int o, int e);

// The arc step at node o of an entry: writes the arc through w and returns
// its end node, or -1 when node o is left to a straight block. MatChyba is 0
// afterwards.
int ZapisOblouk(TGKodZapis& w, const std::vector<TBod3f>& u, int o);

}  // namespace core
