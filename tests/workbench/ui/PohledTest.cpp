// The 3D view as the user zooms it: a model opened in the main window, the
// wheel turned over the viewer through the window's native window, the frame
// grabbed.
#include "scene/Camera.h"
#include "scene/Mesh.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "support/GridPixels.h"
#include "support/TestData.h"
#include "support/TestWindow.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using scene::TVector3f;

constexpr float kHalf = 15;  // the plate's half side, mm

// A plate of 30 x 30 mm and the given thickness about the origin, written
// as binary STL by the program's own format.
std::string WritePlate(const QString& dir, float thickness)
{
    scene::TFreeForm mesh;
    auto* mo = scene::TMeshObject::CreateOwned(mesh.MeshObjects);
    auto corner = [&](int k) {
        return TVector3f{k & 1 ? kHalf : -kHalf, k & 2 ? kHalf : -kHalf, k & 4 ? thickness : 0};
    };
    // Each face as two triangles, corners counter-clockwise from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        mo->Vertices.Add(corner(f[0]), corner(f[1]), corner(f[2]));
        mo->Vertices.Add(corner(f[0]), corner(f[2]), corner(f[3]));
    }
    const std::string path = (dir + QString("/plate_%1.stl").arg(double(thickness))).toStdString();
    mesh.SaveToFile(path);
    return path;
}

}  // namespace

// A plate a hundredth of a millimetre thick or less, opened on the default
// build area, seen in the oblique view the opening gives, zoomed in by the
// wheel (8 notches out, then 20 in): no grid line shows through its top
// face, in either projection, while the grid shows around it.
TEST(PohledUiTest, ThinPlateHidesTheGridWhenZoomedInByTheWheel)
{
    for (const bool orto : {false, true}) {
        for (const float thickness : {0.01f, 0.005f}) {
            SCOPED_TRACE(std::string(orto ? "orthographic" : "perspective") + ", " + std::to_string(thickness));
            TTestWindow win;
            ASSERT_TRUE(win.tmp.isValid());
            WriteAll(win.SettingsFile(),
                     std::string("[nast_prg]\nAppData=1\nZoom=-1\nOrto=") + (orto ? "1" : "0") + "\n");
            ASSERT_TRUE(win.Open());
            ui::TForm1& form = *win.form;
            const std::string plate = WritePlate(win.tmp.path(), thickness);
            form.NactiSTL(plate);
            ASSERT_EQ(form.Camera->CameraStyle, orto ? scene::csOrthogonal : scene::csPerspective);
            scene::TSceneViewer* v = form.SceneViewer;
            const float focal = form.Camera->FocalLength;
            const float distance = VectorLength(form.Camera->AbsolutePosition() - form.TargetCube->AbsolutePosition());

            // SmerZoom -1: a notch toward the user moves the view away.
            QWindow* w = form.windowHandle();
            const QPointF at = v->mapTo(&form, QPointF(v->width() / 2.0, v->height() / 2.0));
            auto notches = [&](int n, int delta) {
                for (int i = 0; i < n; ++i) {
                    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                    QApplication::sendEvent(w, &e);
                }
            };
            notches(8, -120);
            notches(20, 120);
            if (orto)
                ASSERT_NEAR(form.Camera->FocalLength, focal * std::pow(1.05f, 12.0f), focal * 1e-3f);
            else
                ASSERT_NEAR(VectorLength(form.Camera->AbsolutePosition() - form.TargetCube->AbsolutePosition()),
                            distance / std::pow(1.1f, 12.0f), distance * 1e-3f);

            const QImage img = v->grabFramebuffer();
            const float a = kHalf, z = thickness;
            const TGridPixels n = CountGridPixels(*v, img, {{{-a, -a, z}, {a, -a, z}, {a, a, z}, {-a, a, z}}});
            EXPECT_GT(n.Face, img.width() * img.height() / 8) << "the plate fills much of the view";
            EXPECT_GT(n.GridAround, 200) << "the grid shows beside the plate";
            EXPECT_EQ(n.GridOnFace, 0) << "grid pixels on the plate's top face";
        }
    }
}
