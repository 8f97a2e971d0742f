#include "scene/gl/SceneViewer.h"
#include "stl/FileSTL.h"
#include "support/GridPixels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

using namespace scene;

namespace {

// The scene as the main window builds it: build area, a model, a camera.
struct TTestScene {
    TScene Scene;
    TDummyCube* ModelCube = Scene.Objects().AddNewChild<TDummyCube>();
    TDummyCube* CameraCube = Scene.Objects().AddNewChild<TDummyCube>();
    TCamera* Camera = CameraCube->AddNewChild<TCamera>();
    TDummyCube* Target = CameraCube->AddNewChild<TDummyCube>();
    TXYZGrid* Grid = ModelCube->AddNewChild<TXYZGrid>();
    TDummyCube* Area = ModelCube->AddNewChild<TDummyCube>();
    TArrowLine* ArrowX = ModelCube->AddNewChild<TArrowLine>();

    TTestScene()
    {
        Camera->TargetObject = Target;
        Camera->DepthOfView = 1000000;
        GridEvery(10);
        Area->VisibleAtRunTime = true;
        Area->SetScale(200, 200, 100);
        Area->SetPosition(0, 0, 50);
        ArrowX->SetDirection({1, 0, 0});
        ArrowX->SetPosition(20, 0, 0);
        ArrowX->Height = 40;
        ArrowX->TopArrowHeadHeight = 20;
        ArrowX->TopArrowHeadRadius = 6;
        ArrowX->TopRadius = ArrowX->BottomRadius = 2;
        ArrowX->Color = {1, 0, 0, 1};
    }

    // Grid lines every step millimetres across the build area.
    void GridEvery(float step)
    {
        Grid->XSamplingScale = {-100, 100, step};
        Grid->YSamplingScale = {-100, 100, step};
    }

    // The camera at distance from the origin along dir (Z up), looking at it.
    void LookFrom(TVector3f dir, float distance, TCameraStyle style, float focal)
    {
        Camera->CameraStyle = style;
        Camera->FocalLength = focal;
        Target->SetPosition(0, 0, 0);
        Camera->SetPosition(VectorNormalize(dir) * distance);
        Camera->SetUp({0, 0, 1});
    }

    // Orthographic isometric framing of ModelCube in a view of m pixels.
    void FrameIso(int m)
    {
        const TAABB b = ModelCube->BoundingBoxAbsolute();
        const float r = VectorLength(b.Size()) / 2;
        Camera->CameraStyle = csOrthogonal;
        Camera->FocalLength = m / (2 * r) * 0.05f;
        Target->SetPosition(b.Center());
        Camera->SetPosition(b.Center() + TVector3f{-10000, -20000, 7071.06781f});
        Camera->SetDirection({0, 1, 0});
        Camera->SetUp({0, 0, 1});
    }
};

void ShowAndWait(TSceneViewer& v)
{
    v.resize(640, 480);
    v.show();
    v.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    QApplication::processEvents();
}

bool IsBackground(QRgb c) { return std::abs(qRed(c) - 191) < 3 && std::abs(qGreen(c) - 191) < 3 && std::abs(qBlue(c) - 191) < 3; }

int CountPixels(const QImage& img, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += pred(img.pixel(x, y));
    return n;
}

// The half donut fixture under group, blue as the program's models are.
TFreeForm* HalfDonut(TDummyCube* group)
{
    stl::RegisterSTLFormat();
    auto* mesh = group->AddNewChild<TFreeForm>();
    mesh->IndexForView = true;
    mesh->LoadFromFile(std::string(MORVELAN_FIXTURES) + "/stl/stl_binary_HalfDonut.stl");
    mesh->Material.FrontProperties.Ambient = mesh->Material.BackProperties.Ambient = ConvertWinColor(0xFF0000);
    mesh->Material.FrontProperties.Diffuse = mesh->Material.BackProperties.Diffuse = {1, 1, 1, 1};
    return mesh;
}

}  // namespace

TEST(SceneViewer, ShowsStlModelLoadedByExtension)
{
    TTestScene s;
    auto* group = s.ModelCube->AddNewChild<TDummyCube>();
    auto* mesh = HalfDonut(group);
    ASSERT_EQ(mesh->MeshObjects.VertexCount(), 288 * 3);
    // Scale the small model up so it fills part of the build area.
    const TAABB box = mesh->BoundingBoxLocal();
    const float k = 80 / std::max({box.Size().X, box.Size().Y, box.Size().Z});
    group->SetScale(k, k, k);
    mesh->SetPosition(-box.Center().X, -box.Center().Y, -box.Min.Z);

    TSceneViewer viewer;
    viewer.SetScene(&s.Scene);
    viewer.SetCamera(s.Camera);
    s.FrameIso(480);
    ShowAndWait(viewer);
    const QImage img = viewer.grabFramebuffer();
    img.save(QString(MORVELAN_TEST_OUTPUT) + "/viewer_model.png");
    ASSERT_EQ(img.width(), 640);
    EXPECT_TRUE(IsBackground(img.pixel(2, 2)));
    // The model sits in the middle of the view, in blue-tinted shades.
    const TVector3f centre = viewer.WorldToScreen(group->AbsolutePosition() + TVector3f{0, 0, 20});
    const QRgb px = img.pixel(int(centre.X), 480 - int(centre.Y));
    EXPECT_FALSE(IsBackground(px));
    EXPECT_GT(qBlue(px), qRed(px));
    EXPECT_GT(CountPixels(img, [](QRgb p) { return qBlue(p) > qRed(p) + 20; }), 3000);
    // The red arrow shows.
    EXPECT_GT(CountPixels(img, [](QRgb p) { return qRed(p) > 60 && qGreen(p) < 40 && qBlue(p) < 40; }), 50);

    // Hiding the group hides the mesh under it.
    group->Visible = false;
    viewer.Invalidate();
    const QImage hidden = viewer.grabFramebuffer();
    EXPECT_LT(CountPixels(hidden, [](QRgb p) { return qBlue(p) > qRed(p) + 20; }), 50);
}

