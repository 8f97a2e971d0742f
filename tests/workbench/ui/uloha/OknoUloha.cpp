// The real window doing a user's job, for tests that run it in a child
// process under a memory limit:
//   morvelan-window-job [--wait] SETTINGS.ini SECTION MODEL.stl STEP...
// STEP: slice, gcode, oktra (the two G-code buttons), sim (the simulation at
// full speed to its end), save:FILE (the save button, FILE typed into the
// save dialog). The profile SECTION of SETTINGS.ini is the default profile of
// a settings file beside the program (a temporary folder; the user's own
// settings are never read or written); MODEL.stl is named on the command
// line.
// Each button is clicked as a user clicks it, and the step is over once the
// view has drawn the frame after it. Every message box is read and closed
// with OK. With --wait the steps begin once a line comes on the standard
// input (so that a limit can be set for the window as it stands). Printed,
// one line each:
//   message TEXT                  a message box, as it comes up
//   step NAME paths P models M visible V listing L sim S private KB peak KB vm KB heapfree B
// (peak: the resident size's peak during the step)
//   usable                        after the steps, a view button still works
// The program ends by closing its window; exit status 0.
#include "scene/gl/SceneViewer.h"
#include "support/FileDialogUser.h"
#include "workbench/core/Pamet.h"
#include "workbench/ui/Aplikace.h"
#include "workbench/ui/Listing.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::uint64_t Kb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string k;
    std::uint64_t v = 0;
    while (in >> k)
        if (k == key && in >> v) return v;
    return 0;
}

void Radek(const std::string& s)
{
    std::fputs((s + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Processes events until the view has drawn a frame after `pred`, at most
// for ms (no frame is due when nothing changed).
void CekejNaSnimek(ui::TForm1& form, int pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (form.SceneViewer->FramesRendered() == pred && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
}

void Stav(ui::TForm1& form, const std::string& krok)
{
    int viditelnych = 0;
    for (const auto& m : form.Modely->MeshList) viditelnych += m->Mesh->Visible;
    std::ostringstream s;
    s << "step " << krok << " paths " << form.Lines.size() << " models " << form.Modely->MeshList.size()
      << " visible " << viditelnych << " listing " << form.M_Gkod->LineCount() << " sim " << form.L_Sim.size()
      << " private " << Kb("RssAnon:") + Kb("RssShmem:") << " peak " << Kb("VmHWM:") << " vm " << Kb("VmSize:")
      << " heapfree " << mallinfo2().fordblks;
    Radek(s.str());
    // The next step's peak from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv)
{
    const bool cekat = argc > 1 && std::strcmp(argv[1], "--wait") == 0;
    if (cekat) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: morvelan-window-job [--wait] SETTINGS.ini SECTION MODEL.stl STEP...\n");
        return 2;
    }
    ui::InitializeUnits();
    ui::TAplikace app(argc, argv);
    QTemporaryDir dir;
    {
        std::ifstream in(argv[1], std::ios::binary);
        std::ofstream out(dir.path().toStdString() + "/Param.cfg", std::ios::binary);
        // The settings stay beside the program, never in the user's folder.
        out << in.rdbuf() << "\n[nast_prg]\nAppData=0\n[vychoziprofil]\nProfil=" << argv[2] << "\n";
    }
    app.ZpravaPameti = [](const std::string& text) { Radek("message " + text); };

    // Message boxes are read and closed as they come up.
    QTimer zavirac;
    zavirac.setInterval(20);
    QObject::connect(&zavirac, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Radek("message " + box->text().toStdString());
            box->done(QMessageBox::Ok);
        }
    });
    zavirac.start();

    auto* form = new ui::TForm1(ui::TCommandLine(std::vector<std::string>{argv[3]}), nullptr,
                                dir.path().toStdString() + "/");
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->showMaximized();
    CekejNaSnimek(*form, 0, 20000);
    CekejNaSnimek(*form, form->SceneViewer->FramesRendered(), 500);
    Stav(*form, "start");
    if (cekat) {
        std::string radek;
        std::getline(std::cin, radek);
    }

    for (int i = 4; i < argc; ++i) {
        const std::string krok = argv[i];
        TFileDialogUser uzivatel;
        if (krok == "slice") {
            form->TB_STLrezy->click();
        } else if (krok == "gcode") {
            form->TB_NCkod->click();
        } else if (krok == "oktra") {
            form->TB_NC_Oktra->click();
        } else if (krok == "sim") {
            form->TB_Rychlost->setValue(form->TB_Rychlost->maximum());
            form->TB_Sim->click();
        } else if (krok.rfind("save:", 0) == 0) {
            uzivatel.Name = QString::fromStdString(krok.substr(5));
            uzivatel.Filter = 1;
            uzivatel.Start();
            form->TB_UlozProj->click();
            uzivatel.Stop();
        } else {
            std::fprintf(stderr, "unknown step %s\n", krok.c_str());
            return 2;
        }
        // The frame after the command: the one that shows what it changed
        // (none comes when it changed nothing in the view).
        CekejNaSnimek(*form, form->SceneViewer->FramesRendered(), 1000);
        Stav(*form, krok);
    }

    // The window is still at hand: a view button draws the view anew.
    const int pred = form->SceneViewer->FramesRendered();
    form->TB_ZoomVse->click();
    CekejNaSnimek(*form, pred, 3000);
    if (form->SceneViewer->FramesRendered() != pred) Radek("usable");
    QTimer::singleShot(0, form, [form] { form->close(); });
    return app.exec();
}
