// What runs before the application object exists (format registrations, the
// reset of module-wide state), Qt's Czech texts, and the creation of the
// program's windows.
#pragma once

#include "platform/Dialogs.h"
#include "workbench/ui/FileNames.h"

#include <memory>

class QTranslator;

namespace ui {

class TForm1;

// Also sets what the process does on signals that a save can raise.
void InitializeUnits();

// Qt's own texts (file dialogs, standard buttons) in Czech like the rest of
// the program: installs Qt's Czech translation into the application. Returns
// the installed translator (owned by the application), nullptr when the
// translation is not found.
QTranslator* InstallQtTranslation();

// The main window first (its FormCreate runs now), then the statistics dialog
// and the about box, both owned by it. Closing the main window deletes it and
// the dialogs with it. Without `dialogs` the real Qt dialogs are used.
TForm1* CreateForms(TCommandLine args, std::unique_ptr<platform::TDialogs> dialogs = nullptr);

}  // namespace ui
