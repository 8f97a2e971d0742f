// The main window: the whole workbench.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "workbench/core/Nastaveni.h"
#include "workbench/core/Drahy.h"
#include "workbench/core/GKod.h"
#include "workbench/core/Simulace.h"
#include "workbench/core/TiskPar.h"
#include "workbench/ui/FileNames.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QRadioButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolBar;
class QTimer;
class QToolButton;

namespace controls { class TRealEdit; }
namespace platform {
class TMemoryWatch;
struct TMemorySources;
}
namespace scene {
class TArrowLine;
class TBaseSceneObject;
class TCamera;
class TDummyCube;
class TLines;
class TScene;
class TSceneViewer;
class TXYZGrid;
}

namespace ui {

class TListing;
class TForm1;
class TForm2;
class TForm3;
class TModely;
class TParametry;

// One entry of the head-path list: its line object in the scene (owned by
// the window) and what the G-code and the statistics read.
struct TLines {
    scene::TLines* L = nullptr;
    int Vrstva = 0;
    int G = 0;
    double Z = 0;
    double Delka = 0;
};

// One simulation line in the scene: the interpreter's line of the same
// index, mirrored into a line object owned by the window.
struct TLSim {
    scene::TLines* L = nullptr;
    int G = 0;
    double Z = 0;
};

// The bar above the listing pane: dragging it with any button resizes the pane.
class TSplitBar : public QWidget {
public:
    TSplitBar(TForm1* form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TForm1* form_;
};

// Qt's modifier keys and mouse buttons as the program's shift state.
core::TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `args` are the command-line file names, handled when the window is first
    // shown. Without `dialogs` the real Qt dialogs are used; `exeFolder` stands
    // for the program's folder when looking for a settings file beside it
    // (empty: the executable's real folder). FormCreate runs in here.
    explicit TForm1(TCommandLine args = {}, std::unique_ptr<platform::TDialogs> dialogs = nullptr,
                    std::string exeFolder = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    platform::TDialogs& Dialogs() { return *dialogs_; }

    // Window events.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void FormClose(TCloseAction& Action);
    void FormDestroy();
    void FormMouseWheel(core::TShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled);
    void P_VelSJMouseDown(Qt::MouseButton Button, core::TShiftState Shift, int X, int Y);

    // Settings file and program settings.
    void CestaNastaveni(bool SystCesta, std::string& Cesta) const;
    void ZobrazParSW();
    void CB_CADmanClick();
    void CB_ZoomClick();
    void RB_AppDataClick();

    // 3D view.
    void CB_OrtoProjekceClick();
    void NastavPohled(scene::TBaseSceneObject* Obj, int Pohled);
    void TB_PohlXYClick();
    void TB_PohlXZClick();
    void TB_PohlYZClick();
    void TB_PohlISOClick();
    void TB_ZoomVseClick();

    // Mouse in the 3D view: picking, moving models, panning and orbiting.
    void SceneViewerMouseDown(Qt::MouseButton Button, core::TShiftState Shift, int X, int Y);
    void SceneViewerMouseMove(core::TShiftState Shift, int X, int Y);

    // Layer view range; Sender decides which bound gives way.
    void RB_RezyVseClick(QObject* Sender);
    void RB_JedenRezClick(QObject* Sender);
    void RB_RezyOdDoClick(QObject* Sender);
    void E_VrstvaOdDoChange(QObject* Sender);
    void TB_VrstvaOdChange(QObject* Sender);
    void TB_VrstvaDoChange(QObject* Sender);
    // Shows or hides every head path at once, whatever the range (the
    // simulation); the next range update brings the range back.
    void ZobrazDrahy(bool Viditelne);

    // Placement.
    void TB_ZamekClick();

    // Parameters and profiles, kept by the parameter page.
    core::TTiskPar& TiskPar();
    void NactiTiskPar(core::TTiskPar& P, bool Prostor);
    void ZvyrazniZmeny(bool Zrusit);
    void CB_ProfilyClick();
    void SB_UlozParClick();
    std::unique_ptr<TParametry> Par;
    TModely* Modely = nullptr;

    // Slicing and the head-path list.
    void TB_RezyClick();
    void UvolniDrahy();
    // Once the loop has been idle a while after work that freed much, the
    // freed memory goes back to the system.
    void VratPametPozdeji();
    // True while such a return waits for the loop to be idle.
    bool VraceniPametiCeka() const;
    std::vector<TLines> Lines;
    // The same entries as plain data, nodes included, for the G-code writers.
    std::vector<core::TDraha> Drahy;
    // True while slicing runs: it processes events between passes, and
    // nothing may change the models, parameters or paths meanwhile.
    bool Rezani() const { return rezani_; }
    // Slicing measures what the process takes against the memory there is;
    // tests set a budget of their own instead, which the head paths and the
    // window's least per entry and node are counted against.
    std::function<std::uint64_t()> DostupnaPamet;
    // Where the window's memory watches read: the window keeps back more
    // for itself than a job without one (a message box and a frame after a
    // step stops; room to map for the threads the toolkit and the renderer
    // start and for the renderer's code).
    static platform::TMemorySources ZdrojePameti();
    // The least one entry and one node take in the window beyond the core's
    // record (the line object, its record and what the view keeps of it), and
    // the tests' budget.
    core::TPametDrah PametOkna() const;

    // G-code for the printer and for the simulation program.
    void TB_NCkod1Click();
    void TB_NC_OktraClick();

    // Models, projects and simulation. Virtual so that tests can watch the
    // command line's dispatch.
    virtual void NactiSTL(const std::string& Soubor);
    virtual void NactiProjekt(const std::string& Soubor);

    // Simulation.
    void SmazSimulaci();
    void PripravSimulaci();
    void NulujSimulaci();
    void Cekej(std::int64_t ms);
    void TB_SimClick();
    void TB_SimBlokClick();
    void TB_SimStopClick();
    void TB_SimZpetClick();
    void TB_OtevriProjClick();
    void TB_UlozProjClick();
    // The statistics dialog and the about box (made on first use when the
    // program's start-up has not made them).
    void P_StatClick();
    void TB_InfoClick();
    TForm2* Form2();
    TForm3* Form3();
    void M_GkodSpecialLineColors(int Line, bool& Special, QColor& FG, QColor& BG);
    // The interpreter with the machine (SimStroje) and its lines as data,
    // and their mirror in the scene.
    core::TSimulace Sim;
    std::vector<TLSim> L_Sim;
    // The system's millisecond tick counter that paces the continuous run;
    // tests put a clock of their own here.
    std::function<std::uint32_t()> TickCount = [] { return static_cast<std::uint32_t>(platform::TickCountMs()); };
    bool SimStopValue() const { return SimStop; }
    int PrgMonIndexValue() const { return PrgMonIndex; }
    int MIndexValue() const { return MIndex; }

    const core::TParSW& ParSWValue() const { return ParSW; }

    // Controls, named as their objectName.
    QWidget* P_Ikony = nullptr;
    QToolBar *TB_Ovl = nullptr, *ToolBar1 = nullptr, *ToolBar_Sim = nullptr, *TB_CAD = nullptr, *ToolBar2 = nullptr;
    QToolButton *TB_OtevriProj = nullptr, *TB_UlozProj = nullptr;
    QToolButton *TB_OtevriSTL = nullptr, *TB_SmazSTL = nullptr, *TB_STLzobr = nullptr, *TB_STLskryj = nullptr,
                *TB_STLstav = nullptr, *TB_STLnestav = nullptr, *TB_STLrezy = nullptr, *TB_NCkod = nullptr,
                *TB_NC_Oktra = nullptr;
    QToolButton *TB_Sim = nullptr, *TB_SimBlok = nullptr, *TB_SimStop = nullptr, *TB_SimZpet = nullptr;
    QToolButton *TB_ZoomVse = nullptr, *TB_PohlXY = nullptr, *TB_PohlXZ = nullptr, *TB_PohlYZ = nullptr,
                *TB_PohlISO = nullptr;
    QToolButton* TB_Info = nullptr;
    QLabel* I_MeshStatus = nullptr;
    QList<QIcon> ImageList_Ovl;
    QList<QIcon> IL_Zamek;

    QTabWidget* PageControl = nullptr;
    QWidget *TS_CAD = nullptr, *TS_Nast3Dtisk = nullptr, *TS_NastPrg = nullptr;

    // CAD page.
    scene::TSceneViewer* SceneViewer = nullptr;
    QWidget* P_NC_kod = nullptr;
    TSplitBar* P_VelSJ = nullptr;
    QLabel* L_NCkod = nullptr;
    TListing* M_Gkod = nullptr;
    QFrame* P_Simulace = nullptr;
    QLabel *L_Xsim = nullptr, *L_Ysim = nullptr, *L_Zsim = nullptr;
    QCheckBox* CB_CelaVrstva = nullptr;
    QSlider* TB_Rychlost = nullptr;
    QScrollArea* SB_Modely = nullptr;
    QListWidget* LB_Mesh = nullptr;
    controls::TRealEdit *E_PolX = nullptr, *E_PolY = nullptr, *E_PolZ = nullptr;
    controls::TRealEdit *E_RotX = nullptr, *E_RotY = nullptr, *E_RotZ = nullptr;
    controls::TRealEdit *E_MerX = nullptr, *E_MerY = nullptr, *E_MerZ = nullptr;
    QToolButton* TB_Zamek = nullptr;
    QCheckBox* CB_PrizpPoloze = nullptr;
    QFrame* P_Rezy = nullptr;
    QRadioButton *RB_RezyVse = nullptr, *RB_JedenRez = nullptr, *RB_RezyOdDo = nullptr;
    controls::TRealEdit *E_VrstvaOd = nullptr, *E_VrstvaDo = nullptr;
    QSlider *TB_VrstvaOd = nullptr, *TB_VrstvaDo = nullptr;

    // Parameter page: its content is built by the parameter page module.
    QScrollArea* ScrollBox = nullptr;
    QComboBox* CB_Profily = nullptr;

    // Program-settings page: rows Posun, Rotace, VybMesh, PosMesh; members L, M, R, A, C, S.
    QCheckBox* CB_Mys[4][6] = {};
    QCheckBox* CB_Zoom = nullptr;
    QCheckBox* CB_OrtoProjekce = nullptr;
    QRadioButton *RB_AppData = nullptr, *RB_CestaPrg = nullptr;

    QFrame* PanelCisel = nullptr;
    QLabel *L_Trojuhelniku = nullptr, *L_VelX = nullptr, *L_VelY = nullptr, *L_VelZ = nullptr;
    QLabel* P_Stat = nullptr;
    QLabel* InfoPanel = nullptr;

    platform::TFileDialog OpenDialog;
    platform::TFileDialog SaveDialog;

    // The scene: ModelCube holds the build area, the models and every path
    // line; CameraCube holds the camera, its light and its target.
    std::unique_ptr<scene::TScene> Scene;
    scene::TDummyCube* ModelCube = nullptr;
    scene::TArrowLine *ArrowLineX = nullptr, *ArrowLineY = nullptr, *ArrowLineZ = nullptr;
    scene::TXYZGrid* XYGrid = nullptr;
    scene::TDummyCube* DC_Prostor = nullptr;
    scene::TDummyCube* CameraCube = nullptr;
    scene::TCamera* Camera = nullptr;
    scene::TDummyCube* LightSource = nullptr;
    scene::TDummyCube* TargetCube = nullptr;
    // Repaints the 3D view after the scene changed.
    void ObnovPohled();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Layout, by area.
    void BuildCommandStrip();
    void BuildCadPage();
    void BuildListingPane(QWidget* parent);
    void BuildModelPane(QWidget* parent);
    void BuildParameterPage();
    void BuildProgramPage();
    void BuildBottomBars(QWidget* parent);
    void BuildScene();
    void KresliProstor(const core::TProstor& p);
    void PripojModely();
    void PripojProjekty();
    void PripojMys();
    void PripojVrstvy();
    // Reads a project; Nahradit: in place of the models and head paths.
    void CtiProjekt(const std::string& Soubor, bool Nahradit);
    void PosunVybraneModely(int dx, int dy);
    void NastavOvladaniVrstev(bool OdZapnuto, bool DoZapnuto, bool DoJakoOd, bool Fokus);
    void ZobrazRozsah(int Od, int Do);
    // Mirrors the entries of Drahy from Od on into line objects; their nodes.
    std::uint64_t PridejCary(size_t Od);
    void ZamkniPriRezu(bool Zamknout);
    // The G-code commands' common frame: caption, refusal, hourglass, the
    // listing in one assignment once it is complete and fits, the
    // simulation buttons.
    using TGenerujGKod = std::function<core::TGKodVysledek(core::TInfoVrstvy, core::TVystupGKodu&,
                                                           const core::TPametGKodu&)>;
    void ZapisGKod(const char* Caption, const TGenerujGKod& Generuj,
                   const std::function<std::string(const core::TTiskPar&)>& Kontrola);
    void ResizeListingPane(int height);
    void DragListingPane(int globalY);
    void EndListingDrag() { dragging_ = false; }
    // Simulation steps and their display.
    bool ZpracujRadek(int i);
    bool KrokSimulace();
    void ZobrazKrok();
    // True when the scene changed.
    bool ZrcadliSimulaci();
    // Whether the simulation's lines may grow on: false once the room the
    // watch found (or the tests' budget) is spent, keeping free what
    // mirroring and drawing the lines so far still takes. Looks each time
    // they have grown by a few megabytes.
    bool SimulaceMaMisto(const platform::TMemoryWatch& hlidac);
    // The least that many simulation lines and nodes take, shown.
    static std::uint64_t OdhadSimulace(std::uint64_t Car, std::uint64_t Uzlu);
    void ZobrazSouradnice();

    std::unique_ptr<platform::TDialogs> dialogs_;
    // The view framed at start (and for the command line's models) is framed
    // again for each new size of the 3D view until the user first acts:
    // the window reaches its maximized size only after it was shown.
    bool startFraming_ = false;
    scene::TBaseSceneObject* lastFramed_ = nullptr;
    int lastPohled_ = 0;
    TCommandLine args_;
    std::string exeFolder_;
    bool shown_ = false;
    bool rezani_ = false;
    bool zavritPoRezu_ = false;
    QTimer* vratPamet_ = nullptr;
    bool pametPohleduHlasena_ = false;  // the view found no memory for the paths, and said so
    // While a command holds the view, ObnovPohled only notes the request;
    // the build area last drawn, which drawn again changes nothing.
    int drzPohled_ = 0;
    bool pohledZadan_ = false;
    std::optional<core::TProstor> prostor_;
    bool dragging_ = false;
    int dragStartY_ = 0;
    int dragStartH_ = 0;

    // Fields of the window.
    int Mdx = 0, Mdy = 0;
    core::TParSW ParSW;
    bool SimStop = false;
    int PrgMonIndex = 0;
    int MIndex = 0;
    // Continuous runs under way (a run started inside a stopped one's pause
    // nests), and a close that waits for them to return.
    int behy_ = 0;
    bool zavritPoSimulaci_ = false;
    std::size_t sedych_ = 0;  // mirrored lines already grey
    // What the simulation's lines took by the last look at the memory, and
    // the interpreter's lines and nodes mirrored so far.
    std::uint64_t simKontrola_ = 0, simZrcadlenoCar_ = 0, simZrcadlenoUzlu_ = 0;
    int simRadek_ = 0;  // the listing line of the last look
    std::uint64_t simStartOdhad_ = 0;  // OdhadSimulace of what was shown when the watch began
    bool simZmena_ = false;            // the look at the memory mirrored lines: a frame is due

    friend class TSplitBar;
};

}  // namespace ui
