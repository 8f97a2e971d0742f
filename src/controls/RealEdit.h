// TRealEdit: a single-line edit box that accepts only text of one kind.
#pragma once

#include "controls/TextFilter.h"

#include <QColor>
#include <QLineEdit>
#include <functional>

namespace platform { class TDialogs; }

namespace controls {

class TRealEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);

    bool AutoIncrement() const { return FAutoInc; }
    void SetAutoIncrement(bool v);
    QChar DecimalSeparator() const { return FDecSep; }
    void SetDecimalSeparator(QChar v);
    bool EnableMinus() const { return FMinusChar; }
    void SetEnableMinus(bool v);
    bool EnableEmpty() const { return FEmptyChar; }
    void SetEnableEmpty(bool v) { FEmptyChar = v; }
    TTypeEdit TypeEdit() const { return FTypeEdit; }
    void SetTypeEdit(TTypeEdit v);
    QColor ColorOnFocus() const { return FColorOnFocus; }
    void SetColorOnFocus(QColor v) { FColorOnFocus = v; }
    bool ArrowLikeTab() const { return FArrowLikeTab; }
    void SetArrowLikeTab(bool v);

    // Where a failed step of the value is reported; without one it goes to stderr.
    void SetDialogs(platform::TDialogs* d) { dialogs_ = d; }

    // The owner's events, raised in this order of the handlers. A handler may
    // change the key (0 clears it) or the character (QChar() clears it).
    std::function<void(TRealEdit*, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TRealEdit*)> OnChange;
    std::function<void(TRealEdit*, QChar& ch)> OnKeyPress;
    std::function<void(TRealEdit*)> OnEnter;
    std::function<void(TRealEdit*)> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Change();
    void KeyPress(QChar& key);
    void DoEnter();
    void DoExit();
    void FilterText();

    bool FAutoInc = false;
    bool FMinusChar = true;
    bool FEmptyChar = true;
    bool FArrowLikeTab = true;
    QChar FDecSep;
    QColor FColorOnFocus = Qt::yellow;
    QColor FNotFocusColor;
    TTypeEdit FTypeEdit = TTypeEdit::teString;
    platform::TDialogs* dialogs_ = nullptr;
};

}  // namespace controls
