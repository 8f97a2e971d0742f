// Program entry: unit registrations, the main window and the two dialogs,
// then the event loop until the main window closes.
#include "scene/gl/SceneViewer.h"
#include "workbench/ui/Aplikace.h"
#include "workbench/ui/Modely.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    ui::InitializeUnits();
    ui::TAplikace app(argc, argv);
    ui::InstallQtTranslation();
    // The names as the system gave them: Qt's strings would lose bytes that
    // are not UTF-8. The application object has taken its own options out.
    ui::TForm1* form = ui::CreateForms(ui::TCommandLine::FromArgv(argc, argv));
    app.ZpravaPameti = [okno = QPointer<ui::TForm1>(form)](const std::string& text) {
        if (okno) okno->Dialogs().Message(platform::TMsgKind::Error, text);
        else std::fprintf(stderr, "%s\n", text.c_str());
    };
    // For the start-up benchmark: one line per frame of the view once it has
    // gone to the screen, with the time since the program's start and the
    // number of models; with "quit" the window closes once a frame shows
    // every model the command line named.
    if (qEnvironmentVariableIsSet("MORVELAN_FRAME_TIMES")) {
        const bool quit = qgetenv("MORVELAN_FRAME_TIMES") == "quit";
        const std::size_t named = static_cast<std::size_t>(std::max(argc - 1, 0));
        form->SceneViewer->OnFrame = [form, clock, quit, named] {
            const int frame = form->SceneViewer->FramesRendered();
            const std::size_t models = form->Modely->MeshList.size();
            // The frame is handed to the window system after this returns.
            QTimer::singleShot(0, form, [form, clock, quit, named, frame, models] {
                std::printf("frame %d %.1f ms %dx%d models %zu\n", frame, double(clock.nsecsElapsed()) / 1e6,
                            form->SceneViewer->width(), form->SceneViewer->height(), models);
                std::fflush(stdout);
                if (quit && models >= named) form->close();
            });
        };
    }
    form->showMaximized();
    return app.exec();
}
