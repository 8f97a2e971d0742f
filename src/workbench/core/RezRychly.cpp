#include "workbench/core/RezRychly.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

constexpr std::uint32_t Nic = 0xFFFFFFFFu;
// Cells of 1/1024 mm: far wider than the equality tolerance, and scaling by
// a power of two is exact, so equal points are at most one cell apart.
constexpr double Mrizka = 1024.0;
constexpr double Mez = 1099511627776.0;  // 2^40 mm; beyond it the hash is not used

std::int64_t Bunka(double x) { return static_cast<std::int64_t>(std::floor(x * Mrizka)); }

std::uint64_t Klic(std::int64_t ix, std::int64_t iy)
{
    // Different cells may share a key; candidates are checked by their points.
    return static_cast<std::uint64_t>(ix) * 0x9E3779B97F4A7C15ull ^
           static_cast<std::uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full;
}

bool Uvnitr(const TBodXY& p, double mez) { return std::fabs(p.X) < mez && std::fabs(p.Y) < mez; }

struct TRychlyZapis {
    std::vector<TUsecka>& u;
    TDuplicityUsecek& dup;
    void Primo(const TBodXY& P, const TBodXY& Q) { u.push_back(TUsecka{P, Q}); }
    void PridejUsecku(const TBodXY& A, const TBodXY& B)
    {
        if (!dup.Existuje(A, B, u)) u.push_back(TUsecka{A, B});
    }
};

}  // namespace

void TDuplicityUsecek::Reset()
{
    if (indexovano_ > 0 || !hlava_.empty()) hlava_.clear();
    dalsi_.clear();
    indexovano_ = 0;
}

void TDuplicityUsecek::Indexuj(const std::vector<TUsecka>& u)
{
    dalsi_.resize(u.size(), Nic);
    for (size_t i = indexovano_; i < u.size(); ++i) {
        const TBodXY& a = u[i].A;
        if (!Uvnitr(a, Mez)) continue;  // cannot equal an indexed query's end
        auto [it, nove] = hlava_.try_emplace(Klic(Bunka(a.X), Bunka(a.Y)), static_cast<std::uint32_t>(i));
        if (!nove) {
            dalsi_[i] = it->second;
            it->second = static_cast<std::uint32_t>(i);
        }
    }
    indexovano_ = u.size();
}

bool TDuplicityUsecek::Existuje(const TBodXY& A, const TBodXY& B, const std::vector<TUsecka>& u)
{
    auto shoda = [&](const TUsecka& s) {
        return (StejnyBod(A, s.A) && StejnyBod(B, s.B)) || (StejnyBod(B, s.A) && StejnyBod(A, s.B));
    };
    if (!Uvnitr(A, Mez - 1) || !Uvnitr(B, Mez - 1)) {
        for (const TUsecka& s : u)
            if (shoda(s)) return true;
        return false;
    }
    Indexuj(u);
    // A segment equal to A-B has its first end next to A (same direction) or
    // next to B (opposite direction).
    for (int smer = 0; smer < 2; ++smer) {
        const TBodXY& p = smer == 0 ? A : B;
        const TBodXY& q = smer == 0 ? B : A;
        const std::int64_t cx = Bunka(p.X), cy = Bunka(p.Y);
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                auto it = hlava_.find(Klic(cx + dx, cy + dy));
                if (it == hlava_.end()) continue;
                for (std::uint32_t i = it->second; i != Nic; i = dalsi_[i])
                    if (StejnyBod(p, u[i].A) && StejnyBod(q, u[i].B)) return true;
            }
        }
    }
    return false;
}

TRychlyRezac::TRychlyRezac(const std::vector<TRezTeleso>& modely, double TlVrstvy,
                           const std::function<void(std::uint64_t)>& predIndexem)
    : TlVrstvy_(TlVrstvy)
{
    for (const TRezTeleso& m : modely) {
        if (!m.Stavet) continue;
        TModel& mm = modely_.emplace_back();
        mm.Start = m.Start;
        mm.MinZ = m.Min.Z;
        mm.MaxZ = m.Max.Z;
        for (const TRezObjekt& o : m.MeshObjects) {
            if (o.Vertices.size() % 3 != 0) {
                mm.Vadny = true;
                break;
            }
            if (o.Vertices.empty()) continue;
            mm.Objekty.push_back(TObjekt{mm.PocetTroj, o.Vertices.data()});
            mm.PocetTroj += static_cast<std::uint32_t>(o.Vertices.size() / 3);
        }
        Indexuj(mm, predIndexem);
    }
}

