// TRealEdit: a single-line edit box that accepts only text of one kind.
#pragma once

#include "controls/TextFilter.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <functional>
#include <string>

namespace platform { class TDialogs; }

namespace controls {

// Keys: a key press runs KeyDown on the key code (Qt::Key values, OnKeyDown),
// then KeyPress on the character it types (OnKeyPress). Ctrl+A..Ctrl+Z type
// the control characters 1..26 (Ctrl+A select all 1, Ctrl+C copy 3, Ctrl+V
// paste 22, Ctrl+X cut 24, Ctrl+Y redo 25, Ctrl+Z undo 26, which every kind
// lets through), Backspace 8, Enter 13, Escape 27; keys that type nothing (arrows,
// Delete, Shift+Insert ...) have no KeyPress. Every change of the text, typed,
// pasted or set in code, passes the filter before OnChange sees it.
//
// The background colour is the palette's Base colour (Color / SetColor);
// owners that colour a box should set it the same way, so that the focus
// colour and their own colours take turns as intended.
class TRealEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRealEdit(QWidget* parent = nullptr);
    ~TRealEdit() override;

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

    // The longest text typing and pasting may leave (QLineEdit's default
    // 32767). Unlike QLineEdit's own limit, which these hide, it never cuts a
    // text set in code.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int n) { maxLength_ = n; }

    // The background colour (palette Base, all colour groups).
    QColor Color() const;
    void SetColor(const QColor& c);

    // The decimal separator of the system locale, the fallback of DecimalSeparator.
    static QChar SystemDecimalSeparator();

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
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Change();
    void KeyPress(QChar& key);
    void DoEnter();
    void DoExit();
    void FilterText();

    bool StepValue(int step);
    void Report(const std::string& text);
    void ApplyTyped(const QString& chars);
    // How many characters typing may add in place of the selection.
    int Room() const;
    // Inserts typed or pasted text in place of the selection, as much as fits.
    void InsertTyped(const QString& s);
    void PasteTyped();
    // Runs DoExit when the focus has left the box without a focus-out event
    // of its own (the window was inactive when it moved).
    void CheckLeft();

    bool FAutoInc = false;
    bool FMinusChar = true;
    bool FEmptyChar = true;
    bool FArrowLikeTab = true;
    QChar FDecSep;
    QColor FColorOnFocus = Qt::yellow;
    QColor FNotFocusColor;
    TTypeEdit FTypeEdit = TTypeEdit::teString;
    platform::TDialogs* dialogs_ = nullptr;
    int maxLength_ = 32767;
    bool entered_ = false;        // between DoEnter and DoExit
    QPalette notFocusPalette_;    // FNotFocusColor per colour group
};

}  // namespace controls
