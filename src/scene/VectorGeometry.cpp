/*
 * Implements the row-vector maths declared in the header. Products and transforms read matrix
 * columns, the builders put translation in the fourth row and transpose the textbook axis-angle
 * rotation, inversion runs in double precision, and boxes are transformed corner by corner.
 */
#include "scene/VectorGeometry.h"

#include <algorithm>

namespace scene {

TColorVector ConvertWinColor(unsigned bgr, float alpha)
{
    // The low byte is red: 0x0000FF gives (1, 0, 0, alpha).
    return {(bgr & 0xFF) / 255.0f, ((bgr >> 8) & 0xFF) / 255.0f, ((bgr >> 16) & 0xFF) / 255.0f, alpha};
}

TVector3f VectorNormalize(const TVector3f& a)
{
    float len = VectorLength(a);
    // An infinite or NaN length returns the input unchanged rather than scaling by its reciprocal.
    if (len == 0.0f || !std::isfinite(len))
        return len == 0.0f ? TVector3f{0, 0, 0} : a;
    return a * (1.0f / len);
}

bool operator==(const TMatrix4f& a, const TMatrix4f& b)
{
    // Exact element comparison: a NaN entry makes matrices unequal, while 0 and -0 compare equal.
    return std::equal(a.Data(), a.Data() + 16, b.Data());
}

const TMatrix4f& IdentityHmgMatrix()
{
    static const TMatrix4f identity;
    return identity;
}

TMatrix4f MatrixMultiply(const TMatrix4f& a, const TMatrix4f& b)
{
    TMatrix4f r;
    // Row i of a times column j of b, so v * (a * b) equals (v * a) * b.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.M[i][j] = a.M[i][0] * b.M[0][j] + a.M[i][1] * b.M[1][j] + a.M[i][2] * b.M[2][j] + a.M[i][3] * b.M[3][j];
    return r;
}

TMatrix4f MatrixInvert(const TMatrix4f& m)
{
    // Gauss-Jordan in double precision with partial pivoting.
    double a[4][8];
    // Builds the augmented [m | I]; once the left half is reduced to I, the right half holds the
    // inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.M[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Takes the row with the largest magnitude in column c as the pivot, to limit rounding.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        // A pivot below 1e-30 counts as singular: an all-zero matrix returns the identity.
        if (std::abs(a[p][c]) < 1e-30) return TMatrix4f{};
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        double inv = 1.0 / a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] *= inv;
        // Clears column c in the rows above as well as below, so no back-substitution is needed.
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    TMatrix4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.M[i][j] = static_cast<float>(a[i][j + 4]);
    return r;
}

TMatrix4f CreateTranslationMatrix(const TVector3f& t)
{
    TMatrix4f r;
    r.M[3][0] = t.X; r.M[3][1] = t.Y; r.M[3][2] = t.Z;
    return r;
}

TMatrix4f CreateScaleMatrix(const TVector3f& s)
{
    TMatrix4f r;
    r.M[0][0] = s.X; r.M[1][1] = s.Y; r.M[2][2] = s.Z;
    return r;
}

TMatrix4f CreateRotationMatrixX(float angle)
{
    TMatrix4f r;
    float c = std::cos(angle), s = std::sin(angle);
    r.M[1][1] = c; r.M[1][2] = s;
    r.M[2][1] = -s; r.M[2][2] = c;
    return r;
}

TMatrix4f CreateRotationMatrixY(float angle)
{
    TMatrix4f r;
    float c = std::cos(angle), s = std::sin(angle);
    r.M[0][0] = c; r.M[0][2] = -s;
    r.M[2][0] = s; r.M[2][2] = c;
    return r;
}

TMatrix4f CreateRotationMatrixZ(float angle)
{
    TMatrix4f r;
    float c = std::cos(angle), s = std::sin(angle);
    r.M[0][0] = c; r.M[0][1] = s;
    r.M[1][0] = -s; r.M[1][1] = c;
    return r;
}

TMatrix4f CreateRotationMatrix(const TVector3f& axisIn, float angle)
{
    // A zero axis stays zero, which leaves c on the diagonal and zeros elsewhere.
    TVector3f a = VectorNormalize(axisIn);
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Column-vector rotation R; the row-vector form is its transpose.
    float R[3][3] = {{t * a.X * a.X + c, t * a.X * a.Y - s * a.Z, t * a.X * a.Z + s * a.Y},
                     {t * a.X * a.Y + s * a.Z, t * a.Y * a.Y + c, t * a.Y * a.Z - s * a.X},
                     {t * a.X * a.Z - s * a.Y, t * a.Y * a.Z + s * a.X, t * a.Z * a.Z + c}};
    TMatrix4f r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.M[i][j] = R[j][i];
    return r;
}

TVector4f VectorTransform(const TVector4f& v, const TMatrix4f& m)
{
    TVector4f r;
    for (int j = 0; j < 4; ++j) r[j] = v.X * m.M[0][j] + v.Y * m.M[1][j] + v.Z * m.M[2][j] + v.W * m.M[3][j];
    return r;
}

TVector3f VectorTransform(const TVector3f& v, const TMatrix4f& m)
{
    // W is taken as 1, so the fourth row adds the translation.
    return {v.X * m.M[0][0] + v.Y * m.M[1][0] + v.Z * m.M[2][0] + m.M[3][0],
            v.X * m.M[0][1] + v.Y * m.M[1][1] + v.Z * m.M[2][1] + m.M[3][1],
            v.X * m.M[0][2] + v.Y * m.M[1][2] + v.Z * m.M[2][2] + m.M[3][2]};
}

TVector3f VectorRotate(const TVector3f& v, const TMatrix4f& m)
{
    return {v.X * m.M[0][0] + v.Y * m.M[1][0] + v.Z * m.M[2][0],
            v.X * m.M[0][1] + v.Y * m.M[1][1] + v.Z * m.M[2][1],
            v.X * m.M[0][2] + v.Y * m.M[1][2] + v.Z * m.M[2][2]};
}

void TAABB::Include(const TVector3f& p)
{
    // On an empty box the first point sets both Min and Max to itself, since every coordinate
    // beats the infinities.
    Min.X = std::min(Min.X, p.X); Min.Y = std::min(Min.Y, p.Y); Min.Z = std::min(Min.Z, p.Z);
    Max.X = std::max(Max.X, p.X); Max.Y = std::max(Max.Y, p.Y); Max.Z = std::max(Max.Z, p.Z);
}

void TAABB::Include(const TAABB& b)
{
    // An empty box's corners can be infinite, and including them would stretch this box to
    // infinity.
    if (b.IsEmpty()) return;
    Include(b.Min);
    Include(b.Max);
}

TAABB TransformBox(const TAABB& b, const TMatrix4f& m)
{
    TAABB r;
    if (b.IsEmpty()) return r;
    // Bits 0, 1 and 2 of i pick Max or Min on X, Y and Z: i = 5 gives (Max.X, Min.Y, Max.Z).
    for (int i = 0; i < 8; ++i)
        r.Include(VectorTransform(TVector3f{(i & 1) ? b.Max.X : b.Min.X, (i & 2) ? b.Max.Y : b.Min.Y,
                                            (i & 4) ? b.Max.Z : b.Min.Z}, m));
    return r;
}

}  // namespace scene
