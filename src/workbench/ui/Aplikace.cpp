/*
 * Wraps Qt's event dispatch so that a std::bad_alloc escaping any handler is reported and ends
 * only that event, not the program.
 */
#include "workbench/ui/Aplikace.h"

#include "workbench/core/Pamet.h"

#include <cstdio>
#include <new>

namespace ui {

TAplikace::TAplikace(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplikace::notify(QObject* receiver, QEvent* e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::bad_alloc&) {
        // The box itself may find no memory: then only the standard error.
        static bool uvnitr = false;
        const char* text = "Nedostatek paměti: nelze dokončit poslední akci.";
        // uvnitr stops a second report while the first message is still being shown; a nested
        // failure then goes to the standard error.
        if (!uvnitr && ZpravaPameti) {
            uvnitr = true;
            try {
                ZpravaPameti(core::ZpravaSelhaniPameti("poslední akci"));
            } catch (const std::bad_alloc&) {
                std::fprintf(stderr, "%s\n", text);
            }
            uvnitr = false;
        } else {
            std::fprintf(stderr, "%s\n", text);
        }
        // False reports the event as not handled.
        return false;
    }
}

}  // namespace ui
