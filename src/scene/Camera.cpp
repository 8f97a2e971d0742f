#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace scene {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

TVector3f ParentLocalDirection(const TBaseSceneObject& o, const TVector3f& worldDir)
{
    return o.Parent() ? VectorRotate(worldDir, o.Parent()->InvAbsoluteMatrix()) : worldDir;
}
}  // namespace

// ---------------------------------------------------------------- camera

TVector3f TCamera::TargetPosition() const
{
    if (TargetObject) return TargetObject->AbsolutePosition();
    return AbsolutePosition() + ViewDirection();
}

TVector3f TCamera::ViewDirection() const
{
    if (TargetObject) {
        TVector3f d = TargetObject->AbsolutePosition() - AbsolutePosition();
        if (VectorLength(d) > 0) return VectorNormalize(d);
    }
    TVector3f d = VectorNormalize(AbsoluteMatrix().Row3(2));
    return VectorLength(d) > 0 ? d : TVector3f{0, 0, -1};
}

TVector3f TCamera::ViewUp() const
{
    const TVector3f f = ViewDirection();
    TVector3f up = VectorNormalize(AbsoluteMatrix().Row3(1));
    TVector3f u = up - f * VectorDotProduct(f, up);
    if (VectorLength(u) < 1e-6f) {
        // Up along the view: fall back to a world axis across it.
        TVector3f alt = std::abs(f.Z) < 0.9f ? TVector3f{0, 0, 1} : TVector3f{0, 1, 0};
        u = alt - f * VectorDotProduct(f, alt);
    }
    return VectorNormalize(u);
}

TMatrix4f TCamera::ViewMatrix() const
{
    const TVector3f e = AbsolutePosition(), f = ViewDirection(), u = ViewUp();
    const TVector3f r = VectorCrossProduct(f, u);
    TMatrix4f m;
    for (int i = 0; i < 3; ++i) {
        m.M[i][0] = r[i];
        m.M[i][1] = u[i];
        m.M[i][2] = -f[i];
        m.M[i][3] = 0;
    }
    m.M[3][0] = -VectorDotProduct(e, r);
    m.M[3][1] = -VectorDotProduct(e, u);
    m.M[3][2] = VectorDotProduct(e, f);
    m.M[3][3] = 1;
    return m;
}

void TCamera::AdjustDistanceToTarget(float ratio)
{
    const TVector3f t = TargetPosition();
    SetAbsolutePosition(t + (AbsolutePosition() - t) * ratio);
}

void TCamera::Orbit(const TVector3f& turnAxis, float pitchDelta, float turnDelta)
{
    const TVector3f t = TargetPosition();
    const TVector3f v = AbsolutePosition() - t;
    const TVector3f f = ViewDirection(), u = ViewUp();
    const TVector3f r = VectorCrossProduct(f, u);
    const TMatrix4f rot = CreateRotationMatrix(r, pitchDelta * kDegToRad) *
                          CreateRotationMatrix(turnAxis, turnDelta * kDegToRad);
    const TVector3f v2 = VectorRotate(v, rot);
    const TVector3f u2 = VectorRotate(u, rot);
    SetAbsolutePosition(t + v2);
    if (VectorLength(v2) > 0) SetDirection(ParentLocalDirection(*this, -v2));
    SetUp(ParentLocalDirection(*this, u2));
}

void TCamera::MoveAroundTarget(float pitchDelta, float turnDelta)
{
    Orbit({0, 0, 1}, pitchDelta, turnDelta);
}

void TCamera::MoveAllAroundTarget(float pitchDelta, float turnDelta)
{
    Orbit(ViewUp(), pitchDelta, turnDelta);
}

void TCamera::Roll(float angle)
{
    const TVector3f u = VectorRotate(ViewUp(), CreateRotationMatrix(ViewDirection(), angle * kDegToRad));
    SetUp(ParentLocalDirection(*this, u));
}

// ---------------------------------------------------------------- viewer buffer

namespace {

// Depth range of the box along the view: the smallest and largest distance
// of its corners from the eye along the viewing direction, in double
// precision. False for an empty box or one with corners beyond the reals.
bool BoxDepths(const TAABB& b, const TVector3f& eye, const TVector3f& dir, double& dMin, double& dMax)
{
    if (b.IsEmpty()) return false;
    dMin = std::numeric_limits<double>::infinity();
    dMax = -dMin;
    for (int k = 0; k < 8; ++k) {
        const double c[3] = {k & 1 ? b.Max.X : b.Min.X, k & 2 ? b.Max.Y : b.Min.Y, k & 4 ? b.Max.Z : b.Min.Z};
        const double d = (c[0] - eye.X) * dir.X + (c[1] - eye.Y) * dir.Y + (c[2] - eye.Z) * dir.Z;
        if (!std::isfinite(d)) return false;
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
    }
    return true;
}

}  // namespace