// The shaded mesh looks as the fixed-function drawing does: the same head
// light on both sides, each face flat.
TEST(SceneViewer, ShadersLightMeshesAsTheFixedFunctionDrawingDoes)
{
    TTestScene s;
    auto* group = s.ModelCube->AddNewChild<TDummyCube>();
    auto* mesh = HalfDonut(group);
    const TAABB box = mesh->BoundingBoxLocal();
    const float k = 60 / std::max({box.Size().X, box.Size().Y, box.Size().Z});
    group->SetScale(k, 1.5f * k, 1.2f * k);  // unequal: normals need the inverse transpose
    group->SetDirection({0.3f, -0.2f, 0.9f});
    mesh->SetPosition(-box.Center().X, -box.Center().Y, -box.Center().Z);
    QImage pictures[2];
    for (int k = 0; k < 2; ++k) {
        if (k == 1) qputenv("MORVELAN_FIXED_FUNCTION", "1");
        TSceneViewer viewer;
        viewer.SetScene(&s.Scene);
        viewer.SetCamera(s.Camera);
        s.FrameIso(480);
        ShowAndWait(viewer);
        pictures[k] = viewer.grabFramebuffer();
        EXPECT_EQ(viewer.UsesShaders(), k == 0);
    }
    qunsetenv("MORVELAN_FIXED_FUNCTION");
    int model = 0, off = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb a = pictures[0].pixel(x, y), b = pictures[1].pixel(x, y);
            if (qBlue(b) <= qRed(b) + 20) continue;
            ++model;
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            off += d > 6;
        }
    EXPECT_GT(model, 3000);
    EXPECT_LT(off, model / 50);  // edges may differ by a pixel
}

TEST(SceneViewer, DrawsManyPathLinesWithStyles)
{
    TTestScene s;
    s.Area->VisibleAtRunTime = false;
    s.Grid->Visible = false;
    s.ArrowX->Visible = false;
    // 20 000 short paths alternating solid red and dashed grey.
    for (int i = 0; i < 20000; ++i) {
        auto* l = s.ModelCube->AddNewChild<TLines>();
        l->NodesAspect = lnaInvisible;
        const bool print = i % 2 == 0;
        l->LineColor = print ? TColorVector{1, 0, 0, 1} : TColorVector{0.5f, 0.5f, 0.5f, 1};
        l->LinePattern = print ? 0xFFFF : 0x0F0F;
        l->LineWidth = print ? 2 : 1;
        const float y = -100 + (i / 100) * 1.0f, x = -100 + (i % 100) * 2.0f;
        l->AddNode(x, y, 0);
        l->AddNode(x + 1.8f, y, 0);
        l->AddNode(x + 1.8f, y + 0.8f, 0);
    }
    TSceneViewer viewer;
    viewer.SetScene(&s.Scene);
    viewer.SetCamera(s.Camera);
    s.FrameIso(480);
    ShowAndWait(viewer);
    // A frame spends a bounded time on lines; the next ones draw the rest.
    QImage img = viewer.grabFramebuffer();
    while (viewer.LinesPending()) img = viewer.grabFramebuffer();
    img.save(QString(MORVELAN_TEST_OUTPUT) + "/viewer_lines.png");
    EXPECT_GT(CountPixels(img, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }), 5000);
    // The paths went up together, not one buffer update each.
    EXPECT_LE(viewer.NodeUploads(), 2);
    EXPECT_EQ(viewer.NodeBytesUploaded(), 20000u * 3 * sizeof(TVector3f));
    EXPECT_GE(viewer.LineBufferBytes(), 20000u * 3 * sizeof(TVector3f));

    // Changing nodes afterwards reaches the picture: clear every line.
    for (int i = 0; i < s.ModelCube->Count(); ++i)
        if (auto* l = dynamic_cast<TLines*>(s.ModelCube->Child(i))) l->ClearNodes();
    img = viewer.grabFramebuffer();
    EXPECT_EQ(CountPixels(img, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }), 0);
    // With no line left to draw, the view gives back what held their nodes.
    EXPECT_EQ(viewer.LineBufferBytes(), 0u);
}

