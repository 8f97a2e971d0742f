/*
 * Test double for the dialog interface: each call is logged into public fields, Ask and Execute
 * take their answers from queues popped at the front, and the paint and message hooks are optional
 * callbacks.
 */
#include "platform/Dialogs.h"

namespace platform {

void TRecordingDialogs::Message(TMsgKind kind, const std::string& text)
{
    Messages.push_back({kind, text});
}

bool TRecordingDialogs::Ask(const std::string& text)
{
    Questions.push_back(text);
    if (Answers.empty()) return DefaultAnswer;
    bool a = Answers.front();
    Answers.pop_front();
    return a;
}

bool TRecordingDialogs::Execute(TFileDialog& dlg)
{
    // The dialog is logged as passed in, before FileName is set; a queued empty optional cancels
    // just like an empty queue.
    DialogsRun.push_back(dlg);
    if (Files.empty()) return false;
    std::optional<std::string> f = Files.front();
    Files.pop_front();
    if (!f) return false;
    dlg.FileName = *f;
    return true;
}

void TRecordingDialogs::SetBusy(bool busy)
{
    // Balanced TBusyScope use brings BusyDepth back to 0; BusyCalls counts only the true calls.
    BusyDepth += busy ? 1 : -1;
    if (busy) ++BusyCalls;
}

void TRecordingDialogs::ProcessMessages()
{
    ++ProcessCalls;
    if (OnProcessMessages) OnProcessMessages();
}

void TRecordingDialogs::WaitMessages(std::int64_t ms)
{
    Waits.push_back(ms);
    ProcessMessages();
}

bool TRecordingDialogs::PaintDue() { return !OnPaintDue || OnPaintDue(); }

std::vector<std::string> TRecordingDialogs::Texts() const
{
    std::vector<std::string> r;
    for (const auto& m : Messages) r.push_back(m.Text);
    return r;
}

// Leaves the answer queues and the counters as they are.
void TRecordingDialogs::Clear()
{
    Messages.clear();
    Questions.clear();
    DialogsRun.clear();
    Waits.clear();
}

}  // namespace platform
