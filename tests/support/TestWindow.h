// A main window for widget tests: its settings live in a temporary folder
// (XDG_CONFIG_HOME/Morvelan), its dialogs are recorded, and it is shown and
// active before the test goes on.
#pragma once

#include "platform/Dialogs.h"
#include "workbench/ui/FormState.h"
#include "workbench/ui/Startup.h"
#include "workbench/ui/Unit1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

struct TTestWindow {
    // Settings file the window looks for; write it before Open() to start with one.
    std::string SettingsFile() const { return tmp.path().toStdString() + "/config/Morvelan/Param.cfg"; }

    // Creates and shows the window; args are its command line. True when it
    // is exposed and active. With realDialogs the window talks through Qt's
    // boxes and file dialogs, as the program does, and dialogs stays null.
    [[nodiscard]] bool Open(ui::TCommandLine args = {}, bool realDialogs = false)
    {
        std::filesystem::create_directories(tmp.path().toStdString() + "/config/Morvelan");
        qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toUtf8());
        ui::InitializeUnits();
        ui::ZakazZmen = true;
        std::unique_ptr<platform::TRecordingDialogs> d;
        if (!realDialogs) d = std::make_unique<platform::TRecordingDialogs>();
        dialogs = d.get();
        // The program folder is the temporary folder too, so no settings file
        // beside the test executable is ever used.
        form = std::make_unique<ui::TForm1>(std::move(args), std::move(d), tmp.path().toStdString() + "/");
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) return false;
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }

    QTemporaryDir tmp;
    platform::TRecordingDialogs* dialogs = nullptr;
    std::unique_ptr<ui::TForm1> form;
};
