// What the head-path list costs per layer, headless and in the window: the
// figures the memory check before slicing rests on. Models of one small
// contour per layer (a triangular prism, the 10 mm cube) and of a long one
// (a 64-sided cylinder, a sphere of 200 meridians), sliced into many layers.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_pamet_rezu [layers [prism|cube|cylinder64|sphere]]
// With --tl T [MODEL.stl [TolNC]] the window only slices the 10 mm cube (or
// the model) at T mm and tells how long the command took, what it showed
// and what the process held after, then runs the pipeline driver on the same
// model and profile as a whole process for the paired figures.
// With --rounds MODEL.stl PROFILE.ini SECTION N the window opens the model,
// slices it, writes its G-code and deletes it N times with that profile,
// and tells the resident size after each round once the window was idle.
// One window per process: the figures of one model do not mix with what the
// previous window left.
#include "OknoBench.h"
#include "platform/Memory.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/Drahy.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/core/RezModelu.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "controls/RealEdit.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using bench::TBenchDialogs;
using bench::WriteStl;

struct TTicho : core::TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
};

// Resident bytes of the process.
double Rss()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

// Mapped bytes of the process.
double Mapped()
{
    std::ifstream in("/proc/self/statm");
    long pages = 0;
    in >> pages;
    return double(pages) * double(::sysconf(_SC_PAGESIZE));
}

double Heap()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

void Par(ui::TForm1& form, const char* name, const std::string& text)
{
    form.Par->Edit(name)->setText(QString::fromStdString(text));
}

