// The camera and the projection model of the viewer, with the conversions
// between window and world coordinates. Window coordinates are pixels with
// X to the right and Y upward from the bottom edge (a widget's H - y).
//
// Projection model, with m = the smaller of the view's width and height:
// - perspective: the smaller side spans a view angle whose half has the
//   tangent 25.4 * m / (384 * FocalLength); the frustum is that of a lens of
//   twice FocalLength (mm) before a picture of m pixels at 96 pixels per
//   inch. A sphere of radius r seen from FocalLength * 2 * 96 / (25.4 * m) * 2r
//   therefore just fills the smaller side, and a width g seen from that
//   factor times 1.01 g fills 99 % of it. A larger window shows more of the
//   scene at the same size in pixels.
// - orthographic: one millimetre is 20 * FocalLength pixels, so a
//   FocalLength of m / g * 0.05 makes the width g fill the smaller side.
// Near and far planes enclose the scene's box (TViewerBuffer::SceneBox) along
// the viewing direction with a margin, so that the depth buffer resolves the
// scene finely whatever DepthOfView says. In perspective the near plane lies
// at the nearest point of the box in front of the eye, never nearer than a
// thousandth of the far plane: depth resolution falls with the near plane's
// distance, and a camera inside the box would bring it to the eye. Until the
// box is known the near plane lies at a thousandth of the camera's distance
// to its target (perspective) or at -DepthOfView (orthographic), the far
// plane at DepthOfView.
#pragma once

#include "scene/SceneObjects.h"

namespace scene {

enum TCameraStyle { csPerspective, csOrthogonal };

class TCamera : public TBaseSceneObject {
public:
    using TBaseSceneObject::TBaseSceneObject;

    TCameraStyle CameraStyle = csPerspective;
    float FocalLength = 50.0f;
    float DepthOfView = 100.0f;
    // The object looked at (not owned). Without one the camera looks along
    // its Direction.
    TBaseSceneObject* TargetObject = nullptr;

    // World position of the point looked at.
    TVector3f TargetPosition() const;
    // Unit viewing direction, world coordinates.
    TVector3f ViewDirection() const;
    // Unit up vector perpendicular to the viewing direction, world coordinates.
    TVector3f ViewUp() const;
    // World-to-eye matrix (eye looks along -Z, up is +Y).
    TMatrix4f ViewMatrix() const;

    // Multiplies the distance to the target by ratio.
    void AdjustDistanceToTarget(float ratio);
    // Orbits about the target like a turntable: turn (degrees) about the
    // world Z axis through the target, pitch (degrees) about the camera's
    // right axis. Signs follow a "grab the scene" feel for the window's
    // previous-minus-new pointer deltas: positive turn moves the camera to
    // its right, positive pitch moves it downward.
    void MoveAroundTarget(float pitchDelta, float turnDelta);
    // The same orbit about the camera's own up and right axes (a trackball:
    // no axis is kept vertical).
    void MoveAllAroundTarget(float pitchDelta, float turnDelta);
    // Turns the up vector about the viewing direction (degrees, clockwise
    // as seen by the camera for positive angles).
    void Roll(float angle);

private:
    void Orbit(const TVector3f& turnAxis, float pitchDelta, float turnDelta);
};

// The viewer's projection state: its size and camera, and the conversions.
class TViewerBuffer {
public:
    TCamera* Camera = nullptr;
    int Width = 1, Height = 1;
    // World box of everything drawn; empty when not known.
    TAABB SceneBox;

    // Eye-to-clip matrix (row-vector convention) for the current size.
    TMatrix4f ProjectionMatrix() const;
    // World-to-clip.
    TMatrix4f ViewProjectionMatrix() const;
    void NearFar(float& zNear, float& zFar) const;
    // How fast window depth (0 near .. 1 far) changes across the world plane
    // through point with the given normal: the length of its gradient per
    // window pixel, the same everywhere on the plane. Infinite for a plane
    // seen edge on.
    double DepthSlope(const TVector3f& point, const TVector3f& normal) const;

    // Window point (X, Y up, depth 0 near .. 1 far) of a world point.
    TVector3f WorldToScreen(const TVector3f& world) const;
    // World point of a window point with depth.
    TVector3f ScreenToWorld(const TVector3f& screen) const;
    // Unit direction of the ray from the eye through the window point
    // (the viewing direction in the orthographic style).
    TVector3f ScreenToVector(float x, float y) const;
    // The world point under the window point on the plane through the
    // camera perpendicular to the view, so that a pick ray from there along
    // the viewing direction meets everything in front of the camera.
    TVector3f OrthoScreenToWorld(float x, float y) const;
};

}  // namespace scene
