// The mouse in the 3D view: a click picks models, a drag moves the selected
// models, pans or orbits, as the program settings assign the buttons.
#include "workbench/ui/Unit1.h"

#include "controls/RealEdit.h"
#include "platform/Format.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/Mys.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Modely.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace ui {

void TForm1::PripojMys()
{
    connect(SceneViewer, &scene::TSceneViewer::MouseDown, this, [this](QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        // The second press of a double click comes as a double click, a state
        // of its own that no set holds: it only records the position.
        if (e->type() == QEvent::MouseButtonDblClick) {
            Mdx = p.x();
            Mdy = p.y();
            return;
        }
        SceneViewerMouseDown(e->button(), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
    });
    connect(SceneViewer, &scene::TSceneViewer::MouseMove, this, [this](QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        SceneViewerMouseMove(ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
    });
}

void TForm1::SceneViewerMouseDown(Qt::MouseButton Button, core::TShiftState Shift, int X, int Y)
{
    (void)Button;
    Mdx = X;
    Mdy = Y;
    if (!core::JeVyber(Shift, ParSW.VyberMesh)) return;
    // Slicing reads the models between its passes; the selection and the
    // placement boxes stay as they are meanwhile.
    if (rezani_) return;

    core::TMeshList& list = Modely->MeshList;
    const core::TZasah hit = core::NejblizsiZasah(list, core::PaprsekVyberu(SceneViewer->Buffer(), X, Y));
    {
        // The selection display runs once, below, and only for a hit.
        const QSignalBlocker block(LB_Mesh);
        if (!Shift.Has(core::TShiftMember::ssCtrl)) {
            for (int i = 0; i < static_cast<int>(list.size()); ++i) {
                list[static_cast<size_t>(i)]->MeshObal->Visible = false;
                if (QListWidgetItem* it = LB_Mesh->item(i)) it->setSelected(false);
            }
        }
        if (hit.Index >= 0) {
            core::TMesh& m = *list[static_cast<size_t>(hit.Index)];
            m.MeshObal->Visible = !m.MeshObal->Visible;
            if (QListWidgetItem* it = LB_Mesh->item(hit.Index)) it->setSelected(m.MeshObal->Visible);
        }
    }
    ObnovPohled();
    if (hit.Index >= 0) Modely->LB_MeshClick();
}

void TForm1::SceneViewerMouseMove(core::TShiftState Shift, int X, int Y)
{
    const int dx = Mdx - X, dy = Mdy - Y;
    Mdx = X;
    Mdy = Y;
    if (core::JeSkok(dx, dy)) return;
    const core::TAkceTazeni a = core::AkceTazeni(Shift, ParSW);
    if (a.PosunMesh && !rezani_) PosunVybraneModely(dx, dy);
    if (a.Posun) {
        core::PosunPohled(*Camera, *TargetCube, core::MapujTazeni(SceneViewer->Buffer(), dx, dy));
        ObnovPohled();
    }
    if (a.Rotace) {
        core::OrbitujPohled(*Camera, dx, dy, SceneViewer->width(), SceneViewer->height());
        ObnovPohled();
    }
}

void TForm1::PosunVybraneModely(int dx, int dy)
{
    const core::TTazeni d = core::MapujTazeni(SceneViewer->Buffer(), dx, dy);
    core::TMeshList& list = Modely->MeshList;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const QListWidgetItem* it = LB_Mesh->item(i);
        if (!it || !it->isSelected()) continue;
        core::TMesh& m = *list[static_cast<size_t>(i)];
        m.Posun.X = m.Posun.X - (d.W.X - d.T.X);
        m.Posun.Y = m.Posun.Y - (d.W.Y - d.T.Y);
        // The boxes carry the new position to every selected model; an
        // empty box (the models differ there) stays empty.
        ZakazZmen = true;
        if (!E_PolX->text().isEmpty()) E_PolX->setText(QString::fromStdString(platform::Format("%.3f", m.Posun.X)));
        if (!E_PolY->text().isEmpty()) E_PolY->setText(QString::fromStdString(platform::Format("%.3f", m.Posun.Y)));
        ZakazZmen = false;
        Modely->E_PozMeshChange();
    }
}

}  // namespace ui
