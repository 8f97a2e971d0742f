/*
 * Finds the nearest unused piece end quickly for contour chaining. TIndexKoncu files each piece's
 * two ends under the keys 2i and 2i+1, in a hash of exact points and in a uniform grid, and
 * TRychleKontury::Spoj runs over it the same chaining loop as SpojUsecky, taking pieces from
 * segments or from polylines. The index is built by Zacni, then Pridej for every end, then
 * Dokonci; after that Najdi and Odeber alternate as Spoj appends a piece and retires it. Ties go
 * to the higher key, matching NajdiNejblizsi's preference for the later piece and its later end.
 */
#include "workbench/core/KonturyRychle.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace core {

namespace {

// Marks an empty hash slot, the end of a chain of equal points and a piece with no end yet.
constexpr std::uint32_t Nic = 0xFFFFFFFFu;
// Ends and queries within this bound keep every distance far below the
// "nothing found" distance, so the nearest end is simply the minimum.
constexpr double Bezpecne = 1e15;
// With fewer live pieces than this, a scan of every end costs less than the grid.
constexpr size_t MaloKusu = 16;

bool Bezpecny(double x, double y) { return std::fabs(x) <= Bezpecne && std::fabs(y) <= Bezpecne; }

// Mixes both coordinates' bits so that the low bits taken by maska_ spread the points over the
// table.
std::uint64_t HashBodu(double x, double y)
{
    // +0.0 turns -0 into +0, which compares equal.
    std::uint64_t h = std::bit_cast<std::uint64_t>(x + 0.0) ^
                      std::rotl(std::bit_cast<std::uint64_t>(y + 0.0), 31) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

}  // namespace

void TIndexKoncu::Zacni(size_t pocetKusu)
{
    konce_.clear();
    prvniKonec_.assign(pocetKusu, Nic);
    zivy_.assign(pocetKusu, 0);
    zivych_ = 0;
}

void TIndexKoncu::Pridej(const TBodXY& p, std::uint32_t klic)
{
    // The key's low bit only tells the first end from the last; the rest is the piece.
    const size_t kus = klic >> 1;
    if (prvniKonec_[kus] == Nic) {
        prvniKonec_[kus] = static_cast<std::uint32_t>(konce_.size());
        zivy_[kus] = 1;
        ++zivych_;
    }
    konce_.push_back(TKonec{p.X, p.Y, klic, 0});
}

void TIndexKoncu::Dokonci()
{
    const size_t n = konce_.size();
    // Linear mode is chosen once per build: for few pieces, or when any end is NaN or beyond
    // Bezpecne, where the grid arithmetic cannot hold.
    linearne_ = zivych_ < MaloKusu;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const TKonec& k : konce_) {
        if (!Bezpecny(k.X, k.Y) || std::isnan(k.X) || std::isnan(k.Y)) linearne_ = true;
        x0 = std::min(x0, k.X);
        y0 = std::min(y0, k.Y);
        x1 = std::max(x1, k.X);
        y1 = std::max(y1, k.Y);
    }
    if (linearne_) return;

    // The smallest power of two that is at least 16 and at least twice the ends, so the table is
    // never more than half full and probing always finds an empty slot.
    size_t kap = 16;
    while (kap < 2 * n) kap *= 2;
    maska_ = kap - 1;
    tabulka_.assign(kap, Nic);
    dalsiStejny_.assign(n, Nic);
    for (size_t e = 0; e < n; ++e) {
        // In key order at the head: a chain runs from the highest key down.
        const size_t s = Slot(konce_[e].X, konce_[e].Y);
        dalsiStejny_[e] = tabulka_[s];
        tabulka_[s] = static_cast<std::uint32_t>(e);
    }

