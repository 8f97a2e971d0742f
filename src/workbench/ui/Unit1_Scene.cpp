// The scene of the 3D view: the model group with the build area, and the
// camera group with the camera, its light and its target.
#include "workbench/ui/Unit1.h"

#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"

#include <QWidget>

namespace ui {

// Builds two groups under the scene's root: ModelCube carries the three axis arrows, the grid and
// the build box DC_Prostor, and CameraCube carries the target, the camera and the light.
// KresliProstor writes to XYGrid, DC_Prostor and the arrows, so this has to run first.
void TForm1::BuildScene()
{
    Scene = std::make_unique<scene::TScene>();
    scene::TDummyCube& root = Scene->Objects();

    ModelCube = new scene::TDummyCube(&root);
    ModelCube->Name = "ModelCube";
    // Each arrow is a child of ModelCube and is not pickable, so it moves with the model and a
    // pick in the view never lands on it.
    auto arrow = [this](const char* name, scene::TVector3f dir, scene::TColorVector color) {
        auto* a = new scene::TArrowLine(ModelCube);
        a->Name = name;
        a->SetDirection(dir);
        a->Color = color;
        a->Pickable = false;
        return a;
    };
    ArrowLineX = arrow("ArrowLineX", {1, 0, 0}, {1, 0, 0, 1});
    ArrowLineY = arrow("ArrowLineY", {0, 1, 0}, {0, 0.6f, 0, 1});
    ArrowLineZ = arrow("ArrowLineZ", {0, 0, 1}, {0, 0, 1, 1});
    XYGrid = new scene::TXYZGrid(ModelCube);
    XYGrid->Name = "XYGrid";
    XYGrid->Pickable = false;
    DC_Prostor = new scene::TDummyCube(ModelCube);
    DC_Prostor->Name = "DC_Prostor";
    DC_Prostor->VisibleAtRunTime = true;
    DC_Prostor->Pickable = false;

    CameraCube = new scene::TDummyCube(&root);
    CameraCube->Name = "CameraCube";
    TargetCube = new scene::TDummyCube(CameraCube);
    TargetCube->Name = "TargetCube";
    Camera = new scene::TCamera(CameraCube);
    Camera->Name = "Camera";
    Camera->DepthOfView = 1000000.0f;
    Camera->FocalLength = 1000.0f;
    Camera->CameraStyle = scene::csPerspective;
    // The target sits in the same group as the camera, so moving CameraCube carries both and the
    // camera keeps aiming at the target.
    Camera->TargetObject = TargetCube;
    // The light is a child of the camera, so it follows every move of the camera.
    LightSource = new scene::TDummyCube(Camera);
    LightSource->Name = "LightSource";
}

void TForm1::KresliProstor(const core::TProstor& p)
{
    // Compared before prostor_ is overwritten. With no earlier value, the first call always counts
    // as a change.
    const bool zmena = !prostor_ || !(*prostor_ == p);
    prostor_ = p;
    XYGrid->XSamplingScale = {p.GridXMin, p.GridXMax, p.GridStep};
    XYGrid->YSamplingScale = {p.GridYMin, p.GridYMax, p.GridStep};
    // With a unit cube, the scale alone is the box's extent on each axis.
    DC_Prostor->CubeSize = 1.0f;
    DC_Prostor->SetScale(p.BoxScale[0], p.BoxScale[1], p.BoxScale[2]);
    DC_Prostor->SetPosition(p.BoxPosition[0], p.BoxPosition[1], p.BoxPosition[2]);
    scene::TArrowLine* arrows[3] = {ArrowLineX, ArrowLineY, ArrowLineZ};
    for (int axis = 0; axis < 3; ++axis) {
        scene::TArrowLine* a = arrows[axis];
        // Each arrow moves only along its own axis, to ArrowPosition, and keeps its other two
        // coordinates: with ArrowPosition 5, a Y arrow at (0, 0, 0) goes to (0, 5, 0).
        scene::TVector3f pos = a->Position();
        (axis == 0 ? pos.X : axis == 1 ? pos.Y : pos.Z) = p.ArrowPosition;
        a->SetPosition(pos);
        a->Height = p.ArrowHeight;
        a->TopArrowHeadHeight = p.TopArrowHeadHeight;
        a->TopArrowHeadRadius = p.TopArrowHeadRadius;
        a->TopRadius = p.TopRadius;
        a->BottomRadius = p.BottomRadius;
    }
    // The objects are updated on every call, but the view is redrawn only when the parameters
    // differ from the last ones.
    if (zmena) ObnovPohled();
}

void TForm1::ObnovPohled()
{
    // While drzPohled_ is above zero, the request is only noted in pohledZadan_ and the viewer is
    // not invalidated.
    if (drzPohled_ > 0) {
        pohledZadan_ = true;
        return;
    }
    // Without a viewer there is nothing to redraw.
    if (SceneViewer) SceneViewer->Invalidate();
}

}  // namespace ui
