#include "workbench/ui/QtDialogs.h"

#include "workbench/ui/FileNames.h"
#include "platform/Clock.h"
#include "platform/HeapWarmer.h"
#include "platform/Memory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <optional>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace ui {

void TQtDialogs::Message(platform::TMsgKind kind, const std::string& text)
{
    QMessageBox box(parent_);
    QString title = QStringLiteral("Morvelan");
    switch (kind) {
    case platform::TMsgKind::Error: box.setIcon(QMessageBox::Critical); title = QStringLiteral("Chyba"); break;
    case platform::TMsgKind::Warning: box.setIcon(QMessageBox::Warning); title = QStringLiteral("Varování"); break;
    case platform::TMsgKind::Information: box.setIcon(QMessageBox::Information); title = QStringLiteral("Informace"); break;
    case platform::TMsgKind::Confirmation: box.setIcon(QMessageBox::Question); title = QStringLiteral("Potvrzení"); break;
    case platform::TMsgKind::Plain: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setWindowTitle(title);
    box.setText(QString::fromStdString(text));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool TQtDialogs::Ask(const std::string& text)
{
    QMessageBox box(parent_);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Potvrzení"));
    box.setText(QString::fromStdString(text));
    QPushButton* yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
    box.exec();
    return box.clickedButton() == yes;
}

QString TQtDialogs::QtFilter(const std::string& filter, int index, QString* selected)
{
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString pattern = parts[i + 1];
        pattern.replace(';', ' ');
        if (!desc.contains('(' + pattern + ')')) desc += QStringLiteral(" (") + pattern + ')';
        out << desc;
    }
    if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QStringLiteral(";;"));
}

std::string TQtDialogs::FilterExt(const std::string& filter, int index, const std::string& fallback)
{
    const QStringList parts = QString::fromStdString(filter).split('|');
    const qsizetype at = 2 * qsizetype(index - 1) + 1;
    if (index < 1 || at >= parts.size()) return fallback;
    const QString pattern = parts[at].trimmed();
    if (!pattern.startsWith(QStringLiteral("*."))) return fallback;
    const QString ext = pattern.mid(2);
    for (const QChar c : ext)
        if (c == '*' || c == '?' || c == '[' || c == ';' || c == ' ' || c == '.') return fallback;
    // "*." is the type of names without an extension: a name stays as typed.
    return ext.toStdString();
}

namespace {

// Returns once the display server has carried out every request made so far.
void SyncDisplay()
{
#if QT_CONFIG(xcb)
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* c = x11->connection()) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
#endif
}

// Handles the window system's report that part of `window` is uncovered,
// once the server has sent it: its reader thread hands it over a moment later.
void AwaitExpose(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    QEventLoop loop;
    struct TFilter : QObject {
        QEventLoop* Loop = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Expose) Loop->quit();
            return false;
        }
    } filter;
    filter.Loop = &loop;
    handle->installEventFilter(&filter);
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&filter);
}

// Takes what a closed dialog covered of the window under it off the screen
// at once: without it the window system keeps showing the dialog there
// until the window paints, which it does only after the work the dialog
// started.
void RepaintUnder(const QWidget& dialog)
{
    QWidget* under = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (!under || !under->isVisible()) return;
    QRect frame = dialog.frameGeometry();
    // A list of names its name box still offered, or any other list it left
    // open: closed, and what they uncover drawn as the window system reports it.
    bool closed = false;
    for (const QCompleter* c : dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* list = c->popup(); list && list->testAttribute(Qt::WA_WState_Created)) {
            frame |= list->frameGeometry();
            closed = closed || list->isVisible();
            list->close();
        }
    for (int i = 0; i < 4; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        frame |= popup->frameGeometry();
        closed = true;
        popup->close();
    }
    if (closed) {
        SyncDisplay();
        AwaitExpose(*under);
    }
    // The dialog's own place is drawn anyway: a window manager takes its
    // frame away later than the dialog went.
    const QRect area = QRect(under->mapFromGlobal(frame.topLeft()), frame.size()).intersected(under->rect());
    if (!area.isEmpty()) under->repaint(area);
}

}  // namespace

