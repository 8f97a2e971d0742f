// The real dialog door on Qt: message boxes with Czech buttons, file dialogs,
// the wait cursor and event processing.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

class QWidget;

namespace ui {

class TQtDialogs : public platform::TDialogs {
public:
    explicit TQtDialogs(QWidget* parent) : parent_(parent) {}
    void Message(platform::TMsgKind kind, const std::string& text) override;
    bool Ask(const std::string& text) override;
    bool Execute(platform::TFileDialog& dlg) override;
    void SetBusy(bool busy) override;
    // Processes pending messages for a long task's loop (slicing passes, a
    // running simulation). The window stays responsive and closable, but
    // while such a loop runs its paints are spaced at least kBusyPaintMs
    // apart and never forced at once: the requests in between, the 3D
    // view's included, are merged into the next paint.
    void ProcessMessages() override;
    static constexpr int kBusyPaintMs = 100;

    // "Desc|*.a|Desc2|*.*" as a Qt filter list "Desc (*.a);;Desc2 (*.*)".
    static QString QtFilter(const std::string& filter, int index, QString* selected);
    // The extension that entry index (1-based) of the filter stands for: "nc"
    // for "*.nc"; fallback for a pattern without one ("*.*", "*"), a list of
    // patterns and an index outside the filter.
    static std::string FilterExt(const std::string& filter, int index, const std::string& fallback);

private:
    QWidget* parent_;
};

}  // namespace ui