namespace {

// A square of side 2a about (cx, cy) at height z, two triangles.
TFreeForm* Square(TBaseSceneObject* parent, float cx, float cy, float a, float z, TColorVector color)
{
    auto* mesh = parent->AddNewChild<TFreeForm>();
    auto* mo = TMeshObject::CreateOwned(mesh->MeshObjects);
    const TVector3f p0{cx - a, cy - a, z}, p1{cx + a, cy - a, z}, p2{cx + a, cy + a, z}, p3{cx - a, cy + a, z};
    mo->Vertices.Add(p0, p1, p2);
    mo->Vertices.Add(p0, p2, p3);
    mesh->Material.FrontProperties.Ambient = mesh->Material.BackProperties.Ambient = color;
    mesh->Material.FrontProperties.Diffuse = mesh->Material.BackProperties.Diffuse = color;
    return mesh;
}

bool IsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60; }
bool IsGreen(QRgb p) { return qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60; }

}  // namespace

TEST(SceneViewer, AppendedNodesAndNewColoursSendOnlyWhatChanged)
{
    TTestScene s;
    s.Grid->Visible = s.ArrowX->Visible = false;
    s.Area->VisibleAtRunTime = false;
    auto* l = s.ModelCube->AddNewChild<TLines>();
    l->NodesAspect = lnaInvisible;
    l->LineColor = {1, 0, 0, 1};
    l->LineWidth = 3;
    for (int i = 0; i < 1000; ++i) l->AddNode(-90 + i * 0.09f, 0, 0);
    TSceneViewer viewer;
    viewer.SetScene(&s.Scene);
    viewer.SetCamera(s.Camera);
    s.FrameIso(480);
    ShowAndWait(viewer);
    viewer.grabFramebuffer();
    const std::uint64_t node = sizeof(TVector3f);
    std::uint64_t sent = viewer.NodeBytesUploaded();
    EXPECT_EQ(sent, 1000 * node);
    auto sentSince = [&] {
        viewer.grabFramebuffer();
        const std::uint64_t d = viewer.NodeBytesUploaded() - sent;
        sent = viewer.NodeBytesUploaded();
        return d;
    };

    // A simulation's growing path: past the line's room and within it.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 10; ++i) l->AddNode(0, 0.5f * (round * 10 + i + 1), 0);
        EXPECT_EQ(sentSince(), 10 * node) << round;
    }
    // The new part is drawn: a red run up the Y axis.
    QImage img = viewer.grabFramebuffer();
    const TVector3f top = viewer.WorldToScreen({0, 14, 0});
    EXPECT_TRUE(IsRed(img.pixel(int(top.X), 480 - int(top.Y))));

    // Black to grey: no node goes again, the picture changes.
    l->LineColor = {0.5f, 0.5f, 0.5f, 1};
    EXPECT_EQ(sentSince(), 0u);
    img = viewer.grabFramebuffer();
    EXPECT_EQ(CountPixels(img, IsRed), 0);
    EXPECT_FALSE(IsBackground(img.pixel(int(top.X), 480 - int(top.Y))));

    // A change before the end sends the whole line again.
    l->ClearNodes();
    for (int i = 0; i < 20; ++i) l->AddNode(-90 + i, 10, 0);
    EXPECT_EQ(sentSince(), 20 * node);
}

TEST(SceneViewer, ResizeDrawsNoFrameBeforeTheRepaintThatFollows)
{
    TTestScene s;
    TSceneViewer viewer;
    viewer.SetScene(&s.Scene);
    viewer.SetCamera(s.Camera);
    s.FrameIso(480);
    ShowAndWait(viewer);
    std::vector<int> widths;
    viewer.OnFrame = [&] { widths.push_back(viewer.width()); };
    viewer.resize(800, 600);
    EXPECT_TRUE(widths.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !widths.empty(); }, 2000));
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_EQ(widths[0], 800);
}

// Two squares 0.005 mm apart, the red one on top, seen along Z from the
// distance the program's cameras keep: the depth buffer tells them apart.
TEST(SceneViewer, DepthResolvesFarBelowAHundredthOfAMillimetre)
{
    for (TCameraStyle style : {csOrthogonal, csPerspective}) {
        TTestScene s;
        s.Grid->Visible = s.ArrowX->Visible = false;
        // The lower one drawn last, where equal depths would let it win.
        Square(s.ModelCube, 0, 0, 60, 10.005f, {1, 0, 0, 1});
        Square(s.ModelCube, 0, 0, 60, 10, {0, 1, 0, 1});
        s.Camera->CameraStyle = style;
        s.Target->SetPosition(0, 0, 10);
        s.Camera->SetDirection({0, 0, -1});
        s.Camera->SetUp({0, 1, 0});
        if (style == csOrthogonal) {
            s.Camera->FocalLength = 480 / 250.0f * 0.05f;
            s.Camera->SetPosition(0, 0, 10000);
        } else {
            s.Camera->FocalLength = 1000;
            s.Camera->SetPosition(0, 0.001f, 10 + 1000 * 2 * 96 / (25.4f * 480) * 250);
        }
        TSceneViewer viewer;
        viewer.SetScene(&s.Scene);
        viewer.SetCamera(s.Camera);
        ShowAndWait(viewer);
        const QImage img = viewer.grabFramebuffer();
        EXPECT_GT(CountPixels(img, IsRed), 20000) << style;
        EXPECT_EQ(CountPixels(img, IsGreen), 0) << style;
        float n = 0, f = 0;
        viewer.Buffer().NearFar(n, f);
        EXPECT_GT(n, 0) << style;
        EXPECT_LT(f - n, 1000) << style;
    }
}

