#include "workbench/core/Kontury.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace core {

void OverTolSTL(double TolSTL)
{
    if (!(TolSTL > 0)) throw std::invalid_argument("contour chaining needs TolSTL > 0");
}

TNalez NajdiNejblizsi(const TDataRezu& R, double& vzdalenost, double X, double Y)
{
    TNalez n;
    vzdalenost = NenalezenaVzdalenost;
    for (size_t i = 0; i < R.size(); ++i) {
        const TBodXYarray& b = R[i].Body;
        if (b.empty()) continue;
        for (int konec = 0; konec < 2; ++konec) {
            const int k = konec == 0 ? 0 : static_cast<int>(b.size()) - 1;
            const double d = Vzdalenost(X, Y, b[k].X, b[k].Y);
            if (d <= vzdalenost) {
                vzdalenost = d;
                n.Nalezeno = true;
                n.Index = static_cast<int>(i);
                n.Bod = k;
                n.XY = b[k];
            }
        }
    }
    return n;
}

void UzavriKonturu(TDataRezu& vystup, size_t c)
{
    TBodXYarray& cil = vystup[c].Body;
    cil.back() = cil.front();
    vystup[c].Priznak = 1;
    if (PlochaPolygonu(cil) < 0) OtocPolyline(cil);
    if (c > 0) PosunZacatek(cil, vystup[c - 1].Body.back().X, vystup[c - 1].Body.back().Y);
}

void SpojUsecky(TDataRezu& R, double X, double Y, double TolSTL)
{
    OverTolSTL(TolSTL);
    const double Tol = TolSTL;
    TDataRezu vystup;
    double d = 0;
    TNalez n = NajdiNejblizsi(R, d, X, Y);
    d = Tol + 1e-4;
    size_t c = 0;  // the current output contour
    while (n.Nalezeno) {
        if (!(d < Tol)) {
            vystup.push_back(TPolyline{});
            c = vystup.size() - 1;
            d = 0;
            continue;
        }
        TBodXYarray& kus = R[n.Index].Body;
        TBodXYarray& cil = vystup[c].Body;
        const size_t vynech = cil.empty() ? 0 : 1;
        if (n.Bod == 0) {
            for (size_t k = vynech; k < kus.size(); ++k) cil.push_back(kus[k]);
        } else {
            for (size_t k = kus.size() - vynech; k-- > 0;) cil.push_back(kus[k]);
        }
        TBodXYarray().swap(kus);

        n = NajdiNejblizsi(R, d, cil.back().X, cil.back().Y);
        if (d < Tol) continue;

        if (Vzdalenost(cil.front(), cil.back()) < Tol) {
            UzavriKonturu(vystup, c);
            continue;
        }

        n = NajdiNejblizsi(R, d, cil.front().X, cil.front().Y);
        if (d < Tol) {
            OtocPolyline(cil);
            continue;
        }

        const TBodXY ref = c == 0 ? TBodXY{X, Y} : vystup[c - 1].Body.back();
        if (Vzdalenost(cil.front(), ref) > Vzdalenost(cil.back(), ref)) OtocPolyline(cil);
        n = NajdiNejblizsi(R, d, cil.back().X, cil.back().Y);
    }
    UvolniRez(R);
    KopirujRez(vystup, R);
    UvolniRez(vystup);
}

void OtocPolyline(TBodXYarray& body) { std::reverse(body.begin(), body.end()); }

double PlochaPolygonu(const TBodXYarray& body)
{
    const size_t n = body.size();
    double S = 0;
    for (size_t i = 0; i < n; ++i) {
        const TBodXY& dalsi = body[i + 1 < n ? i + 1 : 0];
        const TBodXY& predchozi = body[i > 0 ? i - 1 : n - 1];
        S += body[i].X * (dalsi.Y - predchozi.Y);
    }
    return S / 2;
}