void WaitFrame(ui::TForm1& form)
{
    const int f = form.SceneViewer->FramesRendered();
    QElapsedTimer wait;
    wait.start();
    while (form.SceneViewer->FramesRendered() == f && wait.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Rounds of what a user does with a model: open, slice, G-code, delete;
// the resident size once the window is idle after each.
int Kola(const std::string& model, const std::string& profile, const std::string& section, int rounds)
{
    ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>());
    form->show();
    auto idle = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    idle(2000);
    const struct mallinfo2 m0 = mallinfo2();
    std::printf("profile %s [%s], %s\nbefore loading: resident %.0f MB (heap in use %.0f MB)\n", profile.c_str(),
                section.c_str(), model.c_str(), Rss() / 1048576, double(m0.uordblks + m0.hblkhd) / 1048576);
    for (int k = 1; k <= rounds; ++k) {
        const double otevreni = bench::OpenToFrame(*form, model);
        form->TB_STLrezy->click();
        WaitFrame(*form);
        form->TB_NCkod->click();
        WaitFrame(*form);
        const double plna = Rss();
        form->LB_Mesh->selectAll();
        form->TB_SmazSTL->click();
        WaitFrame(*form);
        idle(3000);
        const struct mallinfo2 m = mallinfo2();
        std::printf("round %d: first frame %.0f ms after opening; %zu listing lines; resident %.0f MB with all, "
                    "%.0f MB after deleting the models (heap in use %.0f MB, free %.0f MB)\n",
                    k, otevreni, static_cast<size_t>(form->M_Gkod->LineCount()), plna / 1048576, Rss() / 1048576,
                    double(m.uordblks + m.hblkhd) / 1048576, double(m.fordblks) / 1048576);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 5 && std::strcmp(argv[1], "--rounds") == 0) {
        // --rounds MODEL.stl PROFILE.ini SECTION N
        QTemporaryDir tmp;
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
        QDir().mkpath(tmp.path() + "/config/Morvelan");
        std::ifstream in(argv[3], std::ios::binary);
        std::ofstream out((tmp.path() + "/config/Morvelan/Param.cfg").toStdString(), std::ios::binary);
        out << in.rdbuf() << "\n[vychoziprofil]\nProfil=" << argv[4] << "\n";
        out.close();
        ui::InitializeUnits();
        QApplication app(argc, argv);
        return Kola(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    }
    const bool jenRez = argc > 2 && std::strcmp(argv[1], "--tl") == 0;
    const int layers = jenRez ? 1000 : argc > 1 ? std::max(1000, std::atoi(argv[1])) : 50000;
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    QApplication app(argc, argv);
    struct {
        const char* name;
        core::TRezTeleso model;
    } models[] = {
        {"prism", core::generatory::Valec(0, 0, 5, 0, 10, 3)},
        {"cube", core::generatory::Kvadr(-5, -5, 0, 5, 5, 10)},
        {"cylinder64", core::generatory::Valec(0, 0, 5, 0, 10, 64)},
        {"sphere", core::generatory::Koule(0, 0, 5, 5, 100, 200)},
    };
    char tl[32];
    std::snprintf(tl, sizeof tl, "%.9f", 10.0 / layers);
    if (jenRez) std::snprintf(tl, sizeof tl, "%s", argv[2]);
    std::printf("layers of %s mm, ZdvihZ 0\n", tl);
    // --tl T FILE [TolNC]: that model instead of the cube.
    const std::string vlastni = jenRez && argc > 3 ? argv[3] : "";
    const char* tolNC = jenRez && argc > 4 ? argv[4] : "0";
    const std::string only = jenRez ? "cube" : argc > 2 ? argv[2] : "prism";
    for (auto& m : models) {
        if (only != m.name) continue;
        const std::string file =
            vlastni.empty() ? WriteStl(m.model, tmp.path().toStdString() + "/" + m.name + ".stl") : vlastni;
        ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>());
        form->show();
        while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        form->NactiSTL(file);
        Par(*form, "E_Tloustka", tl);
        Par(*form, "E_TolSTL", "0.01");
        Par(*form, "E_TolNC", vlastni.empty() ? "0.001" : tolNC);
        Par(*form, "E_ZdvihZ", "0");
        // A positive material coefficient, so that the driver writes G-code.
        Par(*form, "E_Dtrysky", "0.4");
        Par(*form, "E_TlSteny", "0.5");
        WaitFrame(*form);
        if (jenRez) {
            // The same profile for the driver, run after the window.
            const std::string profil = bench::SaveBenchProfile(*form);
            WaitFrame(*form);
            const double r0 = Rss();
            const int f0 = form->SceneViewer->FramesRendered();
            QElapsedTimer t;
            t.start();
            form->TB_STLrezy->click();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            const int snimky = form->SceneViewer->FramesRendered() - f0;
            WaitFrame(*form);
            const double naObrazovce = double(t.nsecsElapsed()) / 1e6;
            // A frame draws lines for a bounded time; the next ones the rest.
            while (form->SceneViewer->LinesPending()) WaitFrame(*form);
            const double vse = double(t.nsecsElapsed()) / 1e6;
            const double r1 = Rss();
            std::printf("%s: slicing command %.0f ms (%d frames), its paths' first frame after %.0f ms, all of them "
                        "on screen after %.0f ms, %zu entries; resident %.0f -> %.0f MB, address space %.0f MB\n",
                        vlastni.empty() ? m.name : vlastni.c_str(), ms, snimky, naObrazovce, vse, form->Drahy.size(),
                        r0 / 1048576, r1 / 1048576, Mapped() / 1048576);
            const bench::TDriverRun d = bench::RunDriver(profil, file);
            if (d.Ms < 0) {
                std::printf("the driver failed or is not beside this program\n");
                return 1;
            }
            std::printf("driver, whole run: %.0f ms, peak %.0f MB; window/driver: time %.2f, resident growth / driver "
                        "peak %.2f\n",
                        d.Ms, d.PeakBytes / 1048576, ms / d.Ms, (r1 - r0) / d.PeakBytes);
            return 0;
        }

        // Headless: the core's list alone.
        const std::vector<core::TRezTeleso> telesa = core::TelesaProRez(form->Modely->MeshList);
        form->NactiTiskPar(form->TiskPar(), true);
        const core::TRezPar par = core::ParametryRezu(form->TiskPar());
        double h0 = Heap();
        std::size_t uzly = 0, zaznamy = 0;
        double counted = 0, odhad = 0;
        double core = 0;
        {
            std::vector<core::TDraha> drahy;
            TTicho ticho;
            core::VypoctiDrahy(telesa, par, ticho, drahy);
            core = Heap() - h0;
            counted = double(core::PametDrah(drahy, {}));
            odhad = double(core::OdhadPametiDrah(telesa, par, {}));
            zaznamy = drahy.size();
            for (const core::TDraha& d : drahy) uzly += d.Uzly.size();
        }
        // The window: slicing, then its first frame of the paths.
        h0 = Heap();
        const double r0 = Rss();
        const platform::TMemorySources zdroje = platform::SystemMemorySources();
        const double p0 = double(platform::MemoryInUse(zdroje).Private);
        const double nejmene = double(core::OdhadPametiDrah(telesa, par, form->PametOkna()));
        form->TB_STLrezy->click();
        WaitFrame(*form);
        WaitFrame(*form);
        const double win = Rss() - r0, taken = double(platform::MemoryInUse(zdroje).Private) - p0;
        const double winHeap = Heap() - h0;
        std::printf("%-10s %zu entries, %zu nodes\n", m.name, zaznamy, uzly);
        std::printf("  headless: heap %.0f B/layer, counted %.0f B/layer, lower bound %.0f B/layer\n", core / layers,
                    counted / layers, odhad / layers);
        std::printf("  window:   resident %.0f B/layer, heap %.0f B/layer; beyond the core: %.1f B/entry resident, "
                    "%.1f B/entry heap\n",
                    win / layers, winHeap / layers, (win - counted) / double(zaznamy),
                    (winHeap - counted) / double(zaznamy));
        std::printf("            %.2f nodes per entry\n", double(uzly) / double(zaznamy));
        std::printf("  the window's check counts %.0f B/layer taken (its estimate before cutting: at least %.0f)\n",
                    taken / layers, nejmene / layers);
        std::fflush(stdout);
    }
    return 0;
}
