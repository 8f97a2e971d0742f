#include "workbench/core/Kontury.h"

#include <algorithm>
#include <limits>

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

void OdstranBody(TDataRezu& R, double TolNC)
{
    const double t = TolNC + 1e-5;
    for (TPolyline& p : R) {
        TBodXYarray& b = p.Body;
        const size_t n = b.size();
        if (n < 2) continue;
        size_t w = 2;
        for (size_t k = 2; k < n; ++k) {
            if (VzdalenostOdPrimky(b[w - 2].X, b[w - 2].Y, b[k].X, b[k].Y, b[w - 1].X, b[w - 1].Y) <= t) {
                b[w - 1] = b[k];
            } else {
                b[w] = b[k];
                ++w;
            }
        }
        b.resize(w);
        if (p.Priznak == 1 && w > 5 &&
            VzdalenostOdPrimky(b[1].X, b[1].Y, b[w - 2].X, b[w - 2].Y, b[0].X, b[0].Y) < t) {
            TBodXYarray nove;
            nove.reserve(w - 1);
            if (Vzdalenost(b[0], b[1]) >= Vzdalenost(b[0], b[w - 2])) {
                nove.push_back(b[w - 2]);
                nove.insert(nove.end(), b.begin() + 1, b.begin() + static_cast<std::ptrdiff_t>(w) - 1);
            } else {
                nove.insert(nove.end(), b.begin() + 1, b.begin() + static_cast<std::ptrdiff_t>(w) - 1);
                nove.push_back(b[1]);
            }
            b.swap(nove);
        }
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
