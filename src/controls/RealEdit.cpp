#include "controls/RealEdit.h"

#include "platform/Dialogs.h"
#include "platform/Format.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <iostream>
#include <limits>
#include <string_view>

namespace controls {

namespace {

std::u16string_view View(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

bool IsNumeric(TTypeEdit k) { return k == TTypeEdit::teFloat || k == TTypeEdit::teInteger; }

constexpr char16_t kSelectAll = 1, kCopy = 3, kBackspace = 8, kEnter = 13, kPaste = 22, kCut = 24, kRedo = 25,
                   kUndo = 26, kEscape = 27;

// The characters a key event types, in the terms of KeyPress: empty when the
// key types nothing.
QString TypedText(const QKeyEvent* e)
{
    const int k = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (k == Qt::Key_Backspace) return QString(QChar(kBackspace));
    if (k == Qt::Key_Return || k == Qt::Key_Enter) return QString(QChar(kEnter));
    if (k == Qt::Key_Escape) return QString(QChar(kEscape));
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (k >= Qt::Key_A && k <= Qt::Key_Z) return QString(QChar(char16_t(k - Qt::Key_A + 1)));
        return {};
    }
    const QString t = e->text();
    // Delete, Tab and the like report a control code but type nothing.
    if (t.isEmpty() || t.at(0).unicode() < 32 || t.at(0).unicode() == 127) return {};
    return t;
}

}  // namespace

TRealEdit::TRealEdit(QWidget* parent) : QLineEdit(parent)
{
    FDecSep = SystemDecimalSeparator();
    // The typing limit is ours (maxLength_); QLineEdit's would cut text set in code.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
    // Qt sends no focus-out when the focus moves inside an inactive window;
    // the next focus change anywhere shows that it moved.
    connect(qApp, &QApplication::focusChanged, this, [this] { CheckLeft(); });
}

TRealEdit::~TRealEdit()
{
    // QWidget's destructor moves the focus away, which must not reach the
    // half-destroyed box.
    disconnect(qApp, nullptr, this, nullptr);
}

QChar TRealEdit::SystemDecimalSeparator()
{
    const QString p = QLocale::system().decimalPoint();
    return p.isEmpty() ? QChar('.') : p.at(0);
}

QColor TRealEdit::Color() const { return palette().color(QPalette::Base); }

void TRealEdit::SetColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void TRealEdit::SetAutoIncrement(bool v)
{
    if (v == FAutoInc) return;
    FAutoInc = v && FTypeEdit == TTypeEdit::teInteger;
    if (FAutoInc) FArrowLikeTab = false;
}

void TRealEdit::SetDecimalSeparator(QChar v)
{
    if (v == FDecSep) return;
    if (v != QChar(',') && v != QChar('.')) v = SystemDecimalSeparator();
    FDecSep = v;
    FilterText();
}

void TRealEdit::SetEnableMinus(bool v)
{
    if (v == FMinusChar) return;
    FMinusChar = v;
    if (!v) FilterText();
}

void TRealEdit::SetTypeEdit(TTypeEdit v)
{
    if (v == FTypeEdit) return;
    FTypeEdit = v;
    if (FAutoInc && v != TTypeEdit::teInteger) FAutoInc = false;
    FilterText();
}

void TRealEdit::SetArrowLikeTab(bool v)
{
    if (v == FArrowLikeTab) return;
    FArrowLikeTab = v;
    if (v) FAutoInc = false;
}

void TRealEdit::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    KeyDown(key, e->modifiers());
    const bool keyCleared = key == 0;

    const QString typed = TypedText(e);
    if (typed.isEmpty()) {
        if (keyCleared) {
            e->accept();
        } else if (e->matches(QKeySequence::Paste)) {
            e->accept();  // Shift+Insert: limited like any other paste
            PasteTyped();
        } else {
            QLineEdit::keyPressEvent(e);
        }
        return;
    }

