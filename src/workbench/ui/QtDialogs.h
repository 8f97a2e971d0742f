// The real dialog door on Qt: message boxes with Czech buttons, file dialogs,
// the wait cursor and event processing.
#pragma once

#include "platform/Dialogs.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace ui {

class TQtDialogs : public platform::TDialogs {
public:
    explicit TQtDialogs(QWidget* parent) : parent_(parent) {}
    void Message(platform::TMsgKind kind, const std::string& text) override;
    bool Ask(const std::string& text) override;
    bool Execute(platform::TFileDialog& dlg) override;
    void SetBusy(bool busy) override;
    // Process pending messages for a long task's loop (slicing passes, a
    // running simulation, its pauses). The window stays responsive and
    // closable, but while such a loop runs a window's next paint waits from
    // the end of its last one for PaintInterval(what that paint took), so
    // drawing takes at most about a quarter of the loop's time; the requests
    // in between, the 3D view's included, are merged into that paint. After
    // the user's input (a click, a key, the wheel, a drag) the next paint
    // goes at once, without bringing the task's next one closer.
    // Calls within the millisecond of the last one that processed messages
    // only keep the pace: nothing has waited long.
    void ProcessMessages() override;
    void WaitMessages(std::int64_t ms) override;
    bool PaintDue() override;
    static constexpr int kBusyPaintMs = 100;
    static constexpr int kPaintShare = 3;
    static std::int64_t PaintInterval(std::int64_t paintMs);
    // Memory made ready while an open dialog waits (at most a sixteenth of
    // what is available): about what a model of a million triangles takes
    // to be read and drawn the first time.
    static constexpr std::uint64_t kWarmBytes = std::uint64_t(256) << 20;
    // The millisecond clock of that pacing (empty: the real one), for tests.
    static void SetPaintClock(std::function<std::int64_t()> clock);

    // "Desc|*.a|Desc2|*.*" as a Qt filter list "Desc (*.a);;Desc2 (*.*)".
    static QString QtFilter(const std::string& filter, int index, QString* selected);
    // The extension that entry index (1-based) of the filter stands for: "nc"
    // for "*.nc", empty for "*." (names without one); fallback for a pattern
    // without one ("*.*", "*"), a list of patterns and an index outside the
    // filter.
    static std::string FilterExt(const std::string& filter, int index, const std::string& fallback);

private:
    QWidget* parent_;
};

}  // namespace ui
