// Program entry: unit registrations, the main window and the two dialogs,
// then the event loop until the main window closes.
#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Unit2.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ui::InitializeUnits();
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    auto* form1 = new ui::TForm1(args);
    form1->setAttribute(Qt::WA_DeleteOnClose);
    ui::TForm2 form2(form1);
    ui::TForm3 form3(form1);
    form1->showMaximized();
    return app.exec();
}
