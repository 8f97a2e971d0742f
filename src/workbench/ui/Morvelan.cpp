// Program entry: unit registrations, the main window and the two dialogs,
// then the event loop until the main window closes.
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ui::InitializeUnits();
    QApplication app(argc, argv);
    ui::InstallCzechTranslations();
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    ui::CreateForms(args)->showMaximized();
    return app.exec();
}