    const double wx = x1 - x0, wy = y1 - y0;
    const double cilBunek = static_cast<double>(n);
    // A cell size that gives about one end per cell. Collinear ends give a zero area, so the
    // longer side is divided instead; ends all at one point give size 1 and one cell.
    double cs = std::sqrt(wx * wy / cilBunek);
    if (!(cs > 0)) cs = std::max(wx, wy) / cilBunek;
    if (!(cs > 0)) cs = 1;
    for (;;) {
        gx_ = static_cast<std::int64_t>(std::floor(wx / cs)) + 1;
        gy_ = static_cast<std::int64_t>(std::floor(wy / cs)) + 1;
        // Example: 100 ends over a 10 by 10 square give cs = 1 and 11 by 11 = 121 cells, within 2
        // * 100 + 16 = 216, so no growth is needed.
        if (static_cast<double>(gx_) * static_cast<double>(gy_) <= 2 * cilBunek + 16) break;
        cs *= 1.25;
    }
    x0_ = x0;
    y0_ = y0;
    cs_ = cs;
    const size_t bunek = static_cast<size_t>(gx_ * gy_);
    bunkaStart_.assign(bunek + 1, 0);
    zive_.assign(bunek, 0);
    for (TKonec& k : konce_) {
        const std::int64_t cx = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::floor((k.X - x0_) / cs_)), 0, gx_ - 1);
        const std::int64_t cy = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::floor((k.Y - y0_) / cs_)), 0, gy_ - 1);
        k.Bunka = static_cast<std::uint32_t>(cy * gx_ + cx);
        ++zive_[k.Bunka];
    }
    // Prefix sums of the per-cell counts: cell c owns bunkaKonce_[bunkaStart_[c] .. bunkaStart_[c
    // + 1]). From here on zive_ counts live ends, lowered by Odeber.
    for (size_t c = 0; c < bunek; ++c) bunkaStart_[c + 1] = bunkaStart_[c] + zive_[c];
    bunkaKonce_.resize(n);
    std::vector<std::uint32_t> poz(bunkaStart_.begin(), bunkaStart_.end() - 1);
    for (size_t e = 0; e < n; ++e) bunkaKonce_[poz[konce_[e].Bunka]++] = static_cast<std::uint32_t>(e);
}

size_t TIndexKoncu::Slot(double X, double Y) const
{
    size_t s = HashBodu(X, Y) & maska_;
    while (tabulka_[s] != Nic && !(konce_[tabulka_[s]].X == X && konce_[tabulka_[s]].Y == Y)) s = (s + 1) & maska_;
    return s;
}

void TIndexKoncu::Odeber(size_t kus)
{
    // A piece already removed is ignored, so the live count never drops twice.
    if (!zivy_[kus]) return;
    zivy_[kus] = 0;
    --zivych_;
    if (linearne_) return;
    // Spoj adds a piece's two ends one after the other, so they stand together from its first end.
    for (size_t e = prvniKonec_[kus]; e < konce_.size() && (konce_[e].Klic >> 1) == kus; ++e)
        --zive_[konce_[e].Bunka];
}

std::int64_t TIndexKoncu::Linearne(double X, double Y, double& d) const
{
    std::int64_t nej = -1;
    d = NenalezenaVzdalenost;
    for (const TKonec& k : konce_) {
        if (!zivy_[k.Klic >> 1]) continue;
        const double v = Vzdalenost(X, Y, k.X, k.Y);
        // With "<=" over ends in key order, a tie goes to the later key.
        if (v <= d) {
            d = v;
            nej = k.Klic;
        }
    }
    return nej;
}