namespace {

// Index of the point of body[0 .. pocet) nearest (X, Y), ties to the later.
size_t NejblizsiBod(const TBodXYarray& body, size_t pocet, double X, double Y)
{
    size_t k = 0;
    double nej = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < pocet; ++i) {
        const double d = Vzdalenost(X, Y, body[i].X, body[i].Y);
        if (d <= nej) {
            nej = d;
            k = i;
        }
    }
    return k;
}

// Points k .. n-1 followed by points 1 .. k.
void Pootoc(TBodXYarray& body, size_t k)
{
    TBodXYarray nove;
    nove.reserve(body.size());
    nove.insert(nove.end(), body.begin() + static_cast<std::ptrdiff_t>(k), body.end());
    nove.insert(nove.end(), body.begin() + 1, body.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    body.swap(nove);
}

}  // namespace

void PosunZacatek(TBodXYarray& body, double X, double Y)
{
    if (body.size() < 2) return;
    const size_t k = NejblizsiBod(body, body.size() - 1, X, Y);
    if (k > 0) Pootoc(body, k);
}

void NavazPolygon(TBodXYarray& uzavreny, TBodXYarray& otevreny, double X, double Y)
{
    if (otevreny.empty() || uzavreny.empty()) return;
    if (Vzdalenost(otevreny.front().X, otevreny.front().Y, X, Y) >
        Vzdalenost(otevreny.back().X, otevreny.back().Y, X, Y))
        OtocPolyline(otevreny);
    const size_t k = NejblizsiBod(uzavreny, uzavreny.size(), otevreny.front().X, otevreny.front().Y);
    Pootoc(uzavreny, k);
}

double VzdalenostOdPrimky(double X1, double Y1, double X2, double Y2, double X, double Y)
{
    const double a = Y1 - Y2;
    const double b = X2 - X1;
    const double c = X1 * Y2 - X2 * Y1;
    if (std::fabs(a) < 1e-7 && std::fabs(b) < 1e-7) return 0;
    return std::fabs(a * X + b * Y + c) / std::hypot(a, b);
}

void KopirujRez(const TDataRezu& zdroj, TDataRezu& cil)
{
    cil.assign(zdroj.size(), TPolyline{});
    for (size_t i = 0; i < zdroj.size(); ++i) {
        cil[i].Delka = zdroj[i].Delka;
        cil[i].Priznak = zdroj[i].Priznak;
        cil[i].Body = zdroj[i].Body;
    }
}

namespace {

// The points dropped while a run is simplified, tested against the lines
// through one kept point A. A short run is tested point by point. A long one
// keeps a band instead: a point farther than sqrt(2) * t from A admits the
// line directions within asin(t / r) of its own (modulo a half turn); those
// arcs are at most a quarter turn wide, so their intersection stays one
// interval, kept for t shrunk and grown by a relative margin. A direction
// clearly inside or outside decides for every such point at once; the few
// points near A, and anything the rounding could decide, are tested one by
// one with VzdalenostOdPrimky, so the result is always the plain test's.
class TPasBodu {
public:
    TPasBodu(const TBodXYarray& body, double t) : b_(body), t_(t), tIn_(t * (1 - Rezerva)), tOut_(t * (1 + Rezerva)) {}

    // A new run: points after `a` are tested against lines through it.
    void Zacni(size_t a)
    {
        a_ = a;
        od_ = a + 1;
        pas_ = false;
    }

    // Point i (the next after the run's last) joins the run.
    void Pridej(size_t i)
    {
        if (pas_) PridejDoPasu(i);
    }

