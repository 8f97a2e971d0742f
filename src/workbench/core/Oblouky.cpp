#include "workbench/core/Oblouky.h"

#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace core {

namespace {

constexpr double pi = std::numbers::pi;

double Vzdalenost(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    return std::sqrt(dx * dx + dy * dy);
}

double Usek(const std::vector<TBod3f>& u, int i)
{
    return Vzdalenost(u[i].X, u[i].Y, u[i + 1].X, u[i + 1].Y);
}

}  // namespace

double ZaokrouhliNaTisiciny(double x)
{
    const double t = x * 1000;
    // From 2^52 on every double is an integer: nothing left to round (and
    // infinities and NaN pass through as they are).
    if (!(std::fabs(t) < 4503599627370496.0)) return x;
    return std::nearbyint(t) / 1000;  // halves to even in the default rounding mode
}

double PlochaMatice(const math::TMatice& M)
{
    const size_t n = M.size();
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& dalsi = M[(i + 1) % n];
        const auto& predchozi = M[(i + n - 1) % n];
        sum += M[i][0] * (dalsi[1] - predchozi[1]);
    }
    return sum / 2;
}

double UhelVektoru(int Smer, double dX, double dY)
{
    double u;
    if (std::fabs(dY) < 1e-7) {
        u = dX > 0 ? pi / 2 : 3 * pi / 2;
    } else {
        const double a = std::atan(std::fabs(dX / dY));
        if (dX >= 0)
            u = dY > 0 ? a : pi - a;
        else
            u = dY < 0 ? pi + a : 2 * pi - a;
    }
    return Smer == -1 ? 2 * pi - u : u;
}

int KonecBehu(const std::vector<TBod3f>& u, int o, double PomerUsec)
{
    const int n = static_cast<int>(u.size());
    if (o < 0 || o + 2 >= n) return -1;
    auto q = [&](int i) {
        const double s = Usek(u, i);
        return s <= 1e-7 ? 0.0 : Usek(u, i + 1) / s;
    };
    auto vPasmu = [&](double r) { return 1 / PomerUsec < r && r < PomerUsec; };
    double r = q(o);
    int k = o + 1, pocet = 0;
    while (vPasmu(r) && k < n - 2) {
        r = q(k);
        ++k;
        ++pocet;
    }
    if (pocet > 0 || k >= n - 2) --k;
    if (!vPasmu(r)) --k;
    if (k - o <= 0) return -1;
    return k + 2;
}

bool OstryZlom(const std::vector<TBod3f>& u, int o, int e)
{
    // cos 45 degrees; the small margin keeps a turn of exactly 45 degrees,
    // whatever its single-precision noise, on the permitted side.
    const double mez = std::numbers::sqrt2 / 2 - 1e-6;
    for (int i = o; i + 2 <= e; ++i) {
        const double ax = double(u[i + 1].X) - u[i].X, ay = double(u[i + 1].Y) - u[i].Y;
        const double bx = double(u[i + 2].X) - u[i + 1].X, by = double(u[i + 2].Y) - u[i + 1].Y;
        const double delky = std::sqrt((ax * ax + ay * ay) * (bx * bx + by * by));
        if (ax * bx + ay * by < mez * delky) return true;
    }
    return false;
}

int ZapisOblouk(TGKodZapis& w, const std::vector<TBod3f>& u, int o)
{
    const TTiskPar& P = w.Par;
    const int n = static_cast<int>(u.size());
    if (o + 2 >= n) return -1;
    if (std::fabs(double(u[o + 2].Z) - u[o].Z) >= 1e-7) return -1;
    const int e = KonecBehu(u, o, P.PomerUsec);
    if (e < 0 || OstryZlom(u, o, e)) return -1;

    math::TMatice body(static_cast<size_t>(e - o + 1), std::vector<double>(2));
    for (int i = o; i <= e; ++i) {
        body[i - o][0] = u[i].X;
        body[i - o][1] = u[i].Y;
    }
    double Xs = 0, Ys = 0, R = 0, MaxChyba = -1;
    int Index = -1;
    math::ProlozKruznici(body, Xs, Ys, R, MaxChyba, Index);
    if (!(math::MatChyba == 0 && P.MaxChybKr > MaxChyba && P.MaxRadius > R)) {
        math::MatChyba = 0;
        return -1;
    }
    body.push_back({double(u[o].X), double(u[o].Y)});
    const int smer = PlochaMatice(body) >= 0 ? -1 : 1;
    const int G = smer == 1 ? 2 : 3;

    const double xo = u[o].X, yo = u[o].Y, xe = u[e].X, ye = u[e].Y;
    const double c = Vzdalenost(xo, yo, xe, ye);
    if (c > 2 * R) R = c / 2;
    const double Sx = ZaokrouhliNaTisiciny(xo), Sy = ZaokrouhliNaTisiciny(yo);
    const double Ex = ZaokrouhliNaTisiciny(xe), Ey = ZaokrouhliNaTisiciny(ye);
    double Cx, Cy, uhel;
    if (c > 1e-7) {
        // R may equal c / 2 up to rounding; a negative square would poison
        // the centre.
        const double h = std::sqrt(std::max(0.0, R * R - c * c / 4));
        const double Mx = (xo + xe) / 2, My = (yo + ye) / 2;
        const double ux = (yo - ye) / c, uy = (xe - xo) / c;
        const double C1x = Mx + h * ux, C1y = My + h * uy;
        const double C2x = Mx - h * ux, C2y = My - h * uy;
        if (Vzdalenost(C1x, C1y, Xs, Ys) < Vzdalenost(C2x, C2y, Xs, Ys)) {
            Cx = C1x;
            Cy = C1y;
        } else {
            Cx = C2x;
            Cy = C2y;
        }
        Cx = ZaokrouhliNaTisiciny(Cx);
        Cy = ZaokrouhliNaTisiciny(Cy);
        uhel = UhelVektoru(smer, Ex - Cx, Ey - Cy) - UhelVektoru(smer, Sx - Cx, Sy - Cy);
        while (uhel > 2 * pi) uhel -= 2 * pi;
        while (uhel < 0) uhel += 2 * pi;
    } else {
        Cx = ZaokrouhliNaTisiciny(Xs);
        Cy = ZaokrouhliNaTisiciny(Ys);
        uhel = 2 * pi;
    }

    // Words of a nearly straight run with a huge radius limit could not be
    // written true to their digits: such a run is better written as lines.
    if (!Zapisatelne(2 * R, 3) || !Zapisatelne(Cx, 3) || !Zapisatelne(Cy, 3)) return -1;
    w.I = Cx - Sx;
    w.J = Cy - Sy;
    w.R = R;
    const double Z = u[e - 1].Z;
    if (uhel > pi) {
        // Split at the middle: every block is at most half a turn, so an R
        // word always means the shorter arc.
        const double a = -uhel / 2 * smer;
        const double Qx = Cx + (Sx - Cx) * std::cos(a) - (Sy - Cy) * std::sin(a);
        const double Qy = Cy + (Sx - Cx) * std::sin(a) + (Sy - Cy) * std::cos(a);
        const double dq = Vzdalenost(w.X, w.Y, Qx, Qy);
        if (dq > 2 * R) R = dq / 2;
        w.R = R;
        w.ZapisBlok(G, Qx, Qy, Z, R * uhel / 2);
        w.I = Cx - Qx;
        w.J = Cy - Qy;
        w.ZapisBlok(G, Ex, Ey, Z, R * uhel / 2);
    } else {
        w.ZapisBlok(G, Ex, Ey, Z, R * uhel);
    }
    return e;
}

}  // namespace core
