// The slicing command: the models to be built become the head-path list,
// shown as line objects under ModelCube.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "scene/SceneObjects.h"
#include "workbench/core/RezModelu.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <exception>

namespace ui {

namespace {

// Thrown out of a pass when the window is being closed.
struct TPreruseniRezu {};

}  // namespace

void TForm1::PripojModely()
{
    Modely = new TModely(this, Dialogs(), ModelCube, OpenDialog, SaveDialog);
    Modely->PripojUdalosti(false);
    Modely->IL_Zamek = IL_Zamek;
    Modely->NactiTiskPar = [this] { NactiTiskPar(TiskPar(), true); };
    Modely->Plocha = [this] {
        const core::TTiskPar& t = TiskPar();
        return core::TPlocha{t.MinX, t.MinY, t.MaxX, t.MaxY};
    };
    Modely->NastavPohled = [this](scene::TBaseSceneObject* Obj, int Pohled) { NastavPohled(Obj, Pohled); };
    Modely->Prekresli = [this] { ObnovPohled(); };
    Modely->NactiProjekt = [this](const std::string& s) { NactiProjekt(s); };
    Modely->UvolniDrahy = [this] { UvolniDrahy(); };
    Modely->NulujSimulaci = [this] { NulujSimulaci(); };
}

void TForm1::UvolniDrahy()
{
    for (TLines& l : Lines) {
        l.L->ClearNodes();
        delete l.L;
    }
    Lines.clear();
    Drahy.clear();
    ObnovPohled();
}

void TForm1::PridejCary(size_t Od)
{
    for (size_t i = Od; i < Drahy.size(); ++i) {
        const core::TDraha& d = Drahy[i];
        auto* L = new scene::TLines(ModelCube);
        L->NodesAspect = scene::lnaInvisible;
        L->LineColor = {d.LineColor.R, d.LineColor.G, d.LineColor.B, d.LineColor.A};
        L->LinePattern = d.LinePattern;
        L->LineWidth = d.LineWidth;
        L->Pickable = false;
        L->ReserveNodes(static_cast<int>(d.Uzly.size()));
        for (const core::TBod3f& u : d.Uzly) L->AddNode(u.X, u.Y, u.Z);
        Lines.push_back({L, d.Vrstva, d.G, d.Z, d.Delka});
    }
}

void TForm1::ZamkniPriRezu(bool Zamknout)
{
    rezani_ = Zamknout;
    // Only what changes the models, the parameters or the head paths waits;
    // the view presets and the about box stay at hand.
    for (QWidget* w : std::initializer_list<QWidget*>{TB_OtevriProj, ToolBar1, ToolBar_Sim}) w->setEnabled(!Zamknout);
    SB_Modely->setEnabled(!Zamknout);
    ScrollBox->setEnabled(!Zamknout);
    setAcceptDrops(!Zamknout);
    // A drop accepted just before slicing began waited for its end.
    if (!Zamknout && Modely && Modely->DropTarget) Modely->DropTarget->Resume();
}

void TForm1::TB_RezyClick()
{
    if (rezani_) return;
    NactiTiskPar(TiskPar(), true);
    const core::TRezPar par = core::ParametryRezu(TiskPar());
    for (const std::string& chyba : {core::KontrolaTlVrstvy(par), core::KontrolaTolSTL(par)}) {
        if (!chyba.empty()) {
            Dialogs().Message(platform::TMsgKind::Error, chyba);
            return;
        }
    }
    const std::vector<core::TRezTeleso> telesa = core::TelesaProRez(Modely->MeshList);
    if (const std::string chyba = core::KontrolaPoctuVrstev(telesa, par); !chyba.empty()) {
        Dialogs().Message(platform::TMsgKind::Error, chyba);
        return;
    }

    class TUdalosti : public core::TRezyUdalosti {
    public:
        explicit TUdalosti(TForm1& f) : f_(f) {}
        void OnPass(double Z) override
        {
            // Show what is done so far, then let the window breathe; it is
            // painted at the pending-messages step's own pace.
            f_.PridejCary(f_.Lines.size());
            f_.InfoPanel->setText(QString::fromStdString(core::TextPruchodu(Z)));
            f_.ObnovPohled();
            f_.Dialogs().ProcessMessages();
            if (f_.zavritPoRezu_) throw TPreruseniRezu{};
        }
        void OnChyba(const std::string& zprava) override { f_.Dialogs().Message(platform::TMsgKind::Plain, zprava); }

    private:
        TForm1& f_;
    } udalosti(*this);

    bool konec = false;
    std::string chyba;  // shown once the window is restored
    {
        // A continuous run stops as by its Stop button; its drawing and
        // position stay for a later continuation.
        if (behy_ > 0) TB_SimStopClick();
        platform::TBusyScope busy(Dialogs());
        ZamkniPriRezu(true);
        try {
            UvolniDrahy();
            for (int i = 0; i < static_cast<int>(Modely->MeshList.size()); ++i) {
                core::TMesh& m = *Modely->MeshList[static_cast<size_t>(i)];
                if (!m.Stavet) continue;
                m.Mesh->Visible = false;
                Modely->ObnovObrazek(i);
            }
            LB_Mesh->update();
            core::VypoctiDrahy(telesa, par, udalosti, Drahy);
            PridejCary(Lines.size());
            konec = true;
        } catch (const TPreruseniRezu&) {
            PridejCary(Lines.size());
        } catch (const std::exception& e) {
            PridejCary(Lines.size());
            chyba = e.what();
        }
        ZamkniPriRezu(false);
        PageControl->setCurrentWidget(TS_CAD);
    }
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
    if (konec) {
        InfoPanel->setText(QString());
        LB_Mesh->clearSelection();
        Modely->LB_MeshClick();
        P_Rezy->show();
        RB_RezyVseClick(this);
        P_Stat->show();
    }
    ObnovPohled();
    if (zavritPoRezu_) close();
}

}  // namespace ui
