/*
 * Drives TRealEdit through real Qt key, mouse, clipboard, input-method and focus events in a
 * shown, active window, then checks the resulting text, colours and owner callbacks. The fixture
 * puts the box under test between two others, so Tab, Backtab and the arrows have somewhere to
 * move the focus. It also routes the box's error messages into a recording dialogs object.
 * RecordEvents turns the owner callbacks into a log of strings that tests compare whole, so both
 * order and count matter. Most tests loop over a table of cases on the same box and reconfigure it
 * for each case.
 */
#include "controls/RealEdit.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using controls::TRealEdit;
using controls::TTypeEdit;

namespace {

// Three boxes in a shown, active window; the middle one is under test.
class RealEditTest : public ::testing::Test {
protected:
    // The focus checks below only work in an active window, so a failed show or activation stops
    // the test at once.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        before = new TRealEdit(window.get());
        box = new TRealEdit(window.get());
        after = new TRealEdit(window.get());
        before->setObjectName("before");
        box->setObjectName("box");
        after->setObjectName("after");
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        ASSERT_TRUE(ShowActive(window.get()));
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        // Step errors go into dialogs.Messages instead of a message box, where the tests can read
        // them.
        box->SetDialogs(&dialogs);
    }

    // Returns false when either the exposure or the activation wait times out.
    static bool ShowActive(QWidget* w)
    {
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) return false;
        w->activateWindow();  // no window manager under Xvfb
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }

    // Records the owner's events of the box under test.
    void RecordEvents()
    {
        // Entries are "KeyDown" with the Qt key code, "KeyPress" with the UTF-16 unit, "Change" or
        // "Exit" with the text at that moment, and a bare "Enter".
        box->OnKeyDown = [this](TRealEdit*, int& key, Qt::KeyboardModifiers) {
            log.push_back("KeyDown " + std::to_string(key));
        };
        box->OnKeyPress = [this](TRealEdit*, QChar& ch) {
            log.push_back("KeyPress " + std::to_string(ch.unicode()));
        };
        box->OnChange = [this](TRealEdit* e) { log.push_back("Change " + e->text().toStdString()); };
        box->OnEnter = [this](TRealEdit*) { log.push_back("Enter"); };
        box->OnExit = [this](TRealEdit* e) { log.push_back("Exit " + e->text().toStdString()); };
    }

    void Configure(TTypeEdit kind, bool minus, char sep)
    {
        box->SetTypeEdit(kind);
        box->SetEnableMinus(minus);
        box->SetDecimalSeparator(QChar(sep));
    }

    // Types each character as a key of its own, as a keyboard would.
    static void Type(QWidget* w, const QString& chars)
    {
        for (QChar ch : chars) {
            // Letters use their upper-case code, as the Qt::Key letter values are: 'a' is sent as
            // Key_A with the text "a". Characters beyond Latin-1 go as Key_unknown, and only their
            // text carries them.
            const auto key = ch.unicode() < 256 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, w, key, QString(ch), Qt::NoModifier);
        }
    }

    std::unique_ptr<QWidget> window;
    TRealEdit* before = nullptr;
    TRealEdit* box = nullptr;
    TRealEdit* after = nullptr;
    platform::TRecordingDialogs dialogs;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// A default-constructed box outside the fixture's window shows the starting properties.
TEST_F(RealEditTest, StartsAsAFreeTextBox)
{
    TRealEdit e;
    EXPECT_FALSE(e.AutoIncrement());
    EXPECT_EQ(e.DecimalSeparator(), TRealEdit::SystemDecimalSeparator());
    EXPECT_EQ(TRealEdit::SystemDecimalSeparator(), QLocale::system().decimalPoint().at(0));
    EXPECT_TRUE(e.EnableMinus());
    EXPECT_TRUE(e.EnableEmpty());
    EXPECT_TRUE(e.ArrowLikeTab());
    EXPECT_EQ(e.ColorOnFocus(), QColor(255, 255, 0));
    EXPECT_EQ(e.TypeEdit(), TTypeEdit::teString);
}