std::int64_t TIndexKoncu::Najdi(double X, double Y, double& d) const
{
    if (zivych_ == 0) {
        d = NenalezenaVzdalenost;
        return -1;
    }
    // A query that is NaN or beyond Bezpecne falls back to the scan, as do indexes built in linear
    // mode.
    if (linearne_ || !Bezpecny(X, Y) || std::isnan(X) || std::isnan(Y)) return Linearne(X, Y, d);

    // An end at the very point: distance 0, nothing can be nearer, and the
    // chain holds the highest key first.
    for (std::uint32_t e = tabulka_[Slot(X, Y)]; e != Nic; e = dalsiStejny_[e]) {
        if (zivy_[konce_[e].Klic >> 1]) {
            d = Vzdalenost(X, Y, konce_[e].X, konce_[e].Y);
            return konce_[e].Klic;
        }
    }

    // Cell numbers this large would overflow the 64-bit ring arithmetic below, so the scan takes
    // over.
    const double fx = std::floor((X - x0_) / cs_), fy = std::floor((Y - y0_) / cs_);
    constexpr double MaxBunka = 1099511627776.0;  // 2^40
    if (!(std::fabs(fx) < MaxBunka && std::fabs(fy) < MaxBunka)) return Linearne(X, Y, d);
    const std::int64_t qx = static_cast<std::int64_t>(fx), qy = static_cast<std::int64_t>(fy);
    // The first ring that reaches the grid; for a query left of it in cell qx = -3, rings 0 to 2
    // hold no cells and the search starts at r = 3.
    const std::int64_t r0 = std::max<std::int64_t>(
        {0, -qx, qx - (gx_ - 1), -qy, qy - (gy_ - 1)});
    // Rounding of the cell bounds, far above the error of a few operations.
    const double rezerva = 1e-12 * (1 + std::fabs(X) + std::fabs(Y) + std::fabs(x0_) + std::fabs(y0_) +
                                    static_cast<double>(gx_ + gy_) * cs_);

    double nejD = std::numeric_limits<double>::infinity();
    std::int64_t nej = -1;
    auto bunka = [&](std::int64_t cx, std::int64_t cy) {
        const size_t c = static_cast<size_t>(cy * gx_ + cx);
        if (zive_[c] == 0) return;
        for (std::uint32_t k = bunkaStart_[c]; k < bunkaStart_[c + 1]; ++k) {
            const TKonec& e = konce_[bunkaKonce_[k]];
            if (!zivy_[e.Klic >> 1]) continue;
            const double v = Vzdalenost(X, Y, e.X, e.Y);
            // Equal distances go to the higher key, as in the scan.
            if (v < nejD || (v == nejD && static_cast<std::int64_t>(e.Klic) > nej)) {
                nejD = v;
                nej = e.Klic;
            }
        }
    };
    // Only the border cells of ring r are visited; the cells inside were seen on earlier rings.
    for (std::int64_t r = r0;; ++r) {
        const std::int64_t ylo = std::max<std::int64_t>(qy - r, 0), yhi = std::min<std::int64_t>(qy + r, gy_ - 1);
        const std::int64_t xlo = std::max<std::int64_t>(qx - r, 0), xhi = std::min<std::int64_t>(qx + r, gx_ - 1);
        for (std::int64_t cy = ylo; cy <= yhi; ++cy) {
            if (cy == qy - r || cy == qy + r) {
                for (std::int64_t cx = xlo; cx <= xhi; ++cx) bunka(cx, cy);
            } else {
                if (qx - r >= 0 && qx - r < gx_) bunka(qx - r, cy);
                if (qx + r >= 0 && qx + r < gx_) bunka(qx + r, cy);
            }
        }
        // The searched block covers the whole grid: nothing is left to find.
        if (qx - r <= 0 && qx + r >= gx_ - 1 && qy - r <= 0 && qy + r >= gy_ - 1) break;
        if (nej >= 0) {
            // Every end not yet seen lies outside this block of cells.
            double mez = std::numeric_limits<double>::infinity();
            if (qx - r > 0) mez = std::min(mez, X - (x0_ + static_cast<double>(qx - r) * cs_));
            if (qx + r < gx_ - 1) mez = std::min(mez, x0_ + static_cast<double>(qx + r + 1) * cs_ - X);
            if (qy - r > 0) mez = std::min(mez, Y - (y0_ + static_cast<double>(qy - r) * cs_));
            if (qy + r < gy_ - 1) mez = std::min(mez, y0_ + static_cast<double>(qy + r + 1) * cs_ - Y);
            // A side lying on the grid's edge has nothing beyond it and does not bound mez.
            if (mez > nejD + rezerva) break;
        }
    }
    d = nejD;
    return nej;
}

namespace {

// Segments as two-point pieces, appended from A to B or reversed.
struct TZdrojUsecek {
    const std::vector<TUsecka>& u;
    size_t Pocet() const { return u.size(); }
    size_t PocetBodu(size_t) const { return 2; }
    const TBodXY& Prvni(size_t i) const { return u[i].A; }
    const TBodXY& Posledni(size_t i) const { return u[i].B; }
    void Pripoj(size_t i, bool obracene, bool vynech, TBodXYarray& cil) const
    {
        const TBodXY& a = obracene ? u[i].B : u[i].A;
        const TBodXY& b = obracene ? u[i].A : u[i].B;
        if (!vynech) cil.push_back(a);
        cil.push_back(b);
    }
};

// Polylines as pieces; a reversed piece is appended from its last point.
struct TZdrojKontur {
    TDataRezu& R;
    size_t Pocet() const { return R.size(); }
    size_t PocetBodu(size_t i) const { return R[i].Body.size(); }
    const TBodXY& Prvni(size_t i) const { return R[i].Body.front(); }
    const TBodXY& Posledni(size_t i) const { return R[i].Body.back(); }
    void Pripoj(size_t i, bool obracene, bool vynech, TBodXYarray& cil) const
    {
        const TBodXYarray& b = R[i].Body;
        const size_t v = vynech ? 1 : 0;
        if (!obracene) {
            cil.insert(cil.end(), b.begin() + static_cast<std::ptrdiff_t>(std::min(v, b.size())), b.end());
        } else {
            for (size_t k = b.size() - std::min(v, b.size()); k-- > 0;) cil.push_back(b[k]);
        }
    }
};

}  // namespace

