// Program entry: unit registrations, the main window and the two dialogs,
// then the event loop until the main window closes.
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ui::InitializeUnits();
    QApplication app(argc, argv);
    ui::InstallQtTranslation();
    // The names as the system gave them: Qt's strings would lose bytes that
    // are not UTF-8. The application object has taken its own options out.
    ui::CreateForms(ui::TCommandLine::FromArgv(argc, argv))->showMaximized();
    return app.exec();
}