// Zoomed in on a small model over the build area, nearer the target than
// the scene's size. With the camera above the build area's box a face 0.005
// mm above the grid hides it and a path 0.01 mm below the face stays
// hidden; inside the box, where the near plane is a thousandth of the far
// one, the same holds for 0.02 mm.
TEST(SceneViewer, DepthResolvesZoomedInOverTheBuildArea)
{
    struct Case {
        const char* name;
        TCameraStyle style;
        float height;        // of the camera above the target, mm
        float face, path;  // the face above the grid, the path below the face
    } cases[] = {
        {"perspective_inside", csPerspective, 60, 0.02f, 0.02f},
        {"perspective_inside_far", csPerspective, 95, 0.02f, 0.02f},
        {"perspective_above", csPerspective, 130, 0.005f, 0.01f},
        {"orthographic", csOrthogonal, 10000, 0.005f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestScene s;  // build area 200 x 200 x 100 mm
        s.ArrowX->Visible = false;
        s.GridEvery(0.25f);
        s.Grid->LineWidth = 2;
        Square(s.ModelCube, 0, 0, 10, c.face, {1, 0, 0, 1});
        auto* path = s.ModelCube->AddNewChild<TLines>();
        path->NodesAspect = lnaInvisible;
        path->LineColor = {0, 0, 1, 1};
        path->LineWidth = 3;
        for (float y = -4; y <= 4; y += 0.5f) {
            path->AddNode(-5, y, c.face - c.path);
            path->AddNode(5, y, c.face - c.path);
        }
        s.Camera->CameraStyle = c.style;
        // 4 mm across the smaller side, 480 pixels, in either projection.
        s.Camera->FocalLength = c.style == csOrthogonal ? 480 / 4.0f * 0.05f : 25.4f * 480 * c.height / (384 * 4);
        s.Target->SetPosition(0, 0, 0);
        s.Camera->SetDirection({0, 0, -1});
        s.Camera->SetUp({0, 1, 0});
        s.Camera->SetPosition(0, 0.001f, c.height);
        TSceneViewer viewer;
        viewer.SetScene(&s.Scene);
        viewer.SetCamera(s.Camera);
        ShowAndWait(viewer);
        const QImage img = viewer.grabFramebuffer();
        img.save(QString(MORVELAN_TEST_OUTPUT) + "/viewer_zoomed_" + QLatin1String(c.name) + ".png");
        EXPECT_EQ(CountPixels(img, IsRed), 640 * 480);
        EXPECT_EQ(CountPixels(img, [](QRgb p) { return std::abs(qRed(p) - qGreen(p)) < 30 && qRed(p) > 60; }), 0)
            << "grid";
        EXPECT_EQ(CountPixels(img, [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 100; }), 0) << "path";
    }
}

// The grid is the floor, zoomed in on a slanting view (the pixel's depth
// changes by more than a hundredth of a millimetre): from above, a face just
// above it hides it, while from below the grid stays in front of the face.
TEST(SceneViewer, GridIsTheFloorInASlantingView)
{
    struct Case {
        const char* name;
        TCameraStyle style;
        float height;  // Z of the direction (-1, -2, Z) from the target to the camera
        bool gridOnFace;
    } cases[] = {
        {"perspective, above", csPerspective, 0.7071f, false},
        {"orthographic, above", csOrthogonal, 0.7071f, false},
        {"perspective, below", csPerspective, -0.7071f, true},
        {"orthographic, below", csOrthogonal, -0.7071f, true},
    };
    const float face = 0.005f, a = 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestScene s;  // build area 200 x 200 x 100 mm
        s.ArrowX->Visible = false;
        s.GridEvery(1);
        Square(s.ModelCube, 0, 0, a, face, {1, 0, 0, 1});
        // As the main window's oblique view, zoomed in: 0.028 mm a pixel in
        // perspective, 0.05 mm orthographic.
        if (c.style == csOrthogonal)
            s.LookFrom({-1, -2, c.height}, 23452, csOrthogonal, 1);
        else
            s.LookFrom({-1, -2, c.height}, 211, csPerspective, 1000);
        TSceneViewer viewer;
        viewer.SetScene(&s.Scene);
        viewer.SetCamera(s.Camera);
        ShowAndWait(viewer);
        const QImage img = viewer.grabFramebuffer();
        const TGridPixels n =
            CountGridPixels(viewer, img, {{{-a, -a, face}, {a, -a, face}, {a, a, face}, {-a, a, face}}});
        EXPECT_GT(n.Face, 640 * 480 / 8);
        if (c.gridOnFace)
            EXPECT_GT(n.GridOnFace, 1000);
        else
            EXPECT_EQ(n.GridOnFace, 0);
    }
}

