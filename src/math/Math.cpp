/*
 * Dense real matrices stored as row vectors, with guarded row operations, products, Gauss-Jordan
 * inversion and normal-equation least squares, and on top of them a circle fit that measures each
 * point's radial deviation through a line-conic intersection. Every public routine first returns
 * if MatChyba is non-zero, then checks its operands with Pouzitelna and sets a code on failure.
 * Results that allocate are built in a temporary and swapped into the output, so a failed call
 * leaves the output as it was and an operand may double as the output. ProlozKruznici calls
 * NejmensiCtverce, which chains NasobTranspMatice, InverzniMatice (itself GaussovaEliminace and
 * the row operations) and NasobMatice.
 */
#include "math/Math.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <utility>

namespace math {

std::uint8_t MatChyba = 0;

namespace {

constexpr double Tolerance = 1e-5;

// Below the tolerance, NaN included.
bool Mala(double x) { return !(std::fabs(x) >= Tolerance); }

std::size_t Radku(const TMatice& M) { return M.size(); }
// Reads only the first row's length; callers rely on Pouzitelna to make that the width of every
// row.
std::size_t Sloupcu(const TMatice& M) { return M.empty() ? 0 : M[0].size(); }

// Has rows and columns, and every row as long as the first: anything else
// would have the loops below read or write past a row's end.
bool Pouzitelna(const TMatice& M)
{
    if (M.empty() || M[0].empty())
        return false;
    const std::size_t k = M[0].size();
    for (const auto& row : M)
        if (row.size() != k)
            return false;
    return true;
}

// Returns false so that a bool routine can record the code and fail in one statement, as in return
// Nastav(3).
bool Nastav(std::uint8_t code)
{
    MatChyba = code;
    return false;
}

}  // namespace

void NulovaMatice(TMatice& M, int Rows, int Cols)
{
    if (MatChyba != 0)
        return;
    // A count below one is refused with 10, so NulovaMatice never yields an empty matrix.
    if (Rows < 1 || Cols < 1) {
        MatChyba = 10;
        return;
    }
    // The zeros are built in t and swapped in, so an allocation failure (code 4) leaves M
    // unchanged.
    try {
        TMatice t(static_cast<std::size_t>(Rows), std::vector<double>(static_cast<std::size_t>(Cols), 0.0));
        M.swap(t);
    } catch (const std::exception&) {
        MatChyba = 4;
    }
}

void KopirujMatici(const TMatice& A, TMatice& B)
{
    if (MatChyba != 0)
        return;
    if (!Pouzitelna(A)) {
        MatChyba = 11;
        return;
    }
    // Copying onto itself needs nothing, and this early return lets GaussovaEliminace work in
    // place.
    if (&A == &B)
        return;
    try {
        TMatice t(A);
        B.swap(t);
    } catch (const std::exception&) {
        MatChyba = 4;
    }
}

void PrictiRadek(int Zdroj, int Cil, TMatice& M, double k)
{
    if (MatChyba != 0)
        return;
    if (!Pouzitelna(M)) {
        MatChyba = 11;
        return;
    }
    // Compared as long long so that the int row numbers meet the size without mixing signed and
    // unsigned.
    const auto n = static_cast<long long>(Radku(M));
    if (Zdroj < 1 || Zdroj > n || Cil < 1 || Cil > n) {
        MatChyba = 13;
        return;
    }
    const std::vector<double>& z = M[static_cast<std::size_t>(Zdroj - 1)];
    std::vector<double>& c = M[static_cast<std::size_t>(Cil - 1)];
    // Zdroj may equal Cil, which scales the row by 1 + k. Example: k = -2, source [1, 2] and
    // target [3, 5] give [1, 1].
    for (std::size_t i = 0; i < c.size(); ++i)
        c[i] = c[i] + k * z[i];
}

void NasobRadek(int Radek, TMatice& M, double k)
{
    if (MatChyba != 0)
        return;
    if (!Pouzitelna(M)) {
        MatChyba = 11;
        return;
    }
    if (Radek < 1 || Radek > static_cast<long long>(Radku(M))) {
        MatChyba = 13;
        return;
    }
    for (double& v : M[static_cast<std::size_t>(Radek - 1)])
        v = k * v;
}

void NasobMatice(const TMatice& A, const TMatice& B, TMatice& C)
{
    if (MatChyba != 0)
        return;
    if (!Pouzitelna(A) || !Pouzitelna(B) || Sloupcu(A) != Radku(B)) {
        MatChyba = 11;
        return;
    }
    // Built aside, so C is left alone on failure and may be an operand.
    const std::size_t m = Radku(A), n = Sloupcu(B), p = Sloupcu(A);
    try {
        // Example: A of 2 x 3 and B of 3 x 4 give m = 2, n = 4 and p = 3 products for each entry
        // of the 2 x 4 result.
        TMatice t(m, std::vector<double>(n, 0.0));
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t c = 0; c < n; ++c) {
                double s = 0.0;
                for (std::size_t k = 0; k < p; ++k)
                    s = s + A[r][k] * B[k][c];
                t[r][c] = s;
            }
        C.swap(t);
    } catch (const std::exception&) {
        MatChyba = 4;
    }
}

