/*
 * Prepares the process before the Qt application object exists, loads Qt's Czech translation once
 * it does, and builds the main window with its two child dialogs. The order needed is
 * InitializeUnits first, then InstallQtTranslation after the application object exists, because
 * the translator is parented to qApp, then CreateForms.
 */
#include "workbench/ui/Startup.h"

#include "math/Math.h"
#include "platform/AtomicFile.h"
#include "platform/Heap.h"
#include "stl/FileSTL.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/O_Prog.h"
#include "workbench/ui/Unit1.h"
#include "workbench/ui/Unit2.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

void InitializeUnits()
{
    platform::PrepareHeap();
    // A save past the file-size limit is reported like any failed save.
    platform::IgnoreFileSizeSignal();
    stl::RegisterSTLFormat();
    math::MatChyba = 0;
    // The main window clears this in FormShow, or in FormCreate when no settings file is found;
    // while it is set, CB_CADmanClick ignores its check boxes.
    ZakazZmen = true;
}

QTranslator* InstallQtTranslation()
{
    auto* t = new QTranslator(qApp);
    if (!t->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return nullptr;
    }
    QCoreApplication::installTranslator(t);
    return t;
}

TForm1* CreateForms(TCommandLine args, std::unique_ptr<platform::TDialogs> dialogs)
{
    auto* form1 = new TForm1(std::move(args), std::move(dialogs));
    form1->setAttribute(Qt::WA_DeleteOnClose);
    new TForm2(form1);
    new TForm3(form1);
    return form1;
}

}  // namespace ui
