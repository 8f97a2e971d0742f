// The main window as the one drop target: every drag over the window, over
// whichever of its widgets, present or added later, comes here. Dropped
// local files go to the handler; no control takes any drag, so nothing
// pastes a dropped URL or text.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

class TDropTarget : public QObject {
public:
    // While the window accepts drops (QWidget::acceptDrops), a drag of local
    // files is accepted and its drop calls OnDrop with their names; all
    // other drags over the window are refused.
    TDropTarget(QWidget* window, std::function<void(const std::vector<std::string>&)> onDrop,
                QObject* parent = nullptr);
    ~TDropTarget() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> window_;
    std::function<void(const std::vector<std::string>&)> onDrop_;
};

}  // namespace ui
