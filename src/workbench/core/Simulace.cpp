#include "workbench/core/Simulace.h"

#include "platform/Format.h"
#include "workbench/core/Oblouky.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <numbers>

namespace core {

namespace {

constexpr double kEps = 1e-7;
constexpr double kPi = std::numbers::pi;
// How far an arc's end may miss its circle, and the smallest radius drawn
// as an arc: the G-code's three decimals round by up to half a thousandth.
constexpr double kPovoleni = 0.005;
// The largest deviation of an arc's pieces from the arc.
constexpr double kVzepeti = 0.015;
// Beyond a radius of about a kilometre the sagitta rule would ask for
// millions of pieces per arc; single-precision nodes cannot tell them apart.
constexpr int kMaxDilu = 10000;

bool Cislice(char c) { return c >= '0' && c <= '9'; }

// 0-based readers behind the public ones.
int CteCele(std::string_view s, std::size_t& p)
{
    if (p < s.size() && s[p] == '+') ++p;
    int v = 0, n = 0;
    while (n < 2 && p < s.size() && Cislice(s[p])) {
        v = v * 10 + (s[p] - '0');
        ++p;
        ++n;
    }
    return n ? v : CeleSentinel;
}

// False when nothing readable stands at p; a number that a double cannot
// hold counts as unreadable, one too small for it reads as zero.
bool CteRealne(std::string_view s, std::size_t& p, double& v)
{
    const std::size_t n = s.size();
    bool minus = false;
    if (p < n && (s[p] == '+' || s[p] == '-')) {
        minus = s[p] == '-';
        ++p;
    }
    const std::size_t od = p;
    bool nenulova = false, cifry = false;
    while (p < n && Cislice(s[p])) {
        nenulova |= s[p] != '0';
        cifry = true;
        ++p;
    }
    if (p < n && s[p] == '.') {
        ++p;
        while (p < n && Cislice(s[p])) {
            cifry = true;
            ++p;
        }
    }
    if (!cifry) return false;
    double x = 0;
    const auto r = std::from_chars(s.data() + od, s.data() + p, x, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
        if (nenulova) return false;
        x = 0;
    } else if (r.ec != std::errc() || !std::isfinite(x)) {
        return false;
    }
    v = minus ? -x : x;
    return true;
}

float NaFloat(double v)
{
    // Coordinates beyond single precision are kept at its largest value, so
    // every node stays finite.
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The smallest n >= 2 whose pieces deviate from the arc by at most the
// allowance: R (1 - cos(sweep / 2n)) <= 0.015, written with the sine so that
// it keeps its precision for large radii.
int PocetDilu(double R, double sweep)
{
    auto staci = [&](int n) {
        const double s = std::sin(sweep / (4.0 * n));
        return 2 * R * s * s <= kVzepeti;
    };
    if (staci(2)) return 2;
    const double h = 2 * std::asin(std::sqrt(kVzepeti / (2 * R)));  // largest half-angle of a piece
    int n = kMaxDilu;
    if (h > 0 && std::isfinite(h)) n = static_cast<int>(std::clamp(std::ceil(sweep / (2 * h)), 2.0, double(kMaxDilu)));
    while (n > 2 && staci(n - 1)) --n;
    while (n < kMaxDilu && !staci(n)) ++n;
    return n;
}

}  // namespace

void OdstranKomentar(std::string_view S, std::string& Vysledek)
{
    Vysledek.clear();
    const std::size_t n = S.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = S[i];
        if (c == '\'' || c == '/' || c == ';') break;
        if (c == '(') {
            const std::size_t konec = S.find(')', i + 1);
            if (konec == std::string_view::npos) break;
            i = konec + 1;
            continue;
        }
        // Copy the run up to the next special character in one go.
        std::size_t j = i + 1;
        while (j < n && S[j] != '(' && S[j] != '\'' && S[j] != '/' && S[j] != ';') ++j;
        Vysledek.append(S.data() + i, j - i);
        i = j;
    }
    std::size_t b = 0, e = Vysledek.size();
    while (b < e && static_cast<unsigned char>(Vysledek[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(Vysledek[e - 1]) <= ' ') --e;
    if (b > 0 || e < Vysledek.size()) Vysledek = Vysledek.substr(b, e - b);
}

std::string OdstranKomentar(std::string_view S)
{
    std::string r;
    OdstranKomentar(S, r);
    return r;
}

int CtiCeleCislo(std::string_view S, int& Pos)
{
    if (Pos < 1) return CeleSentinel;
    std::size_t p = static_cast<std::size_t>(Pos - 1);
    const int v = CteCele(S, p);
    Pos = static_cast<int>(p) + 1;
    return v;
}

double CtiRealneCislo(std::string_view S, int& Pos)
{
    if (Pos < 1) return RealneSentinel;
    std::size_t p = static_cast<std::size_t>(Pos - 1);
    double v = 0;
    const bool ok = CteRealne(S, p, v);
    Pos = static_cast<int>(p) + 1;
    return ok ? v : RealneSentinel;
}

std::string TextSouradnice(double v, std::string_view Oddelovac)
{
    std::string s = platform::Format("%3.3f", v);
    const std::size_t tecka = s.find('.');
    if (tecka != std::string::npos) s.replace(tecka, 1, Oddelovac);
    return s;
}

void TSimulace::NastavProfil(std::string_view Ezap, std::string_view Evyp)
{
    auto cislo = [](std::string_view s) {
        for (std::size_t p = 0; p < s.size(); ++p)
            if (Cislice(s[p])) return CteCele(s, p);
        return CeleSentinel;
    };
    ezap_ = cislo(Ezap);
    evyp_ = cislo(Evyp);
}

void TSimulace::SmazCary()
{
    L_Sim.clear();
    PrvniCerna = 0;
    Uzlu = 0;
}

void TSimulace::NulujStroj()
{
    SimStroje.Pohyb = false;
    SimStroje.Extruze = false;
    SimStroje.FceG = 1;
}

bool TSimulace::ZpracujRadek(std::string_view Radek)
{
    OdstranKomentar(Radek, radek_);
    SimulujBlok(radek_);
    return radek_.empty();
}

void TSimulace::NovaCara(int G)
{
    TLSim c;
    c.G = G;
    c.Z = SimStroje.Z;
    // A new line goes on from where the last one ended.
    if (!L_Sim.empty() && !L_Sim.back().Uzly.empty()) {
        c.Uzly.push_back(L_Sim.back().Uzly.back());
        ++Uzlu;
    }
    L_Sim.push_back(std::move(c));
}

void TSimulace::PridejUzel(double X, double Y, double Z)
{
    L_Sim.back().Uzly.push_back({NaFloat(X), NaFloat(Y), NaFloat(Z)});
    ++Uzlu;
}

void TSimulace::SimulujBlok(std::string_view S)
{
    if (S.empty()) return;
    TStrojData& m = SimStroje;
    const double X0 = m.X, Y0 = m.Y, E0 = m.E;
    m.R = m.I = m.J = 0;
    int g = m.FceG;

    const std::size_t n = S.size();
    std::size_t p = 0;
    while (p < n) {
        const char c = S[p];
        double* pole = nullptr;
        bool pohyb = false;
        switch (c) {
        case 'G': {
            ++p;
            const int v = CteCele(S, p);
            if (v >= 0 && v <= 3) {
                g = v;
                m.FceG = v;
                m.Pohyb = true;
            }
            ++p;  // the character after the number is passed over unread
            continue;
        }
        case 'M': {
            ++p;
            const int v = CteCele(S, p);
            // An M without digits matches nothing, not even a profile text
            // without digits.
            if (v != CeleSentinel) {
                if (v == ezap_) m.Extruze = true;
                if (v == evyp_) m.Extruze = false;
            }
            ++p;
            continue;
        }
        case 'E': pole = &m.E; break;
        case 'I': pole = &m.I; break;
        case 'J': pole = &m.J; break;
        case 'R': pole = &m.R; break;
        case 'X': pole = &m.X; pohyb = true; break;
        case 'Y': pole = &m.Y; pohyb = true; break;
        case 'Z': pole = &m.Z; pohyb = true; break;
        default: ++p; continue;
        }
        ++p;
        double v = 0;
        // A letter without a readable number is ignored: storing the
        // sentinel would move the head 2^31 mm away.
        if (CteRealne(S, p, v)) {
            *pole = v;
            if (pohyb) m.Pohyb = true;
        }
        ++p;
    }

    if (!m.Pohyb) return;
    const int tisk = (m.E - E0 > 0 || m.Extruze) ? 1 : 0;
    if (L_Sim.empty()) NovaCara(tisk);
    ZmenaSouradnic = true;

    if (std::fabs(m.Z - L_Sim.back().Z) > kEps) {
        const std::size_t konec = CelaVrstva ? L_Sim.size() - 1 : L_Sim.size();
        for (std::size_t i = PrvniCerna; i < konec; ++i) L_Sim[i].Seda = true;
        PrvniCerna = std::max(PrvniCerna, konec);
        NovaCara(tisk);
    } else if (L_Sim.back().G != tisk) {
        NovaCara(tisk);
    }

    if (g <= 1) {
        PridejUzel(m.X, m.Y, m.Z);
    } else {
        if (std::fabs(m.R) < kEps) m.R = std::hypot(m.I, m.J);
        SimulujOblouk(g, X0, Y0, m.X, m.Y, m.I, m.J, m.R, m.Z);
    }
}

void TSimulace::SimulujOblouk(int G, double X0, double Y0, double X, double Y, double I, double J, double R, double Z)
{
    if (L_Sim.empty()) return;
    const int smer = G == 2 ? 1 : -1;
    double Xc, Yc;
    if (std::fabs(I) < kEps && std::fabs(J) < kEps && R > 0) {
        const double dx = X - X0, dy = Y - Y0;
        double c = std::hypot(dx, dy);
        if (c > 2 * R && c - 2 * R < kPovoleni) c = 2 * R;
        const double s = std::sqrt((2 * R - c) * (2 * R + c));
        // No circle of this radius joins the two points: the head still
        // gets there, so draw the move straight.
        if (c > 2 * R || c < kEps || !std::isfinite(c) || !std::isfinite(s)) {
            PridejUzel(X, Y, Z);
            return;
        }
        // The centre lies s/2 from the chord's midpoint, to the right of the
        // chord for G2 and to the left for G3 (the half-sum form does not
        // overflow where the product form would).
        Xc = (X0 + X) / 2 + smer * s * (dy / (2 * c));
        Yc = (Y0 + Y) / 2 - smer * s * (dx / (2 * c));
    } else {
        Xc = X0 + I;
        Yc = Y0 + J;
        if (!(std::fabs(std::hypot(X - Xc, Y - Yc) - R) <= kPovoleni)) return;
    }
    const double sx = X0 - Xc, sy = Y0 - Yc;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(X - Xc) || !std::isfinite(Y - Yc)) {
        PridejUzel(X, Y, Z);
        return;
    }
    if (R <= kPovoleni) {
        PridejUzel(X, Y, Z);
        return;
    }
    double sweep = UhelVektoru(smer, X - Xc, Y - Yc) - UhelVektoru(smer, sx, sy);
    while (sweep > 2 * kPi) sweep -= 2 * kPi;
    while (sweep < 0) sweep += 2 * kPi;
    if (sweep - kPi > kEps) return;

    const int n = PocetDilu(R, sweep);
    body_.clear();
    body_.push_back({X0, Y0});
    for (int k = 1; k < n; ++k) {
        const double uhel = -(k * sweep / n) * smer;
        const double cs = std::cos(uhel), sn = std::sin(uhel);
        const TSimData b{sx * cs - sy * sn + Xc, sx * sn + sy * cs + Yc};
        body_.push_back(b);
        PridejUzel(b.X, b.Y, Z);
    }
    PridejUzel(X, Y, Z);
    body_.clear();
}

namespace {

// Calls f with each listing line of Text, as RadkyListingu splits it.
template <class F> void ProRadkyListingu(std::string_view Text, F&& f)
{
    std::size_t od = 0;
    while (od < Text.size()) {
        std::size_t konec = Text.find('\n', od);
        if (konec == std::string_view::npos) konec = Text.size();
        std::string_view l = Text.substr(od, konec - od);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        f(l);
        od = konec + 1;
    }
}

// The run of SimulujText over pieces of whole lines.
class TBehTextu {
public:
    TBehTextu(std::string_view Ezap, std::string_view Evyp, const TPamet& pamet) : pamet_(pamet)
    {
        s.NastavProfil(Ezap, Evyp);
    }
    void Kus(std::string_view text)
    {
        ProRadkyListingu(text, [this](std::string_view r) {
            ++radek_;
            s.ZpracujRadek(r);
            // A node takes its place, and as much again while its line's
            // array doubles.
            if (s.Uzlu < zmereno_ + Krok) return;
            zmereno_ = s.Uzlu;
            const std::uint64_t dalsi = 2 * Krok * PametUzluSimulace;
            if (pamet_.Zbyva ? pamet_.Zbyva() < dalsi
                             : Soucet(2 * s.Uzlu * PametUzluSimulace, dalsi) > pamet_.Rozpocet)
                throw EPamet(ZpravaZastaveniSimulace(radek_, pamet_.Rozpocet));
        });
    }
    TSimulace s;

private:
    static constexpr std::uint64_t Krok = 1 << 16;  // nodes between two readings
    const TPamet& pamet_;
    std::uint64_t radek_ = 0, zmereno_ = 0;
};

}  // namespace

TSimulace SimulujText(std::string_view Text, std::string_view Ezap, std::string_view Evyp, const TPamet& pamet)
{
    TBehTextu b(Ezap, Evyp, pamet);
    b.Kus(Text);
    return std::move(b.s);
}

TSimulace SimulujText(const std::vector<std::string>& Kusy, std::string_view Ezap, std::string_view Evyp,
                      const TPamet& pamet)
{
    TBehTextu b(Ezap, Evyp, pamet);
    for (const std::string& k : Kusy) b.Kus(k);
    return std::move(b.s);
}

std::string ZpravaZastaveniSimulace(std::uint64_t radek, std::uint64_t rozpocet)
{
    return platform::Format("Nedostatek paměti: simulace by na řádku %d přesáhla dostupnou paměť (%d MB), "
                            "byla zastavena.",
                            static_cast<long long>(std::min<std::uint64_t>(radek, LLONG_MAX)), MBDolu(rozpocet));
}

std::string ZapisSimulace(const TSimulace& Sim)
{
    std::string out;
    ZapisSimulace(Sim, [&out](std::string_view k) { out += k; });
    return out;
}

void ZapisSimulace(const TSimulace& Sim, const std::function<void(std::string_view)>& dal)
{
    std::string out;
    auto predej = [&](bool vzdy) {
        if (!vzdy && out.size() < (std::size_t(1) << 20)) return;
        dal(out);
        out.clear();
    };
    // Reals with six decimals, each after a blank but the first.
    auto cisla = [&](std::initializer_list<double> v) {
        const char* mezera = "";
        for (double x : v) {
            out += mezera;
            platform::AppendFixed(out, x, 6);
            mezera = " ";
        }
    };
    for (const TLSim& l : Sim.L_Sim) {
        out += "L " + std::to_string(l.G) + ' ';
        cisla({l.Z});
        out += ' ' + std::to_string(l.Uzly.size()) + (l.Seda ? " 1\n" : " 0\n");
        for (const TBod3f& u : l.Uzly) {
            cisla({u.X, u.Y, u.Z});
            out += '\n';
            predej(false);
        }
    }
    const TStrojData& m = Sim.SimStroje;
    out += "S ";
    cisla({m.X, m.Y, m.Z, m.E});
    out += '\n';
    predej(true);
}

std::vector<std::string_view> RadkyListingu(std::string_view Text)
{
    std::vector<std::string_view> r;
    ProRadkyListingu(Text, [&r](std::string_view l) { r.push_back(l); });
    return r;
}

}  // namespace core