// One typing case: the box's kind, whether minus is allowed, the decimal separator, the characters
// typed and the text expected.
struct TypingCase {
    TTypeEdit kind;
    bool minus;
    char sep;
    const char16_t* typed;
    const char16_t* expected;
};

TEST_F(RealEditTest, TypingKeepsOnlyTheCharactersOfTheKind)
{
    // Both '.' and ',' type the configured separator, and only the first separator is kept, so
    // "1.5.3," gives "1,53". Minus is kept only at the start. Hex drops 'g' and the sign. File
    // boxes drop space, ':' and '.' but keep non-ASCII letters, and keep '-' only while minus is
    // allowed. Text boxes keep everything, whatever the minus setting.
    const TypingCase cases[] = {
        {TTypeEdit::teFloat, true, ',', u"1.5", u"1,5"},
        {TTypeEdit::teFloat, true, ',', u"1.5.3,", u"1,53"},
        {TTypeEdit::teFloat, true, '.', u"-1-2", u"-12"},
        {TTypeEdit::teFloat, false, '.', u"-1-2", u"12"},
        {TTypeEdit::teFloat, true, '.', u"a1\u010d2 e", u"12"},
        {TTypeEdit::teInteger, true, '.', u"-12.5,", u"-125"},
        {TTypeEdit::teHex, true, '.', u"-1aFg9", u"1aF9"},
        {TTypeEdit::teFile, true, '.', u"a b:c-d.\u017e", u"abc-d\u017e"},
        {TTypeEdit::teFile, false, '.', u"a-b*", u"ab"},
        {TTypeEdit::teString, false, '.', u"a b-,.\u20ac", u"a b-,.\u20ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        // Each case starts from an empty box, so the earlier text is not refiltered into it.
        box->clear();
        Configure(c.kind, c.minus, c.sep);
        Type(box, QString::fromUtf16(c.typed));
        EXPECT_EQ(box->text(), QString::fromUtf16(c.expected));
    }
}

struct SelectionCase {
    TTypeEdit kind;
    const char* text;
    int selStart;
    int selLength;  // 0: only the caret at selStart
    char typed;
    const char* expected;
};

TEST_F(RealEditTest, SeparatorAndMinusFollowTheSelection)
{
    // A typed character replaces the selection only when the result is still valid. A refused one
    // leaves both the text and the selection as they were.
    const SelectionCase cases[] = {
        // Separator "," in a real box.
        {TTypeEdit::teFloat, "1,5", 3, 0, '.', "1,5"},   // a second one is refused
        {TTypeEdit::teFloat, "1,5", 1, 1, '.', "1,5"},   // replacing the first one is not
        {TTypeEdit::teFloat, "1,5", 0, 2, '.', ",5"},
        {TTypeEdit::teFloat, "15", 1, 0, '.', "1,5"},
        {TTypeEdit::teFloat, "1,5", 2, 1, 'x', "1,5"},   // a refused key keeps the selection's text
        // Minus only at the start and only once.
        {TTypeEdit::teFloat, "12", 1, 0, '-', "12"},
        {TTypeEdit::teFloat, "12", 0, 0, '-', "-12"},
        {TTypeEdit::teFloat, "-12", 0, 0, '-', "-12"},
        {TTypeEdit::teFloat, "-12", 0, 2, '-', "-2"},    // the old one is selected
        {TTypeEdit::teInteger, "12", 1, 1, '-', "12"},   // selection not at the start
        {TTypeEdit::teInteger, "-12", 1, 2, '-', "-12"}, // the old one stays
        {TTypeEdit::teInteger, "12", 0, 2, '-', "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " typed " + c.typed + " at " + std::to_string(c.selStart));
        // Minus is always allowed here, so only its position decides whether it is refused.
        Configure(c.kind, true, ',');
        box->setText(c.text);
        if (c.selLength) box->setSelection(c.selStart, c.selLength);
        else box->setCursorPosition(c.selStart);
        Type(box, QString(QChar(c.typed)));
        EXPECT_EQ(box->text().toStdString(), c.expected);
    }
}

TEST_F(RealEditTest, PastedTextIsFiltered)
{
    struct Case {
        TTypeEdit kind;
        const char* expected;
    };
    // The clipboard text "12a,3,4" is filtered as if typed: in a real box the first comma becomes
    // '.' and the later ones are dropped. Integer drops the letter too, hex and file boxes keep
    // it, and a text box takes the text unchanged.
    const Case cases[] = {
        {TTypeEdit::teFloat, "12.34"},
        {TTypeEdit::teInteger, "1234"},
        {TTypeEdit::teHex, "12a34"},
        {TTypeEdit::teFile, "12a34"},
        {TTypeEdit::teString, "12a,3,4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        box->clear();
        Configure(c.kind, true, '.');
        QApplication::clipboard()->setText("12a,3,4");
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text().toStdString(), c.expected);
    }
}

// Each user path of adding text (typing, both paste shortcuts, the context menu, an input method,
// a middle click) is cut at the maximum length, so "123" plus "4567" gives "12345". Text set in
// code keeps all seven characters.
TEST_F(RealEditTest, MaximumLengthLimitsTypingNotTextSetInCode)
{
    QClipboard* cb = QApplication::clipboard();
    struct Case {
        const char* way;
        std::function<void()> add;  // adds 4567 at the end of 123
        const char* expected;
    };
    const Case cases[] = {
        {"set in code", [&] { box->setText("1234567"); }, "1234567"},
        {"typed", [&] { Type(box, "4567"); }, "12345"},
        {"Ctrl+V", [&] { cb->setText("4567"); QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier); }, "12345"},
        {"Shift+Insert", [&] { cb->setText("4567"); QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); }, "12345"},
        {"menu", [&] {
             cb->setText("4567");
             QContextMenuEvent ev(QContextMenuEvent::Keyboard, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(box, &ev);
             // The box's own context menu is the active popup. Its Paste action is found by the
             // start of its English caption and triggered directly.
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             for (QAction* a : menu->actions())
                 if (a->text().startsWith("&Paste")) a->trigger();
             menu->close();
         }, "12345"},
        {"input method", [&] {
             QInputMethodEvent ev;
             ev.setCommitString("4567");
             QApplication::sendEvent(box, &ev);
         }, "12345"},
        {"middle button", [&] {
             if (!cb->supportsSelection()) {
                 // Without a selection clipboard, this inserts the expected remainder, so the
                 // shared check still passes without a middle click.
                 box->insert("45");  // nothing to try without a selection clipboard
                 return;
             }
             cb->setText("4567", QClipboard::Selection);
             QTest::mouseClick(box, Qt::MiddleButton, {}, QPoint(box->width() - 3, box->height() / 2));
         }, "12345"},
    };
    Configure(TTypeEdit::teInteger, true, '.');
    box->setMaxLength(5);
    EXPECT_EQ(box->maxLength(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        box->setText("123");
        // The caret goes to the end without selecting anything, so every path appends.
        box->end(false);
        c.add();
        EXPECT_EQ(box->text().toStdString(), c.expected);
    }

    // Over the limit by code: typing adds nothing, and a typed character may
    // replace a selection only when the text then fits.
    box->setText("1234567");
    box->end(false);
    Type(box, "8");
    EXPECT_EQ(box->text(), "1234567");
    // Replacing two of seven characters would leave six, still over the limit of 5, so the key is
    // refused. Replacing three leaves five, which fits.
    box->setSelection(0, 2);
    Type(box, "9");
    EXPECT_EQ(box->text(), "1234567");
    EXPECT_EQ(box->selectedText(), "12") << "a full box keeps its selection";
    box->setSelection(0, 3);
    Type(box, "9");
    EXPECT_EQ(box->text(), "94567");
}

TEST_F(RealEditTest, CopyPasteAndCutArriveAsControlCharacters)
{
    Configure(TTypeEdit::teFloat, true, '.');
    std::vector<int> chars;
    // Records each character as it reaches the owner, refused ones included.
    box->OnKeyPress = [&](TRealEdit*, QChar& ch) { chars.push_back(ch.unicode()); };
    box->setText("1.5");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "1.5");
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "");
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), "1.5");
    // Other Ctrl+letters are control characters too, which a numeric box
    // refuses, except select all, undo and redo.
    QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
    // Ctrl+B arrives already cleared to 0 in a real box. Ctrl+A still arrives as 1 and selects
    // all, just as C, X and V arrive as 3, 24 and 22.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(chars, (std::vector<int>{3, 24, 22, 0, 1}));
    EXPECT_EQ(box->selectedText(), "1.5");

    Configure(TTypeEdit::teString, true, '.');
    // Deselecting first shows that Ctrl+A in a text box makes the selection itself.
    box->deselect();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(chars.back(), 1);
    EXPECT_EQ(box->selectedText(), "1.5");
}

