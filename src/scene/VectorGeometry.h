// Single-precision vectors, 4 x 4 matrices and boxes of the scene layer.
// Matrices use the row-vector convention: a point is the row (x, y, z, 1)
// multiplied from the left, translations sit in the fourth row, and
// A * B applies A first. Stored row-major, a matrix is also the column-major
// array OpenGL expects, so it can be handed to it as it is.
#pragma once

#include <cmath>
#include <limits>

namespace scene {

struct TVector3f {
    float X = 0, Y = 0, Z = 0;
    float& operator[](int i) { return (&X)[i]; }
    float operator[](int i) const { return (&X)[i]; }
};

struct TVector4f {
    float X = 0, Y = 0, Z = 0, W = 0;
    float& operator[](int i) { return (&X)[i]; }
    float operator[](int i) const { return (&X)[i]; }
};

// Red, green, blue, alpha in 0..1.
using TColorVector = TVector4f;

// A Windows-style colour value $BBGGRR with the given alpha ($FF0000 is blue).
TColorVector ConvertWinColor(unsigned bgr, float alpha = 1.0f);

inline TVector3f AffineVectorMake(float x, float y, float z) { return {x, y, z}; }
inline TVector4f VectorMake(float x, float y, float z, float w = 1.0f) { return {x, y, z, w}; }
inline TVector3f AffineOf(const TVector4f& v) { return {v.X, v.Y, v.Z}; }
inline TVector4f PointOf(const TVector3f& v) { return {v.X, v.Y, v.Z, 1.0f}; }

inline TVector3f operator+(const TVector3f& a, const TVector3f& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline TVector3f operator-(const TVector3f& a, const TVector3f& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline TVector3f operator-(const TVector3f& a) { return {-a.X, -a.Y, -a.Z}; }
inline TVector3f operator*(const TVector3f& a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
inline bool operator==(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
inline bool operator==(const TVector4f& a, const TVector4f& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.W == b.W;
}

inline TVector3f VectorSubtract(const TVector3f& a, const TVector3f& b) { return a - b; }
inline TVector3f VectorAdd(const TVector3f& a, const TVector3f& b) { return a + b; }
inline float VectorDotProduct(const TVector3f& a, const TVector3f& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline TVector3f VectorCrossProduct(const TVector3f& a, const TVector3f& b)
{
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline float VectorLength(const TVector3f& a) { return std::sqrt(VectorDotProduct(a, a)); }
// Unit vector in the direction of a; the zero vector stays zero.
TVector3f VectorNormalize(const TVector3f& a);

struct TMatrix4f {
    float M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float* operator[](int r) { return M[r]; }
    const float* operator[](int r) const { return M[r]; }
    const float* Data() const { return &M[0][0]; }
    TVector3f Row3(int r) const { return {M[r][0], M[r][1], M[r][2]}; }
    void SetRow(int r, const TVector3f& v, float w)
    {
        M[r][0] = v.X; M[r][1] = v.Y; M[r][2] = v.Z; M[r][3] = w;
    }
};

bool operator==(const TMatrix4f& a, const TMatrix4f& b);
inline bool operator!=(const TMatrix4f& a, const TMatrix4f& b) { return !(a == b); }

const TMatrix4f& IdentityHmgMatrix();
// a * b: the transform a followed by b.
TMatrix4f MatrixMultiply(const TMatrix4f& a, const TMatrix4f& b);
inline TMatrix4f operator*(const TMatrix4f& a, const TMatrix4f& b) { return MatrixMultiply(a, b); }
// The inverse; a singular matrix gives the identity.
TMatrix4f MatrixInvert(const TMatrix4f& m);
TMatrix4f CreateTranslationMatrix(const TVector3f& t);
TMatrix4f CreateScaleMatrix(const TVector3f& s);
// Rotations by an angle in radians, in the row-vector convention (a positive
// angle turns +Y toward +Z, +Z toward +X, +X toward +Y respectively).
TMatrix4f CreateRotationMatrixX(float angle);
TMatrix4f CreateRotationMatrixY(float angle);
TMatrix4f CreateRotationMatrixZ(float angle);
// Rotation about an arbitrary unit axis through the origin (right-handed).
TMatrix4f CreateRotationMatrix(const TVector3f& axis, float angle);

// v * m with the full homogeneous row vector.
TVector4f VectorTransform(const TVector4f& v, const TMatrix4f& m);
// The point v (W = 1) * m; no division by W.
TVector3f VectorTransform(const TVector3f& v, const TMatrix4f& m);
// The direction v (W = 0) * m.
TVector3f VectorRotate(const TVector3f& v, const TMatrix4f& m);

// Axis-aligned box; empty while Min > Max (the default).
struct TAABB {
    TVector3f Min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::infinity()};
    TVector3f Max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()};
    bool IsEmpty() const { return Min.X > Max.X || Min.Y > Max.Y || Min.Z > Max.Z; }
    void Include(const TVector3f& p);
    void Include(const TAABB& b);
    TVector3f Center() const { return (Min + Max) * 0.5f; }
    TVector3f Size() const { return Max - Min; }
};

// The box of the eight corners of b after the transform m (empty stays empty).
TAABB TransformBox(const TAABB& b, const TMatrix4f& m);

}  // namespace scene