// Pieces are chained by nearest end within Tol into output contours, each closed one finished by
// UzavriKonturu.
template <class Zdroj>
void TRychleKontury::Spoj(Zdroj& zdroj, double X, double Y, double Tol, TDataRezu& vystup)
{
    OverTolSTL(Tol);
    const size_t pocet = zdroj.Pocet();
    index_.Zacni(pocet);
    for (size_t i = 0; i < pocet; ++i) {
        // A piece without points gets no ends, is never found and does not reach the output.
        if (zdroj.PocetBodu(i) == 0) continue;
        index_.Pridej(zdroj.Prvni(i), static_cast<std::uint32_t>(2 * i));
        index_.Pridej(zdroj.Posledni(i), static_cast<std::uint32_t>(2 * i + 1));
    }
    index_.Dokonci();
    vystup.clear();

    struct TKus {
        bool Nalezeno;
        size_t Index;
        bool Posledni;
    };
    double d = 0;
    auto najdi = [&](const TBodXY& p) {
        const std::int64_t k = index_.Najdi(p.X, p.Y, d);
        if (k < 0) return TKus{false, 0, false};
        const size_t i = static_cast<size_t>(k >> 1);
        // Of a one-point piece both ends are its point 0.
        return TKus{true, i, (k & 1) != 0 && zdroj.PocetBodu(i) > 1};
    };

    TKus n = najdi(TBodXY{X, Y});
    // Forces d above Tol, so the first piece found opens a contour however far it lies from (X,
    // Y).
    d = Tol + 1e-4;
    size_t c = 0;
    while (n.Nalezeno) {
        // A new contour takes the same piece n on the next pass, with d = 0.
        if (!(d < Tol)) {
            vystup.push_back(TPolyline{});
            c = vystup.size() - 1;
            d = 0;
            continue;
        }
        TBodXYarray& cil = vystup[c].Body;
        // Once the contour has points, the joining point of the piece lies within Tol of its tail
        // and is not repeated.
        zdroj.Pripoj(n.Index, n.Posledni, !cil.empty(), cil);
        // Removed right after appending, so no later search finds either end of this piece.
        index_.Odeber(n.Index);

        n = najdi(cil.back());
        if (d < Tol) continue;

        // After closing, n still holds the tail's nearest end at d of at least Tol, so the next
        // pass opens a new contour with it.
        if (Vzdalenost(cil.front(), cil.back()) < Tol) {
            UzavriKonturu(vystup, c);
            continue;
        }

        n = najdi(cil.front());
        if (d < Tol) {
            // Reversing turns the front into the tail, where the found piece is appended next.
            OtocPolyline(cil);
            continue;
        }

        const TBodXY ref = c == 0 ? TBodXY{X, Y} : vystup[c - 1].Body.back();
        // An open contour is turned to start at the end nearer where the previous contour ends, or
        // nearer (X, Y) for the first one; the next contour is then looked for from its tail.
        if (Vzdalenost(cil.front(), ref) > Vzdalenost(cil.back(), ref)) OtocPolyline(cil);
        n = najdi(cil.back());
    }
}

void TRychleKontury::Optimalizuj(const std::vector<TUsecka>& usecky, double X, double Y, const TRezPar& par,
                                 TDataRezu& R)
{
    TZdrojUsecek zdroj{usecky};
    Spoj(zdroj, X, Y, par.TolSTL, R);
    ZjednodusASerad(R, X, Y, par);
}

// R's polylines become the pieces and the chained contours replace them in R.
void TRychleKontury::SpojUsecky(TDataRezu& R, double X, double Y, double TolSTL)
{
    TDataRezu kusy;
    kusy.swap(R);
    TZdrojKontur zdroj{kusy};
    Spoj(zdroj, X, Y, TolSTL, R);
}

}  // namespace core