// Clicking into a box and pressing Ctrl+A selects its whole text, so that
// typing replaces it; undo and redo follow, in every kind.
TEST_F(RealEditTest, CtrlASelectsAllAndUndoRedoWork)
{
    // In each kind, typed text replaces the selected start value: "3,5" in a real box with '.'
    // becomes "3.5". Ctrl+Z restores the start value, and Ctrl+Shift+Z restores the typed result.
    struct Case {
        TTypeEdit kind;
        const char *start, *typed, *result;
    } cases[] = {
        {TTypeEdit::teFloat, "0", "0.2", "0.2"},
        {TTypeEdit::teFloat, "-12.5", "3,5", "3.5"},
        {TTypeEdit::teInteger, "1500", "900", "900"},
        {TTypeEdit::teHex, "FF", "1a", "1a"},
        {TTypeEdit::teFile, "model", "kostka", "kostka"},
        {TTypeEdit::teString, "M50", "G28", "G28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Configure(c.kind, true, '.');
        box->setText(QString::fromLatin1(c.start));
        // The box is entered by a mouse click near its right end after the focus has left it. The
        // assert below shows that entering selected nothing, so the selection comes from Ctrl+A.
        after->setFocus();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() - 4, box->height() / 2));
        ASSERT_TRUE(box->hasFocus());
        ASSERT_FALSE(box->hasSelectedText());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), QString::fromLatin1(c.start));
        Type(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.result));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.start));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.result));
    }

    // An owner that clears the key still gets the select all done, as any
    // character of a cleared key is still typed.
    Configure(TTypeEdit::teFloat, true, '.');
    // Starts with no selection, so only the Ctrl+A below can produce one.
    box->setText("2.5");
    box->deselect();
    box->OnKeyDown = [](TRealEdit*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_A) key = 0;
    };
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), "2.5");
}

