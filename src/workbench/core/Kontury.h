// Contour chaining and ordering: loose segments of one layer become the
// contours the head follows, in the order it follows them.
#pragma once

#include "workbench/core/Rez.h"

#include <cmath>

namespace core {

// A nearest-end search's result.
struct TNalez {
    bool Nalezeno = false;
    int Index = 0;  // piece in its cross-section
    int Bod = 0;    // 0 first point, count - 1 last point
    TBodXY XY;
};

// Euclidean distance, free of overflow for large values.
inline double Vzdalenost(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}
inline double Vzdalenost(const TBodXY& a, const TBodXY& b) { return Vzdalenost(a.X, a.Y, b.X, b.Y); }

// "Nothing found" distance of a nearest-end search.
inline constexpr double NenalezenaVzdalenost = 9223372036854775808.0;  // 2^63

TNalez NajdiNejblizsi(const TDataRezu& R, double& vzdalenost, double X, double Y);
void SpojUsecky(TDataRezu& R, double X, double Y, double TolSTL);
void OtocPolyline(TBodXYarray& body);
// Closes contour c of a chaining's output (its last point becomes its first),
// turns it counter-clockwise and moves its start next to where contour c - 1
// ends; both chaining engines finish a closed contour this way.
void UzavriKonturu(TDataRezu& vystup, size_t c);
double PlochaPolygonu(const TBodXYarray& body);
void PosunZacatek(TBodXYarray& body, double X, double Y);
void NavazPolygon(TBodXYarray& uzavreny, TBodXYarray& otevreny, double X, double Y);
double VzdalenostOdPrimky(double X1, double Y1, double X2, double Y2, double X, double Y);
void KopirujRez(const TDataRezu& zdroj, TDataRezu& cil);
// Reads TolSTL, TolNC and Optimal.
void OptimalizujRez(TDataRezu& R, double X, double Y, const TRezPar& par);
// What follows the chaining in both engines: point removal, then the
// ordering mode.
void ZjednodusASerad(TDataRezu& R, double X, double Y, const TRezPar& par);

// The steps of OptimalizujRez after the chaining, shared with the fast path.
void OdstranBody(TDataRezu& R, double TolNC);
void SeradUzavreneOtevrene(TDataRezu& R, double X, double Y);

// Chaining needs TolSTL > 0; anything else cannot make progress.
void OverTolSTL(double TolSTL);

}  // namespace core
