// The main window as the one drop target: every drag over the window, over
// whichever of its widgets, present or added later, comes here. Dropped
// local files go to the handler; no control takes any drag, so nothing
// pastes a dropped URL or text.
#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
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
    //
    // OnDrop runs after the drop event has returned, by a queued call, so
    // that the drag's source is released at once and waits neither for the
    // load nor for its messages. A drop whose turn comes while the window
    // refuses drops (slicing began in between) is held until Resume.
    TDropTarget(QWidget* window, std::function<void(const std::vector<std::string>&)> onDrop,
                QObject* parent = nullptr);
    ~TDropTarget() override;

    // Hands the held drops on, by a queued call; the window calls it once it
    // accepts drops again.
    void Resume();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Post();
    void Deliver();

    QPointer<QWidget> window_;
    std::function<void(const std::vector<std::string>&)> onDrop_;
    std::deque<std::vector<std::string>> held_;
    bool posted_ = false;
};

}  // namespace ui