void NasobTranspMatice(const TMatice& A, const TMatice& B, TMatice& C)
{
    if (MatChyba != 0)
        return;
    if (!Pouzitelna(A) || !Pouzitelna(B) || Radku(A) != Radku(B)) {
        MatChyba = 11;
        return;
    }
    // Entry (r, c) sums column r of A against column c of B over the p shared rows, so the result
    // is columns-of-A by columns-of-B.
    const std::size_t m = Sloupcu(A), n = Sloupcu(B), p = Radku(A);
    try {
        TMatice t(m, std::vector<double>(n, 0.0));
        for (std::size_t r = 0; r < m; ++r)
            for (std::size_t c = 0; c < n; ++c) {
                double s = 0.0;
                for (std::size_t k = 0; k < p; ++k)
                    s = s + A[k][r] * B[k][c];
                t[r][c] = s;
            }
        C.swap(t);
    } catch (const std::exception&) {
        MatChyba = 4;
    }
}

void GaussovaEliminace(const TMatice& A, TMatice& U)
{
    if (MatChyba != 0)
        return;
    KopirujMatici(A, U);
    if (MatChyba != 0)
        return;
    // Rows and columns from 1 below, as the row operations count them.
    const int R = static_cast<int>(Radku(U));
    const int K = static_cast<int>(Sloupcu(U));
    // i is the pivot row and k the pivot column; they advance together, so a column without a
    // usable entry ends the elimination with 2 instead of being skipped.
    int i = 1, k = 1;
    do {
        int j = i;
        // Searches from the pivot row down for the first entry of column k at or above the
        // tolerance.
        while (j <= R && Mala(U[j - 1][k - 1]))
            ++j;
        if (j > R) {
            MatChyba = 2;
            return;
        }
        // No row swaps: the usable row is added to the pivot row instead.
        if (j > i)
            PrictiRadek(j, i, U, 1.0);
        for (int q = i + 1; q <= R; ++q) {
            // Example: pivot 2 with 6 below it gives f = -3, and 6 + (-3)(2) leaves 0 in column k.
            const double f = -U[q - 1][k - 1] / U[i - 1][k - 1];
            PrictiRadek(i, q, U, f);
            if (MatChyba != 0)
                return;
        }
        // The loop stops before the last row, which has nothing below it to clear; its diagonal
        // entry is never searched here.
        ++i;
        ++k;
    } while (i < R && k <= K);
}

