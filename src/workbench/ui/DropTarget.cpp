#include "workbench/ui/DropTarget.h"

#include "workbench/ui/FileNames.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace ui {

namespace {

// The dropped files' names; empty unless every URL is a local file.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
    std::vector<std::string> r;
    if (!data || !data->hasUrls()) return r;
    for (const QUrl& u : data->urls()) {
        if (!u.isLocalFile()) return {};
        r.push_back(DroppedFileName(u));
    }
    return r;
}

}  // namespace

TDropTarget::TDropTarget(QWidget* window, std::function<void(const std::vector<std::string>&)> onDrop,
                         QObject* parent)
    : QObject(parent), window_(window), onDrop_(std::move(onDrop))
{
    window->setAcceptDrops(true);
    // The application sees each drag event before the widget under the mouse.
    qApp->installEventFilter(this);
}

TDropTarget::~TDropTarget()
{
    qApp->removeEventFilter(this);
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::DragLeave && t != QEvent::Drop)
        return QObject::eventFilter(watched, e);
    if (!window_ || !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_)
        return QObject::eventFilter(watched, e);
    if (t == QEvent::DragLeave) return true;

    auto* d = static_cast<QDropEvent*>(e);
    const std::vector<std::string> files = window_->acceptDrops() ? LocalFiles(d->mimeData()) : std::vector<std::string>{};
    if (files.empty()) {
        d->ignore();
        return true;
    }
    d->acceptProposedAction();
    if (t == QEvent::Drop) {
        held_.push_back(files);
        Post();
    }
    return true;
}

void TDropTarget::Resume()
{
    if (!held_.empty()) Post();
}

void TDropTarget::Post()
{
    if (posted_) return;
    posted_ = true;
    // Bound to this object: a window destroyed meanwhile loads nothing.
    QMetaObject::invokeMethod(this, [this] {
        posted_ = false;
        Deliver();
    }, Qt::QueuedConnection);
}

void TDropTarget::Deliver()
{
    // Each drop leaves the queue before its load, which may show messages.
    while (window_ && window_->acceptDrops() && !held_.empty()) {
        const std::vector<std::string> files = std::move(held_.front());
        held_.pop_front();
        if (onDrop_) onDrop_(files);
    }
}

}  // namespace ui
