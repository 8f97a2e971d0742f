// The main window as a user meets it, maximized under Xvfb: open to first
// frame of a 1,000,000-triangle sphere (first model and a later one), and
// slicing it in the window against the same slicing without a window and
// against the pipeline driver (load, slicing and G-code, as a whole process)
// on the same model and profile: the light job (0.2 mm layers, TolNC 0.01)
// and the heavy one (0.0167 mm, about 3,000 layers, TolNC 0, arcs off).
// Run it under a window manager, so that the window really maximizes:
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1; build/bench/bench_window [runs]'
// The driver is looked for beside this program (build/bench/morvelan-pipeline).
#include "OknoBench.h"
#include "scene/gl/SceneViewer.h"
#include "workbench/core/Drahy.h"
#include "workbench/core/RezGeneratory.h"
#include "workbench/core/RezModelu.h"
#include "workbench/ui/Parametry.h"
#include "workbench/ui/QtDialogs.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Modely.h"
#include "controls/RealEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::OpenToFrame;
using bench::TBenchDialogs;
using bench::WriteSphere;

void Par(ui::TForm1& form, const char* name, const char* text) { form.Par->Edit(name)->setText(QString::fromLatin1(text)); }

struct TTicho : core::TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
};

struct TUloha {
    const char* Nazev;
    const char* Tloustka;
    const char* TolNC;
};

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
    ui::InitializeUnits();
    QApplication app(argc, argv);
    const std::string file = WriteSphere(tmp.path());
    const QString driver = QCoreApplication::applicationDirPath() + QStringLiteral("/morvelan-pipeline");
    const bool withDriver = QFileInfo(driver).isExecutable();
    if (!withDriver) std::fprintf(stderr, "no driver at %s\n", qPrintable(driver));

    const TUloha ulohy[] = {{"light: 0.2 mm, TolNC 0.01", "0.2", "0.01"}, {"heavy: 0.0167 mm, TolNC 0", "0.0167", "0"}};
    constexpr int kUloh = 2;
    std::vector<double> first, later;
    std::vector<double> window[kUloh], headless[kUloh], pipeline[kUloh];
    std::vector<int> frames[kUloh];
    for (int run = 0; run < runs; ++run) {
        ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>());
        form->showMaximized();
        while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (run == 0)
            std::printf("window %dx%d, 3D view %dx%d\n", form->width(), form->height(), form->SceneViewer->width(),
                        form->SceneViewer->height());
        first.push_back(OpenToFrame(*form, file));
        for (int k = 0; k < kUloh; ++k) {
            Par(*form, "E_Tloustka", ulohy[k].Tloustka);
            Par(*form, "E_TolSTL", "0.01");
            Par(*form, "E_ZdvihZ", "0.5");
            Par(*form, "E_TolNC", ulohy[k].TolNC);
            Par(*form, "E_Dtrysky", "0.4");
            Par(*form, "E_TlSteny", "0.5");
            form->findChild<QCheckBox*>(QStringLiteral("CB_ProklObl"))->setChecked(false);
            // The same profile for the driver.
            const std::string profil = bench::SaveBenchProfile(*form);
            QElapsedTimer t;
            t.start();
            const int f0 = form->SceneViewer->FramesRendered();
            form->TB_STLrezy->click();
            window[k].push_back(double(t.nsecsElapsed()) / 1e6);
            frames[k].push_back(form->SceneViewer->FramesRendered() - f0);
            // Let the finished paths be drawn first, as a user would see them.
            const int f1 = form->SceneViewer->FramesRendered();
            QElapsedTimer wait;
            wait.start();
            while (form->SceneViewer->FramesRendered() == f1 && wait.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // The same slicing without the window, on the same models and parameters,
            // from the models' conversion on.
            t.restart();
            const std::vector<core::TRezTeleso> telesa = core::TelesaProRez(form->Modely->MeshList);
            const core::TRezPar par = core::ParametryRezu(form->TiskPar());
            std::vector<core::TDraha> drahy;
            TTicho ticho;
            core::VypoctiDrahy(telesa, par, ticho, drahy);
            headless[k].push_back(double(t.nsecsElapsed()) / 1e6);
            if (withDriver) pipeline[k].push_back(bench::RunDriver(profil, file).Ms);
            QApplication::processEvents();
        }
        later.push_back(OpenToFrame(*form, file));
        form->close();
        QApplication::processEvents();
    }
    std::printf("open to first frame, first model: %.0f ms, later model: %.0f ms (medians of %d)\n", Median(first),
                Median(later), runs);
    for (int k = 0; k < kUloh; ++k) {
        std::printf("slicing, %s: window %.0f ms (%d frames), headless %.0f ms (window/headless %.2f)", ulohy[k].Nazev,
                    Median(window[k]), frames[k].empty() ? 0 : frames[k].back(), Median(headless[k]),
                    Median(window[k]) / std::max(Median(headless[k]), 1e-9));
        if (withDriver)
            std::printf(", driver end to end %.0f ms (window/driver %.2f)", Median(pipeline[k]),
                        Median(window[k]) / std::max(Median(pipeline[k]), 1e-9));
        std::printf("\n");
    }
    return 0;
}