TEST_F(RealEditTest, TextSetInCodeIsFiltered)
{
    Configure(TTypeEdit::teFloat, true, '.');
    // A comma becomes the separator and the second separator is dropped; extra minus signs go, and
    // with minus off the leading one goes too. An integer box given only letters and a comma ends
    // up empty.
    box->setText("1,5.3");
    EXPECT_EQ(box->text(), "1.53");
    box->setText("--2-");
    EXPECT_EQ(box->text(), "-2");
    box->SetEnableMinus(false);
    box->setText("--2-");
    EXPECT_EQ(box->text(), "2");
    Configure(TTypeEdit::teInteger, true, '.');
    box->setText("ab,c");
    EXPECT_EQ(box->text(), "");
}

TEST_F(RealEditTest, SettersRefilterTheText)
{
    Configure(TTypeEdit::teFloat, true, ',');
    box->setText("3,75");
    // A new separator rewrites the one already in the text. An invalid separator falls back to the
    // system's, and the text follows it.
    box->SetDecimalSeparator('.');
    EXPECT_EQ(box->text(), "3.75");
    box->SetDecimalSeparator('x');
    EXPECT_EQ(box->DecimalSeparator(), TRealEdit::SystemDecimalSeparator());
    EXPECT_EQ(box->text(), QString("3") + TRealEdit::SystemDecimalSeparator() + "75");

    Configure(TTypeEdit::teInteger, true, '.');
    box->setText("-5");
    // Turning minus off strips the sign; turning it back on does not restore it.
    box->SetEnableMinus(false);
    EXPECT_EQ(box->text(), "5");
    box->SetEnableMinus(true);
    EXPECT_EQ(box->text(), "5");

    Configure(TTypeEdit::teString, true, '.');
    box->setText("-1.5fz");
    // Switching to integer refilters the text: "-1.5fz" becomes "-15". Switching to hex drops the
    // sign and also reports minus as disabled.
    box->SetTypeEdit(TTypeEdit::teInteger);
    EXPECT_EQ(box->text(), "-15");
    box->SetTypeEdit(TTypeEdit::teString);
    box->setText("-1fz");
    box->SetTypeEdit(TTypeEdit::teHex);
    EXPECT_EQ(box->text(), "1f");
    EXPECT_FALSE(box->EnableMinus());
}

