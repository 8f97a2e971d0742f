#include "workbench/core/Drahy.h"

#include "platform/Format.h"
#include "workbench/core/Kontury.h"
#include "workbench/core/KonturyRychle.h"
#include "workbench/core/RezRychly.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace core {

std::string KontrolaTlVrstvy(const TRezPar& par)
{
    return par.TlVrstvy > 0 ? std::string() : std::string(ZpravaTlVrstvy);
}

std::string KontrolaTolSTL(const TRezPar& par)
{
    return par.TolSTL > 0 ? std::string() : std::string(ZpravaTolSTL);
}

std::string TextPruchodu(double Z) { return platform::Format("  Generuji řez Z: %3.2f", Z); }

namespace {

// The union box of the models to be built, single precision, and the top
// level T = max(0, its highest Z).
struct TSjednoceni {
    TBod3f Min, Max;
    double T = 0;
};

TSjednoceni Sjednoceni(const std::vector<TRezTeleso>& modely)
{
    const float inf = std::numeric_limits<float>::infinity();
    TSjednoceni s{{inf, inf, inf}, {-inf, -inf, -inf}, 0};
    for (const TRezTeleso& m : modely) {
        if (!m.Stavet) continue;
        if (m.Min.X < s.Min.X) s.Min.X = m.Min.X;
        if (m.Min.Y < s.Min.Y) s.Min.Y = m.Min.Y;
        if (m.Min.Z < s.Min.Z) s.Min.Z = m.Min.Z;
        if (m.Max.X > s.Max.X) s.Max.X = m.Max.X;
        if (m.Max.Y > s.Max.Y) s.Max.Y = m.Max.Y;
        if (m.Max.Z > s.Max.Z) s.Max.Z = m.Max.Z;
        if (s.Max.Z > s.T) s.T = s.Max.Z;
    }
    return s;
}

// The level of layer j, as the command computes it.
double Uroven(std::int64_t j, double t, double Zmin) { return static_cast<double>(j) * t + Zmin; }

void OverVstup(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet)
{
    for (const std::string& text : {KontrolaTlVrstvy(par), KontrolaTolSTL(par)})
        if (!text.empty()) throw std::invalid_argument(text);
    if (const std::string text = KontrolaPoctuVrstev(modely, par); !text.empty()) throw std::invalid_argument(text);
    if (const std::string text = KontrolaPameti(modely, par, pamet); !text.empty()) throw std::invalid_argument(text);
}

// What the allocator takes for a block of n bytes: a header, rounded to 16
// bytes, at least 32 (measured with glibc's).
std::uint64_t Blok(std::uint64_t n) { return n == 0 ? 0 : std::max<std::uint64_t>(32, (n + 8 + 15) / 16 * 16); }

constexpr std::uint64_t Slot = sizeof(TDraha);

}  // namespace

std::int64_t VrstvySModelem(const std::vector<TRezTeleso>& modely, const TRezPar& par)
{
    const double t = par.TlVrstvy;
    std::int64_t n = 0;
    for (const TRezTeleso& m : modely) {
        if (!m.Stavet || !(Uroven(1, t, m.Min.Z) < m.Max.Z)) continue;
        if (m.Start) {
            n = std::max<std::int64_t>(n, 1);
            continue;
        }
        // The layers j with j t + Zmin below the model's top, counted as the
        // command computes the levels; the layer count is bounded, so is this.
        std::int64_t k = std::max<std::int64_t>(1, static_cast<std::int64_t>((m.Max.Z - m.Min.Z) / t));
        while (k > 1 && !(Uroven(k, t, m.Min.Z) < m.Max.Z)) --k;
        while (Uroven(k + 1, t, m.Min.Z) < m.Max.Z) ++k;
        n = std::max(n, k);
    }
    return n;
}

std::uint64_t PametZaznamu(size_t uzly, const TPametDrah& pamet)
{
    return Slot + Blok(uzly * sizeof(TBod3f)) + pamet.NaZaznam + uzly * pamet.NaUzel;
}

