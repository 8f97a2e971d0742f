// The fast contour chaining: the same contours as SpojUsecky and
// OptimalizujRez, with nearest-end searches through an index instead of a
// scan of every piece.
#pragma once

#include "workbench/core/Kontury.h"
#include "workbench/core/RezRychly.h"

#include <cstdint>
#include <vector>

namespace core {

// The ends of the pieces of one chaining, removable piece by piece. A search
// gives what NajdiNejblizsi gives on the remaining pieces: the nearest end,
// exact ties to the later piece and to the last point before the first.
class TIndexKoncu {
public:
    // Ends must be added in the order NajdiNejblizsi visits them: piece by
    // piece, the first point (key 2i) before the last (key 2i + 1).
    void Zacni(size_t pocetKusu);
    void Pridej(const TBodXY& p, std::uint32_t klic);
    void Dokonci();
    // The key of the nearest remaining end, or -1; d as NajdiNejblizsi sets it.
    std::int64_t Najdi(double X, double Y, double& d) const;
    void Odeber(size_t kus);

private:
    struct TKonec {
        double X, Y;
        std::uint32_t Klic;
        std::uint32_t Bunka;
    };
    std::int64_t Linearne(double X, double Y, double& d) const;
    size_t Slot(double X, double Y) const;

    std::vector<TKonec> konce_;
    std::vector<std::uint32_t> prvniKonec_;  // per piece, into konce_
    std::vector<std::uint8_t> zivy_;         // per piece
    size_t zivych_ = 0;
    bool linearne_ = true;
    // Ends at exactly the query point, the usual case of chaining.
    std::vector<std::uint32_t> tabulka_;  // heads of chains of equal ends
    size_t maska_ = 0;
    std::vector<std::uint32_t> dalsiStejny_;
    // A uniform grid for all other searches.
    double x0_ = 0, y0_ = 0, cs_ = 1;
    std::int64_t gx_ = 0, gy_ = 0;
    std::vector<std::uint32_t> bunkaStart_, bunkaKonce_, zive_;
};

class TRychleKontury {
public:
    // What OptimalizujRez makes of the segments given as two-point contours.
    void Optimalizuj(const std::vector<TUsecka>& usecky, double X, double Y, const TRezPar& par,
                     TDataRezu& R);
    // What SpojUsecky makes of the pieces of R.
    void SpojUsecky(TDataRezu& R, double X, double Y, double TolSTL);

private:
    template <class Zdroj>
    void Spoj(Zdroj& zdroj, double X, double Y, double Tol, TDataRezu& vystup);
    TIndexKoncu index_;
};

}  // namespace core
