#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/VectorFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace scene;

namespace {

constexpr float kPi = 3.14159265f;

void ExpectNear(const TVector3f& a, const TVector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.X, b.X, eps);
    EXPECT_NEAR(a.Y, b.Y, eps);
    EXPECT_NEAR(a.Z, b.Z, eps);
}

// The placement product of a model: T(c) Rx Ry Rz S, with the position in the
// scale matrix's fourth row.
TMatrix4f Placement(TVector3f c, TVector3f rotDeg, TVector3f scale, TVector3f pos)
{
    TMatrix4f st = CreateScaleMatrix(scale);
    st.SetRow(3, pos, 1);
    return CreateTranslationMatrix(c) * CreateRotationMatrixX(rotDeg.X * kPi / 180) *
           CreateRotationMatrixY(rotDeg.Y * kPi / 180) * CreateRotationMatrixZ(rotDeg.Z * kPi / 180) * st;
}

TMeshObject* UnitCube(TBaseMesh& mesh)
{
    auto* mo = TMeshObject::CreateOwned(mesh.MeshObjects);
    const TVector3f p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int f[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (auto& t : f) mo->Vertices.Add(p[t[0]], p[t[1]], p[t[2]]);
    return mo;
}

struct TCounted : TDummyCube {
    static int Alive;
    explicit TCounted(TBaseSceneObject* parent) : TDummyCube(parent) { ++Alive; }
    ~TCounted() override { --Alive; }
};
int TCounted::Alive = 0;

}  // namespace