    // Whether every point of the run lies within t of the line through A and
    // point k.
    bool VPasmu(size_t k)
    {
        const TBodXY& A = b_[a_];
        const TBodXY& K = b_[k];
        const double dx = K.X - A.X, dy = K.Y - A.Y;
        if (std::fabs(dx) < 1e-7 && std::fabs(dy) < 1e-7) return true;  // no line: every distance is 0
        if (!pas_) {
            if (k - od_ <= KratkyBeh) return Primo(k);
            ZalozPas(k);
        }
        if (smer_) {
            // What the rounding of the plain test and of the angles can
            // amount to must stay well inside the margin.
            const double C = std::max({C_, std::fabs(K.X), std::fabs(K.Y)});
            const double D = std::sqrt(dx * dx + dy * dy);  // single-precision vertices: no overflow
            const double chyba = 1e-15 * (C * C / D + C + R_ + R_ * C / D);
            if (!(chyba < t_ * Rezerva / 4)) return Primo(k);
            const double phi = Uhel(dx, dy);
            if (prazdnyOut_ || !(loOut_ <= phi && phi <= hiOut_)) return false;
            if (prazdnyIn_ || !(loIn_ <= phi && phi <= hiIn_)) return Primo(k);
        }
        for (size_t i : blizke_)
            if (!(VzdalenostOdPrimky(A.X, A.Y, K.X, K.Y, b_[i].X, b_[i].Y) <= t_)) return false;
        return true;
    }

private:
    static constexpr double Rezerva = 1e-6;
    static constexpr double Pi = std::numbers::pi;
    static constexpr size_t KratkyBeh = 6;

    // The band of the run's points before k.
    void ZalozPas(size_t k)
    {
        pas_ = true;
        smer_ = false;
        prazdnyIn_ = prazdnyOut_ = false;
        loIn_ = loOut_ = -Pi;
        hiIn_ = hiOut_ = Pi;
        blizke_.clear();
        C_ = std::max(std::fabs(b_[a_].X), std::fabs(b_[a_].Y));
        R_ = 0;
        for (size_t i = od_; i < k; ++i) PridejDoPasu(i);
    }

    void PridejDoPasu(size_t i)
    {
        const TBodXY& A = b_[a_];
        const double dx = b_[i].X - A.X, dy = b_[i].Y - A.Y;
        const double r = std::sqrt(dx * dx + dy * dy);
        C_ = std::max({C_, std::fabs(b_[i].X), std::fabs(b_[i].Y)});
        R_ = std::max(R_, r);
        if (!(r >= std::numbers::sqrt2 * tOut_)) {
            blizke_.push_back(i);
            return;
        }
        double phi = 0;
        if (!smer_) {
            ux_ = dx;
            uy_ = dy;
            smer_ = true;
        } else {
            phi = Uhel(dx, dy);
        }
        if (!prazdnyIn_) {
            const double d = std::asin(tIn_ / r);
            loIn_ = std::max(loIn_, phi - d);
            hiIn_ = std::min(hiIn_, phi + d);
            prazdnyIn_ = !(loIn_ <= hiIn_);
        }
        if (!prazdnyOut_) {
            const double d = std::asin(tOut_ / r);
            loOut_ = std::max(loOut_, phi - d);
            hiOut_ = std::min(hiOut_, phi + d);
            prazdnyOut_ = !(loOut_ <= hiOut_);
        }
    }

    // Angle of (dx, dy) from the run's first far direction, modulo a half
    // turn, in (-pi/2, pi/2].
    double Uhel(double dx, double dy) const
    {
        double phi = std::atan2(ux_ * dy - uy_ * dx, ux_ * dx + uy_ * dy);
        if (phi > Pi / 2) phi -= Pi;
        else if (phi <= -Pi / 2) phi += Pi;
        return phi;
    }

    bool Primo(size_t k) const
    {
        const TBodXY& A = b_[a_];
        const TBodXY& K = b_[k];
        for (size_t i = od_; i < k; ++i)
            if (!(VzdalenostOdPrimky(A.X, A.Y, K.X, K.Y, b_[i].X, b_[i].Y) <= t_)) return false;
        return true;
    }

    const TBodXYarray& b_;
    const double t_, tIn_, tOut_;
    size_t a_ = 0, od_ = 1;
    bool pas_ = false;  // the band is kept (a long run)
    bool smer_ = false;
    double ux_ = 0, uy_ = 0;
    bool prazdnyIn_ = false, prazdnyOut_ = false;
    double loIn_ = 0, hiIn_ = 0, loOut_ = 0, hiOut_ = 0;
    std::vector<size_t> blizke_;
    double C_ = 0, R_ = 0;  // largest coordinate, largest distance from A
};

}  // namespace