void InverzniMatice(const TMatice& A, TMatice& B)
{
    if (MatChyba != 0)
        return;
    // B is written without resizing, so it has to match A already.
    if (!Pouzitelna(A) || Radku(A) != Sloupcu(A) || !Pouzitelna(B) || Radku(B) != Radku(A)
        || Sloupcu(B) != Sloupcu(A)) {
        MatChyba = 11;
        return;
    }
    const int n = static_cast<int>(Radku(A));
    const auto un = static_cast<std::size_t>(n);
    TMatice W;
    // W is the augmented matrix [A | I], n x 2n, so every row operation on A's half applies to the
    // identity as well.
    NulovaMatice(W, n, 2 * n);
    if (MatChyba != 0)
        return;
    for (std::size_t r = 0; r < un; ++r) {
        for (std::size_t c = 0; c < un; ++c)
            W[r][c] = A[r][c];
        W[r][un + r] = 1.0;
    }
    GaussovaEliminace(W, W);
    if (MatChyba != 0)
        return;
    for (int i = 1; i <= n; ++i) {
        // Diagonal entries may still be below the tolerance, the last one in particular, so a
        // singular A is reported here as 12.
        const double d = W[i - 1][i - 1];
        if (Mala(d)) {
            MatChyba = 12;
            return;
        }
        NasobRadek(i, W, 1.0 / d);
        for (int j = i - 1; j >= 1; --j)
            PrictiRadek(i, j, W, -W[j - 1][i - 1]);
    }
    for (std::size_t r = 0; r < un; ++r)
        for (std::size_t c = 0; c < un; ++c)
            B[r][c] = W[r][un + c];
}

void NejmensiCtverce(const TMatice& A, const TMatice& b, TMatice& x)
{
    if (MatChyba != 0)
        return;
    const int n = static_cast<int>(Sloupcu(A));
    TMatice P, Q;
    // An A without columns makes n zero and NulovaMatice fails with 10 here; Q gets the n x n
    // shape that InverzniMatice requires of its output.
    NulovaMatice(P, n, 1);
    NulovaMatice(Q, n, n);
    // P = A^T b and Q = A^T A form the normal equations; Q is then inverted in place.
    NasobTranspMatice(A, b, P);
    NasobTranspMatice(A, A, Q);
    InverzniMatice(Q, Q);
    // A failure above leaves this without effect, and x as it was.
    NasobMatice(Q, P, x);
}

double Prepona(double a, double b)
{
    return std::sqrt(a * a + b * b);
}

bool KvadratickaRovnice(double& x1, double& x2, double a, double b, double c)
{
    if (MatChyba != 0)
        return false;
    // The discriminant is tested before a, so a vanishing a with a negative or NaN discriminant
    // reports 3. Example: a = 1, b = -3, c = 2 give d = 1, x1 = 2, x2 = 1.
    const double d = b * b - 4.0 * a * c;
    if (!(d >= 0.0))
        return Nastav(3);
    if (Mala(a))
        return Nastav(2);
    const double s = std::sqrt(d);
    x1 = (s - b) / (2.0 * a);
    x2 = (-b - s) / (2.0 * a);
    return true;
}

double VzdalenostPruseciku(const TMatice& V)
{
    if (MatChyba != 0)
        return 0.0;
    // Only the first entry of each of the first 11 rows is read, so longer columns or extra rows
    // are accepted.
    if (Radku(V) < 11) {
        MatChyba = 11;
        return 0.0;
    }
    double m[11];
    for (std::size_t i = 0; i < 11; ++i) {
        if (V[i].empty()) {
            MatChyba = 11;
            return 0.0;
        }
        m[i] = V[i][0];
    }
    // The line put into the conic with y eliminated, times m7^2.
    const double A = m[7] * m[7] * m[0] - m[6] * m[7] * m[1] + m[6] * m[6] * m[2];
    const double B = m[7] * m[7] * m[3] - m[7] * m[8] * m[1] - m[6] * m[7] * m[4] + 2.0 * m[6] * m[8] * m[2];
    const double C = m[8] * m[8] * m[2] - m[7] * m[8] * m[4] + m[7] * m[7] * m[5];
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    // The roots are the x coordinates of both intersections; a line that misses the conic gives a
    // negative discriminant and code 3.
    if (!KvadratickaRovnice(x1, x2, A, B, C))
        return 0.0;
    if (!(std::fabs(m[7]) > Tolerance)) {
        // Almost parallel to the y axis: y from the conic at x1, not from the line.
        if (!KvadratickaRovnice(y1, y2, m[2], m[1] * x1 + m[4], m[0] * x1 * x1 + m[3] * x1 + m[5]))
            return 0.0;
    } else {
        // Otherwise y comes from the line itself, solved for y.
        y1 = -(m[6] * x1 + m[8]) / m[7];
        y2 = -(m[6] * x2 + m[8]) / m[7];
    }
    const double d1 = Prepona(x1 - m[9], y1 - m[10]);
    const double d2 = Prepona(x2 - m[9], y2 - m[10]);
    // The smaller of the two distances; for the circle fit, the distance from the point to the
    // circle along the radius.
    return d2 <= d1 ? d2 : d1;
}