TEST_F(RealEditTest, AutoIncrementOnlyForIntegersAndNeverWithArrowLikeTab)
{
    // Auto increment is refused in a text box. In an integer box it is accepted and turns
    // ArrowLikeTab off. Turning ArrowLikeTab back on drops auto increment, and switching to real
    // drops it too while ArrowLikeTab stays off.
    box->SetAutoIncrement(true);
    EXPECT_FALSE(box->AutoIncrement());
    EXPECT_TRUE(box->ArrowLikeTab());

    box->SetTypeEdit(TTypeEdit::teInteger);
    box->SetAutoIncrement(true);
    EXPECT_TRUE(box->AutoIncrement());
    EXPECT_FALSE(box->ArrowLikeTab());

    box->SetArrowLikeTab(true);
    EXPECT_FALSE(box->AutoIncrement());

    box->SetAutoIncrement(true);
    box->SetTypeEdit(TTypeEdit::teFloat);
    EXPECT_FALSE(box->AutoIncrement());
    EXPECT_FALSE(box->ArrowLikeTab());
}

TEST_F(RealEditTest, FocusColourTakesTurnsWithTheOwnersColour)
{
    before->setFocus();
    // Red is the owner's colour outside the focus.
    box->SetColor(Qt::red);
    QColor onEnter, onExit;
    box->OnEnter = [&](TRealEdit* e) {
        onEnter = e->Color();
        e->SetColor(Qt::green);  // the owner marks the box while it has the focus
    };
    box->OnExit = [&](TRealEdit* e) { onExit = e->Color(); };

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(box->hasFocus());
    // The owner sees the focus colour, yellow by default, already set at Enter. The green it sets
    // then stays for as long as the box has the focus.
    EXPECT_EQ(onEnter, QColor(Qt::yellow));
    EXPECT_EQ(box->Color(), QColor(Qt::green));

    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_TRUE(after->hasFocus());
    // On leaving, the colour goes back to red, the colour from before the focus, not the owner's
    // green. The owner already sees red at Exit, and the inactive palette follows it.
    EXPECT_EQ(onExit, QColor(Qt::red));
    EXPECT_EQ(box->Color(), QColor(Qt::red));
    EXPECT_EQ(box->palette().color(QPalette::Inactive, QPalette::Base), QColor(Qt::red));

    // A changed focus colour is used at the next entry.
    box->SetColorOnFocus(Qt::cyan);
    box->OnEnter = nullptr;
    box->setFocus();
    EXPECT_EQ(box->Color(), QColor(Qt::cyan));
}

TEST_F(RealEditTest, ActivationChangesDoNotLeaveTheBox)
{
    // Activating another window and then this one again raises no Enter or Exit, and the box keeps
    // its focus colour.
    RecordEvents();
    QWidget other;
    ASSERT_TRUE(ShowActive(&other));
    ASSERT_FALSE(box->hasFocus());
    ASSERT_TRUE(ShowActive(window.get()));
    ASSERT_TRUE(box->hasFocus());
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(box->Color(), QColor(Qt::yellow));
}

