// The main window: construction, start-up, close and the program settings.
#include "workbench/ui/Unit1.h"

#include "controls/RealEdit.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "scene/Camera.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/Pohled.h"
#include "workbench/core/Projekt.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

using core::TShiftMember;

namespace {

// Members of the mouse boxes' columns L, M, R, A, C, S.
constexpr TShiftMember kMembers[6] = {TShiftMember::ssLeft, TShiftMember::ssMiddle, TShiftMember::ssRight,
                                      TShiftMember::ssAlt,  TShiftMember::ssCtrl,   TShiftMember::ssShift};

QString FromStd(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Only Shift, Alt and Ctrl and the left, right and middle buttons map to members; any other
// modifier or button is dropped.
core::TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    core::TShiftState s;
    s.Set(TShiftMember::ssShift, mods.testFlag(Qt::ShiftModifier));
    s.Set(TShiftMember::ssAlt, mods.testFlag(Qt::AltModifier));
    s.Set(TShiftMember::ssCtrl, mods.testFlag(Qt::ControlModifier));
    s.Set(TShiftMember::ssLeft, buttons.testFlag(Qt::LeftButton));
    s.Set(TShiftMember::ssRight, buttons.testFlag(Qt::RightButton));
    s.Set(TShiftMember::ssMiddle, buttons.testFlag(Qt::MiddleButton));
    return s;
}

// A null dialogs argument falls back to Qt dialogs parented to the window, and an empty exeFolder
// falls back to the executable's own folder.
TForm1::TForm1(TCommandLine args, std::unique_ptr<platform::TDialogs> dialogs, std::string exeFolder, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<TQtDialogs>(this)),
      args_(std::move(args)),
      exeFolder_(exeFolder.empty() ? platform::ExeFolder() : std::move(exeFolder))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Morvelan"));
    setMinimumSize(1024, 640);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    setFont(f);
    // The scene is built before the controls because later steps, such as CB_OrtoProjekceClick,
    // set up its Camera.
    BuildScene();

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // BuildCommandStrip creates P_Ikony, so it must run before the widget is added to the layout.
    BuildCommandStrip();
    v->addWidget(P_Ikony);

    PageControl = new QTabWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    BuildCadPage();
    BuildParameterPage();
    BuildProgramPage();
    PageControl->addTab(TS_CAD, QStringLiteral("CAD data"));
    PageControl->addTab(TS_Nast3Dtisk, QStringLiteral("Nastavení parametrů 3D tisku"));
    PageControl->addTab(TS_NastPrg, QStringLiteral("Nastavení programu"));
    PageControl->setCurrentWidget(TS_CAD);
    v->addWidget(PageControl, 1);

    BuildBottomBars(central);
    v->addWidget(PanelCisel);
    // BuildBottomBars places InfoPanel inside a container, and that container is what the layout
    // receives.
    v->addWidget(InfoPanel->parentWidget());
    resize(1033, 634);

    // Filters are pairs of description and pattern separated by "|".
    OpenDialog.Filter = "Soubory STL (*.stl)|*.stl|Všechny soubory (*.*)|*.*";
    SaveDialog.Save = true;
    SaveDialog.DefaultExt = "gcode";
    SaveDialog.Filter = "Soubory G-kódu (*.gcode)|*.gcode|Všechny soubory (*.*)|*.*";
    SaveDialog.Title = "Uložení souboru G-kódu";

    // The window sees every wheel event of its controls first, as its own.
    qApp->installEventFilter(this);

    // FormCreate runs only after every control and connection exists, since it reads and sets
    // those controls.
    PripojModely();
    PripojProjekty();
    PripojMys();
    PripojVrstvy();
    FormCreate();
}

TForm1::~TForm1()
{
    // The filter is removed first so that no application event reaches the window while it is
    // being torn down.
    qApp->removeEventFilter(this);
    // Paths and models are freed while the scene and the viewer still exist.
    FormDestroy();
    // The viewer goes before the scene it draws.
    delete SceneViewer;
    SceneViewer = nullptr;
}

void TForm1::CestaNastaveni(bool SystCesta, std::string& Cesta) const
{
    Cesta = core::CestaNastaveni(SystCesta, platform::AppDataFolder(), exeFolder_);
}

// ---- Window events --------------------------------------------------------------

