#include "controls/RealEdit.h"

#include <QKeyEvent>
#include <QLocale>

namespace controls {

TRealEdit::TRealEdit(QWidget* parent) : QLineEdit(parent)
{
    FDecSep = QLocale::system().decimalPoint().isEmpty() ? QChar('.') : QLocale::system().decimalPoint().at(0);
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TRealEdit::SetAutoIncrement(bool v) { FAutoInc = v && FTypeEdit == TTypeEdit::teInteger; if (FAutoInc) FArrowLikeTab = false; }
void TRealEdit::SetDecimalSeparator(QChar v) { FDecSep = v; }
void TRealEdit::SetEnableMinus(bool v) { FMinusChar = v; }
void TRealEdit::SetTypeEdit(TTypeEdit v) { FTypeEdit = v; }
void TRealEdit::SetArrowLikeTab(bool v) { FArrowLikeTab = v; if (v) FAutoInc = false; }

void TRealEdit::keyPressEvent(QKeyEvent* e) { QLineEdit::keyPressEvent(e); }
void TRealEdit::focusInEvent(QFocusEvent* e) { QLineEdit::focusInEvent(e); DoEnter(); }
void TRealEdit::focusOutEvent(QFocusEvent* e) { QLineEdit::focusOutEvent(e); DoExit(); }

void TRealEdit::KeyDown(int&, Qt::KeyboardModifiers) {}
void TRealEdit::Change() { if (OnChange) OnChange(this); }
void TRealEdit::KeyPress(QChar&) {}
void TRealEdit::DoEnter() { if (OnEnter) OnEnter(this); }
void TRealEdit::DoExit() { if (OnExit) OnExit(this); }
void TRealEdit::FilterText() {}

}  // namespace controls