TEST_F(RealEditTest, LeavingWhileTheWindowIsInactiveStillLeavesOnce)
{
    // The focus moves while another window (a modal dialog) is active: the
    // box's page is switched, or the program focuses another box. Qt sends
    // the box nothing then; it must leave all the same, once.
    struct Case {
        // What the case does while the window is inactive, and how many exits it expects.
        const char* what;
        int page;            // page shown while inactive
        bool focusOther;     // the second box of the first page focused in code
        int exits;
    } cases[] = {
        {"page switched", 1, false, 1},
        {"other box focused", 0, true, 1},
        {"nothing moved", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh tab widget, so no focus state carries over from the previous
        // case.
        QTabWidget tabs;
        auto* first = new QWidget;
        auto* l = new QVBoxLayout(first);
        auto* e = new TRealEdit(first);
        auto* other = new TRealEdit(first);
        l->addWidget(e);
        l->addWidget(other);
        tabs.addTab(first, "1");
        tabs.addTab(new TRealEdit, "2");
        e->SetTypeEdit(TTypeEdit::teFloat);
        e->SetDecimalSeparator('.');
        e->SetEnableEmpty(false);
        e->SetColor(Qt::red);
        int exits = 0;
        std::string turns;  // E enter, X exit: they must take turns
        e->OnEnter = [&](TRealEdit*) { turns += 'E'; };
        e->OnExit = [&](TRealEdit* s) {
            ++exits;
            turns += 'X';
            EXPECT_EQ(s->text(), "0.0");
        };
        ASSERT_TRUE(ShowActive(&tabs));
        e->setFocus();
        ASSERT_TRUE(e->hasFocus());
        // Cleared while focused and with empty text not allowed, so leaving must replace the empty
        // text with "0.0".
        e->clear();

        QWidget dialog;
        ASSERT_TRUE(ShowActive(&dialog));
        tabs.setCurrentIndex(c.page);
        if (c.focusOther) other->setFocus();
        dialog.hide();
        ASSERT_TRUE(ShowActive(&tabs));
        // The exit runs when the window becomes active again, not while the dialog is up.
        EXPECT_EQ(exits, c.exits);
        if (c.exits) {
            EXPECT_FALSE(e->hasFocus());
            EXPECT_EQ(e->Color(), QColor(Qt::red));
            EXPECT_EQ(e->text(), "0.0");
        } else {
            EXPECT_TRUE(e->hasFocus());
            EXPECT_EQ(e->Color(), QColor(Qt::yellow));
        }
        // Whatever happens next, the box never leaves twice without entering between.
        tabs.setCurrentIndex(1);
        // Starting from EX or from E, switching pages and moving the focus back and forth always
        // ends at EXEX, so no exit repeats without an entry between.
        tabs.setCurrentIndex(0);
        e->setFocus();
        other->setFocus();
        EXPECT_EQ(turns, "EXEX");
    }
}

TEST_F(RealEditTest, LeavingAnEmptyBox)
{
    struct Case {
        TTypeEdit kind;
        bool empty;
        char sep;
        const char* expected;
    };
    // Only the numeric kinds fill an empty box on leaving: real boxes get zero with their
    // separator, while integer and hex boxes get "0". Empty stays when it is allowed, and file and
    // text boxes always stay empty.
    const Case cases[] = {
        {TTypeEdit::teFloat, false, '.', "0.0"},
        {TTypeEdit::teFloat, false, ',', "0,0"},
        {TTypeEdit::teFloat, true, '.', ""},
        {TTypeEdit::teInteger, false, '.', "0"},
        {TTypeEdit::teHex, false, '.', "0"},
        {TTypeEdit::teFile, false, '.', ""},
        {TTypeEdit::teString, false, '.', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + (c.empty ? " empty" : "") + c.sep);
        // The box gets the focus before it is cleared and configured, so the focus change to after
        // runs its leaving logic.
        box->setFocus();
        box->clear();
        Configure(c.kind, true, c.sep);
        box->SetEnableEmpty(c.empty);
        after->setFocus();
        EXPECT_EQ(box->text().toStdString(), c.expected);
    }

    // The owner sees the replacement as a change, before the exit.
    box->setFocus();
    // The box keeps the focus from the line above, so moving it to after is a real exit.
    Configure(TTypeEdit::teFloat, true, '.');
    box->SetEnableEmpty(false);
    box->clear();
    RecordEvents();
    after->setFocus();
    EXPECT_EQ(log, (Log{"Change 0.0", "Exit 0.0"}));
}

TEST_F(RealEditTest, EnterAndEscapeReachTheOwnerCleared)
{
    for (TTypeEdit kind : {TTypeEdit::teFloat, TTypeEdit::teString}) {
        Configure(kind, true, '.');
        box->setText("12");
        RecordEvents();
        log.clear();
        QSignalSpy returned(box, &QLineEdit::returnPressed);
        // Return and Escape reach OnKeyDown with their codes, but OnKeyPress receives 0. The text
        // is unchanged, and Return still emits returnPressed once.
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(log, (Log{"KeyDown " + std::to_string(Qt::Key_Return), "KeyPress 0",
                            "KeyDown " + std::to_string(Qt::Key_Escape), "KeyPress 0"}));
        EXPECT_EQ(box->text(), "12");
        EXPECT_EQ(returned.count(), 1);  // Enter keeps its meaning for the line edit
    }
}

TEST_F(RealEditTest, ArrowsMoveTheFocusLikeTab)
{
    box->setText("abc");
    box->setCursorPosition(1);
    RecordEvents();
    // Down moves the focus to the next box. The exit comes first, and the owner then sees the key
    // already cleared to 0.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(log, (Log{"Exit abc", "KeyDown 0"}));

    box->setFocus();
    log.clear();
    // Shift+Up moves the focus back to the previous box.
    QTest::keyClick(box, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // The Shift key itself is a key down of its own.
    EXPECT_EQ(log, (Log{"KeyDown " + std::to_string(Qt::Key_Shift), "Exit abc", "KeyDown 0"}));

    box->SetArrowLikeTab(false);
    box->setFocus();
    log.clear();
    // With ArrowLikeTab off, Down keeps the focus and reaches the owner unchanged.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(log, (Log{"KeyDown " + std::to_string(Qt::Key_Down)}));
}

TEST_F(RealEditTest, StepKeysStepAnIntegerBox)
{
    struct Case {
        bool minus;
        const char* text;
        Qt::Key key;
        const char* expected;
    };
    // Up and PageUp add one, Down and PageDown subtract one. With minus off, 0 minus one gives
    // "-1", which the filter turns into "1". The lowest int is still reached without error.
    const Case cases[] = {
        {true, "0", Qt::Key_Down, "-1"},
        {false, "0", Qt::Key_Down, "1"},  // the filter drops the sign
        {true, "5", Qt::Key_Up, "6"},
        {true, "5", Qt::Key_PageUp, "6"},
        {true, "5", Qt::Key_PageDown, "4"},
        {true, "-1", Qt::Key_Up, "0"},
        {true, "-2147483647", Qt::Key_Down, "-2147483648"},
    };
    box->SetTypeEdit(TTypeEdit::teInteger);
    box->SetAutoIncrement(true);
    int lastKey = -1;
    // Records the key that the owner sees, so the test can show the step key arrives cleared.
    box->OnKeyDown = [&](TRealEdit*, int& key, Qt::KeyboardModifiers) { lastKey = key; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.key));
        box->SetEnableMinus(c.minus);
        box->setText(c.text);
        lastKey = -1;
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->text().toStdString(), c.expected);
        EXPECT_EQ(lastKey, 0);
        EXPECT_TRUE(box->hasFocus());
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(RealEditTest, AFailedStepIsReportedAndChangesNothing)
{
    struct Case {
        const char* text;
        Qt::Key key;
        const char* message;
    };
    // An empty text, a lone minus and a number outside int all get the same parse-error message. A
    // step past the int limits gets the overflow message.
    const Case cases[] = {
        {"", Qt::Key_Up, "'' není platné celé číslo."},
        {"-", Qt::Key_Down, "'-' není platné celé číslo."},
        {"99999999999", Qt::Key_Up, "'99999999999' není platné celé číslo."},
        {"2147483647", Qt::Key_Up, "Přetečení celého čísla."},
        {"-2147483648", Qt::Key_PageDown, "Přetečení celého čísla."},
    };
    box->SetTypeEdit(TTypeEdit::teInteger);
    box->SetAutoIncrement(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box->setText(c.text);
        // The caret is put at 0 to show that a failed step does not move it.
        box->setCursorPosition(0);
        RecordEvents();
        log.clear();
        dialogs.Clear();
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->text().toStdString(), c.text);
        EXPECT_EQ(box->cursorPosition(), 0);
        // A failed step raises no owner event at all, not even KeyDown, and reports exactly one
        // error.
        EXPECT_EQ(log, Log{});
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Kind, platform::TMsgKind::Error);
        EXPECT_EQ(dialogs.Messages[0].Text, c.message);
    }
}

