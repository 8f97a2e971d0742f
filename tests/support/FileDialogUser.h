// A user in front of the next real (Qt's own) file dialog: picks a file type
// with the arrow keys on the type box, types a name over the proposed one
// (before or after picking), and presses Enter. A message box that comes up
// is noted and closed; a dialog still open after Enter is cancelled.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

struct TFileDialogUser {
    int Filter = -1;        // entry to pick (0-based); -1: leave the one shown
    bool TypeFirst = false;  // type the name before picking the type
    QString Name;           // null: keep the proposed name
    bool Cancel = false;    // press Escape instead
    int LingerMs = 0;       // look at the dialog this long first

    // What the user saw.
    QStringList Filters;    // the type box's entries
    QString Proposed;       // the name box's text on opening
    QStringList Refusals;   // texts of message boxes
    bool Seen = false;
    QRect Covered;          // of the screen, by the dialog and what it popped up, at Enter

    void Start()
    {
        driver_.setInterval(0);
        QObject::connect(&driver_, &QTimer::timeout, [this] { Tick(); });
        driver_.start();
    }
    void Stop() { driver_.stop(); }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Refusals << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        auto* fd = qobject_cast<QFileDialog*>(modal);
        if (!fd || !fd->isVisible() || state_ == Pressing) return;
        if (state_ == Pressed) {
            fd->reject();  // Enter did not close it: refused
            return;
        }
        auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        if (!edit || !types) {
            Refusals << QStringLiteral("not Qt's own dialog");
            fd->reject();
            return;
        }
        if (LingerMs > 0) {
            if (!lingering_.isValid()) lingering_.start();
            if (lingering_.elapsed() < LingerMs) return;
        }
        Seen = true;
        for (int i = 0; i < types->count(); ++i) Filters << types->itemText(i);
        Proposed = edit->text();
        if (Cancel) {
            state_ = Pressed;
            QTest::keyClick(edit, Qt::Key_Escape);
            return;
        }
        auto type = [&] {
            if (Name.isNull()) return;
            edit->setFocus();
            edit->selectAll();
            for (const QChar ch : Name) {
                if (ch.unicode() < 128)
                    QTest::keyClick(edit, char(ch.unicode()));
                else  // a letter of a Czech keyboard
                    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
        };
        if (TypeFirst) type();
        if (Filter >= types->count()) {
            Refusals << QStringLiteral("no such file type");
            fd->reject();
            return;
        }
        if (Filter >= 0) {
            types->setFocus();
            while (types->currentIndex() < Filter) QTest::keyClick(types, Qt::Key_Down);
            while (types->currentIndex() > Filter) QTest::keyClick(types, Qt::Key_Up);
        }
        if (!TypeFirst) type();
        // Pressed after this slot returns, so that a refusal's own event loop
        // still sees the driver.
        state_ = Pressing;
        QTimer::singleShot(0, edit, [this, edit, fd] {
            Covered = fd->frameGeometry();
            if (QWidget* popup = QApplication::activePopupWidget()) Covered |= popup->frameGeometry();
            QTest::keyClick(edit, Qt::Key_Return);
            state_ = Pressed;
        });
    }

    enum { Waiting, Pressing, Pressed } state_ = Waiting;
    QTimer driver_;
    QElapsedTimer lingering_;
};