bool TQtDialogs::Execute(platform::TFileDialog& dlg)
{
    QString selected;
    QString filter = QtFilter(dlg.Filter, dlg.FilterIndex, &selected);
    QFileDialog fd(parent_, QString::fromStdString(dlg.Title));
    fd.setAcceptMode(dlg.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog takes a typed name that does not exist too: the caller
    // answers it with its own message.
    fd.setFileMode(QFileDialog::AnyFile);
    // The save command asks about overwriting itself, once.
    if (dlg.Save) fd.setOption(QFileDialog::DontConfirmOverwrite);
    fd.setNameFilter(filter);
    if (!selected.isEmpty()) fd.selectNameFilter(selected);
    // A name typed without an extension gets the one of the file type
    // chosen when the dialog is accepted, not the one it opened with.
    const QStringList filters = filter.split(QStringLiteral(";;"));
    auto suffixOf = [&](const QString& nameFilter) {
        return QString::fromStdString(FilterExt(dlg.Filter, int(filters.indexOf(nameFilter)) + 1, dlg.DefaultExt));
    };
    fd.setDefaultSuffix(suffixOf(fd.selectedNameFilter()));
    QObject::connect(&fd, &QFileDialog::filterSelected, &fd, [&](const QString& f) {
        fd.setDefaultSuffix(suffixOf(f));
        // Qt trades the shown name's extension for the picked type's own; the
        // type of names without one gets none, so it takes it off itself,
        // where the extension is one of this dialog's types.
        const int index = int(filters.indexOf(f)) + 1;
        if (!dlg.Save || FilterExt(dlg.Filter, index, "*") != "") return;
        auto* edit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) return;
        const QString shown = edit->text();
        const QString ext = QFileInfo(shown).suffix();
        // A name that is only an extension (".3dt") keeps it: it would be no name.
        if (ext.isEmpty() || QFileInfo(shown).completeBaseName().isEmpty()) return;
        for (int i = 1; i <= int(filters.size()); ++i)
            if (ext.compare(QString::fromStdString(FilterExt(dlg.Filter, i, "")), Qt::CaseInsensitive) == 0) {
                edit->setText(shown.left(shown.size() - ext.size() - 1));
                return;
            }
    });
    if (!dlg.InitialDir.empty()) fd.setDirectory(QtFileName(dlg.InitialDir));
    if (!dlg.FileName.empty()) fd.selectFile(QtFileName(dlg.FileName));
    // What an open dialog chooses is read right after it closes: the memory
    // that takes is made ready while the dialog waits for the user.
    std::optional<platform::THeapWarmer> warmer;
    QTimer warming;
    if (!dlg.Save) {
        warmer.emplace(static_cast<std::size_t>(std::min(kWarmBytes, platform::AvailableMemory() / 16)));
        warming.setInterval(0);
        QObject::connect(&warming, &QTimer::timeout, &fd, [&] {
            if (!warmer->Step()) warming.stop();
        });
        warming.start();
    }
    const int rc = fd.exec();
    warming.stop();
    warmer.reset();
    // Off the screen before the work it started.
    RepaintUnder(fd);
    if (rc != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    QString chosen = fd.selectedFiles().first();
    // A dialog of the system's may leave the extension to us.
    const QString suffix = suffixOf(fd.selectedNameFilter());
    if (!suffix.isEmpty() && !QFileInfo(chosen).fileName().contains('.') && !QFileInfo(chosen).isDir())
        chosen += '.' + suffix;
    dlg.FileName = LocalFileName(chosen);
    const int idx = static_cast<int>(filters.indexOf(fd.selectedNameFilter()));
    if (idx >= 0) dlg.FilterIndex = idx + 1;
    return true;
}

void TQtDialogs::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

namespace {

std::function<std::int64_t()>& PaintClock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t Now()
{
    const auto& clock = PaintClock();
    return clock ? clock() : static_cast<std::int64_t>(platform::TickCountMs());
}

// Spaces out the paints of the program's windows while a long task processes
// messages from its loop. A window's paint (the 3D view and the composition
// of the whole window) can cost far more than a step of the task, and more
// with every path drawn, so the next paint waits from the end of the last
// one for an interval that grows with what it cost; the requests in between
// are merged into that paint. Outside such loops paints go at once, but are
// timed all the same. The pace is for the task's own progress: after the
// user's input the next paint of each window goes at once, so that what the
// user did shows without waiting for the task's next frame.
class TPaintCadence : public QObject {
public:
    static TPaintCadence& Instance()
    {
        static TPaintCadence* cadence = [] {
            auto* c = new TPaintCadence(qApp);
            qApp->installEventFilter(c);
            return c;
        }();
        return *cadence;
    }

    // A step of a loop that goes on processing messages for ms more.
    void LoopStep(std::int64_t ms)
    {
        const std::int64_t now = Now();
        busyUntil_ = std::max(busyUntil_, now + std::max<std::int64_t>(ms, 0) + TQtDialogs::kBusyPaintMs);
        // No step for that long: the loop is over and what it held back is
        // drawn at once. Armed once, not at every step: it looks again when
        // it fires.
        if (!idle_.isActive()) ArmIdle(now);
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if (it->Held && now >= it->Due) Post(it.key(), *it);
    }

    // One round of the loop's message processing. The paint that the user's
    // input in it asked for goes before the loop's next step, which may end
    // the loop and give the window more to draw.
    void Process(QEventLoop::ProcessEventsFlags flags)
    {
        const std::uint64_t before = input_;
        QCoreApplication::processEvents(flags);
        if (input_ == before) return;
        // All of it: a button repaints itself before its click has done its
        // work, which asks for another paint.
        flushing_ = true;
        PostHeld();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        flushing_ = false;
    }

    // A loop's round of message processing. A round asks the system for
    // what came (a system call or more): a loop that steps a million times
    // (slicing passes) would spend more on that than on its work, so rounds
    // within the same millisecond after one go as one; nothing waited long.
    void Round()
    {
        const std::int64_t now = Now();
        if (rounded_ && now == lastRound_) return;
        Process(QEventLoop::AllEvents);
        rounded_ = true;
        lastRound_ = Now();
    }

    // Times kept by another clock mean nothing to a new one.
    void Reset()
    {
        busyUntil_ = 0;
        rounded_ = false;
        for (auto it = windows_.begin(); it != windows_.end(); ++it) {
            it->Painted = false;
            if (it->Held) Post(it.key(), *it);
        }
    }

    // True when a paint of window (of every window, for none) would go through now.
    bool Due(const QObject* window) const
    {
        const std::int64_t now = Now();
        if (now >= busyUntil_) return true;
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if ((!window || it.key() == window) && it->Painted && now < it->Due) return false;
        return true;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType()) return false;
        if (UserInput(e)) {
            ++input_;
            // What waits for the pace goes now, after the input's own handling.
            PostHeld();
            return false;
        }
        if (e->type() != QEvent::UpdateRequest || o == delivering_) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        if (!windows_.contains(o)) connect(o, &QObject::destroyed, this, [this, o] { windows_.remove(o); });
        TWindow& st = windows_[o];
        const std::int64_t now = Now();
        const bool forInput = st.Input != input_ || flushing_;
        if (!forInput && now < busyUntil_ && st.Painted && now < st.Due) {
            Hold(w, st, now);
            return true;
        }
        // Delivered from here, so that the paint is timed to its end.
        st.Held = false;
        st.Input = input_;
        QObject* outer = delivering_;
        delivering_ = o;
        const std::int64_t start = Now();
        QCoreApplication::sendEvent(o, e);
        delivering_ = outer;
        if (windows_.contains(o)) {
            TWindow& after = windows_[o];
            const std::int64_t end = std::max(start, Now());
            const std::int64_t due = end + TQtDialogs::PaintInterval(end - start);
            // A paint for the user's input does not bring the task's next
            // frame any closer.
            after.Due = forInput && after.Painted ? std::max(after.Due, due) : due;
            after.Painted = true;
        }
        return true;
    }

private:
    struct TWindow {
        std::int64_t Due = 0;  // when the next paint may go
        std::uint64_t Input = 0;  // the user's input seen by the last paint
        bool Painted = false;
        bool Held = false;    // a request waits for the interval's end
        bool Armed = false;   // a timer will ask again
    };

    explicit TPaintCadence(QObject* parent) : QObject(parent)
    {
        idle_.setSingleShot(true);
        connect(&idle_, &QTimer::timeout, this, [this] {
            const std::int64_t now = Now();
            if (now < busyUntil_) {
                ArmIdle(now);
                return;
            }
            busyUntil_ = 0;
            PostHeld();
        });
    }

    void ArmIdle(std::int64_t now)
    {
        idle_.start(static_cast<int>(std::clamp<std::int64_t>(busyUntil_ - now, 0, 1 << 30)) + 1);
    }

    // The user's own input (not one the program makes): a click, a key, the
    // wheel, a drag.
    static bool UserInput(const QEvent* e)
    {
        if (!e->spontaneous()) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::MouseMove:
            return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
        default:
            return false;
        }
    }

    // Every paint held back goes now.
    void PostHeld()
    {
        for (auto it = windows_.begin(); it != windows_.end(); ++it)
            if (it->Held) Post(it.key(), *it);
    }

    void Post(QObject* o, TWindow& st)
    {
        st.Held = false;
        QCoreApplication::postEvent(o, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

    void Hold(QWidget* w, TWindow& st, std::int64_t now)
    {
        st.Held = true;
        if (st.Armed) return;
        // Wakes a loop that sleeps in a pause; a loop that steps posts the
        // request itself when it is due.
        st.Armed = true;
        QPointer<QWidget> target(w);
        QObject* o = w;
        const std::int64_t wait = std::clamp<std::int64_t>(st.Due - now, 1, 1 << 30);
        QTimer::singleShot(static_cast<int>(wait), this, [this, target, o] {
            if (!target || !windows_.contains(o)) return;
            TWindow& s = windows_[o];
            s.Armed = false;
            if (!s.Held) return;
            if (Now() >= s.Due || Now() >= busyUntil_)
                Post(o, s);
            else
                Hold(target, s, Now());
        });
    }

    std::int64_t busyUntil_ = 0;
    std::int64_t lastRound_ = 0;
    bool rounded_ = false;
    std::uint64_t input_ = 0;  // counts the user's inputs
    bool flushing_ = false;    // the paints a round's input asked for go now
    QTimer idle_;
    QHash<QObject*, TWindow> windows_;
    QObject* delivering_ = nullptr;
};

}  // namespace

std::int64_t TQtDialogs::PaintInterval(std::int64_t paintMs)
{
    return std::max<std::int64_t>(kBusyPaintMs, kPaintShare * std::max<std::int64_t>(paintMs, 0));
}

void TQtDialogs::SetPaintClock(std::function<std::int64_t()> clock)
{
    PaintClock() = std::move(clock);
    TPaintCadence::Instance().Reset();
}

void TQtDialogs::ProcessMessages()
{
    TPaintCadence::Instance().LoopStep(0);
    TPaintCadence::Instance().Round();
}

void TQtDialogs::WaitMessages(std::int64_t ms)
{
    TPaintCadence::Instance().LoopStep(ms);
    if (ms <= 0) {
        TPaintCadence::Instance().Process(QEventLoop::AllEvents);
        return;
    }
    // The deadline is a timer, so the sleep ends by then at the latest.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)));
    TPaintCadence::Instance().Process(QEventLoop::WaitForMoreEvents);
}

bool TQtDialogs::PaintDue()
{
    return TPaintCadence::Instance().Due(parent_ ? parent_->window() : nullptr);
}

}  // namespace ui
