// The main window: the whole workbench.
#pragma once

#include "platform/Dialogs.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

namespace ui {

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // `args` are the command-line file names, handled when the window is first shown.
    explicit TForm1(QStringList args = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    platform::TDialogs& Dialogs() { return *dialogs_; }
    // Tests replace the real dialogs with a recorder.
    void SetDialogs(std::unique_ptr<platform::TDialogs> d) { dialogs_ = std::move(d); }

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<platform::TDialogs> dialogs_;
    QStringList args_;
    bool shown_ = false;
};

}  // namespace ui