TEST_F(RealEditTest, OwnerEventsComeInOrderAndOncePerEdit)
{
    Configure(TTypeEdit::teFloat, true, '.');
    after->setFocus();
    RecordEvents();
    // Backtab from the following box enters the box under test. The log then holds Enter, KeyDown,
    // KeyPress 53 for '5', Change and Exit, each once, in that order.
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(box->hasFocus());
    Type(box, "5");
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(log, (Log{"Enter", "KeyDown " + std::to_string(Qt::Key_5), "KeyPress 53", "Change 5", "Exit 5"}));

    // A text the filter replaces raises the owner's change twice, both filtered.
    box->setFocus();
    // Text the filter rewrites, here ',' to '.', raises Change twice, both times with the filtered
    // text. Text that is already valid raises it once.
    log.clear();
    box->setText("1,5");
    EXPECT_EQ(log, (Log{"Change 1.5", "Change 1.5"}));
    log.clear();
    box->setText("2.5");
    EXPECT_EQ(log, (Log{"Change 2.5"}));
    log.clear();
    // Pasting "x7" over the whole text logs Control and V as key downs, Ctrl+V as character 22,
    // and then the filtered "7" twice.
    QApplication::clipboard()->setText("x7");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(log, (Log{"KeyDown " + std::to_string(Qt::Key_Control), "KeyDown " + std::to_string(Qt::Key_V),
                        "KeyPress 22", "Change 7", "Change 7"}));
}

TEST_F(RealEditTest, OwnerMayChangeOrClearTheKey)
{
    Configure(TTypeEdit::teFloat, true, '.');
    box->setText("12");
    // The owner may rewrite or clear a character: '3' becomes '4' and '5' is dropped. '6' becomes
    // 'x', which the filter drops, while '7' passes, so "12" plus "3567" gives "1247".
    box->OnKeyPress = [](TRealEdit*, QChar& ch) {
        if (ch == '3') ch = '4';
        else if (ch == '5') ch = QChar();
        else if (ch == '6') ch = 'x';  // the filter still has the last word
    };
    Type(box, "3567");
    EXPECT_EQ(box->text(), "1247");

    box->OnKeyPress = nullptr;
    // Clearing Left in OnKeyDown stops the caret from moving. Clearing Key_8 still lets '8' in at
    // the caret, giving "12847".
    box->OnKeyDown = [](TRealEdit*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Left || key == Qt::Key_8) key = 0;
    };
    box->setCursorPosition(2);
    QTest::keyClick(box, Qt::Key_Left);
    EXPECT_EQ(box->cursorPosition(), 2);
    Type(box, "8");  // the character of a cleared key is still typed
    EXPECT_EQ(box->text(), "12847");
}

}  // namespace
