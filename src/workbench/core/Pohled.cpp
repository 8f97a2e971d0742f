/*
 * Frames an object in the 3D view and zooms it with the wheel. NastavPohled measures the object's
 * box along the chosen view and derives either a camera distance q (perspective) or a focal length
 * (orthographic). It then places the target, and for the axis views and the isometric one also
 * places the camera. In perspective it finally rescales the camera-to-target distance to q.
 * ZoomKoleckem scales that distance or the focal length per wheel notch.
 */
#include "workbench/core/Pohled.h"

#include <algorithm>
#include <cmath>

namespace core {

using scene::TVector3f;

namespace {

float Extent(float v)
{
    // Zero, negative, NaN or infinite extents become 1, so the divisions below always get a
    // positive, finite divisor.
    return (std::isfinite(v) && v > 0.0f) ? v : 1.0f;
}

}  // namespace

void NastavPohled(scene::TCamera& camera, scene::TBaseSceneObject& target, const scene::TBaseSceneObject& obj,
                  int pohled, int W, int H, bool orto)
{
    // m is at least 1, so a view with zero width or height still gives a finite q.
    const float m = static_cast<float>(std::max(1, std::min(W, H)));
    float q = camera.FocalLength * 2.0f * 96.0f / (25.4f * m);

    scene::TAABB B = obj.BoundingBoxAbsolute(true);
    if (B.IsEmpty()) {
        // Nothing to frame: a unit box at the object's position.
        TVector3f p = obj.AbsolutePosition();
        B.Include(p);
    }
    const TVector3f d = B.Size();
    const TVector3f C = B.Center();

    float g = 0.0f;
    float r2 = 0.0f;  // 2r, the bounding sphere's diameter
    TVector3f sphereCentre = C;
    // The test relies on the three axis views being numbered no higher than pohYZ.
    if (pohled <= pohYZ) {
        if (pohled == pohXY) g = std::max(d.X, d.Y);
        else if (pohled == pohXZ) g = std::max(d.X, d.Z);
        else g = std::max(d.Y, d.Z);
        g = Extent(g);
        // Uses the larger of the two extents across the view, plus 1%. Example: a 40 × 20 XY
        // footprint gives g 40, and q is multiplied by 40.4.
        q = q * 1.01f * g;
    } else {
        scene::TAABB box = B;
        // pohVse takes the sphere of the object's local box and transforms its centre to world
        // space. A rotated object is then framed by its own box, not by its larger world-aligned
        // box.
        if (pohled == pohVse) {
            box = obj.BoundingBoxLocal(true);
            if (box.IsEmpty()) box = B;
        }
        const TVector3f s = box.Size();
        r2 = Extent(std::sqrt(s.X * s.X + s.Y * s.Y + s.Z * s.Z));
        sphereCentre = box.Center();
        if (pohled == pohVse) sphereCentre = scene::VectorTransform(sphereCentre, obj.AbsoluteMatrix());
        q = q * r2;
    }

    // Example: m 800 and g 40 give a focal length of 800 / 40 × 0.05 = 1.
    if (orto) camera.FocalLength = (pohled <= pohYZ) ? m / g * 0.05f : m / r2 * 0.05f;

    TVector3f t, c;
    TVector3f dir{0, 1, 0}, up{0, 0, 1};
    bool placeCamera = true;
    switch (pohled) {
    case pohXY:
        t = orto ? TVector3f{C.X, C.Y, 0.0f} : TVector3f{C.X, C.Y, B.Max.Z};
        c = orto ? TVector3f{C.X, C.Y, 10000.0f} : t + TVector3f{0.0f, 0.001f, 10000.0f};
        dir = {0, 0, -1};
        up = {0, 1, 0};
        break;
    case pohXZ:
        t = orto ? TVector3f{C.X, 0.0f, C.Z} : TVector3f{C.X, B.Min.Y, C.Z};
        c = orto ? TVector3f{C.X, -10000.0f, C.Z} : t + TVector3f{0.0f, -10000.0f, 0.0f};
        dir = {0, 1, 0};
        up = {0, 0, 1};
        break;
    case pohYZ:
        t = orto ? TVector3f{0.0f, C.Y, C.Z} : TVector3f{B.Min.X, C.Y, C.Z};
        c = orto ? TVector3f{10000.0f, C.Y, C.Z} : t + TVector3f{10000.0f, 0.0f, 0.0f};
        dir = {-1, 0, 0};
        up = {0, 0, 1};
        break;
    case pohISO:
        t = sphereCentre;
        c = t + TVector3f{-10000.0f, -20000.0f, 7071.06781f};
        break;
    default:
        t = sphereCentre;
        placeCamera = false;
        break;
    }
    target.SetPosition(t);
    if (placeCamera) {
        camera.SetDirection(dir);
        camera.SetUp(up);
        camera.SetPosition(c);
    }
    if (!orto) {
        TVector3f v = camera.AbsolutePosition() - target.AbsolutePosition();
        float L = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
        // Moves the camera along its current line to the target until the distance is q. At L = 0
        // the direction is undefined, so the camera stays where it is.
        if (L != q && L > 0.0f) camera.SetPosition(target.AbsolutePosition() + v * (q / L));
    }
}

void ZoomKoleckem(scene::TCamera& camera, int SmerZoom, int WheelDelta)
{
    // 120 wheel units count as one notch. Example: WheelDelta 240 with SmerZoom 1 passes 1.1² =
    // 1.21 to AdjustDistanceToTarget, or multiplies the orthographic focal length by 1.05⁻².
    const double notches = static_cast<double>(WheelDelta) / 120.0;
    if (camera.CameraStyle == scene::csPerspective)
        camera.AdjustDistanceToTarget(static_cast<float>(std::pow(1.1, SmerZoom * notches)));
    else
        camera.FocalLength = static_cast<float>(camera.FocalLength * std::pow(1.05, -SmerZoom * notches));
}

}  // namespace core