void TRychlyRezac::Indexuj(TModel& m, const std::function<void(std::uint64_t)>& predIndexem)
{
    m.Vsechny = true;
    const double t = TlVrstvy_;
    if (!(t > 0) || !std::isfinite(t) || !std::isfinite(m.MinZ) || !std::isfinite(m.MaxZ)) return;
    const size_t n = m.PocetTroj;
    // Lowest and highest Z per triangle; the tie rules do not matter here.
    auto rozsah = [&](auto&& f) {
        for (size_t k = 0; k < m.Objekty.size(); ++k) {
            const size_t konec = k + 1 < m.Objekty.size() ? m.Objekty[k + 1].PrvniTroj : n;
            const TBod3f* v = m.Objekty[k].Vrcholy;
            for (size_t i = m.Objekty[k].PrvniTroj; i < konec; ++i, v += 3)
                f(i, std::min({v[0].Z, v[1].Z, v[2].Z}), std::max({v[0].Z, v[1].Z, v[2].Z}),
                  std::isnan(v[0].Z) || std::isnan(v[1].Z) || std::isnan(v[2].Z));
        }
    };
    bool konecne = true;
    rozsah([&](size_t, float lo, float hi, bool nan) {
        if (!nan && (!std::isfinite(lo) || !std::isfinite(hi))) konecne = false;
    });
    if (!konecne) return;

    auto z = [&](std::int64_t j) { return VyskaRezu(static_cast<int>(j), t, m.MinZ); };
    const double odhad = std::floor((static_cast<double>(m.MaxZ) - m.MinZ) / t);
    constexpr double MaxVrstev = 2e7;
    if (!(odhad < MaxVrstev)) return;
    std::int64_t Jm = std::max<std::int64_t>(0, static_cast<std::int64_t>(odhad));
    while (Jm + 1 < MaxVrstev && !(m.MaxZ < z(Jm + 1))) ++Jm;
    while (Jm >= 1 && m.MaxZ < z(Jm)) --Jm;
    if (Jm + 1 >= MaxVrstev) return;
    m.Jm = static_cast<int>(Jm);
    m.Vsechny = false;

    // The first layer in 1 .. Jm+1 whose height satisfies a predicate that
    // turns from false to true as the layers rise; starts near an estimate.
    auto prvni = [&](auto pred, double odhadVrstvy) {
        odhadVrstvy = std::min(std::max(odhadVrstvy, 1.0), static_cast<double>(Jm + 1));
        std::int64_t j = static_cast<std::int64_t>(odhadVrstvy);
        while (j > 1 && pred(j - 1)) --j;
        while (j <= Jm && !pred(j)) ++j;
        return j;
    };
    // Every triangle that can yield at a height lies within this band of
    // its Z range; the relative part covers the rounding of large levels.
    auto okraj = [](float zz) { return 2 * EpsRezu + std::fabs(static_cast<long double>(zz)) * 1e-15L; };
    auto vrstvy = [&](float lo, float hi, std::int64_t& od, std::int64_t& po) {
        const long double dolni = static_cast<long double>(lo) - okraj(lo);
        const long double horni = static_cast<long double>(hi) + okraj(hi);
        od = prvni([&](std::int64_t j) { return static_cast<long double>(z(j)) > dolni; },
                   std::floor((lo - static_cast<double>(m.MinZ)) / t) + 1);
        po = prvni([&](std::int64_t j) { return !(static_cast<long double>(z(j)) < horni); },
                   std::floor((hi - static_cast<double>(m.MinZ)) / t) + 1) -
             1;
    };
    // Counted, then filled: each layer's list comes out in mesh order.
    m.Zacatek.assign(static_cast<size_t>(Jm) + 3, 0);
    rozsah([&](size_t, float lo, float hi, bool nan) {
        if (nan) return;
        std::int64_t od, po;
        vrstvy(lo, hi, od, po);
        for (std::int64_t j = od; j <= po; ++j) ++m.Zacatek[static_cast<size_t>(j) + 1];
    });
    for (size_t j = 1; j < m.Zacatek.size(); ++j) m.Zacatek[j] += m.Zacatek[j - 1];
    // A fine model in thin layers: the index can take more than the paths.
    if (predIndexem)
        predIndexem((std::uint64_t(m.Zacatek.back()) + 2 * m.Zacatek.size()) * sizeof(std::uint32_t));
    m.Ids.resize(m.Zacatek.back());
    std::vector<std::uint32_t> pozice(m.Zacatek.begin(), m.Zacatek.end() - 1);
    rozsah([&](size_t i, float lo, float hi, bool nan) {
        if (nan) return;
        std::int64_t od, po;
        vrstvy(lo, hi, od, po);
        for (std::int64_t j = od; j <= po; ++j) m.Ids[pozice[static_cast<size_t>(j)]++] = static_cast<std::uint32_t>(i);
    });
}

void TRychlyRezac::Rez(int vrstva, bool start, std::vector<TUsecka>& usecky)
{
    usecky.clear();
    duplicity_.Reset();
    TRychlyZapis zapis{usecky, duplicity_};
    auto rez = [&](const TBod3f* v, double z) {
        TTrojLSV t;
        if (SeradTrojuhelnik(v[0], v[1], v[2], t)) RezTrojuhelnik(t, z, zapis);
    };
    for (const TModel& m : modely_) {
        if (m.Start != start) continue;
        const double z = VyskaRezu(vrstva, TlVrstvy_, m.MinZ);
        if (m.MaxZ < z) continue;
        if (m.Vsechny || vrstva < 1 || vrstva > m.Jm) {
            for (size_t k = 0; k < m.Objekty.size(); ++k) {
                const size_t konec = k + 1 < m.Objekty.size() ? m.Objekty[k + 1].PrvniTroj : m.PocetTroj;
                for (size_t i = m.Objekty[k].PrvniTroj; i < konec; ++i)
                    rez(m.Objekty[k].Vrcholy + 3 * (i - m.Objekty[k].PrvniTroj), z);
            }
        } else {
            size_t k = 0;  // ids rise, so the mesh object only moves on
            for (std::uint32_t p = m.Zacatek[static_cast<size_t>(vrstva)];
                 p < m.Zacatek[static_cast<size_t>(vrstva) + 1]; ++p) {
                const std::uint32_t i = m.Ids[p];
                while (k + 1 < m.Objekty.size() && m.Objekty[k + 1].PrvniTroj <= i) ++k;
                rez(m.Objekty[k].Vrcholy + 3 * (i - m.Objekty[k].PrvniTroj), z);
            }
        }
        if (m.Vadny) throw ESpatnyFormatSTL(ZpravaPocetBodu);
    }
}

}  // namespace core