void OdstranBody(TDataRezu& R, double TolNC)
{
    const double t = TolNC + 1e-5;
    for (TPolyline& p : R) {
        const TBodXYarray& b = p.Body;
        const size_t n = b.size();
        if (n < 3) continue;
        // The last kept point goes only when every point dropped since the
        // kept point before it stays within t of the new line, so the error
        // never builds up along a finely meshed curve.
        TBodXYarray v;
        std::vector<size_t> z;  // where each kept point stands in b
        v.reserve(n);
        z.reserve(n);
        v.push_back(b[0]);
        v.push_back(b[1]);
        z.push_back(0);
        z.push_back(1);
        TPasBodu pas(b, t);
        pas.Zacni(0);
        pas.Pridej(1);
        for (size_t k = 2; k < n; ++k) {
            if (pas.VPasmu(k)) {
                v.back() = b[k];
                z.back() = k;
            } else {
                v.push_back(b[k]);
                z.push_back(k);
                pas.Zacni(k - 1);
            }
            pas.Pridej(k);
        }
        const size_t w = v.size();
        // The start point goes on the same terms: every point between its
        // two neighbours must stay near the line that replaces it.
        auto blizkoPrimky = [&](const TBodXY& A, const TBodXY& B) {
            auto blizko = [&](size_t i) { return VzdalenostOdPrimky(A.X, A.Y, B.X, B.Y, b[i].X, b[i].Y) < t; };
            for (size_t i = z[w - 2] + 1; i < n; ++i)
                if (!blizko(i)) return false;
            for (size_t i = 0; i < z[1]; ++i)
                if (!blizko(i)) return false;
            return true;
        };
        if (p.Priznak == 1 && w > 5 && blizkoPrimky(v[1], v[w - 2])) {
            TBodXYarray nove;
            nove.reserve(w - 1);
            if (Vzdalenost(v[0], v[1]) >= Vzdalenost(v[0], v[w - 2])) {
                nove.push_back(v[w - 2]);
                nove.insert(nove.end(), v.begin() + 1, v.begin() + static_cast<std::ptrdiff_t>(w) - 1);
            } else {
                nove.insert(nove.end(), v.begin() + 1, v.begin() + static_cast<std::ptrdiff_t>(w) - 1);
                nove.push_back(v[1]);
            }
            v.swap(nove);
        }
        p.Body.swap(v);
    }
}

void SeradUzavreneOtevrene(TDataRezu& R, double X, double Y)
{
    std::vector<size_t> uzavrene, otevrene;
    for (size_t i = 0; i < R.size(); ++i) {
        if (R[i].Priznak == 1) uzavrene.push_back(i);
        else if (R[i].Priznak == 0) otevrene.push_back(i);
    }
    if (!uzavrene.empty() && !otevrene.empty())
        NavazPolygon(R[uzavrene.back()].Body, R[otevrene.front()].Body, X, Y);
    TDataRezu nove;
    nove.reserve(uzavrene.size() + otevrene.size());
    for (size_t i : uzavrene) nove.push_back(std::move(R[i]));
    for (size_t i : otevrene) nove.push_back(std::move(R[i]));
    R.swap(nove);
}

void OptimalizujRez(TDataRezu& R, double X, double Y, const TRezPar& par)
{
    SpojUsecky(R, X, Y, par.TolSTL);
    ZjednodusASerad(R, X, Y, par);
}

void ZjednodusASerad(TDataRezu& R, double X, double Y, const TRezPar& par)
{
    OdstranBody(R, par.TolNC);
    if (par.Optimal == 1) {
        if (!R.empty() && !R[0].Body.empty()) {
            const TBodXY s = R[0].Body[0];
            SpojUsecky(R, s.X, s.Y, par.TolSTL);
        }
    } else if (par.Optimal == 2) {
        SeradUzavreneOtevrene(R, X, Y);
    }
}

}  // namespace core