    QString kept;
    int printable = 0;
    for (QChar ch : typed) {
        KeyPress(ch);
        if (ch.isNull()) continue;
        kept += ch;
        if (ch.unicode() >= 32) ++printable;
    }
    const int k = e->key();
    const bool enterOrEscape = k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape;
    const bool plain = !kept.contains(QChar(kPaste)) && printable <= Room();
    if (!keyCleared && plain && (kept == typed || (kept.isEmpty() && enterOrEscape))) {
        // Unchanged: the line edit does what the key means. Enter and Escape
        // type nothing but keep their meaning (return pressed, to the parent).
        QLineEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    ApplyTyped(kept);
}

// Characters changed by the filter or the owner, or typed by a key whose
// key-down the owner cleared: the box takes them as if they had been typed.
void TRealEdit::ApplyTyped(const QString& chars)
{
    QString run;
    auto flush = [&] {
        InsertTyped(run);
        run.clear();
    };
    for (QChar ch : chars) {
        switch (ch.unicode()) {
        case kSelectAll: flush(); selectAll(); break;
        case kCopy: flush(); copy(); break;
        case kUndo: flush(); if (!isReadOnly()) undo(); break;
        case kRedo: flush(); if (!isReadOnly()) redo(); break;
        case kPaste: flush(); PasteTyped(); break;
        case kCut: flush(); if (!isReadOnly()) cut(); break;
        case kBackspace: flush(); if (!isReadOnly()) backspace(); break;
        default:
            if (ch.unicode() >= 32) run += ch;  // other control characters type nothing
        }
    }
    flush();
}

int TRealEdit::Room() const
{
    const auto kept = text().size() - selectedText().size();
    return static_cast<int>(std::max<qsizetype>(0, maxLength_ - kept));
}

void TRealEdit::InsertTyped(const QString& s)
{
    if (s.isEmpty() || isReadOnly()) return;
    // A full box takes nothing and keeps its selection.
    const int room = Room();
    if (room > 0) insert(s.left(room));
}

void TRealEdit::PasteTyped()
{
    InsertTyped(QGuiApplication::clipboard()->text());
}

void TRealEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste goes through the same limit as Ctrl+V.
    for (QAction* a : menu->actions()) {
        // Qt may have connected it either way; both are tried.
        bool pastes = disconnect(a, SIGNAL(triggered()), this, SLOT(paste()));
        if (disconnect(a, &QAction::triggered, this, &QLineEdit::paste)) pastes = true;
        if (pastes) connect(a, &QAction::triggered, this, [this] { PasteTyped(); });
    }
    menu->popup(e->globalPos());
}

void TRealEdit::mouseReleaseEvent(QMouseEvent* e)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (e->button() == Qt::MiddleButton && cb->supportsSelection() && !isReadOnly()) {
        // Pasting the selection: limited like any other paste.
        deselect();
        InsertTyped(cb->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TRealEdit::inputMethodEvent(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    const int room = Room();
    if (commit.size() <= room) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent cut(e->preeditString(), e->attributes());
    cut.setCommitString(commit.left(room), e->replacementStart(), e->replacementLength());
    QLineEdit::inputMethodEvent(&cut);
    e->accept();
}

void TRealEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    if (!entered_) {
        entered_ = true;
        DoEnter();
    }
}

void TRealEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The window losing activation or a popup menu does not leave the box.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    if (entered_) {
        entered_ = false;
        DoExit();
    }
}

void TRealEdit::hideEvent(QHideEvent* e)
{
    QLineEdit::hideEvent(e);
    // Hidden inside a shown window (its page switched) while another window
    // is active: the focus has left it, though Qt moves it only later.
    if (!e->spontaneous() && window()->isVisible() && !hasFocus()) CheckLeft();
}

void TRealEdit::CheckLeft()
{
    if (!entered_ || hasFocus()) return;
    // Still the focus of its inactive window, and shown: it has not been left.
    if (window()->focusWidget() == this && isVisible()) return;
    entered_ = false;
    DoExit();
}

void TRealEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (FArrowLikeTab && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        if (key == Qt::Key_Down) focusNextChild();
        else focusPreviousChild();
        key = 0;
    }
    if (FAutoInc && FTypeEdit == TTypeEdit::teInteger &&
        (key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_PageUp)) {
        const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
        key = 0;
        // A failed step is reported and the key does nothing else.
        if (!StepValue(up ? 1 : -1)) return;
    }
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

bool TRealEdit::StepValue(int step)
{
    const std::string s = text().toStdString();
    int v = 0;
    if (!platform::TryTextToInt(s, v)) {
        Report(platform::Format("'%s' není platné celé číslo.", s));
        return false;
    }
    if ((step > 0 && v == std::numeric_limits<int>::max()) || (step < 0 && v == std::numeric_limits<int>::min())) {
        Report("Přetečení celého čísla.");
        return false;
    }
    setText(QString::number(v + step));
    return true;
}

void TRealEdit::Report(const std::string& text)
{
    if (dialogs_) dialogs_->Message(platform::TMsgKind::Error, text);
    else std::cerr << text << '\n';
}

void TRealEdit::Change()
{
    FilterText();
    if (OnChange) OnChange(this);
}

void TRealEdit::KeyPress(QChar& key)
{
    const char16_t k = key.unicode();
    // Besides copy, backspace, paste and cut, the numeric kinds let select all,
    // undo and redo through, as any text box does.
    const bool editKey = k == kSelectAll || k == kCopy || k == kBackspace || k == kPaste || k == kCut ||
                         k == kUndo || k == kRedo;

    if (IsNumeric(FTypeEdit)) {
        if (!editKey && (k > 255 || !InBoxCharSet(k, FTypeEdit, FMinusChar))) {
            key = QChar();
        } else {
            // What the text would be once the typed character replaces the selection.
            QString rest = text();
            const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
            if (hasSelectedText()) rest.remove(selectionStart(), selectedText().size());
            if (FTypeEdit == TTypeEdit::teFloat && (k == ',' || k == '.'))
                key = rest.contains(FDecSep) ? QChar() : FDecSep;
            if (k == '-' && (caret != 0 || rest.contains(QChar('-')))) key = QChar();
        }
    } else if (FTypeEdit == TTypeEdit::teHex) {
        if (!editKey && (k > 255 || !InBoxCharSet(k, TTypeEdit::teHex, false))) key = QChar();
    } else if (FTypeEdit == TTypeEdit::teFile) {
        if (k >= 32 && k <= 127 && IsForbiddenFileChar(k, FMinusChar)) key = QChar();
    }
    if (key.unicode() == kEnter || key.unicode() == kEscape) key = QChar();
    if (OnKeyPress) OnKeyPress(this, key);
}

void TRealEdit::DoEnter()
{
    notFocusPalette_ = palette();
    FNotFocusColor = Color();
    SetColor(FColorOnFocus);
    if (OnEnter) OnEnter(this);
}

void TRealEdit::DoExit()
{
    QPalette p = palette();
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(g, QPalette::Base, notFocusPalette_.brush(g, QPalette::Base));
    setPalette(p);
    if (FTypeEdit != TTypeEdit::teString && !FEmptyChar && text().isEmpty()) {
        switch (FTypeEdit) {
        case TTypeEdit::teFloat: setText(QStringLiteral("0") + FDecSep + QStringLiteral("0")); break;
        case TTypeEdit::teInteger:
        case TTypeEdit::teHex: setText(QStringLiteral("0")); break;
        default: break;  // a file name stays empty
        }
    }
    if (OnExit) OnExit(this);
}

void TRealEdit::FilterText()
{
    if (FTypeEdit == TTypeEdit::teString) return;
    if (FTypeEdit == TTypeEdit::teHex && FMinusChar) SetEnableMinus(false);
    const QString t = text();
    const std::u16string r = FilterBoxText(View(t), FTypeEdit, FMinusChar, FDecSep.unicode());
    if (View(t) != r) setText(QString::fromStdU16String(r));
}

}  // namespace controls