void TForm1::FormCreate()
{
    // Our number formatting always writes and reads "." whatever the locale,
    // so there is no format record to prepare here.
    PripravSimulaci();
    CB_Profily->clear();

    // The settings location is found in two stages. The file beside the program is read first, and
    // its AppData key (true when missing) decides where the real settings live. If there is no
    // file beside the program, SystCesta stays false and that same path is used.
    ParSW.SystCesta = false;
    std::string p0;
    CestaNastaveni(false, p0);
    if (platform::FileExists(p0)) {
        platform::TIniFile ini0(p0);
        ParSW.SystCesta = ini0.ReadBool(core::SekceNastPrg, "AppData", true);
    }
    std::string p;
    CestaNastaveni(ParSW.SystCesta, p);

    if (platform::FileExists(p)) {
        platform::TIniFile ini(p);
        core::NactiNastPrg(ini, ParSW);
        ZobrazParSW();
        const QString def = FromStd(ini.ReadString(core::SekceVychoziProfil, "Profil", ""));
        Par->NaplnProfily(ini.ReadSections());
        // The selection is cleared so that no profile looks chosen until the default one is
        // matched.
        CB_Profily->setCurrentIndex(-1);
        CB_Profily->setEditText(QString());
        QStringList names;
        for (int k = 0; k < CB_Profily->count(); ++k) names << CB_Profily->itemText(k);
        // An empty default name matches nothing, so the combo shows "Výchozí".
        const int i = def.isEmpty() ? -1 : static_cast<int>(names.indexOf(def));
        if (i >= 0) {
            CB_Profily->setCurrentIndex(i);
            // Loads the matched default profile into the parameter page.
            CB_ProfilyClick();
        } else {
            CB_Profily->setEditText(QStringLiteral("Výchozí"));
        }
    } else {
        // With no settings file the controls' own states become the settings. ZakazZmen is cleared
        // first so that CB_CADmanClick reads the mouse boxes.
        ZakazZmen = false;
        NactiTiskPar(TiskPar(), true);
        CB_CADmanClick();
        CB_ZoomClick();
        CB_OrtoProjekceClick();
        // An empty path means there is no folder to name, so the bare settings file name is
        // reported instead.
        const std::string name = p.empty() ? std::string(core::JmenoNastaveni) : platform::ExtractFileName(p);
        Dialogs().Message(platform::TMsgKind::Error,
                          platform::Format("Soubor s parametry tisku '%s' nebyl nalezen!", name));
    }
    if (CB_Profily->count() == 0) CB_Profily->setEditText(QStringLiteral("Výchozí"));
    // Drops are accepted only after the settings are loaded; FormClose turns this off again.
    setAcceptDrops(true);
}

void TForm1::FormShow()
{
    // Framing repeats on each resize of the 3D view until the user first acts (see eventFilter).
    startFraming_ = true;
    ZakazZmen = false;
    // Delegates to Modely, so Modely must exist by the time the window is first shown.
    TB_ZamekClick();
    E_VrstvaOd->SetAutoIncrement(true);
    E_VrstvaDo->SetAutoIncrement(true);
    PageControl->setCurrentWidget(TS_CAD);
    CB_OrtoProjekceClick();
    // Pohled 3 is the isometric view, the same one TB_PohlISOClick gives.
    NastavPohled(ModelCube, 3);

    // Each command-line name is trimmed and checked. A name that fails the check is reported and
    // skipped, and the extension is compared in lowercase so ".STL" also loads.
    for (const std::string& arg : args_.Names) {
        const std::string s = platform::Trim(arg);
        if (const std::string chyba = core::KontrolaSouboru(s); !chyba.empty()) {
            Dialogs().Message(platform::TMsgKind::Error, chyba);
            continue;
        }
        OpenDialog.FileName = s;
        const std::string ext = platform::LowerAscii(platform::ExtractFileExt(s));
        if (ext == ".stl")
            NactiSTL(s);
        else if (ext == ".3dt")
            NactiProjekt(s);
        else
            Dialogs().Message(platform::TMsgKind::Error, platform::Format("Typ souboru '%s' není podporován.", ext));
    }
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    (void)CanClose;  // closing is never refused
}

void TForm1::FormClose(TCloseAction& Action)
{
    // With settings in the application-data folder, a file beside the program is told AppData=true
    // so that the next start's first stage finds the real file. No file is created beside the
    // program.
    if (ParSW.SystCesta) {
        std::string p0;
        CestaNastaveni(false, p0);
        if (platform::FileExists(p0)) {
            try {
                platform::TIniFile ini0(p0);
                ini0.WriteBool(core::SekceNastPrg, "AppData", true);
            } catch (const platform::EIniError&) {
                // Nothing is reported while closing.
            }
        }
    }
    std::string p;
    CestaNastaveni(ParSW.SystCesta, p);
    // Without an application-data folder there is no settings file to write:
    // writing beside the current folder would scatter files silently.
    if (!p.empty()) {
        const std::string dir = platform::ExtractFileDir(p);
        const bool isNew = !platform::FileExists(p);
        // If the folder cannot be made, nothing is written and nothing is reported.
        if (!dir.empty() && platform::ForceDirectories(dir)) {
            bool written = true;
            try {
                platform::TIniFile ini(p);
                core::ZapisNastPrg(ini, ParSW);
            } catch (const platform::EIniError&) {
                written = false;
            }
            // A newly created settings file also gets the current parameter profile saved into it.
            if (written && isNew) SB_UlozParClick();
        }
    }
    // Stops a simulation run that is still pending.
    SimStop = true;
    // caFree makes closeEvent accept the close; the window's WA_DeleteOnClose then deletes it.
    Action = TCloseAction::caFree;
    setAcceptDrops(false);
}