TEST(Transform, RotationsTurnAxesAsPlacementNeeds)
{
    struct {
        TVector3f Rot, In, Out;
    } cases[] = {
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // +Y onto +Z
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // +Z onto +X
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // +X onto +Y
        {{90, 0, 90}, {0, 1, 0}, {0, 0, 1}},  // X first, then Z
        {{90, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& k : cases)
        ExpectNear(VectorTransform(k.In, Placement({}, k.Rot, {1, 1, 1}, {})), k.Out);
}

TEST(Transform, GroupMatrixPlacesMeshVertices)
{
    TDummyCube root;
    auto* group = root.AddNewChild<TDummyCube>();
    auto* mesh = group->AddNewChild<TFreeForm>();
    const TVector3f c{5, 7, 0};
    mesh->SetPosition(-c.X, -c.Y, 0);
    // Rotation with unequal scale: the matrix is kept exactly, skew and all.
    const TVector3f rot{30, 0, 45}, scale{2, 1, 3}, pos{10, 20, 1};
    group->SetAbsoluteMatrix(Placement(c, rot, scale, pos));
    const TVector3f v{1, 2, 3};
    const TVector3f expect = VectorTransform(v, Placement({}, rot, scale, pos));
    ExpectNear(mesh->LocalToAbsolute(v), expect);
    ExpectNear(mesh->AbsoluteToLocal(expect), v);
    const TVector4f h = mesh->LocalToAbsolute(TVector4f{1, 2, 3, 1});
    ExpectNear(AffineOf(h), expect);
    // Moving the group afterwards shifts it without touching the rest.
    group->SetPosition(group->Position() + TVector3f{1, 0, 0});
    ExpectNear(mesh->LocalToAbsolute(v), expect + TVector3f{1, 0, 0});
    ExpectNear(group->Scale(), {VectorLength(group->Matrix().Row3(0)), VectorLength(group->Matrix().Row3(1)),
                                VectorLength(group->Matrix().Row3(2))});
}

TEST(Transform, DirectionUpScaleBuildTheMatrix)
{
    TBaseSceneObject o;
    o.SetDirection({1, 0, 0});
    o.SetScale(2, 3, 4);
    o.SetPosition(1, 1, 1);
    // Local Z runs along Direction, local Y along Up.
    ExpectNear(o.LocalToAbsolute(TVector3f{0, 0, 1}), {5, 1, 1});
    ExpectNear(o.LocalToAbsolute(TVector3f{0, 1, 0}), {1, 4, 1});
    ExpectNear(o.Up(), {0, 1, 0});
    // A parent's transform composes.
    TBaseSceneObject parent;
    o.SetParent(&parent);
    parent.SetPosition(0, 0, 10);
    ExpectNear(o.AbsolutePosition(), {1, 1, 11});
    o.SetAbsolutePosition({0, 0, 0});
    ExpectNear(o.Position(), {0, 0, -10});
    o.SetParent(nullptr);
}

TEST(Boxes, WorldAndLocalBoxesWithChildren)
{
    TDummyCube root;
    auto* group = root.AddNewChild<TDummyCube>();
    auto* mesh = group->AddNewChild<TFreeForm>();
    UnitCube(*mesh);
    mesh->SetPosition(-0.5f, -0.5f, 0);
    group->SetAbsoluteMatrix(Placement({0.5f, 0.5f, 0}, {0, 0, 45}, {1, 1, 1}, {10, 0, 0}));
    const TAABB world = root.BoundingBoxAbsolute();
    const float h = std::sqrt(2.0f) / 2;
    // Turned about the file's origin; exact, as the vertices are measured.
    ExpectNear(world.Min, {10 - h, 0, 0});
    ExpectNear(world.Max, {10 + h, 2 * h, 1});
    // Own coordinates of the group: its own matrix is left out.
    const TAABB local = group->BoundingBoxLocal();
    ExpectNear(local.Min, {-0.5f, -0.5f, 0});
    ExpectNear(local.Max, {0.5f, 0.5f, 1});
    EXPECT_TRUE(group->BoundingBoxLocal(false).IsEmpty());
    // A build-area box shown at run time counts, a hidden group cube does not.
    auto* area = root.AddNewChild<TDummyCube>();
    area->VisibleAtRunTime = true;
    area->SetScale(100, 50, 20);
    area->SetPosition(0, 0, 10);
    const TAABB all = root.BoundingBoxAbsolute();
    ExpectNear(all.Min, {-50, -25, 0});
    ExpectNear(all.Max, {50, 25, 20});
}

TEST(Ownership, ChildrenBelongToTheirParent)
{
    TCounted::Alive = 0;
    {
        TDummyCube root;
        auto* a = new TCounted(&root);
        new TCounted(a);
        new TCounted(&root);
        EXPECT_EQ(TCounted::Alive, 3);
        delete a;  // takes its child along and leaves the parent
        EXPECT_EQ(TCounted::Alive, 1);
        EXPECT_EQ(root.Count(), 1);
    }
    EXPECT_EQ(TCounted::Alive, 0);
}

TEST(Ownership, FreeingManyLinesKeepsOrder)
{
    TDummyCube root;
    std::vector<TLines*> lines;
    for (int i = 0; i < 30000; ++i) {
        lines.push_back(root.AddNewChild<TLines>());
        lines.back()->AddNode(float(i), 0, 0);
    }
    for (int i = 0; i < 30000; i += 2) delete lines[i];
    ASSERT_EQ(root.Count(), 15000);
    for (int i = 0; i < root.Count(); ++i)
        ASSERT_EQ(static_cast<TLines*>(root.Child(i))->Node(0).X, float(2 * i + 1));
}

TEST(Ownership, MeshObjectLeavesItsList)
{
    TFreeForm mesh;
    auto* a = TMeshObject::CreateOwned(mesh.MeshObjects);
    auto* b = UnitCube(mesh);
    EXPECT_EQ(mesh.MeshObjects.Count(), 2);
    delete a;
    ASSERT_EQ(mesh.MeshObjects.Count(), 1);
    EXPECT_EQ(mesh.MeshObjects[0], b);
    EXPECT_EQ(mesh.MeshObjects.ExtractTriangles().Count(), 36);
}

TEST(Lines, NodesReadBackInOrder)
{
    TLines l;
    l.ReserveNodes(3);
    l.AddNode(1, 2, 3);
    l.AddNode(0.1, 0.2, 0.3);  // doubles round to single precision
    EXPECT_EQ(l.NodeCount(), 2);
    EXPECT_EQ(l.Node(1), (TVector3f{0.1f, 0.2f, 0.3f}));
    const auto rev = l.NodesRevision();
    l.ClearNodes();
    EXPECT_EQ(l.NodeCount(), 0);
    EXPECT_NE(l.NodesRevision(), rev);
}

TEST(RayCast, NearestHitPointAndNormal)
{
    TDummyCube root;
    auto* mesh = root.AddNewChild<TFreeForm>();
    UnitCube(*mesh);
    mesh->SetScale(2, 2, 2);
    mesh->SetPosition(10, 0, 0);  // cube spans 10..12 x 0..2 x 0..2
    TVector3f p, n;
    ASSERT_TRUE(mesh->RayCastIntersect({0, 1, 1}, {1, 0, 0}, &p, &n));
    ExpectNear(p, {10, 1, 1});
    ExpectNear(n, {-1, 0, 0});
    // From the other side, with a ray that is not unit length.
    ASSERT_TRUE(mesh->RayCastIntersect({20, 1, 1}, {-4, 0, 0}, &p, &n));
    ExpectNear(p, {12, 1, 1});
    ExpectNear(n, {1, 0, 0});
    EXPECT_FALSE(mesh->RayCastIntersect({0, 5, 1}, {1, 0, 0}));
    EXPECT_FALSE(mesh->RayCastIntersect({0, 1, 1}, {-1, 0, 0}));  // behind the start
}

TEST(Camera, DistanceOrbitAndRoll)
{
    TDummyCube cameraCube;
    auto* cam = cameraCube.AddNewChild<TCamera>();
    auto* target = cameraCube.AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    target->SetPosition(1, 2, 3);
    cam->SetPosition(1, -8, 3);
    cam->SetDirection({0, 1, 0});
    cam->SetUp({0, 0, 1});
    cam->AdjustDistanceToTarget(1 / 1.1f);
    EXPECT_NEAR(VectorLength(cam->AbsolutePosition() - target->Position()), 10 / 1.1f, 1e-4f);
    cam->AdjustDistanceToTarget(1.1f);

    // Turn: about the vertical through the target; positive goes to the right.
    cam->MoveAroundTarget(0, 90);
    ExpectNear(cam->AbsolutePosition(), {11, 2, 3});
    ExpectNear(cam->ViewDirection(), {-1, 0, 0});
    ExpectNear(cam->ViewUp(), {0, 0, 1});
    // Pitch: positive moves the camera down.
    cam->MoveAllAroundTarget(30, 0);
    EXPECT_LT(cam->AbsolutePosition().Z, 3);
    EXPECT_NEAR(VectorLength(cam->AbsolutePosition() - target->Position()), 10, 1e-4f);
    EXPECT_NEAR(VectorDotProduct(cam->ViewUp(), cam->ViewDirection()), 0, 1e-5f);
    const TVector3f pos = cam->AbsolutePosition();
    cam->Roll(90);
    ExpectNear(cam->AbsolutePosition(), pos);
    EXPECT_NEAR(VectorDotProduct(cam->ViewUp(), TVector3f{0, 0, 1}), 0, 1e-4f);
}

TEST(Viewer, OrthographicScaleAndConversions)
{
    TDummyCube cameraCube;
    auto* cam = cameraCube.AddNewChild<TCamera>();
    auto* target = cameraCube.AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    cam->DepthOfView = 1000000;
    cam->CameraStyle = csOrthogonal;
    const int W = 800, H = 600;
    const float g = 300;
    cam->FocalLength = H / g * 0.05f;  // view XY of a 300 mm wide object
    target->SetPosition(10, 20, 0);
    cam->SetPosition(10, 20, 10000);
    cam->SetDirection({0, 0, -1});
    cam->SetUp({0, 1, 0});
    TViewerBuffer buf;
    buf.Camera = cam;
    buf.Width = W;
    buf.Height = H;
    ExpectNear(buf.WorldToScreen({10, 20, 0}), {W / 2.0f, H / 2.0f, buf.WorldToScreen({10, 20, 0}).Z}, 1e-2f);
    // g fills the smaller side: its half reaches the edge.
    EXPECT_NEAR(buf.WorldToScreen({10, 20 + g / 2, 0}).Y, H, 0.05f);
    EXPECT_NEAR(buf.WorldToScreen({10 + g / 2, 20, 0}).X, W / 2.0f + H / 2.0f, 0.05f);
    const TVector3f s = buf.WorldToScreen({50, -30, 5});
    ExpectNear(buf.ScreenToWorld(s), {50, -30, 5}, 2e-2f);
    ExpectNear(buf.ScreenToVector(0, 0), {0, 0, -1});
    // The ortho pick start lies on the camera's plane under the pointer.
    ExpectNear(buf.OrthoScreenToWorld(W / 2.0f + H / 2.0f, H / 2.0f), {10 + g / 2, 20, 10000}, 1e-2f);
}

TEST(Viewer, PerspectiveFramingFillsTheSmallerSide)
{
    TDummyCube cameraCube;
    auto* cam = cameraCube.AddNewChild<TCamera>();
    auto* target = cameraCube.AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    cam->DepthOfView = 1000000;
    cam->FocalLength = 1000;
    const int W = 1000, H = 500;
    const float r = 40;
    const float q = cam->FocalLength * 2 * 96 / (25.4f * H) * 2 * r;
    cam->SetPosition(q, 0, 0);  // side view: from +X
    cam->SetDirection({-1, 0, 0});
    cam->SetUp({0, 0, 1});
    TViewerBuffer buf;
    buf.Camera = cam;
    buf.Width = W;
    buf.Height = H;
    // A point r above the target, at the target's depth, meets the top edge.
    EXPECT_NEAR(buf.WorldToScreen({0, 0, r}).Y, H, 0.5f);
    const TVector3f d = buf.ScreenToVector(W / 2.0f, H / 2.0f);
    ExpectNear(d, {-1, 0, 0});
    const TVector3f s = buf.WorldToScreen({3, -7, 11});
    ExpectNear(buf.ScreenToWorld(s), {3, -7, 11}, 0.05f);
}

// The depth range encloses the scene's box along the view; in perspective
// the near plane comes from the box's nearest point in front of the eye and
// stays at least a thousandth of the far plane away.
TEST(Viewer, DepthRangeFollowsTheScenesBox)
{
    TDummyCube cameraCube;
    auto* cam = cameraCube.AddNewChild<TCamera>();
    auto* target = cameraCube.AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    cam->DepthOfView = 1000000;
    TViewerBuffer buf;
    buf.Camera = cam;
    buf.Width = 800;
    buf.Height = 600;
    TAABB area;  // a build area 300 x 300 x 150
    area.Include(TVector3f{-150, -150, 0});
    area.Include(TVector3f{150, 150, 150});
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        TCameraStyle style;
        TVector3f camera, target;
        TAABB box;
        float nearMin, nearMax, farMin, farMax;
    } cases[] = {
        // Straight down from 400: the box spans depths 250 to 400.
        {"above", csPerspective, {0, 0.001f, 400}, {0, 0, 0}, area, 240, 250, 400, 410},
        // Inside the box, close to a model on the plate: the floor. The far
        // corners lie 119.4 mm deep.
        {"inside", csPerspective, {0, -20, 30}, {0, 0, 0}, area, 0.119f, 0.13f, 119.4f, 130},
        // Orthographic: both ends about the box, the camera far off.
        {"ortho", csOrthogonal, {0, 0.001f, 10000}, {0, 0, 0}, area, 9840, 9850, 10000, 10010},
        {"ortho inside", csOrthogonal, {0, 0.001f, 100}, {0, 0, 0}, area, -60, -50, 100, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->CameraStyle = c.style;
        cam->FocalLength = c.style == csOrthogonal ? 0.1f : 1000;
        target->SetPosition(c.target);
        cam->SetPosition(c.camera);
        cam->SetUp({0, 1, 0});
        buf.SceneBox = c.box;
        float n = 0, f = 0;
        buf.NearFar(n, f);
        EXPECT_GE(n, c.nearMin);
        EXPECT_LE(n, c.nearMax);
        EXPECT_GE(f, c.farMin);
        EXPECT_LE(f, c.farMax);
        if (c.style == csPerspective) {
            EXPECT_GE(n, f * 1e-3f * 0.999f);
        }
    }

    // A box behind the eye, an empty one, or one beyond the reals: the
    // fallback, which still has the near plane before the far one.
    cam->CameraStyle = csPerspective;
    target->SetPosition(0, 0, 0);
    cam->SetPosition(0, 0.001f, 400);
    TAABB behind;
    behind.Include(TVector3f{-1, -1, 500});
    behind.Include(TVector3f{1, 1, 600});
    TAABB huge;
    huge.Include(TVector3f{-inf, 0, 0});
    huge.Include(TVector3f{0, 0, 1});
    for (const TAABB& b : {behind, TAABB{}, huge}) {
        buf.SceneBox = b;
        float n = 0, f = 0;
        buf.NearFar(n, f);
        EXPECT_GT(n, 0);
        EXPECT_LT(n, f);
    }

    // Figures far outside the usual range keep a finite projection.
    for (const float size : {1e-9f, 1e30f}) {
        SCOPED_TRACE(size);
        for (TCameraStyle style : {csPerspective, csOrthogonal}) {
            cam->CameraStyle = style;
            TAABB b;
            b.Include(TVector3f{-size, -size, 0});
            b.Include(TVector3f{size, size, size});
            buf.SceneBox = b;
            cam->SetPosition(0, 0.001f * size, 3 * size);
            float n = 0, f = 0;
            buf.NearFar(n, f);
            EXPECT_LT(n, f) << style;
            const TMatrix4f p = buf.ProjectionMatrix();
            for (int r = 0; r < 4; ++r) {
                for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(p.M[r][k])) << style << " " << r << k;
            }
        }
    }
}

// The depth slope of a plane is what the window depths of points on it give:
// over a plane, window depth is affine in the window position, in either
// projection. A plane seen edge on has no finite slope.
TEST(Viewer, DepthSlopeOfAPlaneIsThatOfItsWindowDepths)
{
    TDummyCube cameraCube;
    auto* cam = cameraCube.AddNewChild<TCamera>();
    auto* target = cameraCube.AddNewChild<TDummyCube>();
    cam->TargetObject = target;
    TViewerBuffer buf;
    buf.Camera = cam;
    buf.Width = 973;
    buf.Height = 484;
    buf.SceneBox.Include(TVector3f{-150, -150, 0});
    buf.SceneBox.Include(TVector3f{150, 150, 150});
    const TVector3f oblique = VectorNormalize({-1, -2, 0.7071f});
    struct Case {
        const char* name;
        TCameraStyle style;
        float focal;
        TVector3f camera, point, normal;
    } cases[] = {
        // The window's oblique view zoomed in, over the floor.
        {"perspective floor", csPerspective, 1000, oblique * 211, {0, 0, 0}, {0, 0, 1}},
        {"orthographic floor", csOrthogonal, 1.02f, oblique * 23452, {0, 0, 0}, {0, 0, 1}},
        // A tilted plane off the target.
        {"perspective tilted", csPerspective, 1000, oblique * 400, {5, 3, 2}, {0.3f, -0.2f, 0.9f}},
        {"orthographic tilted", csOrthogonal, 0.5f, oblique * 10000, {5, 3, 2}, {0.3f, -0.2f, 0.9f}},
        // Straight down at the floor: the depth is the same all over it.
        {"orthographic down", csOrthogonal, 1, {0, 0.001f, 10000}, {0, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->CameraStyle = c.style;
        cam->FocalLength = c.focal;
        target->SetPosition(0, 0, 0);
        cam->SetPosition(c.camera);
        cam->SetUp({0, 0, 1});
        // Two directions in the plane, a few millimetres long.
        const TVector3f n = VectorNormalize(c.normal);
        const TVector3f u = VectorNormalize(VectorCrossProduct(n, {1, 0, 0})) * 4;
        const TVector3f v = VectorCrossProduct(n, u);
        const TVector3f s0 = buf.WorldToScreen(c.point), s1 = buf.WorldToScreen(c.point + u) - s0,
                        s2 = buf.WorldToScreen(c.point + v) - s0;
        const double det = double(s1.X) * s2.Y - double(s2.X) * s1.Y;
        ASSERT_GT(std::abs(det), 1);
        const double gx = (double(s1.Z) * s2.Y - double(s2.Z) * s1.Y) / det;
        const double gy = (double(s1.X) * s2.Z - double(s2.X) * s1.Z) / det;
        const double slope = buf.DepthSlope(c.point, c.normal);
        EXPECT_NEAR(slope, std::hypot(gx, gy), 0.01 * slope + 1e-9);
    }

    // Edge on: the orthographic view along the plane, the perspective eye in it.
    cam->SetUp({0, 0, 1});
    for (TCameraStyle style : {csOrthogonal, csPerspective}) {
        cam->CameraStyle = style;
        cam->SetPosition(0, -5000, 7);
        target->SetPosition(0, 0, 7);
        EXPECT_TRUE(std::isinf(buf.DepthSlope({0, 0, 7}, {0, 0, 1}))) << style;
    }
}

TEST(Formats, RegistryLowerCasesAndPrefersTheLatest)
{
    TVectorFileFormatsList list;
    list.Add("ABC", "first", dfcRead, nullptr);
    list.Add("abc", "second", dfcRead, nullptr);
    list.Add("xyz", "other", dfcRead | dfcWrite, nullptr);
    EXPECT_EQ(list[0].Extension, "abc");
    ASSERT_NE(list.FindExt("AbC"), nullptr);
    EXPECT_EQ(list.FindExt("AbC")->Description, "second");
    EXPECT_EQ(list.FindExt(".abc")->Description, "second");
    EXPECT_EQ(list.FindExt("abc", dfcWrite), nullptr);
    EXPECT_EQ(list.FindFromFileName("/a.b/part.XYZ")->Description, "other");
    EXPECT_EQ(list.FindFromFileName("/a.xyz/part"), nullptr);
    EXPECT_EQ(list.FindExt("stlx"), nullptr);
}

namespace {

bool SameBits(const TVector3f& a, const TVector3f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every vertex comes back bit for bit through its index, and the box holds
// exactly the vertices.
void ExpectIndexes(const TIndexedTriangles& t, const std::vector<TVector3f>& v)
{
    ASSERT_EQ(t.Indices.size(), v.size());
    TAABB box;
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_LT(t.Indices[i], t.Corners.size());
        EXPECT_TRUE(SameBits(t.Corners[t.Indices[i]], v[i])) << "vertex " << i;
        box.Include(v[i]);
    }
    if (!v.empty()) {
        EXPECT_EQ(t.Box.Min, box.Min);
        EXPECT_EQ(t.Box.Max, box.Max);
    }
}

}  // namespace

TEST(IndexedTriangles, CornersMetAgainAreStoredOnce)
{
    const float nz = -0.0f;
    struct TCase {
        const char* Name;
        std::vector<TVector3f> Vertices;
        std::size_t Corners;
    } cases[] = {
        {"none", {}, 0},
        {"one triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3},
        {"two sharing an edge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 4},
        {"the same triangle twice", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 3},
        // Equal as numbers but not as bits: the view must draw what is stored.
        {"minus zero", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nz, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4},
        {"degenerate", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIndexedTriangles t = IndexTriangles(c.Vertices.data(), static_cast<int>(c.Vertices.size()));
        ExpectIndexes(t, c.Vertices);
        EXPECT_EQ(t.Corners.size(), c.Corners);
    }
}

// A fine grid: far more corners than the table that finds repeats has slots.
TEST(IndexedTriangles, FineGridIsIndexedExactlyAlsoPastTheRoomReserved)
{
    std::vector<TVector3f> v;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const TVector3f a{float(i), float(j), 0.01f * float(i ^ j)}, b{float(i + 1), float(j), 0},
                c{float(i), float(j + 1), 0}, d{float(i + 1), float(j + 1), 0.5f};
            v.insert(v.end(), {a, b, c, b, d, c});
        }
    const TIndexedTriangles whole = IndexTriangles(v.data(), static_cast<int>(v.size()));
    ExpectIndexes(whole, v);
    // Each cell repeats two of its corners at once.
    EXPECT_LE(whole.Corners.size(), v.size() / 6 * 4);
    // Fed one by one with no room reserved, the same result.
    TIndexedTriangles grown;
    TCornerIndexer ix(grown, 0);
    for (const TVector3f& p : v) ix.Add(p);
    ix.Finish();
    EXPECT_EQ(grown.Indices, whole.Indices);
    ASSERT_EQ(grown.Corners.size(), whole.Corners.size());
    EXPECT_EQ(std::memcmp(grown.Corners.data(), whole.Corners.data(), whole.Corners.size() * sizeof(TVector3f)), 0);
}

TEST(IndexedTriangles, KeptOnlyWhileTheVerticesStayAsTheyWere)
{
    TFreeForm mesh;
    TMeshObject* mo = UnitCube(mesh);
    EXPECT_EQ(mo->Indexed(), nullptr);
    mo->SetIndexed(IndexTriangles(mo->Vertices.Data(), mo->Vertices.Count()));
    ASSERT_NE(mo->Indexed(), nullptr);
    EXPECT_EQ(mo->Indexed()->Corners.size(), 8u);
    mo->Normals.Add(0, 0, 1);  // not what the view draws
    EXPECT_NE(mo->Indexed(), nullptr);
    const std::function<void(TAffineVectorList&)> changes[] = {
        [](TAffineVectorList& l) { l.Add(1, 2, 3); },
        [](TAffineVectorList& l) { l.Set(0, {5, 5, 5}); },
        [](TAffineVectorList& l) { l.Truncate(3); },
        [](TAffineVectorList& l) { l.Clear(); },
    };
    for (const auto& change : changes) {
        mo->SetIndexed(IndexTriangles(mo->Vertices.Data(), mo->Vertices.Count()));
        change(mo->Vertices);
        EXPECT_EQ(mo->Indexed(), nullptr);
    }
}

// Growing a list for bulk filling leaves earlier items as they were.
TEST(VectorList, ExtendKeepsTheItemsBefore)
{
    TAffineVectorList l;
    l.Add(1, 2, 3);
    TVector3f* p = l.Extend(100000);
    ASSERT_EQ(l.Count(), 100001);
    EXPECT_EQ(p, l.Data() + 1);
    EXPECT_EQ(l[0], (TVector3f{1, 2, 3}));
    for (int i = 0; i < 100000; ++i) p[i] = {float(i), 0, 0};
    EXPECT_EQ(l[100000], (TVector3f{99999, 0, 0}));
    EXPECT_EQ(l.Extend(-5), l.Data() + l.Count());
    EXPECT_EQ(l.Count(), 100001);
}
