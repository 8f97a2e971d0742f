// The main window as a user meets it, maximized under Xvfb: open to first
// frame of a 1,000,000-triangle sphere (first model and a later one), and
// slicing it with TolNC 0.01 and 0 against the same slicing without a window.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_window [runs]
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

// Messages go to the standard error instead of a modal box.
class TBenchDialogs : public ui::TQtDialogs {
public:
    TBenchDialogs() : ui::TQtDialogs(nullptr) {}
    void Message(platform::TMsgKind, const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
    bool Ask(const std::string&) override { return true; }
};

// The slicing benchmark's sphere: 50 mm, 500 parallels, 1,000 meridians.
std::string WriteSphere(const QString& dir)
{
    const core::TRezTeleso t = core::generatory::Koule(100, 100, 25, 25, 500, 1000);
    const std::string path = (dir + "/koule.stl").toStdString();
    std::ofstream out(path, std::ios::binary);
    char header[80] = "sphere";
    out.write(header, 80);
    std::uint32_t n = 0;
    for (const core::TRezObjekt& o : t.MeshObjects) n += static_cast<std::uint32_t>(o.Vertices.size() / 3);
    out.write(reinterpret_cast<const char*>(&n), 4);
    for (const core::TRezObjekt& o : t.MeshObjects)
        for (size_t i = 0; i + 2 < o.Vertices.size(); i += 3) {
            char rec[50] = {};
            float f[12] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                f[3 + 3 * k] = o.Vertices[i + k].X;
                f[4 + 3 * k] = o.Vertices[i + k].Y;
                f[5 + 3 * k] = o.Vertices[i + k].Z;
            }
            std::memcpy(rec, f, 48);
            out.write(rec, 50);
        }
    return path;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from loading the file to the view's next frame.
double OpenToFrame(ui::TForm1& form, const std::string& file)
{
    QElapsedTimer t;
    t.start();
    const int before = form.SceneViewer->FramesRendered();
    form.NactiSTL(file);
    while (form.SceneViewer->FramesRendered() == before) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return double(t.nsecsElapsed()) / 1e6;
}

void Par(ui::TForm1& form, const char* name, const char* text) { form.Par->Edit(name)->setText(QString::fromLatin1(text)); }

struct TTicho : core::TRezyUdalosti {
    void OnPass(double) override {}
    void OnChyba(const std::string&) override {}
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

    std::vector<double> first, later;
    std::vector<double> window[2], headless[2];
    std::vector<int> frames[2];
    for (int run = 0; run < runs; ++run) {
        ui::TForm1* form = ui::CreateForms({}, std::make_unique<TBenchDialogs>());
        form->showMaximized();
        while (form->SceneViewer->FramesRendered() == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        first.push_back(OpenToFrame(*form, file));
        Par(*form, "E_Tloustka", "0.2");
        Par(*form, "E_TolSTL", "0.01");
        Par(*form, "E_ZdvihZ", "0.5");
        for (int k = 0; k < 2; ++k) {
            Par(*form, "E_TolNC", k == 0 ? "0.01" : "0");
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
            while (form->SceneViewer->FramesRendered() == f1 && wait.elapsed() < 2000)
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
            QApplication::processEvents();
        }
        later.push_back(OpenToFrame(*form, file));
        form->close();
        QApplication::processEvents();
    }
    std::printf("open to first frame, first model: %.0f ms, later model: %.0f ms (medians of %d)\n", Median(first),
                Median(later), runs);
    for (int k = 0; k < 2; ++k)
        std::printf("slicing TolNC %s: window %.0f ms (%d frames), headless %.0f ms, ratio %.2f\n", k == 0 ? "0.01" : "0",
                    Median(window[k]), frames[k].empty() ? 0 : frames[k].back(), Median(headless[k]),
                    Median(window[k]) / std::max(Median(headless[k]), 1e-9));
    return 0;
}
