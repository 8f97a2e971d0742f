#include "scene/gl/SceneViewer.h"
#include "stl/FileSTL.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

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
        Grid->XSamplingScale = {-100, 100, 10};
        Grid->YSamplingScale = {-100, 100, 10};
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

}  // namespace

TEST(SceneViewer, ShowsStlModelLoadedByExtension)
{
    stl::RegisterSTLFormat();
    TTestScene s;
    auto* group = s.ModelCube->AddNewChild<TDummyCube>();
    auto* mesh = group->AddNewChild<TFreeForm>();
    mesh->LoadFromFile(std::string(MORVELAN_FIXTURES) + "/stl/stl_binary_HalfDonut.stl");
    ASSERT_EQ(mesh->MeshObjects.VertexCount(), 288 * 3);
    mesh->Material.FrontProperties.Ambient = mesh->Material.BackProperties.Ambient = ConvertWinColor(0xFF0000);
    mesh->Material.FrontProperties.Diffuse = mesh->Material.BackProperties.Diffuse = {1, 1, 1, 1};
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
    QImage img = viewer.grabFramebuffer();
    img.save(QString(MORVELAN_TEST_OUTPUT) + "/viewer_lines.png");
    EXPECT_GT(CountPixels(img, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }), 5000);

    // Changing nodes afterwards reaches the picture: clear every line.
    for (int i = 0; i < s.ModelCube->Count(); ++i)
        if (auto* l = dynamic_cast<TLines*>(s.ModelCube->Child(i))) l->ClearNodes();
    img = viewer.grabFramebuffer();
    EXPECT_EQ(CountPixels(img, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80; }), 0);
}