void TForm1::FormDestroy()
{
    UvolniDrahy();
    if (Modely) Modely->SmazVse();
}

void TForm1::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // FormShow runs only on the first show, so command-line files load once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // Closing is refused and retried by the running operation itself, so the window is never
    // deleted under a loop that is still processing events.
    if (rezani_) {
        // Slicing is inside an event-processing step; it stops at its next
        // pass and then closes the window.
        zavritPoRezu_ = true;
        e->ignore();
        return;
    }
    if (behy_ > 0) {
        // A continuous run is inside an event-processing step too; it ends
        // after the step under way and then closes the window.
        SimStop = true;
        zavritPoSimulaci_ = true;
        e->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    // Any action other than caNone accepts the close; FormClose always sets caFree.
    TCloseAction action = TCloseAction::caHide;
    FormClose(action);
    if (action == TCloseAction::caNone) {
        e->ignore();
        return;
    }
    e->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    // While start framing is on, each resize of the viewer frames the last framed object again.
    // The first press, key, wheel or drop in this window ends it.
    if (startFraming_) {
        const QEvent::Type t = e->type();
        if (watched == SceneViewer && t == QEvent::Resize && lastFramed_) {
            NastavPohled(lastFramed_, lastPohled_);
        } else if ((t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::Wheel || t == QEvent::Drop) &&
                   watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
            startFraming_ = false;
        }
    }
    // Wheel events from every widget in this window go to FormMouseWheel first; a handled event is
    // swallowed, and the target widget never sees it.
    if (e->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        auto* we = static_cast<QWheelEvent*>(e);
        const int delta = we->angleDelta().y();
        // A purely horizontal wheel has zero y delta and is passed on unchanged.
        if (delta != 0) {
            bool handled = false;
            FormMouseWheel(ShiftFromQt(we->modifiers(), we->buttons()), delta,
                           we->globalPosition().toPoint(), handled);
            if (handled) return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TForm1::FormMouseWheel(core::TShiftState Shift, int WheelDelta, QPoint MousePos, bool& Handled)
{
    (void)Shift;
    // The wheel acts on a widget only while that widget is visible and under the global cursor
    // position.
    auto over = [&](QWidget* w) { return w->isVisible() && w->rect().contains(w->mapFromGlobal(MousePos)); };
    if (PageControl->currentWidget() == TS_CAD) {
        Handled = over(SceneViewer);
        if (Handled) {
            core::ZoomKoleckem(*Camera, ParSW.SmerZoom, WheelDelta);
            ObnovPohled();
        }
    } else if (PageControl->currentWidget() == TS_Nast3Dtisk) {
        Handled = over(ScrollBox);
        if (Handled) {
            // One event scrolls by the system's lines per notch, whatever its size.
            const int n = QApplication::wheelScrollLines();
            // A positive delta, the wheel turned away from the user, scrolls up.
            const auto step = WheelDelta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
            for (int i = 0; i < n; ++i) ScrollBox->verticalScrollBar()->triggerAction(step);
        }
    }
}

void TForm1::P_VelSJMouseDown(Qt::MouseButton Button, core::TShiftState Shift, int X, int Y)
{
    (void)Button;
    (void)Shift;
    (void)X;
    // Any button drags the pane's top edge.
    dragging_ = true;
    // The start is kept in global coordinates, so moves are measured the same way whichever widget
    // reports them.
    dragStartY_ = P_VelSJ->mapToGlobal(QPoint(0, Y)).y();
    dragStartH_ = P_NC_kod->height();
}

void TForm1::DragListingPane(int globalY)
{
    // Moving up grows the pane. For example, with a start at y 500 and height 200, a move to y 450
    // gives 250.
    if (dragging_) ResizeListingPane(dragStartH_ + (dragStartY_ - globalY));
}

void TForm1::ResizeListingPane(int height)
{
    // The pane keeps its bar and title; the 3D view keeps a strip of its own.
    const int minH = P_VelSJ->height() + 20 + 20;
    const int room = P_NC_kod->height() + SceneViewer->height() - 20;
    P_NC_kod->setFixedHeight(std::clamp(height, minH, std::max(minH, room)));
}

// ---- Program settings -------------------------------------------------------------

void TForm1::ZobrazParSW()
{
    // The row order matches CB_Mys's rows and CB_CADmanClick's.
    const core::TShiftState* rows[4] = {&ParSW.Posun, &ParSW.Rotace, &ParSW.VyberMesh, &ParSW.PosunMesh};
    for (int r = 0; r < 4; ++r)
        for (int m = 0; m < 6; ++m) CB_Mys[r][m]->setChecked(rows[r]->Has(kMembers[m]));
    // SmerZoom -1 is the reversed zoom direction, shown as checked.
    CB_Zoom->setChecked(ParSW.SmerZoom == -1);
    CB_OrtoProjekce->setChecked(ParSW.OrtoProj);
    if (ParSW.SystCesta)
        RB_AppData->setChecked(true);
    else
        RB_CestaPrg->setChecked(true);
    // Applies the loaded projection to the camera and reframes the view.
    CB_OrtoProjekceClick();
}

void TForm1::CB_CADmanClick()
{
    // While ZakazZmen is set the boxes hold stale states, so ParSW keeps its values.
    if (ZakazZmen) return;
    core::TShiftState* rows[4] = {&ParSW.Posun, &ParSW.Rotace, &ParSW.VyberMesh, &ParSW.PosunMesh};
    for (int r = 0; r < 4; ++r) {
        // Each row is rebuilt from its six boxes, so an unchecked box removes its member.
        rows[r]->Clear();
        for (int m = 0; m < 6; ++m)
            if (CB_Mys[r][m]->isChecked()) rows[r]->Include(kMembers[m]);
    }
}

void TForm1::CB_ZoomClick()
{
    ParSW.SmerZoom = CB_Zoom->isChecked() ? -1 : 1;
}

void TForm1::RB_AppDataClick()
{
    ParSW.SystCesta = RB_AppData->isChecked();
}

// ---- 3D view --------------------------------------------------------------------

void TForm1::CB_OrtoProjekceClick()
{
    // The projection style and focal length are switched together, and the view is framed again
    // because the framing depends on the projection.
    ParSW.OrtoProj = CB_OrtoProjekce->isChecked();
    if (ParSW.OrtoProj) {
        Camera->CameraStyle = scene::csOrthogonal;
        Camera->FocalLength = 0.03f;
    } else {
        Camera->CameraStyle = scene::csPerspective;
        Camera->FocalLength = 1000.0f;
    }
    NastavPohled(ModelCube, 3);
}

void TForm1::NastavPohled(scene::TBaseSceneObject* Obj, int Pohled)
{
    // A null object changes nothing, including what start framing remembers.
    if (!Obj) return;
    core::NastavPohled(*Camera, *TargetCube, *Obj, Pohled, SceneViewer->width(), SceneViewer->height(),
                       CB_OrtoProjekce->isChecked());
    // Remembered so that eventFilter can repeat the same framing after a resize.
    lastFramed_ = Obj;
    lastPohled_ = Pohled;
    ObnovPohled();
}

// Pohled values: 0 XY, 1 XZ, 2 YZ, 3 isometric, 4 fit everything.
void TForm1::TB_PohlXYClick() { NastavPohled(ModelCube, 0); }
void TForm1::TB_PohlXZClick() { NastavPohled(ModelCube, 1); }
void TForm1::TB_PohlYZClick() { NastavPohled(ModelCube, 2); }
void TForm1::TB_PohlISOClick() { NastavPohled(ModelCube, 3); }
void TForm1::TB_ZoomVseClick() { NastavPohled(ModelCube, 4); }

// ---- Placement ----------------------------------------------------------------------

void TForm1::TB_ZamekClick()
{
    Modely->TB_ZamekClick();
}

// ---- Later commands --------------------------------------------------------------------

core::TTiskPar& TForm1::TiskPar() { return Par->TiskPar; }
// The parameter commands are kept by Par, so it must exist before FormCreate uses them.
void TForm1::NactiTiskPar(core::TTiskPar& P, bool Prostor) { Par->NactiTiskPar(P, Prostor); }
void TForm1::ZvyrazniZmeny(bool Zrusit) { Par->ZvyrazniZmeny(Zrusit); }
void TForm1::CB_ProfilyClick() { Par->CB_ProfilyClick(CB_Profily); }
void TForm1::SB_UlozParClick() { Par->SB_UlozParClick(Par->SB_UlozPar); }
void TForm1::NactiSTL(const std::string& Soubor)
{
    // Loading is ignored while slicing runs, because slicing processes events between passes.
    if (!rezani_) Modely->NactiSTL(Soubor);
}

}  // namespace ui
