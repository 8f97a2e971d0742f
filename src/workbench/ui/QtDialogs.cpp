#include "workbench/ui/QtDialogs.h"

#include "workbench/ui/FileNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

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
    return ext.isEmpty() ? fallback : ext.toStdString();
}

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
    QObject::connect(&fd, &QFileDialog::filterSelected, &fd,
                     [&fd, &suffixOf](const QString& f) { fd.setDefaultSuffix(suffixOf(f)); });
    if (!dlg.InitialDir.empty()) fd.setDirectory(QtFileName(dlg.InitialDir));
    if (!dlg.FileName.empty()) fd.selectFile(QtFileName(dlg.FileName));
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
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

// Spaces out the paints of the program's windows while a long task processes
// messages from its loop: a window is painted at most once per
// kBusyPaintMs then, and the requests in between are merged into the next
// paint. Painting a window (the 3D view and the composition of the whole
// window) costs far more than a slicing pass.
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

    void LoopStep() { loopStep_.start(); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::UpdateRequest || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow()) return false;
        QElapsedTimer& last = lastPaint_[o];
        if (!last.isValid()) connect(o, &QObject::destroyed, this, [this, o] { lastPaint_.remove(o); });
        const bool busy = loopStep_.isValid() && !loopStep_.hasExpired(TQtDialogs::kBusyPaintMs);
        if (!busy || !last.isValid() || last.hasExpired(TQtDialogs::kBusyPaintMs)) {
            last.start();
            return false;
        }
        // Held back: ask again when the interval is over (once per window).
        if (!pending_.contains(o)) {
            pending_.insert(o);
            QPointer<QWidget> target(w);
            QTimer::singleShot(int(TQtDialogs::kBusyPaintMs - last.elapsed()) + 1, this, [this, target, o] {
                pending_.remove(o);
                if (target) QCoreApplication::postEvent(target, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
            });
        }
        return true;
    }

private:
    using QObject::QObject;
    QElapsedTimer loopStep_;
    QHash<QObject*, QElapsedTimer> lastPaint_;
    QSet<QObject*> pending_;
};

}  // namespace

void TQtDialogs::ProcessMessages()
{
    TPaintCadence::Instance().LoopStep();
    QCoreApplication::processEvents();
}

}  // namespace ui
