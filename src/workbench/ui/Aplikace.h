// The program's application object.
#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace ui {

// A failed allocation that no command caught ends the event being handled
// with the memory message, never the program: the last line of defence, for
// what runs outside the commands (painting, the event loop's own work).
class TAplikace : public QApplication {
public:
    TAplikace(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;
    // Shows the text; the main window's message box once it exists, the
    // standard error before.
    std::function<void(const std::string&)> ZpravaPameti;
};

}  // namespace ui