// Seen from low over the build area, the grid's step back would reach past
// the far plane: its far border still shows.
TEST(SceneViewer, LowViewKeepsTheGridsFarBorder)
{
    for (TCameraStyle style : {csPerspective, csOrthogonal}) {
        for (float height : {0.09f, 0.02f}) {  // Z of the direction (-1, -2, Z): 2.3 and 0.5 degrees up
            SCOPED_TRACE(std::to_string(style) + " " + std::to_string(height));
            TTestScene s;
            s.ArrowX->Visible = false;
            s.Area->VisibleAtRunTime = false;
            // The build area framed as the isometric view frames it, 300 mm
            // across the smaller side.
            if (style == csOrthogonal)
                s.LookFrom({-1, -2, height}, 23452, csOrthogonal, 480 / 300.0f * 0.05f);
            else
                s.LookFrom({-1, -2, height}, 1000 * 2 * 96 / (25.4f * 480) * 300, csPerspective, 1000);
            TSceneViewer viewer;
            viewer.SetScene(&s.Scene);
            viewer.SetCamera(s.Camera);
            ShowAndWait(viewer);
            const QImage img = viewer.grabFramebuffer();
            // Between the grid lines of the far edges, X = 100 and Y = 100.
            int missing = 0;
            for (float t = -95; t <= 95; t += 10) {
                for (const TVector3f w : {TVector3f{t, 100, 0}, TVector3f{100, t, 0}}) {
                    const TVector3f p = viewer.WorldToScreen(w);
                    const int x = int(p.X), y = 479 - int(p.Y);
                    bool shown = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        shown = shown || IsGridGrey(img.pixel(x, std::clamp(y + dy, 0, 479)));
                    missing += !shown;
                }
            }
            EXPECT_EQ(missing, 0);
        }
    }
}

// The half donut as loaded (indexed while read) and the same vertices in an
// object the view indexes itself draw the same picture, and the view sends
// only the corners and indices; when the vertices change after loading, the
// view draws them as they are now.
TEST(SceneViewer, MeshIndexedWhileLoadingDrawsAsTheViewIndexesIt)
{
    QImage pictures[3];
    std::uint64_t sent[3] = {};
    for (int k = 0; k < 3; ++k) {
        TTestScene s;
        auto* group = s.ModelCube->AddNewChild<TDummyCube>();
        auto* mesh = HalfDonut(group);
        TMeshObject* mo = mesh->MeshObjects[0];
        ASSERT_NE(mo->Indexed(), nullptr);
        const std::size_t corners = mo->Indexed()->Corners.size(), indices = mo->Indexed()->Indices.size();
        if (k == 1) {
            // A fresh object with the same vertices, indexed by the view.
            auto* copy = TMeshObject::CreateOwned(mesh->MeshObjects);
            for (int i = 0; i < mo->Vertices.Count(); ++i) copy->Vertices.Add(mo->Vertices[i]);
            delete mo;
            ASSERT_EQ(copy->Indexed(), nullptr);
        }
        if (k == 2) {
            // Changed after loading: flattened to the plane Z = 0.
            for (int i = 0; i < mo->Vertices.Count(); ++i) {
                TVector3f v = mo->Vertices[i];
                v.Z = 0;
                mo->Vertices.Set(i, v);
            }
        }
        const TAABB box = mesh->BoundingBoxLocal();
        const float f = 80 / std::max({box.Size().X, box.Size().Y, box.Size().Z});
        group->SetScale(f, f, f);
        mesh->SetPosition(-box.Center().X, -box.Center().Y, -box.Center().Z);
        TSceneViewer viewer;
        viewer.SetScene(&s.Scene);
        viewer.SetCamera(s.Camera);
        s.FrameIso(480);
        ShowAndWait(viewer);
        pictures[k] = viewer.grabFramebuffer();
        sent[k] = viewer.UploadedBytes();
        if (k == 0 && viewer.UsesShaders()) {
            EXPECT_EQ(sent[0], corners * 12 + indices * 4);
            EXPECT_LT(corners, indices / 2);
        }
    }
    EXPECT_GT(CountPixels(pictures[0], [](QRgb p) { return qBlue(p) > qRed(p) + 20; }), 2000);
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_NE(pictures[0], pictures[2]);
}

// Preparing the renderer for meshes, as the view does after its first frame,
// draws nothing, sends nothing and counts no frame; the model then drawn
// looks as it does without it.
TEST(SceneViewer, WarmingUpForMeshesDrawsNothing)
{
    TTestScene s;
    TSceneViewer viewer;
    viewer.SetScene(&s.Scene);
    viewer.SetCamera(s.Camera);
    s.FrameIso(480);
    ShowAndWait(viewer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.FramesRendered() > 0; }, 2000));
    QTest::qWait(100);
    const QImage before = viewer.grabFramebuffer();
    const int frames = viewer.FramesRendered();
    const std::uint64_t sent = viewer.UploadedBytes();
    viewer.WarmUpMeshes();
    viewer.WarmUpMeshes();
    QApplication::processEvents();
    EXPECT_EQ(viewer.FramesRendered(), frames);
    EXPECT_EQ(viewer.UploadedBytes(), sent);
    EXPECT_EQ(viewer.grabFramebuffer(), before);
}

