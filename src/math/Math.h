// Numeric kernel: dense matrices of reals with row operations, products,
// Gauss-Jordan inverse and least squares, and the least-squares circle fit.
//
// Nothing here throws or talks to the user. Failures set the sticky code
// MatChyba; while it is non-zero every routine returns at once and leaves its
// outputs alone, so a caller can run a whole computation and test the code
// once at the end. Only the caller clears it.
#pragma once

#include <cstdint>
#include <vector>

namespace math {

// Rows of reals, M[r][c], both indices from 0. Rectangular by construction.
using TMatice = std::vector<std::vector<double>>;

// 0 no error; 2 no usable pivot / vanishing leading coefficient; 3 negative
// discriminant or squared radius; 4 out of memory; 10 bad size requested;
// 11 unusable operand (empty, ragged, mismatched dimensions); 12 singular
// after elimination; 13 row number out of range.
extern std::uint8_t MatChyba;

// M := Rows x Cols zeros.
void NulovaMatice(TMatice& M, int Rows, int Cols);
// B := A.
void KopirujMatici(const TMatice& A, TMatice& B);
// Row numbers are 1-based. Row Cil += k * row Zdroj.
void PrictiRadek(int Zdroj, int Cil, TMatice& M, double k);
// Row Radek *= k.
void NasobRadek(int Radek, TMatice& M, double k);
// C := A B.
void NasobMatice(const TMatice& A, const TMatice& B, TMatice& C);
// C := A^T B.
void NasobTranspMatice(const TMatice& A, const TMatice& B, TMatice& C);
// U := A in upper-triangular form, forward elimination without row swaps;
// a missing pivot is error 2 and U keeps the partial elimination. A and U
// may be the same matrix.
void GaussovaEliminace(const TMatice& A, TMatice& U);
// B := A^-1. B must already have A's dimensions; A and B may be the same.
void InverzniMatice(const TMatice& A, TMatice& B);
// x := (A^T A)^-1 A^T b, the least-squares solution of A x = b.
void NejmensiCtverce(const TMatice& A, const TMatice& b, TMatice& x);

// sqrt(a^2 + b^2), formed directly.
double Prepona(double a, double b);
// Real roots of a x^2 + b x + c = 0; x1 takes the root with +sqrt.
bool KvadratickaRovnice(double& x1, double& x2, double a, double b, double c);
// V is an 11 x 1 column: a conic V0 x^2 + V1 xy + V2 y^2 + V3 x + V4 y + V5,
// a line V6 x + V7 y + V8 and a point (V9, V10). Returns the distance from
// the point to the nearer intersection of the line with the conic, 0 on error.
double VzdalenostPruseciku(const TMatice& V);
// Fits a circle through the N x 2 points of Body (N >= 3): centre (Xs, Ys),
// radius R, the largest radial deviation MaxChyba and the row it occurs at.
// Test MatChyba before using any output.
void ProlozKruznici(const TMatice& Body, double& Xs, double& Ys, double& R,
                    double& MaxChyba, int& Index);

}  // namespace math
