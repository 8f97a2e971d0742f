/*
 * Tests NastavPohled, which places camera and target to frame a model for a preset view (top, two
 * sides, isometric, fit all) in orthographic or perspective mode, and ZoomKoleckem, which zooms by
 * mouse-wheel notches. The fixture builds a scene with a 200 × 100 × 50 box under a model group
 * and a camera aimed at a target in a separate group. The 800 × 600 viewport's smaller side, 600,
 * is the m of the focal-length and distance formulas checked below.
 */
#include "workbench/core/Pohled.h"

#include "scene/SceneObjects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace scene;

namespace {

// A scene like the window's: a box 0..200 x 0..100 x 0..50 under the model
// group, camera and target under an identity group.
struct ViewFixture : ::testing::Test {
    TScene sc;
    TDummyCube* model = new TDummyCube(&sc.Objects());
    TDummyCube* camGroup = new TDummyCube(&sc.Objects());
    TDummyCube* target = new TDummyCube(camGroup);
    TCamera* cam = new TCamera(camGroup);
    ViewFixture()
    {
        // Two nodes are enough to span the box from (0, 0, 0) to (200, 100, 50).
        auto* box = new TLines(model);
        box->AddNode(0, 0, 0);
        box->AddNode(200, 100, 50);
        cam->TargetObject = target;
        // Depth of view lies far beyond every camera distance these tests produce, the largest
        // being 10000.
        cam->DepthOfView = 1000000;
    }
    static float Dist(TVector3f a, TVector3f b)
    {
        TVector3f d = a - b;
        return std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    }
};

constexpr int W = 800, H = 600;  // m = 600

TEST_F(ViewFixture, TopViewOrthographic)
{
    cam->CameraStyle = csOrthogonal;
    core::NastavPohled(*cam, *target, *model, core::pohXY, W, H, true);
    // The target sits at the box's XY centre on the Z = 0 plane, with the camera 10000 straight
    // above.
    EXPECT_FLOAT_EQ(target->Position().X, 100);
    EXPECT_FLOAT_EQ(target->Position().Y, 50);
    EXPECT_FLOAT_EQ(target->Position().Z, 0);
    EXPECT_FLOAT_EQ(cam->Position().X, 100);
    EXPECT_FLOAT_EQ(cam->Position().Y, 50);
    EXPECT_FLOAT_EQ(cam->Position().Z, 10000);
    // 600 / 200 × 0.05 = 0.15: m over the box's 200 mm X extent.
    EXPECT_FLOAT_EQ(cam->FocalLength, 600.0f / 200.0f * 0.05f);
}

TEST_F(ViewFixture, OrthographicTargetsLieInTheCoordinatePlanes)
{
    core::NastavPohled(*cam, *target, *model, core::pohXZ, W, H, true);
    EXPECT_FLOAT_EQ(target->Position().Y, 0);
    EXPECT_FLOAT_EQ(cam->Position().Y, -10000);
    EXPECT_FLOAT_EQ(cam->FocalLength, 600.0f / 200.0f * 0.05f);
    core::NastavPohled(*cam, *target, *model, core::pohYZ, W, H, true);
    EXPECT_FLOAT_EQ(target->Position().X, 0);
    EXPECT_FLOAT_EQ(cam->Position().X, 10000);
    // The YZ view divides by the 100 mm Y extent, giving 0.3, while XY and XZ both use the 200 mm
    // X extent.
    EXPECT_FLOAT_EQ(cam->FocalLength, 600.0f / 100.0f * 0.05f);
}

TEST_F(ViewFixture, SideViewPerspectiveStandsOnPlusXAtDistanceQ)
{
    cam->FocalLength = 1000;
    core::NastavPohled(*cam, *target, *model, core::pohYZ, W, H, false);
    // F × 2 × 96 / (25.4 m) = 192000 / 15240 ≈ 12.598; multiplied by 1.01 and the 100 mm Y extent,
    // that gives q ≈ 1272.4.
    const float q = 1000.0f * 2 * 96 / (25.4f * 600) * 1.01f * 100.0f;
    EXPECT_FLOAT_EQ(target->Position().X, 0);  // the lowest X face
    EXPECT_FLOAT_EQ(target->Position().Y, 50);
    EXPECT_FLOAT_EQ(target->Position().Z, 25);
    EXPECT_GT(cam->Position().X, 0);
    EXPECT_NEAR(Dist(cam->Position(), target->Position()), q, q * 1e-5f);
    // In perspective the focal length stays as set; only the positions move.
    EXPECT_FLOAT_EQ(cam->FocalLength, 1000);
}

TEST_F(ViewFixture, IsometricFramesTheBoundingSphere)
{
    cam->FocalLength = 1000;
    core::NastavPohled(*cam, *target, *model, core::pohISO, W, H, false);
    const float diag = std::sqrt(200.0f * 200 + 100 * 100 + 50 * 50);
    // The box diagonal is √52500 ≈ 229.1, so q ≈ 12.598 × 229.1 ≈ 2886.
    const float q = 1000.0f * 2 * 96 / (25.4f * 600) * diag;
    EXPECT_FLOAT_EQ(target->Position().X, 100);
    EXPECT_FLOAT_EQ(target->Position().Y, 50);
    EXPECT_FLOAT_EQ(target->Position().Z, 25);
    EXPECT_NEAR(Dist(cam->Position(), target->Position()), q, q * 1e-5f);
    // Seen from -X, -Y and above, as the preset places it.
    TVector3f v = cam->Position() - target->Position();
    // v.X is negative, so a ratio of 2 makes Y negative too and -0.707 makes Z positive.
    EXPECT_NEAR(v.Y / v.X, 2.0f, 1e-4f);
    EXPECT_NEAR(v.Z / v.X, -0.707106781f, 1e-4f);
}

TEST_F(ViewFixture, FitKeepsTheCameraLineInPerspective)
{
    cam->FocalLength = 1000;
    // The camera starts on the +X line through the box's middle Y and Z.
    cam->SetPosition({500, 50, 25});
    core::NastavPohled(*cam, *target, *model, core::pohVse, W, H, false);
    EXPECT_FLOAT_EQ(target->Position().X, 100);
    TVector3f v = cam->Position() - target->Position();
    EXPECT_GT(v.X, 0);
    // After the fit the target is at the centre X and the camera stays on that line, with no Y or
    // Z offset.
    EXPECT_NEAR(v.Y, 0, 1e-2f);
    EXPECT_NEAR(v.Z, 0, 1e-2f);
}

TEST_F(ViewFixture, FitInOrthographicMovesOnlyTheTarget)
{
    cam->SetPosition({1, 2, 3});
    core::NastavPohled(*cam, *target, *model, core::pohVse, W, H, true);
    EXPECT_FLOAT_EQ(cam->Position().X, 1);
    EXPECT_FLOAT_EQ(cam->Position().Z, 3);
    EXPECT_FLOAT_EQ(target->Position().X, 100);
    EXPECT_GT(cam->FocalLength, 0);
}

TEST_F(ViewFixture, FlatObjectNeverDividesByZero)
{
    // A parentless group holding a single node has zero extent on every axis.
    TDummyCube flat(nullptr);
    auto* line = new TLines(&flat);
    line->AddNode(5, 5, 0);
    // Views 0 to 4 in both modes must give a finite focal length and position.
    for (int view = 0; view <= 4; ++view) {
        core::NastavPohled(*cam, *target, flat, view, W, H, true);
        EXPECT_TRUE(std::isfinite(cam->FocalLength)) << view;
        core::NastavPohled(*cam, *target, flat, view, W, H, false);
        EXPECT_TRUE(std::isfinite(cam->Position().X)) << view;
    }
}

TEST_F(ViewFixture, WheelZoomsByTheRatiosPerNotch)
{
    cam->CameraStyle = csPerspective;
    cam->SetPosition({0, -100, 0});
    target->SetPosition({0, 0, 0});
    core::ZoomKoleckem(*cam, -1, 120);
    // 120 is one notch: in perspective the distance to the target shrinks by 1.1 per notch, from
    // 100 to 90.91.
    EXPECT_NEAR(Dist(cam->Position(), target->Position()), 100 / 1.1f, 1e-3f);
    core::ZoomKoleckem(*cam, -1, 240);
    // 240 is two notches, a further factor of 1.21 = 1.1².
    EXPECT_NEAR(Dist(cam->Position(), target->Position()), 100 / 1.1f / 1.21f, 1e-3f);
    core::ZoomKoleckem(*cam, 1, 120);  // the other direction moves away
    EXPECT_NEAR(Dist(cam->Position(), target->Position()), 100 / 1.21f, 1e-3f);

    cam->CameraStyle = csOrthogonal;
    cam->FocalLength = 2;
    core::ZoomKoleckem(*cam, -1, 120);
    // Orthographic zoom scales FocalLength by 1.05 per notch, and by 1.1025 for two.
    EXPECT_FLOAT_EQ(cam->FocalLength, 2 * 1.05f);
    cam->FocalLength = 2;
    core::ZoomKoleckem(*cam, -1, 240);
    EXPECT_FLOAT_EQ(cam->FocalLength, 2 * 1.1025f);
}

}  // namespace
