// The one door through which the program talks to the user modally: message
// boxes, questions, file dialogs, the busy cursor and processing pending
// events. The window installs the real one; tests install a recorder.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class TMsgKind { Error, Warning, Information, Confirmation, Plain };

// The state of an open or save dialog, kept between uses like a component.
struct TFileDialog {
    std::string FileName;    // chosen or proposed file
    std::string Filter;      // "Description|*.ext|Description|*.*"
    std::string DefaultExt;  // without the dot
    std::string Title;
    std::string InitialDir;
    int FilterIndex = 1;     // 1-based, as chosen
    bool Save = false;
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // A box with one OK button.
    virtual void Message(TMsgKind kind, const std::string& text) = 0;
    // Yes / No; true for Yes.
    virtual bool Ask(const std::string& text) = 0;
    // Runs the dialog; true when the user chose a file (FileName then holds it).
    virtual bool Execute(TFileDialog& dlg) = 0;
    virtual void SetBusy(bool busy) = 0;
    // For a long task's loop: processes the pending messages.
    virtual void ProcessMessages() = 0;
    // The same, but with nothing pending it sleeps until a message comes or
    // ms have passed (a pause that keeps the window alive).
    virtual void WaitMessages(std::int64_t ms) = 0;
    // True when a paint of the window would go through now: a loop shows
    // its progress only then, and skips the work for frames never drawn.
    virtual bool PaintDue() = 0;
};

// Busy cursor for the life of a scope, restored on every way out.
class TBusyScope {
public:
    explicit TBusyScope(TDialogs& d) : d_(d) { d_.SetBusy(true); }
    ~TBusyScope() { d_.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TDialogs& d_;
};

// Records every message and answers from a script; never blocks.
class TRecordingDialogs : public TDialogs {
public:
    struct Shown {
        TMsgKind Kind;
        std::string Text;
    };
    std::vector<Shown> Messages;
    std::vector<std::string> Questions;
    std::deque<bool> Answers;               // next answers to Ask; empty: DefaultAnswer
    bool DefaultAnswer = true;
    std::deque<std::optional<std::string>> Files;  // next file-dialog results; empty: cancel
    std::vector<TFileDialog> DialogsRun;
    int BusyDepth = 0;
    int BusyCalls = 0;
    int ProcessCalls = 0;
    std::function<void()> OnProcessMessages;  // e.g. to click something between slicing passes
    // Each wait's bound in ms; a wait then counts as one ProcessMessages.
    std::vector<std::int64_t> Waits;
    std::function<bool()> OnPaintDue;  // empty: every paint is due

    void Message(TMsgKind kind, const std::string& text) override;
    bool Ask(const std::string& text) override;
    bool Execute(TFileDialog& dlg) override;
    void SetBusy(bool busy) override;
    void ProcessMessages() override;
    void WaitMessages(std::int64_t ms) override;
    bool PaintDue() override;

    // Texts of all messages shown so far.
    std::vector<std::string> Texts() const;
    void Clear();
};

}  // namespace platform
