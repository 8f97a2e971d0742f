// Layer cross-sections: the contour records shared by all slicing stages,
// the plain input the slicing core takes per model, and the direct cut of one
// layer into loose two-point segments.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace core {

// One point of a contour, absolute mm.
struct TBodXY {
    double X = 0;
    double Y = 0;
    bool operator==(const TBodXY&) const = default;
};

using TBodXYarray = std::vector<TBodXY>;

// One contour of a layer.
struct TPolyline {
    double Delka = 0;   // mm; filled by the head paths
    int Priznak = 0;    // 0 open, 1 closed, 4 spiral
    TBodXYarray Body;
    bool operator==(const TPolyline&) const = default;
};

// The contours of one layer.
using TDataRezu = std::vector<TPolyline>;

// Bad mesh data met while slicing.
class ESpatnyFormatSTL : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ZpravaPocetBodu =
    "Špatný formát STL dat - počet bodů není dělitelný třemi.";
inline constexpr const char* ZpravaChybaRezu = "Chyba při výpočtu řezů";

// Geometric equality of the cut, held in extended precision.
inline constexpr long double EpsRezu = 1e-7L;

// A single-precision point: mesh vertices and head-path nodes.
struct TBod3f {
    float X = 0;
    float Y = 0;
    float Z = 0;
    bool operator==(const TBod3f&) const = default;
};

// One mesh object of a model; its vertices already in absolute coordinates,
// every consecutive triple one triangle.
struct TRezObjekt {
    std::vector<TBod3f> Vertices;
};

// One model as the slicing core sees it, in model-list order.
struct TRezTeleso {
    bool Stavet = false;
    bool Start = false;
    TBod3f Min;   // quick box, absolute coordinates
    TBod3f Max;
    std::vector<TRezObjekt> MeshObjects;
};

// The print parameters slicing reads; names and types as in TTiskPar.
struct TRezPar {
    double TlVrstvy = 0;
    double TolSTL = 0;
    double TolNC = 0;
    int Optimal = 0;
    double ZdvihZ = 0;
    double KratkyXY = 0;
    bool NevypEvXY = false;
    bool NevypEvZ = false;
    bool Spirala = false;
};

// The height at which layer `vrstva` of a model whose box starts at `minZ`
// is cut; computed in extended precision, kept as a 64-bit real.
inline double VyskaRezu(int vrstva, double TlVrstvy, float minZ)
{
    return static_cast<double>(static_cast<long double>(vrstva) * static_cast<long double>(TlVrstvy) +
                               static_cast<long double>(minZ));
}

// Cuts layer `vrstva` of every model with Stavet set and Start equal to
// `start` into R (emptied first). Throws ESpatnyFormatSTL on bad mesh data;
// R then holds what was cut before.
void RezVrstvy(const std::vector<TRezTeleso>& modely, double TlVrstvy, int vrstva, TDataRezu& R,
               bool start);

// The same, catching every std::exception: true when the cut completed,
// false with the error's text in `zprava`.
bool VypoctiRez(const std::vector<TRezTeleso>& modely, double TlVrstvy, int vrstva, TDataRezu& R,
                bool start, std::string& zprava);

// Appends the segment A-B unless an equal one (either direction) is present.
void PridejUsecku(const TBodXY& A, const TBodXY& B, TDataRezu& R);

void UvolniRez(TDataRezu& R);

}  // namespace core