void ProlozKruznici(const TMatice& Body, double& Xs, double& Ys, double& R,
                    double& MaxChyba, int& Index)
{
    if (MatChyba != 0)
        return;
    // Set before the checks, so a rejected Body leaves -1 in both.
    MaxChyba = -1.0;
    Index = -1;
    const std::size_t N = Radku(Body);
    bool sirka = true;
    for (const auto& row : Body)
        sirka = sirka && row.size() == 2;
    if (N < 3 || !sirka) {
        MatChyba = 11;
        return;
    }
    TMatice P;
    {
        // x^2 + y^2 + D x + E y + F = 0, least squares in (D, E, F).
        TMatice A, b;
        NulovaMatice(A, static_cast<int>(N), 3);
        NulovaMatice(b, static_cast<int>(N), 1);
        NulovaMatice(P, 3, 1);
        if (MatChyba != 0)
            return;
        // Each point gives the row [x, y, 1] and the right side -(x^2 + y^2), the circle equation
        // with the squares moved across.
        for (std::size_t i = 0; i < N; ++i) {
            const double x = Body[i][0], y = Body[i][1];
            A[i][0] = x;
            A[i][1] = y;
            A[i][2] = 1.0;
            b[i][0] = -x * x - y * y;
        }
        NejmensiCtverce(A, b, P);
        if (MatChyba != 0)
            return;
    }
    // Completing squares gives D = -2 Xs, E = -2 Ys and F = Xs^2 + Ys^2 - R^2. Example: D = -4, E
    // = 0, F = 0 give centre (2, 0) and R = 2.
    Xs = -P[0][0] / 2.0;
    Ys = -P[1][0] / 2.0;
    R = Xs * Xs + Ys * Ys - P[2][0];
    if (R >= 0.0)
        R = std::sqrt(R);
    else
        MatChyba = 3;  // R keeps the negative square; the loop below yields zeros

    TMatice V;
    try {
        V.assign(11, std::vector<double>(1, 0.0));
    } catch (const std::exception&) {
        // Keeps an earlier code 3 rather than overwriting it.
        if (MatChyba == 0)
            MatChyba = 4;
        return;
    }
    // V0 to V5 encode the fitted circle x^2 + y^2 - 2 Xs x - 2 Ys y + Xs^2 + Ys^2 - R^2.
    V[0][0] = 1.0;
    V[1][0] = 0.0;
    V[2][0] = 1.0;
    V[3][0] = -2.0 * Xs;
    V[4][0] = -2.0 * Ys;
    V[5][0] = Xs * Xs + Ys * Ys - R * R;
    for (std::size_t i = 0; i < N; ++i) {
        const double x = Body[i][0], y = Body[i][1];
        // The line through the point and the centre: both (x, y) and (Xs, Ys) satisfy (y - Ys) u +
        // (Xs - x) v + x Ys - Xs y = 0. Example: a circle at the origin with R = 2 and the point
        // (3, 0) give intersections at x = 2 and x = -2, so the deviation is 1.
        V[6][0] = y - Ys;
        V[7][0] = Xs - x;
        V[8][0] = x * Ys - Xs * y;
        V[9][0] = x;
        V[10][0] = y;
        const double d = VzdalenostPruseciku(V);
        // Strictly greater keeps the first of equal deviations; NaN always wins.
        if (d > MaxChyba || std::isnan(d)) {
            MaxChyba = d;
            Index = static_cast<int>(i);
        }
    }
}

}  // namespace math
