// The model list of the main window: loading STL models, the owner-drawn
// list LB_Mesh, the list commands, the placement boxes and the number panel.
// Binds to the window's controls by their object names.
#pragma once

#include "platform/Dialogs.h"
#include "workbench/core/Modely.h"
#include "workbench/ui/DropTarget.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPainter;
class QRect;
class QTabWidget;
class QToolButton;

namespace controls { class TRealEdit; }

namespace ui {

class TModely : public QObject {
    Q_OBJECT
public:
    // Form holds the controls (LB_Mesh, E_PolX .. E_MerZ, TB_Zamek,
    // CB_PrizpPoloze, PanelCisel, L_Trojuhelniku, L_VelX/Y/Z, and when present
    // P_Stat, I_MeshStatus, PageControl, TS_CAD and the tool buttons).
    // ModelCube is the scene group the models go under; it must outlive this
    // object or SmazVse must run first.
    TModely(QWidget* Form, platform::TDialogs& Dialogs, scene::TBaseSceneObject* ModelCube,
            platform::TFileDialog& OpenDialog, platform::TFileDialog& SaveDialog);
    ~TModely() override;

    // Connects the controls' events to the handlers below and takes files
    // dropped on the form. Zamek: also TB_Zamek's click (leave it out when
    // the window connects that button itself).
    void PripojUdalosti(bool Zamek = true);

    // What belongs to other parts of the window; each may stay empty.
    std::function<void()> NactiTiskPar;                    // read TiskPar, build area updated
    std::function<core::TPlocha()> Plocha;                 // build area of the parameters last read
    std::function<void()> NulujSimulaci;
    std::function<void(scene::TBaseSceneObject* Obj, int Pohled)> NastavPohled;
    std::function<void()> UvolniDrahy;                     // empties the head-path list
    std::function<void(const std::string& Soubor)> NactiProjekt;
    std::function<void()> Prekresli;                       // repaints the 3D view
    std::function<void()> VratPamet;                       // once idle, freed memory goes back
    QList<QIcon> IL_Zamek;                                 // scale-lock pictures 0 locked, 1 open

    core::TMeshList MeshList;
    // Takes the files dropped on the form (made by PripojUdalosti).
    QPointer<TDropTarget> DropTarget;

    void NovyMesh();
    void SmazMesh(int Index);
    // Deletes every model and empties the list (the window's destruction).
    void SmazVse();

    // Loads, lists, selects and places a model; failures are reported and
    // leave neither a record nor a list entry. True when the model was added.
    bool NactiSTL(const std::string& Soubor);
    void TB_OtevriSTLClick();
    // The dropped files' names, as the file system's bytes.
    void PretazeniSouboru(const std::vector<std::string>& Soubory);

    void TB_SmazSTLClick();
    void TB_STLzobrClick();
    void TB_STLskryjClick();
    void TB_STLstavClick();
    void TB_STLnestavClick();
    void LB_MeshDrawItem(QPainter* Canvas, int Index, const QRect& Rect, bool Vybrano);

    void LB_MeshClick();
    void E_PozMeshChange();
    void TB_ZamekClick();
    void CB_PrizpPolozeClick();

    // Redraws entry Index's picture from its model's visibility and flags
    // (the project reader after it set Stavet and Start).
    void ObnovObrazek(int Index);
    // The entry's 42 x 15 status picture.
    QPixmap Obrazek(int Index) const;
    // The five 21 x 15 cells at x = 0, 22, 44, 66, 88 of a 110 x 16 strip.
    const QPixmap& MeshStatus() const { return status_; }
    static QPixmap KresliMeshStatus();

private:
    void NastavPul(int Index, bool Leva, int Bunka);
    QPixmap NovyObrazek(int Leva, int Prava) const;
    bool Vybrany(int Index) const;
    void Prekreslit();
    void RemoveEntry(int Index);

    QWidget* form_;
    platform::TDialogs& dialogs_;
    scene::TBaseSceneObject* modelCube_;
    platform::TFileDialog& openDialog_;
    platform::TFileDialog& saveDialog_;
    QPixmap status_;

    QPointer<QListWidget> LB_Mesh;
    controls::TRealEdit* E_Pol[3] = {};
    controls::TRealEdit* E_Rot[3] = {};
    controls::TRealEdit* E_Mer[3] = {};
    QPointer<QToolButton> TB_Zamek;
    QPointer<QCheckBox> CB_PrizpPoloze;
    QPointer<QWidget> PanelCisel, P_Stat, TS_CAD;
    QPointer<QLabel> L_Trojuhelniku, L_VelX, L_VelY, L_VelZ;
    QPointer<QTabWidget> PageControl;
};

}  // namespace ui