void TViewerBuffer::NearFar(float& zNear, float& zFar) const
{
    double dMin = 0, dMax = 0;
    const bool perspective = Camera && Camera->CameraStyle != csOrthogonal;
    if (Camera && BoxDepths(SceneBox, Camera->AbsolutePosition(), Camera->ViewDirection(), dMin, dMax) &&
        (!perspective || dMax > 0)) {
        // The margin covers the rounding of the transforms and the corners.
        const double margin = 0.02 * (dMax - dMin) + 1e-4 * std::max(std::abs(dMin), std::abs(dMax)) + 1e-3;
        double f = dMax + margin, n = dMin - margin;
        // Behind the eye nothing is seen; a near plane too close to it would
        // waste the depth buffer's resolution on what lies before the scene.
        if (perspective) n = std::max(n, f * 1e-3);
        if (std::isfinite(static_cast<float>(f)) && static_cast<float>(n) < static_cast<float>(f)) {
            zNear = static_cast<float>(n);
            zFar = static_cast<float>(f);
            return;
        }
    }
    const float depth = Camera ? std::max(Camera->DepthOfView, 1e-3f) : 100.0f;
    if (Camera && Camera->CameraStyle == csOrthogonal) {
        zNear = -depth;
        zFar = depth;
        return;
    }
    float dist = Camera ? VectorLength(Camera->TargetPosition() - Camera->AbsolutePosition()) : 1.0f;
    zNear = std::clamp(dist / 1000.0f, depth * 1e-7f, depth * 0.5f);
    zFar = depth;
}

TMatrix4f TViewerBuffer::ProjectionMatrix() const
{
    const float w = static_cast<float>(std::max(Width, 1)), h = static_cast<float>(std::max(Height, 1));
    const float focal = Camera && Camera->FocalLength > 0 ? Camera->FocalLength : 50.0f;
    float n, f;
    NearFar(n, f);
    TMatrix4f p;
    if (Camera && Camera->CameraStyle == csOrthogonal) {
        const float hw = w / 2 / (20 * focal), hh = h / 2 / (20 * focal);
        p.M[0][0] = 1 / hw;
        p.M[1][1] = 1 / hh;
        p.M[2][2] = -2 / (f - n);
        p.M[3][2] = -(f + n) / (f - n);
    } else {
        const float tx = 25.4f * w / (384 * focal), ty = 25.4f * h / (384 * focal);
        p.M[0][0] = 1 / tx;
        p.M[1][1] = 1 / ty;
        p.M[2][2] = -(f + n) / (f - n);
        p.M[2][3] = -1;
        p.M[3][2] = -2 * n * (f / (f - n));  // no overflow for distant scenes
        p.M[3][3] = 0;
    }
    return p;
}

double TViewerBuffer::DepthSlope(const TVector3f& point, const TVector3f& normal) const
{
    // The plane in eye coordinates, n.x + d = 0; window depth is an affine
    // function of the window position over it.
    const TMatrix4f v = Camera ? Camera->ViewMatrix() : TMatrix4f{};
    const TVector3f e = VectorTransform(point, v), n = VectorRotate(normal, v);
    const double d = -(double(n.X) * e.X + double(n.Y) * e.Y + double(n.Z) * e.Z);
    const TMatrix4f p = ProjectionMatrix();
    // Normalized depth per normalized X and Y: orthographic depth is
    // p22 * z + p32; perspective depth is -p22 + p32 / -z, and 1 / -z is
    // affine in X and Y over the plane.
    const bool ortho = Camera && Camera->CameraStyle == csOrthogonal;
    const double k = ortho ? -double(p.M[2][2]) / n.Z : -double(p.M[3][2]) / d;
    const double gx = k * n.X / p.M[0][0], gy = k * n.Y / p.M[1][1];
    // Window depth is half the normalized one, a window pixel 2 / size of it.
    const double slope = std::hypot(gx / std::max(Width, 1), gy / std::max(Height, 1));
    return std::isnan(slope) ? std::numeric_limits<double>::infinity() : slope;
}

TMatrix4f TViewerBuffer::ViewProjectionMatrix() const
{
    return Camera ? Camera->ViewMatrix() * ProjectionMatrix() : ProjectionMatrix();
}

TVector3f TViewerBuffer::WorldToScreen(const TVector3f& world) const
{
    TVector4f c = VectorTransform(PointOf(world), ViewProjectionMatrix());
    if (c.W == 0) c.W = 1e-30f;
    return {(c.X / c.W + 1) / 2 * Width, (c.Y / c.W + 1) / 2 * Height, (c.Z / c.W + 1) / 2};
}

TVector3f TViewerBuffer::ScreenToWorld(const TVector3f& screen) const
{
    const TVector4f ndc{2 * screen.X / std::max(Width, 1) - 1, 2 * screen.Y / std::max(Height, 1) - 1,
                        2 * screen.Z - 1, 1};
    TVector4f w = VectorTransform(ndc, MatrixInvert(ViewProjectionMatrix()));
    if (w.W == 0) w.W = 1e-30f;
    return {w.X / w.W, w.Y / w.W, w.Z / w.W};
}

TVector3f TViewerBuffer::ScreenToVector(float x, float y) const
{
    if (Camera && Camera->CameraStyle == csOrthogonal) return Camera->ViewDirection();
    const TVector3f eye = Camera ? Camera->AbsolutePosition() : TVector3f{};
    return VectorNormalize(ScreenToWorld({x, y, 1}) - eye);
}

TVector3f TViewerBuffer::OrthoScreenToWorld(float x, float y) const
{
    if (!Camera) return {};
    const float focal = Camera->FocalLength > 0 ? Camera->FocalLength : 50.0f;
    const TVector3f f = Camera->ViewDirection(), u = Camera->ViewUp();
    const TVector3f r = VectorCrossProduct(f, u);
    const float ex = (x - Width / 2.0f) / (20 * focal), ey = (y - Height / 2.0f) / (20 * focal);
    return Camera->AbsolutePosition() + r * ex + u * ey;
}

}  // namespace scene