std::uint64_t PametDrah(const std::vector<TDraha>& Lines, const TPametDrah& pamet)
{
    std::uint64_t r = (Lines.capacity() - Lines.size()) * Slot;
    for (const TDraha& d : Lines) r += PametZaznamu(d.Uzly.capacity(), pamet);
    return r;
}

std::uint64_t OdhadPametiDrah(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet)
{
    const auto vrstev = static_cast<std::uint64_t>(VrstvySModelem(modely, par));
    if (vrstev == 0) return 0;
    // The smallest closed contour, a triangle, prints four nodes (a spiral
    // too); the travel to it has two, four with a lift.
    const std::uint64_t tisk = PametZaznamu(4, pamet) - Slot;
    const std::uint64_t prejezd = par.Spirala ? 0 : PametZaznamu(par.ZdvihZ > 1e-7 ? 4 : 2, pamet) - Slot;
    const std::uint64_t naVrstvu = par.Spirala ? 1 : 2;
    const std::uint64_t n = naVrstvu * vrstev;
    std::uint64_t r = n * Slot + vrstev * (tisk + prejezd);
    // The last doubling of the array: the old and the new one at once, the
    // entries of the old one made.
    if (n > 1) {
        const std::uint64_t m = std::bit_ceil(n) / 2;
        r = std::max(r, m / naVrstvu * (tisk + prejezd) + 3 * m * Slot);
    }
    return r;
}

std::string ZpravaPametiDrah(std::int64_t vrstev, std::uint64_t potreba, std::uint64_t rozpocet)
{
    return platform::Format("Nedostatek paměti: dráhy hlavy pro %d vrstev by zabraly nejméně %d MB, "
                            "k dispozici je %d MB.",
                            static_cast<long long>(vrstev), MBNahoru(potreba), MBDolu(rozpocet));
}

std::string ZpravaZastaveniPameti(std::int64_t vrstva, std::uint64_t rozpocet)
{
    return platform::Format("Nedostatek paměti: dráhy hlavy by ve vrstvě %d přesáhly dostupnou paměť (%d MB), "
                            "řezání bylo zastaveno.",
                            static_cast<long long>(vrstva), MBDolu(rozpocet));
}

std::string KontrolaPameti(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet)
{
    const std::uint64_t potreba = OdhadPametiDrah(modely, par, pamet);
    if (potreba <= pamet.Rozpocet) return {};
    return ZpravaPametiDrah(VrstvySModelem(modely, par), potreba, pamet.Rozpocet);
}

std::string KontrolaPoctuVrstev(const std::vector<TRezTeleso>& modely, const TRezPar& par)
{
    const TSjednoceni s = Sjednoceni(modely);
    const double t = par.TlVrstvy, Zmin = s.Min.Z, konec = s.T + t;
    // No model, or a layer as high as everything: no pass or a single one.
    if (!(Uroven(2, t, Zmin) < konec)) return {};
    constexpr std::int64_t MaxVrstev = std::numeric_limits<std::int32_t>::max();
    const double odhad = (konec - Zmin) / t;
    if (!(odhad < static_cast<double>(MaxVrstev) + 4)) return ZpravaPocetVrstev;
    // The exact count: the layers whose level lies below the end.
    std::int64_t n = std::max<std::int64_t>(1, static_cast<std::int64_t>(odhad));
    while (n > 1 && !(Uroven(n, t, Zmin) < konec)) --n;
    while (Uroven(n + 1, t, Zmin) < konec) ++n;
    if (n > MaxVrstev) return ZpravaPocetVrstev;
    // Each step adds t up to the rounding of values no larger than twice
    // the largest level; well above that, every level rises.
    const double L = std::max(std::fabs(Zmin), std::fabs(konec));
    if (t * 1125899906842624.0 > L) return {};  // 2^50
    for (std::int64_t j = 1; j < n; ++j)
        if (!(Uroven(j + 1, t, Zmin) > Uroven(j, t, Zmin))) return ZpravaVyskaVrstev;
    return {};
}

