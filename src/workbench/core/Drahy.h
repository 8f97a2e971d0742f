// Head paths: the slicing command's core. Cuts every model to be built layer
// by layer, has the contours chained and ordered, and turns them into the
// head-path list, travels and printing moves in the order the head moves.
#pragma once

#include "workbench/core/Pamet.h"
#include "workbench/core/Rez.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

struct TBarva {
    float R = 0, G = 0, B = 0, A = 1;
    bool operator==(const TBarva&) const = default;
};

// One entry of the head-path list: the line object's data (nodes in order,
// colour, stipple pattern, width; node markers always off) and the fields
// the G-code reads.
struct TDraha {
    std::vector<TBod3f> Uzly;
    TBarva LineColor;
    std::uint16_t LinePattern = 0xFFFF;
    float LineWidth = 1;
    int Vrstva = 0;  // layer number from 1
    int G = 0;       // 0 travel, 1 printing (also a short travel)
    double Z = 0;    // the layer's level
    double Delka = 0;
    bool operator==(const TDraha&) const = default;
};

inline constexpr const char* ZpravaTlVrstvy = "Tloušťka vrstvy musí být větší než nula.";
inline constexpr const char* ZpravaTolSTL = "Tolerance STL dat musí být větší než nula.";
inline constexpr const char* ZpravaPocetVrstev =
    "Příliš mnoho vrstev: model by měl při této tloušťce vrstvy více než 2147483647 vrstev.";
inline constexpr const char* ZpravaVyskaVrstev =
    "Počet vrstev nelze určit: výška řezu by se mezi sousedními vrstvami neměnila "
    "(tloušťka vrstvy je vůči souřadnici Z modelu příliš malá).";

// The checks made before cutting, in this order; each gives the error box's
// text, or an empty text when the value will do.
std::string KontrolaTlVrstvy(const TRezPar& par);
std::string KontrolaTolSTL(const TRezPar& par);
// The layers the models to be built give: no more than a layer number holds,
// and each one's level above the one before, or slicing would never end.
// Needs KontrolaTlVrstvy to pass.
std::string KontrolaPoctuVrstev(const std::vector<TRezTeleso>& modely, const TRezPar& par);

// What the head-path list may take while it is built. Without Zbyva the
// list's own entries are counted against Rozpocet; with it, the measured room
// decides (the caller's copies included). NaZaznam and NaUzel are the least
// the caller's copy takes per entry and per node: the estimate before cutting
// counts them. Kresleni, when given, is what showing the list so far will
// still take beyond what is measured (drawing what was not drawn yet): the
// job stops before the room falls to it.
struct TPametDrah : TPamet {
    std::uint64_t NaZaznam = 0;
    std::uint64_t NaUzel = 0;
    std::function<std::uint64_t(std::uint64_t zaznamu, std::uint64_t uzlu)> Kresleni;
};

// Slicing stopped because the list would outgrow the memory; the list is
// emptied.
class EPametDrah : public EPamet {
public:
    using EPamet::EPamet;
};

// The layers that cut at least one model to be built (a start object only
// its first). Needs KontrolaPoctuVrstev to pass.
std::int64_t VrstvySModelem(const std::vector<TRezTeleso>& modely, const TRezPar& par);
// Bytes one entry with room for `uzly` nodes takes, the caller's copy included.
std::uint64_t PametZaznamu(size_t uzly, const TPametDrah& pamet);
// Bytes the list takes now.
std::uint64_t PametDrah(const std::vector<TDraha>& Lines, const TPametDrah& pamet);
// The least the list takes at its peak: every layer that cuts a model gives
// at least one closed contour, a triangle, and unless it is a spiral the
// travel to it; the array of entries doubles as it grows.
std::uint64_t OdhadPametiDrah(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet);
// Refuses, before cutting, a job whose head paths cannot fit the budget.
// Needs KontrolaPoctuVrstev to pass.
std::string KontrolaPameti(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet);
std::string ZpravaPametiDrah(std::int64_t vrstev, std::uint64_t potreba, std::uint64_t rozpocet);
std::string ZpravaZastaveniPameti(std::int64_t vrstva, std::uint64_t rozpocet);

// The info panel's text during a pass at level Z.
std::string TextPruchodu(double Z);

// What the window does while the command runs.
class TRezyUdalosti {
public:
    virtual ~TRezyUdalosti() = default;
    // Before each pass: show TextPruchodu(Z), process pending messages.
    virtual void OnPass(double Z) = 0;
    // A cut failed: show the text in a box without icon.
    virtual void OnChyba(const std::string& zprava) = 0;
};

enum class TZpusobRezu {
    Primy,   // every triangle each layer, linear searches: the reference
    Rychly,  // indexed; the same output
};

// Builds the head-path list into Lines (emptied first). Models in list
// order. False when a cut failed (OnChyba was called; the entries of the
// earlier passes stay). The four checks above must pass, else
// std::invalid_argument with the check's text and Lines untouched. A list
// that outgrows the budget while it is built is emptied and EPametDrah
// thrown. Other exceptions pass through, Lines holding what was built so far.
bool VypoctiDrahy(const std::vector<TRezTeleso>& modely, const TRezPar& par, TRezyUdalosti& udalosti,
                  std::vector<TDraha>& Lines, TZpusobRezu zpusob = TZpusobRezu::Rychly,
                  const TPametDrah& pamet = {});

// A source of layer cuts and their ordering; the command's two engines, and
// a seam for tests.
class TRezac {
public:
    virtual ~TRezac() = default;
    // Cuts layer `vrstva` of the pass; throws on failure.
    virtual void Rez(int vrstva, bool start) = 0;
    // Drops the last cut.
    virtual void Zahod() = 0;
    // Chains and orders the last cut into R from (X, Y) with the given mode.
    virtual void Optimalizuj(double X, double Y, int optimal, TDataRezu& R) = 0;
};

// The engine VypoctiDrahy uses; the models must outlive it. Its index,
// where it makes one, must fit in pamet, or EPametDrah is thrown.
std::unique_ptr<TRezac> VytvorRezac(const std::vector<TRezTeleso>& modely, const TRezPar& par,
                                    TZpusobRezu zpusob, const TPametDrah& pamet = {});

bool VypoctiDrahy(const std::vector<TRezTeleso>& modely, const TRezPar& par, TRezyUdalosti& udalosti,
                  std::vector<TDraha>& Lines, TRezac& rezac, const TPametDrah& pamet = {});

}  // namespace core