namespace {

// The head paths' and the simulation's looks.
struct TLook {
    TColorVector Color;
    std::uint16_t Pattern;
    float Width;
};
const TLook kPrint{{1, 0, 0, 1}, 0xFFFF, 2}, kTravel{{0.5f, 0.5f, 0.5f, 1}, 0x0F0F, 1},
    kSimPrint{{0, 0, 0, 1}, 0xFFFF, 10}, kSimTravel{{0, 0, 0, 1}, 0x0F0F, 1};

TLines* AddPath(TBaseSceneObject* parent, const TLook& look, std::initializer_list<TVector3f> nodes)
{
    auto* l = parent->AddNewChild<TLines>();
    l->NodesAspect = lnaInvisible;
    l->LineColor = look.Color;
    l->LinePattern = look.Pattern;
    l->LineWidth = look.Width;
    for (const TVector3f& n : nodes) l->AddNode(n);
    return l;
}

// A layer of the head paths at height z: a travel to a square, the square.
void AddLayer(TBaseSceneObject* parent, float z, float x, float y, float a)
{
    AddPath(parent, kTravel, {{x - 2 * a, y - 2 * a, z}, {x - a, y - a, z}});
    AddPath(parent, kPrint, {{x - a, y - a, z}, {x + a, y - a, z}, {x + a, y + a, z}, {x - a, y + a, z}, {x - a, y - a, z}});
}

// What the view shows once it has drawn all it had to (a frame spends a
// bounded time on lines and the next ones draw the rest).
QImage Settled(TSceneViewer& v)
{
    QImage img = v.grabFramebuffer();
    for (int i = 0; i < 100000 && v.LinesPending(); ++i) img = v.grabFramebuffer();
    return img;
}

// A viewer of the scene, shown, with all it had to draw drawn.
void ShowSettled(TSceneViewer& v, TTestScene& s)
{
    v.SetScene(&s.Scene);
    v.SetCamera(s.Camera);
    ShowAndWait(v);
    Settled(v);
}

int Differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int Count(const QImage& img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The half donut, 60 mm, standing in the middle of the build area: the
// layers of the tests run partly inside it.
TFreeForm* ModelAmongTheLayers(TTestScene& s)
{
    auto* group = s.ModelCube->AddNewChild<TDummyCube>();
    TFreeForm* model = HalfDonut(group);
    const TAABB box = model->BoundingBoxLocal();
    const float k = 60 / std::max({box.Size().X, box.Size().Y, box.Size().Z});
    group->SetScale(k, k, k);
    model->SetPosition(-box.Center().X, -box.Center().Y, -box.Min.Z);
    return model;
}

// A view of the scene at w x h that never drew it before, all drawn.
QImage FreshPicture(TTestScene& s, int w, int h)
{
    TSceneViewer fresh;
    fresh.SetScene(&s.Scene);
    fresh.SetCamera(s.Camera);
    fresh.resize(w, h);
    fresh.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    return Settled(fresh);
}

// Hides every other of the model's siblings that are lines.
void HideEveryOtherLine(TTestScene& s)
{
    for (int i = 0; i < s.ModelCube->Count(); i += 2)
        if (auto* l = dynamic_cast<TLines*>(s.ModelCube->Child(i))) l->Visible = false;
}

}  // namespace

// Frames that only add to the picture, and frames that change only lines
// over the picture of the rest kept, show what a view drawing everything
// anew shows, whatever came since the last frame; the picture then has each
// look where the lines are. A frame whose only changes are to lines draws
// no model again.
TEST(SceneViewer, FramesThatAddToThePictureShowWhatAFullFrameShows)
{
    struct TCase {
        const char* name;
        bool big;  // lines that cross the whole view, many of them
        std::function<void(TTestScene&)> change;
        QRgb shows;  // a colour the final picture has
        bool model = false;  // a model among the lines
        std::function<void(TTestScene&)> before = nullptr;  // before the view is shown
        bool redrawsModel = true;  // the change's frames draw the model again
        bool fixedFunction = false;
    };
    std::vector<TLines*> layers;
    TFreeForm* model = nullptr;
    auto hideEveryThird = [&](TTestScene&) {
        for (std::size_t i = 0; i < layers.size(); i += 3) layers[i]->Visible = false;
    };
    auto showAll = [&](TTestScene&) {
        for (TLines* l : layers) l->Visible = true;
    };
    const TCase cases[] = {
        {"lines appended", false,
         [&](TTestScene& s) {
             for (int i = 0; i < 40; ++i) AddLayer(s.ModelCube, 30 + i * 0.5f, 20, 10, 15);
         },
         qRgb(255, 0, 0)},
        {"nodes appended to a drawn line", false,
         [&](TTestScene& s) {
             auto* l = static_cast<TLines*>(layers[1]);
             for (int i = 0; i < 20; ++i) l->AddNode(-60 + 3 * i, 40, 10 + i);
             (void)s;
         },
         qRgb(255, 0, 0)},
        {"layers hidden", false, hideEveryThird, qRgb(255, 0, 0)},
        {"hidden layers shown again", false, showAll, qRgb(255, 0, 0), false, hideEveryThird},
        {"colour changed to grey", false,
         [&](TTestScene&) {
             for (std::size_t i = 0; i < layers.size(); i += 2) layers[i]->LineColor = kTravel.Color;
         },
         qRgb(128, 128, 128)},
        {"camera moved", false, [&](TTestScene& s) { s.Camera->MoveAroundTarget(10, 25); }, qRgb(255, 0, 0)},
        {"pattern and width changed", false,
         [&](TTestScene&) {
             layers[1]->LinePattern = 0x00FF;
             layers[1]->LineWidth = 1;
         },
         qRgb(255, 0, 0)},
        {"simulation: lines appended, grown and turned grey", false,
         [&](TTestScene& s) {
             auto* a = AddPath(s.ModelCube, kSimPrint, {{-50, -50, 5}, {-20, -50, 5}});
             for (int i = 0; i < 30; ++i) a->AddNode(-20 + i, -50 + i, 5);
             AddPath(s.ModelCube, kSimTravel, {{10, -20, 6}, {40, -20, 6}});
             layers[3]->LineColor = kTravel.Color;
         },
         qRgb(0, 0, 0)},
        {"lines across the whole view", true,
         [&](TTestScene& s) {
             for (int i = 0; i < 3000; ++i) AddLayer(s.ModelCube, 20 + i * 0.01f, 0, 0, 95);
         },
         qRgb(255, 0, 0)},
        {"layers hidden over a model", false, hideEveryThird, qRgb(255, 0, 0), true, nullptr, false},
        {"hidden layers shown again over a model", false, showAll, qRgb(255, 0, 0), true, hideEveryThird, false},
        {"layers hidden over a model, fixed-function drawing", false, hideEveryThird, qRgb(255, 0, 0), true, nullptr,
         false, true},
        {"a run's start over a model: every path hidden, the simulation's lines added", false,
         [&](TTestScene& s) {
             for (TLines* l : layers) l->Visible = false;
             auto* a = AddPath(s.ModelCube, kSimPrint, {{-50, -50, 5}, {-20, -50, 5}});
             for (int i = 0; i < 30; ++i) a->AddNode(-20 + i, -50 + i, 5);
         },
         qRgb(0, 0, 0), true, nullptr, false},
        {"lines across the whole view hidden over a model", true,
         [&](TTestScene&) {
             for (std::size_t i = 0; i < layers.size(); i += 2) layers[i]->Visible = false;
         },
         qRgb(255, 0, 0), true, nullptr, false},
        // The simulation's lines of a long run deleted: the view gives their
        // room back and takes the lines left anew.
        {"lines of millions of nodes deleted over a model", false,
         [&](TTestScene& s) {
             for (int i = s.ModelCube->Count() - 1; i >= 0; --i)
                 if (auto* l = dynamic_cast<TLines*>(s.ModelCube->Child(i)); l && l->NodeCount() > 1000) delete l;
         },
         qRgb(255, 0, 0), true,
         [&](TTestScene& s) {
             for (int k = 0; k < 5; ++k) {
                 auto* l = AddPath(s.ModelCube, kSimPrint, {});
                 for (int i = 0; i < 1000000; ++i) l->AddNode(80 + (i & 1), -80 + k, 1);
             }
         },
         false},
        {"layers hidden and the camera moved", false,
         [&](TTestScene& s) {
             hideEveryThird(s);
             s.Camera->MoveAroundTarget(10, 25);
         },
         qRgb(255, 0, 0), true},
        {"layers hidden and the model recoloured", false,
         [&](TTestScene& s) {
             hideEveryThird(s);
             model->Material.FrontProperties.Diffuse = model->Material.BackProperties.Diffuse = {0, 1, 0, 1};
         },
         qRgb(255, 0, 0), true},
        // The rest of the scene's box grows the depth range for a path far
        // above it; hiding the path makes the range anew.
        {"a path above everything else hidden", false,
         [&](TTestScene&) { layers.back()->Visible = false; }, qRgb(255, 0, 0), true,
         [&](TTestScene& s) {
             layers.push_back(AddPath(s.ModelCube, kPrint, {{-30, 30, 400}, {30, 30, 400}}));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixedFunction) qputenv("MORVELAN_FIXED_FUNCTION", "1");
        TTestScene s;
        s.ArrowX->Visible = false;
        layers.clear();
        model = nullptr;
        for (int i = 0; i < (c.big ? 3000 : 30); ++i) {
            AddLayer(s.ModelCube, 1 + i * (c.big ? 0.01f : 1.0f), c.big ? 0 : -40 + i * 2.0f, c.big ? 0 : -30 + i, c.big ? 95 : 10);
            layers.push_back(static_cast<TLines*>(s.ModelCube->Child(s.ModelCube->Count() - 1)));
        }
        if (c.model) model = ModelAmongTheLayers(s);
        if (c.before) c.before(s);
        TSceneViewer viewer;
        s.FrameIso(480);
        ShowSettled(viewer, s);
        const std::uint64_t drawn = viewer.MeshTrianglesDrawn();
        EXPECT_EQ(drawn > 0, c.model);
        c.change(s);
        // And the frames after it with nothing new, as the next repaint
        // (one that takes every line anew may leave some to the next).
        Settled(viewer);
        const QImage kept = Settled(viewer);
        kept.save(QString(MORVELAN_TEST_OUTPUT) + "/viewer_added_" + QString::number(&c - cases) + ".png");
        if (c.model) {
            EXPECT_EQ(viewer.MeshTrianglesDrawn() > drawn, c.redrawsModel);
        }
        // A view that never saw the scene before draws it all at once.
        TSceneViewer fresh;
        ShowSettled(fresh, s);
        const QImage all = fresh.grabFramebuffer();
        EXPECT_EQ(fresh.UsesShaders(), !c.fixedFunction);
        qunsetenv("MORVELAN_FIXED_FUNCTION");
        EXPECT_EQ(Differing(kept, all), 0);
        EXPECT_GT(Count(all, c.shows), 20);
    }
}

// A new size draws everything for it; the lines added before show. The
// picture of the rest is made anew for the size: lines hidden then draw no
// model again.
TEST(SceneViewer, ResizedViewDrawsWhatWasAdded)
{
    TTestScene s;
    for (int i = 0; i < 20; ++i) AddLayer(s.ModelCube, 1 + i, -40 + 4 * i, 0, 8);
    ModelAmongTheLayers(s);
    TSceneViewer viewer;
    s.FrameIso(480);
    // The picture is counted before there is one: the frame that draws the
    // lines makes it, at the view's size; then it is counted as held.
    const auto picture = [&](int w, int h) {
        const qreal dpr = viewer.devicePixelRatioF();
        return TSceneViewer::PictureBytes(int(w * dpr), int(h * dpr));
    };
    viewer.resize(640, 480);
    EXPECT_EQ(viewer.PictureToCome(), picture(640, 480));
    ShowSettled(viewer, s);
    EXPECT_EQ(viewer.PictureToCome(), 0u);
    EXPECT_GT(viewer.KeptPictureBytes(), 0u);
    for (int i = 20; i < 40; ++i) AddLayer(s.ModelCube, 1 + i, -40 + 4 * (i - 20), 30, 8);
    viewer.resize(700, 520);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.width() == 700; }, 2000));
    EXPECT_EQ(viewer.PictureToCome(), picture(700, 520));
    EXPECT_EQ(Differing(Settled(viewer), FreshPicture(s, 700, 520)), 0);
    EXPECT_EQ(viewer.PictureToCome(), 0u);
    const std::uint64_t drawn = viewer.MeshTrianglesDrawn();
    HideEveryOtherLine(s);
    const QImage kept = Settled(viewer);
    EXPECT_EQ(viewer.MeshTrianglesDrawn(), drawn);
    EXPECT_EQ(Differing(kept, FreshPicture(s, 700, 520)), 0);
    // Of the view's size, and given back with the last line.
    EXPECT_GT(viewer.KeptPictureBytes(), 0u);
    EXPECT_LE(viewer.KeptPictureBytes(), picture(700, 520));
    EXPECT_GE(viewer.KeptPictureBytes(), picture(700, 520) / 2);
    for (int i = s.ModelCube->Count() - 1; i >= 0; --i)
        if (auto* l = dynamic_cast<TLines*>(s.ModelCube->Child(i))) delete l;
    Settled(viewer);
    EXPECT_EQ(viewer.KeptPictureBytes(), 0u);
    EXPECT_EQ(viewer.PictureToCome(), picture(700, 520));
    // No size wraps the count round.
    EXPECT_EQ(TSceneViewer::PictureBytes(INT_MAX, INT_MAX), UINT64_MAX);
    EXPECT_EQ(TSceneViewer::PictureBytes(-1, 520), 0u);
}

// A view moved into another window draws in a new context: nothing kept of
// the old one is used there, and lines hidden afterwards start from the
// picture of the rest made in the new one.
TEST(SceneViewer, ViewInANewContextDrawsWhatAFreshViewDraws)
{
    TTestScene s;
    for (int i = 0; i < 30; ++i) AddLayer(s.ModelCube, 1 + i, -40 + 2 * i, -30 + i, 10);
    ModelAmongTheLayers(s);
    s.FrameIso(480);
    QWidget host;
    host.resize(640, 480);
    auto* viewer = new TSceneViewer;
    ShowSettled(*viewer, s);
    const int frames = viewer->FramesRendered();
    viewer->setParent(&host);
    viewer->resize(640, 480);
    host.show();
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->FramesRendered() > frames; }, 2000));
    EXPECT_EQ(Differing(Settled(*viewer), FreshPicture(s, 640, 480)), 0);
    const std::uint64_t drawn = viewer->MeshTrianglesDrawn();
    HideEveryOtherLine(s);
    const QImage kept = Settled(*viewer);
    EXPECT_EQ(viewer->MeshTrianglesDrawn(), drawn);
    EXPECT_EQ(Differing(kept, FreshPicture(s, 640, 480)), 0);
}