namespace {

class TPrimyRezac : public TRezac {
public:
    TPrimyRezac(const std::vector<TRezTeleso>& modely, const TRezPar& par) : modely_(modely), par_(par) {}
    void Rez(int vrstva, bool start) override { RezVrstvy(modely_, par_.TlVrstvy, vrstva, rez_, start); }
    void Zahod() override { UvolniRez(rez_); }
    void Optimalizuj(double X, double Y, int optimal, TDataRezu& R) override
    {
        R.swap(rez_);
        UvolniRez(rez_);
        TRezPar p = par_;
        p.Optimal = optimal;
        OptimalizujRez(R, X, Y, p);
    }

private:
    const std::vector<TRezTeleso>& modely_;
    TRezPar par_;
    TDataRezu rez_;
};

class TRychlyRezacDrah : public TRezac {
public:
    TRychlyRezacDrah(const std::vector<TRezTeleso>& modely, const TRezPar& par, const TPametDrah& pamet)
        : rezac_(modely, par.TlVrstvy,
                 [&pamet](std::uint64_t bajtu) {
                     // Stopped before it is made, as a layer that would not fit.
                     if (bajtu > (pamet.Zbyva ? pamet.Zbyva() : pamet.Rozpocet))
                         throw EPametDrah(ZpravaZastaveniPameti(1, pamet.Rozpocet));
                 }),
          par_(par)
    {
    }
    void Rez(int vrstva, bool start) override { rezac_.Rez(vrstva, start, usecky_); }
    void Zahod() override { usecky_.clear(); }
    void Optimalizuj(double X, double Y, int optimal, TDataRezu& R) override
    {
        TRezPar p = par_;
        p.Optimal = optimal;
        kontury_.Optimalizuj(usecky_, X, Y, p, R);
        usecky_.clear();
    }

private:
    TRychlyRezac rezac_;
    TRychleKontury kontury_;
    TRezPar par_;
    std::vector<TUsecka> usecky_;
};

const TBarva Seda{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
const TBarva Cervena{1.0f, 0.0f, 0.0f, 1.0f};

TBod3f Uzel(double x, double y, double z)
{
    return TBod3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The running state of one command.
class TStavbaDrah {
public:
    TStavbaDrah(const TRezPar& par, std::vector<TDraha>& Lines, const TPametDrah& pamet)
        : par_(par), Lines_(Lines), pamet_(pamet)
    {
    }

    // The spiral rule, then the entries of every contour of R.
    void PridejVrstvu(TDataRezu& R, int j, double Z)
    {
        if (par_.Spirala && R.size() == 1 && R[0].Priznak > 0) {
            if (k_ > 0) R[0].Priznak = 4;
            ++k_;
        }
        for (TPolyline& c : R) {
            PridejKonturu(c, j, Z);
            Over(j);
        }
    }

private:
    // Measured memory is read again each time the list's own count has grown
    // this much: often enough to see the caller's copies grow with it, seldom
    // enough to cost nothing beside the cutting.
    static constexpr std::uint64_t KrokMereni = std::uint64_t(1) << 20;

    [[noreturn]] void Zastav(int j) { throw EPametDrah(ZpravaZastaveniPameti(j, pamet_.Rozpocet)); }

    std::uint64_t Vlastni() const { return zabrano_ + Lines_.capacity() * Slot; }

    // What must stay free beside the list: what showing it still takes.
    std::uint64_t Kresleni() const { return pamet_.Kresleni ? pamet_.Kresleni(Lines_.size(), uzlu_) : 0; }

    // Stops the command once the list outgrows what there is.
    void Over(int j)
    {
        if (!pamet_.Zbyva) {
            if (Vlastni() > pamet_.Rozpocet) Zastav(j);
            return;
        }
        if (Vlastni() < zmereno_ + KrokMereni) return;
        zmereno_ = Vlastni();
        if (pamet_.Zbyva() <= Kresleni()) Zastav(j);
    }

    // Counts an entry once its nodes are in.
    void Zapocitej(const TDraha& e)
    {
        zabrano_ += PametZaznamu(e.Uzly.capacity(), pamet_) - Slot;
        uzlu_ += e.Uzly.size();
    }

    TDraha& NovyZaznam(int j, double Z, double delka)
    {
        // A full array doubles, holding the old one until the entries moved.
        if (Lines_.size() == Lines_.capacity()) {
            const std::uint64_t novy = 2 * std::max<std::uint64_t>(Lines_.capacity(), 1) * Slot;
            if (pamet_.Zbyva) {
                zmereno_ = Vlastni();
                if (Soucet(novy, Kresleni()) > pamet_.Zbyva()) Zastav(j);
            } else if (Vlastni() + novy > pamet_.Rozpocet) {
                Zastav(j);
            }
        }
        TDraha& e = Lines_.emplace_back();
        e.Vrstva = j;
        e.Z = Z;
        e.G = 1;
        e.Delka = delka;
        return e;
    }

    void PridejKonturu(TPolyline& c, int j, double Z)
    {
        const TBodXYarray& B = c.Body;
        const size_t n = B.size();
        double delka = 0;
        for (size_t i = 1; i < n; ++i) delka += Vzdalenost(B[i - 1], B[i]);
        c.Delka = delka;
        const int p = c.Priznak;
        if (n == 0) return;

        if (p <= 1 && !Lines_.empty()) {
            TDraha& travel = NovyZaznam(j, Z, delka);
            Prejezd(travel, B[0], Z);
            Zapocitej(travel);
        }

        TDraha& e = NovyZaznam(j, Z, delka);
        e.LineColor = Cervena;
        e.LinePattern = 0xFFFF;
        e.LineWidth = 2;
        e.Uzly.reserve(n);
        const double t = par_.TlVrstvy;
        if (p <= 1) {
            e.Uzly.push_back(Uzel(B[0].X, B[0].Y, Z));
        } else {
            e.Uzly.push_back(Uzel(Px_, Py_, Pz_));
        }
        for (size_t i = 1; i < n; ++i) {
            Px_ = B[i].X;
            Py_ = B[i].Y;
            if (p <= 1) {
                Pz_ = Z;
            } else {
                // A contour of no length cannot climb; it stays level.
                if (delka > 0) Pz_ = Pz_ + Vzdalenost(B[i - 1], B[i]) / delka * t;
                if (Pz_ > Z + t) Pz_ = Z + t;
            }
            e.Uzly.push_back(Uzel(Px_, Py_, Pz_));
        }
        Zapocitej(e);
    }

    // Turns entry e into the travel from P to B0.
    void Prejezd(TDraha& e, const TBodXY& B0, double Z)
    {
        const double eps = 1e-7;
        const double D = Vzdalenost(Px_, Py_, B0.X, B0.Y);
        const double d = par_.ZdvihZ;
        bool kratky;
        e.Uzly.push_back(Uzel(Px_, Py_, Pz_));
        if (std::fabs(Z - Pz_) > eps) {
            e.Uzly.push_back(Uzel(Px_, Py_, Z + d));
            e.Uzly.push_back(Uzel(B0.X, B0.Y, Z + d));
            if (d > eps) e.Uzly.push_back(Uzel(B0.X, B0.Y, Z));
            e.Delka = D + (Z + d - Pz_) + d;
            kratky = par_.KratkyXY > e.Delka && par_.NevypEvXY && par_.NevypEvZ;
        } else if (d > eps) {
            e.Uzly.push_back(Uzel(Px_, Py_, Pz_ + d));
            e.Uzly.push_back(Uzel(B0.X, B0.Y, Pz_ + d));
            e.Uzly.push_back(Uzel(B0.X, B0.Y, Z));
            e.Delka = D + 2 * d;
            kratky = par_.KratkyXY > e.Delka && par_.NevypEvXY;
        } else {
            e.Uzly.push_back(Uzel(B0.X, B0.Y, Z));
            e.Delka = D;
            kratky = par_.KratkyXY > e.Delka && par_.NevypEvXY;
        }
        if (kratky) {
            e.LineColor = Cervena;
            e.LinePattern = 0xFFFF;
            e.LineWidth = 2;
            e.G = 1;
        } else {
            e.LineColor = Seda;
            e.LinePattern = 0x0F0F;
            e.LineWidth = 1;
            e.G = 0;
        }
    }

    const TRezPar& par_;
    std::vector<TDraha>& Lines_;
    const TPametDrah& pamet_;
    std::uint64_t zabrano_ = 0;        // what the entries take beside their slots
    std::uint64_t zmereno_ = 0;        // Vlastni() at the last reading of Zbyva
    std::uint64_t uzlu_ = 0;           // nodes of the entries so far
    double Px_ = 0, Py_ = 0, Pz_ = 0;  // the last node of the last print entry
    int k_ = 0;                        // single closed contours met so far
};

}  // namespace

bool VypoctiDrahy(const std::vector<TRezTeleso>& modely, const TRezPar& par, TRezyUdalosti& udalosti,
                  std::vector<TDraha>& Lines, TZpusobRezu zpusob, const TPametDrah& pamet)
{
    OverVstup(modely, par, pamet);
    return VypoctiDrahy(modely, par, udalosti, Lines, *VytvorRezac(modely, par, zpusob, pamet), pamet);
}

std::unique_ptr<TRezac> VytvorRezac(const std::vector<TRezTeleso>& modely, const TRezPar& par,
                                    TZpusobRezu zpusob, const TPametDrah& pamet)
{
    if (zpusob == TZpusobRezu::Primy) return std::make_unique<TPrimyRezac>(modely, par);
    return std::make_unique<TRychlyRezacDrah>(modely, par, pamet);
}

bool VypoctiDrahy(const std::vector<TRezTeleso>& modely, const TRezPar& par, TRezyUdalosti& udalosti,
                  std::vector<TDraha>& Lines, TRezac& rezac, const TPametDrah& pamet)
{
    OverVstup(modely, par, pamet);

    std::vector<TDraha>().swap(Lines);

    const TSjednoceni box = Sjednoceni(modely);
    const double T = box.T;
    const double t = par.TlVrstvy;
    const double Zmin = box.Min.Z;
    const TBodXY roh{static_cast<double>(box.Min.X) - 1, static_cast<double>(box.Min.Y) - 1};

    // At most 2^31 - 1 layers (checked above), so the count never wraps.
    std::int64_t j = 1;
    double Z = Uroven(1, t, Zmin);
    TBodXY S = roh;
    bool prvni = true;
    bool stop = false;
    bool selhal = false;
    TStavbaDrah stavba(par, Lines, pamet);
    TDataRezu R;

    auto rezej = [&](std::int64_t vrstva, bool start) {
        try {
            rezac.Rez(static_cast<int>(vrstva), start);
            return true;
        } catch (const std::exception& e) {
            udalosti.OnChyba(e.what());
            stop = true;
            selhal = true;
            rezac.Zahod();
            UvolniRez(R);
            return false;
        }
    };
    auto maBod = [&] { return !R.empty() && !R.back().Body.empty(); };

    while (!(Z >= T + t) && !stop) {
        udalosti.OnPass(Z);
        UvolniRez(R);
        if (rezej(j, prvni)) {
            if (j == 1 && !prvni) {
                rezac.Optimalizuj(S.X, S.Y, 2, R);
                for (int opak = 0; opak < 2; ++opak) {
                    if (!maBod()) break;
                    S = R.back().Body.back();
                    if (!rezej(1, false)) break;
                    rezac.Optimalizuj(S.X, S.Y, par.Optimal, R);
                }
            } else {
                rezac.Optimalizuj(S.X, S.Y, par.Optimal, R);
            }
        }
        if (maBod()) {
            try {
                stavba.PridejVrstvu(R, static_cast<int>(j), Uroven(j, t, Zmin));
            } catch (const EPametDrah&) {
                // Give the memory back at once.
                std::vector<TDraha>().swap(Lines);
                throw;
            }
            S = R.back().Body.back();
        }
        if (prvni) {
            prvni = false;
            S = roh;
        } else {
            ++j;
            Z = Uroven(j, t, Zmin);
        }
    }
    UvolniRez(R);
    return !selhal;
}

}  // namespace core
