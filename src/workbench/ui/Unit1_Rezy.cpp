// The slicing command: the models to be built become the head-path list,
// shown as line objects under ModelCube.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Heap.h"
#include "platform/Memory.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/RezModelu.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <exception>
#include <new>
#include <type_traits>

namespace ui {

namespace {

// Thrown out of a pass when the window is being closed.
struct TPreruseniRezu {};

// The least the window keeps per head-path entry beside the core's record
// (its line object and record, the child pointer, what the view keeps of it)
// and per node (what the view keeps: the line object shares the core's).
// What slicing really takes is measured while it runs; these only make the
// estimate before cutting tighter.
const std::uint64_t kPametZaznamuOkna = sizeof(scene::TLines) + sizeof(TLines) + sizeof(void*) +
                                        scene::TSceneViewer::LineBytes();
const std::uint64_t kPametUzluOkna = scene::TSceneViewer::LineNodeBytes();

static_assert(sizeof(core::TBod3f) == 3 * sizeof(float) && std::is_standard_layout_v<core::TBod3f>,
              "the line objects read the nodes as X, Y, Z in turn");
// The list moves its entries as it grows; their nodes must stay in place.
static_assert(std::is_nothrow_move_constructible_v<core::TDraha>, "entries move, not copy, as the list grows");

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
    Modely->VratPamet = [this] { VratPametPozdeji(); };
    Modely->NactiProjekt = [this](const std::string& s) { NactiProjekt(s); };
    Modely->UvolniDrahy = [this] { UvolniDrahy(); };
    Modely->NulujSimulaci = [this] { NulujSimulaci(); };
    // The view drew what it could without the lines: said once, until the
    // paths change, or each frame that tries again would say it.
    connect(SceneViewer, &scene::TSceneViewer::OutOfMemory, this, [this] {
        if (pametPohleduHlasena_) return;
        pametPohleduHlasena_ = true;
        Dialogs().Message(platform::TMsgKind::Error, core::ZpravaSelhaniPameti("zobrazení drah hlavy"));
    });
}

void TForm1::UvolniDrahy()
{
    for (TLines& l : Lines) {
        l.L->ClearNodes();
        delete l.L;
    }
    Lines.clear();
    Drahy.clear();
    pametPohleduHlasena_ = false;
    ObnovPohled();
    VratPametPozdeji();
}

void TForm1::VratPametPozdeji()
{
    if (!vratPamet_) {
        vratPamet_ = new QTimer(this);
        vratPamet_->setSingleShot(true);
        // After the view has dropped what it drew of it, and not while a
        // long command runs: it would only take the memory again.
        vratPamet_->setInterval(1000);
        connect(vratPamet_, &QTimer::timeout, this, [this] {
            if (rezani_ || behy_ > 0) vratPamet_->start();
            else platform::ReturnFreeMemory();
        });
    }
    vratPamet_->start();
}

platform::TMemorySources TForm1::ZdrojePameti()
{
    platform::TMemorySources s = platform::SystemMemorySources();
    s.KeepBack = std::uint64_t(32) << 20;
    s.KeepBackToMap = std::uint64_t(80) << 20;
    return s;
}

bool TForm1::VraceniPametiCeka() const { return vratPamet_ && vratPamet_->isActive(); }

std::uint64_t TForm1::PridejCary(size_t Od)
{
    std::uint64_t uzlu = 0;
    for (size_t i = Od; i < Drahy.size(); ++i) {
        const core::TDraha& d = Drahy[i];
        auto* L = new scene::TLines(ModelCube);
        L->NodesAspect = scene::lnaInvisible;
        L->LineColor = {d.LineColor.R, d.LineColor.G, d.LineColor.B, d.LineColor.A};
        L->LinePattern = d.LinePattern;
        L->LineWidth = d.LineWidth;
        L->Pickable = false;
        // The entry keeps its nodes; the line object only draws them.
        L->ShareNodes(&d.Uzly.data()->X, static_cast<int>(d.Uzly.size()));
        Lines.push_back({L, d.Vrstva, d.G, d.Z, d.Delka});
        uzlu += d.Uzly.size();
    }
    return uzlu;
}

core::TPametDrah TForm1::PametOkna() const
{
    core::TPametDrah p;
    p.NaZaznam = kPametZaznamuOkna;
    p.NaUzel = kPametUzluOkna;
    if (DostupnaPamet) p.Rozpocet = DostupnaPamet();
    return p;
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
    for (const std::string& chyba : {core::KontrolaVelikosti(Par->Texty(), core::PrvkyRezu()),
                                     core::KontrolaTlVrstvy(par), core::KontrolaTolSTL(par)}) {
        if (!chyba.empty()) {
            Dialogs().Message(platform::TMsgKind::Error, chyba);
            return;
        }
    }
    // The cutter takes its own copy of the models' vertices first: a model of
    // millions of triangles needs tens of megabytes before the paths' estimate.
    std::vector<core::TRezTeleso> telesa;
    {
        const std::uint64_t kopie = core::PametTelesProRez(Modely->MeshList);
        const std::uint64_t mista = DostupnaPamet ? DostupnaPamet() : platform::TMemoryWatch(ZdrojePameti()).Left();
        std::string chyba = kopie > mista ? core::ZpravaPametiTeles(kopie, mista) : std::string();
        if (chyba.empty()) {
            try {
                telesa = core::TelesaProRez(Modely->MeshList);
            } catch (const std::bad_alloc&) {
                chyba = core::ZpravaSelhaniPameti("řezání");
            }
        }
        if (!chyba.empty()) {
            Dialogs().Message(platform::TMsgKind::Error, chyba);
            return;
        }
    }
    if (const std::string chyba = core::KontrolaPoctuVrstev(telesa, par); !chyba.empty()) {
        Dialogs().Message(platform::TMsgKind::Error, chyba);
        return;
    }
    // What the process takes from here on is measured against the room
    // there is now, unless a test set a budget of its own. Lines the view
    // has not drawn yet take their frame's memory once it comes: that room
    // stays free.
    struct TNakresleno {
        int Snimku = 0;
        std::uint64_t Zaznamu = 0, Uzlu = 0;
    } nakresleno{SceneViewer->FramesRendered(), 0, 0};
    const platform::TMemoryWatch hlidac(ZdrojePameti());
    core::TPametDrah pamet = PametOkna();
    if (!DostupnaPamet) {
        core::HlidejPamet(pamet, hlidac);
        // A frame that draws lines may also make the view's picture of
        // the rest.
        pamet.Kresleni = [this, &nakresleno](std::uint64_t zaznamu, std::uint64_t uzlu) {
            const std::uint64_t vse = scene::TSceneViewer::FrameBytes(zaznamu, uzlu);
            const std::uint64_t hotovo = scene::TSceneViewer::FrameBytes(nakresleno.Zaznamu, nakresleno.Uzlu);
            const std::uint64_t obraz = zaznamu > 0 ? SceneViewer->PictureToCome() : 0;
            return core::Soucet(vse > hotovo ? vse - hotovo : 0, obraz);
        };
    }
    // The old paths are freed before the new ones are built: their memory
    // counts as available.
    const std::uint64_t stare = core::PametDrah(Drahy, pamet);
    pamet.Rozpocet = pamet.Rozpocet > UINT64_MAX - stare ? UINT64_MAX : pamet.Rozpocet + stare;
    if (const std::string chyba = core::KontrolaPameti(telesa, par, pamet); !chyba.empty()) {
        Dialogs().Message(platform::TMsgKind::Error, chyba);
        return;
    }

    class TUdalosti : public core::TRezyUdalosti {
    public:
        TUdalosti(TForm1& f, TNakresleno& n) : f_(f), n_(n) {}
        void OnPass(double Z) override
        {
            // Show what is done so far, then let the window breathe; it is
            // painted at the pending-messages step's own pace.
            uzlu_ += f_.PridejCary(f_.Lines.size());
            f_.InfoPanel->setText(QString::fromStdString(core::TextPruchodu(Z)));
            f_.ObnovPohled();
            f_.Dialogs().ProcessMessages();
            // A frame drawn meanwhile showed every line there was.
            if (const int snimku = f_.SceneViewer->FramesRendered(); snimku != n_.Snimku)
                n_ = {snimku, f_.Lines.size(), uzlu_};
            if (f_.zavritPoRezu_) throw TPreruseniRezu{};
        }
        void OnChyba(const std::string& zprava) override { f_.Dialogs().Message(platform::TMsgKind::Plain, zprava); }

    private:
        TForm1& f_;
        TNakresleno& n_;
        std::uint64_t uzlu_ = 0;
    } udalosti(*this, nakresleno);

    bool konec = false;
    bool zbytek = false;  // ended early: the entries built so far are shown
    std::string chyba;    // shown once the window is restored
    std::vector<bool> videt;  // the models' visibility before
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
                videt.push_back(m.Mesh->Visible);
                if (!m.Stavet) continue;
                m.Mesh->Visible = false;
                Modely->ObnovObrazek(i);
            }
            LB_Mesh->update();
            core::VypoctiDrahy(telesa, par, udalosti, Drahy, core::TZpusobRezu::Rychly, pamet);
            PridejCary(Lines.size());
            konec = true;
        } catch (const core::EPametDrah& e) {
            chyba = e.what();
        } catch (const std::bad_alloc&) {
            chyba = core::ZpravaSelhaniPameti("řezání");
        } catch (const TPreruseniRezu&) {
            zbytek = true;
        } catch (const std::exception& e) {
            zbytek = true;
            chyba = e.what();
        }
        // What was built stays, shown whole.
        try {
            if (zbytek) PridejCary(Lines.size());
        } catch (const std::bad_alloc&) {
            chyba = core::ZpravaSelhaniPameti("řezání");
        }
        if (!chyba.empty() && chyba.rfind(core::ZacatekZpravyPameti, 0) == 0) {
            // Nothing of the partial paths stays: they would hold the memory
            // the user needs. The models show as before.
            konec = false;
            UvolniDrahy();
            for (size_t i = 0; i < videt.size() && i < Modely->MeshList.size(); ++i) {
                Modely->MeshList[i]->Mesh->Visible = videt[i];
                Modely->ObnovObrazek(static_cast<int>(i));
            }
            LB_Mesh->update();
            InfoPanel->setText(QString());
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
    // What slicing used beside the paths is free now.
    VratPametPozdeji();
    if (zavritPoRezu_) close();
}

}  // namespace ui
