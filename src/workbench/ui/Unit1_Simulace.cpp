// The simulation's control: stepping and running through the listing, the
// highlighted line, the pacing, the resets other commands call, and the
// interpreter's lines mirrored into the scene.
#include "workbench/ui/Unit1.h"

#include "platform/Dialogs.h"
#include "platform/Memory.h"
#include "scene/SceneObjects.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Parametry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace ui {

namespace {

constexpr double kEps = 1e-7;
// Listing lines of the simulation between two looks at the memory at most.
constexpr int kRadkuKontroly = 4096;
constexpr scene::TColorVector kCerna{0, 0, 0, 1};
constexpr scene::TColorVector kSeda{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};

std::int64_t Rozdil(std::uint32_t a, std::uint32_t b)
{
    return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

}  // namespace

void TForm1::SmazSimulaci()
{
    // Nothing drawn, nothing to draw again.
    const bool kresleno = !L_Sim.empty();
    for (TLSim& l : L_Sim) {
        l.L->ClearNodes();
        delete l.L;
    }
    L_Sim.clear();
    Sim.SmazCary();
    sedych_ = 0;
    simKontrola_ = simZrcadlenoCar_ = simZrcadlenoUzlu_ = 0;
    simRadek_ = 0;
    if (kresleno) {
        ObnovPohled();
        VratPametPozdeji();
    }
}

void TForm1::PripravSimulaci()
{
    SimStop = true;
    PrgMonIndex = -1;
    MIndex = -1;
    M_Gkod->SetTopLine(0);
    M_Gkod->RefreshLineColors();
    Sim.NulujStroj();
    const bool lines = M_Gkod->LineCount() > 0;
    TB_Sim->setEnabled(lines);
    TB_SimBlok->setEnabled(lines);
    TB_SimStop->setEnabled(false);
    TB_SimZpet->setEnabled(false);
    SmazSimulaci();
    ZobrazDrahy(true);
}

void TForm1::NulujSimulaci()
{
    SmazSimulaci();
    PripravSimulaci();
}

void TForm1::Cekej(std::int64_t ms)
{
    const std::uint32_t t0 = TickCount();
    // Sleeps between the messages, never past the pause's end.
    for (std::int64_t uplynulo; (uplynulo = Rozdil(TickCount(), t0)) < ms;) Dialogs().WaitMessages(ms - uplynulo);
}

bool TForm1::ZpracujRadek(int i)
{
    return Sim.ZpracujRadek(M_Gkod->LineUtf8(i));
}

bool TForm1::KrokSimulace()
{
    // Both options count as they stand at this step.
    Sim.CelaVrstva = CB_CelaVrstva->isChecked();
    Sim.NastavProfil(TiskPar().Ezap, TiskPar().Evyp);
    ++PrgMonIndex;
    MIndex = PrgMonIndex;
    bool prazdny = ZpracujRadek(PrgMonIndex);
    if (Sim.CelaVrstva) {
        const double Z0 = Sim.SimStroje.Z;
        while (PrgMonIndex < M_Gkod->LineCount() && std::fabs(Sim.SimStroje.Z - Z0) < kEps) {
            ++PrgMonIndex;
            prazdny = ZpracujRadek(PrgMonIndex);
        }
        MIndex = PrgMonIndex;
    }
    return prazdny;
}

bool TForm1::ZrcadliSimulaci()
{
    // Nodes are only ever appended to the interpreter's last line, so the
    // mirror goes on from its own last line.
    const std::vector<core::TLSim>& cary = Sim.L_Sim;
    bool zmena = false;
    for (std::size_t i = L_Sim.empty() ? 0 : L_Sim.size() - 1; i < cary.size(); ++i) {
        const core::TLSim& c = cary[i];
        if (i == L_Sim.size()) {
            auto* L = new scene::TLines(ModelCube);
            L->NodesAspect = scene::lnaInvisible;
            L->LineColor = kCerna;
            L->LinePattern = c.G == 1 ? 0xFFFF : 0x0F0F;
            L->LineWidth = c.G == 1 ? 10 : 1;
            L->Pickable = false;
            L_Sim.push_back({L, c.G, c.Z});
        }
        scene::TLines* L = L_Sim[i].L;
        for (std::size_t k = static_cast<std::size_t>(L->NodeCount()); k < c.Uzly.size(); ++k) {
            const scene::TVector3f uzel{c.Uzly[k].X, c.Uzly[k].Y, c.Uzly[k].Z};
            // A node where its line already ends (a block without a move
            // after a move repeats the point) adds nothing to the picture.
            if (k > 0 && !(L->Node(static_cast<int>(k) - 1) == uzel)) zmena = true;
            L->AddNode(uzel.X, uzel.Y, uzel.Z);
        }
    }
    for (; sedych_ < Sim.PrvniCerna && sedych_ < L_Sim.size(); ++sedych_) {
        L_Sim[sedych_].L->LineColor = kSeda;
        zmena = true;
    }
    simZrcadlenoCar_ = L_Sim.size();
    simZrcadlenoUzlu_ = Sim.Uzlu;

    ZobrazSouradnice();
    return zmena;
}

std::uint64_t TForm1::OdhadSimulace(std::uint64_t Car, std::uint64_t Uzlu)
{
    // What a line and a node take at least on their way from the interpreter
    // to the screen: the interpreter's record and array (a node twice while
    // the array doubles), the window's record, the line object and its
    // array, what the view and the renderer keep of them.
    const std::uint64_t naCaru = sizeof(core::TLSim) + 64 + sizeof(TLSim) + sizeof(scene::TLines) + 64 +
                                 scene::TSceneViewer::FrameBytes(1, 0);
    const std::uint64_t naUzel =
        2 * core::PametUzluSimulace + sizeof(scene::TVector3f) + scene::TSceneViewer::FrameBytes(0, 1);
    return Car * naCaru + Uzlu * naUzel;
}

bool TForm1::SimulaceMaMisto(const platform::TMemoryWatch& hlidac)
{
    // The lines grow by about this much between two looks, and a look comes
    // after as many listing lines at the latest (what else a step takes).
    constexpr std::uint64_t kKrok = std::uint64_t(2) << 20;
    constexpr int kRadku = kRadkuKontroly;
    const std::uint64_t ted = OdhadSimulace(Sim.L_Sim.size(), Sim.Uzlu);
    if (ted < simKontrola_ + kKrok && PrgMonIndex < simRadek_ + kRadku) return true;
    simKontrola_ = ted;
    simRadek_ = PrgMonIndex;
    if (DostupnaPamet) return ted <= DostupnaPamet();
    // Mirrored now, the lines so far are measured with their copies: what
    // is left to take is drawing them and the growth until the next look,
    // as much more than the least as the lines shown since the watch began
    // really took (the renderer draws the wide printing lines at a cost of
    // its own).
    if (ZrcadliSimulaci()) simZmena_ = true;
    const std::uint64_t zrcadleno = ted > simStartOdhad_ ? ted - simStartOdhad_ : 0;
    const double pomer = zrcadleno > kKrok ? std::max(1.0, double(hlidac.Taken()) / double(zrcadleno)) : 1.0;
    // Once it stops, a frame shows what was mirrored since the last one
    // (and may make the view's picture of the rest) and the message box
    // comes up.
    constexpr std::uint64_t kPoZastaveni = std::uint64_t(16) << 20;
    return double(hlidac.Left()) >
           pomer * double(4 * kKrok) + double(kPoZastaveni) + double(SceneViewer->PictureToCome());
}

void TForm1::ZobrazSouradnice()
{
    if (!Sim.ZmenaSouradnic) return;
    Sim.ZmenaSouradnic = false;
    const std::string sep = QLocale::system().decimalPoint().toStdString();
    const core::TStrojData& m = Sim.SimStroje;
    L_Xsim->setText(QString::fromStdString(core::TextSouradnice(m.X, sep)));
    L_Ysim->setText(QString::fromStdString(core::TextSouradnice(m.Y, sep)));
    L_Zsim->setText(QString::fromStdString(core::TextSouradnice(m.Z, sep)));
}

void TForm1::ZobrazKrok()
{
    // A step that moved nothing (a line of M-functions, a comment) draws no
    // frame of the view: only the listing's highlight moves.
    // The scene may have changed at the last look at the memory too.
    if (ZrcadliSimulaci() || simZmena_) ObnovPohled();
    simZmena_ = false;
    // Three lines stand above the highlighted one.
    M_Gkod->SetTopLine(std::max(0, PrgMonIndex - 3));
    M_Gkod->RefreshLineColors();
}

void TForm1::TB_SimClick()
{
    if (PrgMonIndex == -1) {
        NulujSimulaci();
        ZobrazDrahy(false);
    }
    SimStop = false;
    TB_Sim->setEnabled(false);
    TB_SimStop->setEnabled(true);
    TB_SimZpet->setEnabled(true);
    ++behy_;
    // What the run's lines take is measured against the room there is now.
    const platform::TMemoryWatch hlidac(ZdrojePameti());
    simStartOdhad_ = OdhadSimulace(Sim.L_Sim.size(), Sim.Uzlu);
    std::string chyba;
    try {
        // A run that has no room for its first lines does not begin.
        simKontrola_ = 0;
        simRadek_ = PrgMonIndex - kRadkuKontroly;
        if (!SimulaceMaMisto(hlidac))
            chyba = core::ZpravaZastaveniSimulace(static_cast<std::uint64_t>(PrgMonIndex) + 2, hlidac.Room());
        while (chyba.empty() && PrgMonIndex < M_Gkod->LineCount() && !SimStop) {
            const bool prazdny = KrokSimulace();
            if (!SimulaceMaMisto(hlidac)) {
                chyba = core::ZpravaZastaveniSimulace(static_cast<std::uint64_t>(PrgMonIndex) + 1, hlidac.Room());
                break;
            }
            const int pozice = TB_Rychlost->value(), maximum = TB_Rychlost->maximum();
            const bool pauza = !prazdny && pozice < maximum;
            // Without a pause a step is shown only when the window would draw
            // it: mirroring every line would cost more than the run itself.
            if (pauza || Dialogs().PaintDue()) ZobrazKrok();
            // Whatever runs in here may reset, step, stop or close; the loop
            // looks only at SimStop and the listing afterwards.
            if (pauza)
                Cekej(static_cast<std::int64_t>(maximum - pozice) * 15);
            else
                Dialogs().ProcessMessages();
        }
    } catch (const std::bad_alloc&) {
        chyba = core::ZpravaSelhaniPameti("simulaci");
    }
    --behy_;
    // Stopped for lack of memory: as by the Stop button, drawing and
    // position kept.
    if (!chyba.empty()) TB_SimStopClick();
    if (PrgMonIndex >= M_Gkod->LineCount())
        PripravSimulaci();
    else if (PrgMonIndex >= 0)
        ZobrazKrok();
    // The readouts show where the machine stopped, however the run ended
    // (a reset keeps the machine's position).
    ZobrazSouradnice();
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
    if (behy_ == 0 && zavritPoSimulaci_) {
        zavritPoSimulaci_ = false;
        close();
    }
}

void TForm1::TB_SimBlokClick()
{
    SimStop = true;
    if (PrgMonIndex == -1) {
        NulujSimulaci();
        ZobrazDrahy(false);
    }
    if (PrgMonIndex >= M_Gkod->LineCount()) {
        PripravSimulaci();
        return;
    }
    const bool lines = M_Gkod->LineCount() > 0;
    TB_Sim->setEnabled(lines);
    TB_SimBlok->setEnabled(lines);
    TB_SimStop->setEnabled(false);
    TB_SimZpet->setEnabled(true);
    const platform::TMemoryWatch hlidac(ZdrojePameti());
    simStartOdhad_ = OdhadSimulace(Sim.L_Sim.size(), Sim.Uzlu);
    std::string chyba;
    try {
        KrokSimulace();
        if (!SimulaceMaMisto(hlidac))
            chyba = core::ZpravaZastaveniSimulace(static_cast<std::uint64_t>(PrgMonIndex) + 1, hlidac.Room());
        ZobrazKrok();
    } catch (const std::bad_alloc&) {
        chyba = core::ZpravaSelhaniPameti("simulaci");
    }
    if (!chyba.empty()) Dialogs().Message(platform::TMsgKind::Error, chyba);
}

void TForm1::TB_SimStopClick()
{
    SimStop = true;
    TB_SimStop->setEnabled(false);
    const bool lines = M_Gkod->LineCount() > 0;
    TB_Sim->setEnabled(lines);
    TB_SimBlok->setEnabled(lines);
}

void TForm1::TB_SimZpetClick()
{
    PripravSimulaci();
    NulujSimulaci();
}

void TForm1::M_GkodSpecialLineColors(int Line, bool& Special, QColor& FG, QColor& BG)
{
    if (Line == MIndex + 1) {
        Special = true;
        FG = QColor(255, 255, 255);
        BG = QColor(0, 0, 255);
    }
}

}  // namespace ui
