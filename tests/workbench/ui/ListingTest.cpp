/*
 * Drives a shown TListing through public calls and the keys, mouse clicks, input-method events and
 * drops a user would send. It then checks lines, caret, selection, undo history, the colour hook
 * and painted pixels. Each test builds a Shown fixture so the widget is exposed and active before
 * any event is sent, and Lines builds large numbered listings for the scrolling and timing checks.
 * Line numbers passed to the colour hook start at 1, while Line, Caret, SetSelection and
 * SpecialLines count from 0.
 */
#include "workbench/ui/Listing.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Builds n lines numbered N1 to Nn, joined by '\n' with no break after the last, so the listing
// reports exactly n lines; the reserve allows about 40 characters a line.
QString Lines(int n)
{
    QString text;
    text.reserve(n * 40);
    for (int i = 0; i < n; ++i) {
        if (i) text += QLatin1Char('\n');
        text += QStringLiteral("N%1 G01 X123.456 Y78.901 Z0.200 E1.2345").arg(i + 1);
    }
    return text;
}

// Owns a listing sized 700x300, shown and made the active window; the constructor waits until it
// is exposed so later key and mouse events and viewport sizes are real.
struct Shown {
    ui::TListing listing;
    Shown()
    {
        listing.resize(700, 300);
        listing.show();
        QApplication::setActiveWindow(&listing);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&listing));
    }
};

}  // namespace

TEST(Listing, LinesOutsideAreEmptyAndTextIsReplacedWhole)
{
    Shown s;
    ui::TListing& l = s.listing;
    EXPECT_EQ(l.LineCount(), 0);
    EXPECT_EQ(l.Line(0), QString());
    l.SetText(QStringLiteral("G00 X1\nG01 Y2\n\nM05"));
    EXPECT_EQ(l.LineCount(), 4);
    EXPECT_EQ(l.Line(0), QStringLiteral("G00 X1"));
    // The blank third line exists and reads as empty, just like the out-of-range reads checked
    // below.
    EXPECT_EQ(l.Line(2), QString());
    EXPECT_EQ(l.Line(3), QStringLiteral("M05"));
    for (int i : {-1, 4, 1000}) EXPECT_EQ(l.Line(i), QString()) << i;
    l.SetText(QStringLiteral("X"));
    EXPECT_EQ(l.LineCount(), 1);
    EXPECT_EQ(l.Text(), QStringLiteral("X"));
    // No wrapping: a long line is one line reached by scrolling sideways.
    l.SetText(QString(2000, QLatin1Char('X')));
    EXPECT_EQ(l.LineCount(), 1);
    EXPECT_GT(l.horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(l.isReadOnly());
    // Room for nine digits.
    EXPECT_GE(l.Gutter()->width(), l.Gutter()->fontMetrics().horizontalAdvance(QStringLiteral("000000001")));
}

TEST(Listing, ColourHookIsAskedForVisibleLinesOnly)
{
    Shown s;
    ui::TListing& l = s.listing;
    int current = 5;  // line from 1
    std::vector<int> asked;
    l.OnSpecialLineColors = [&](ui::TListing*, int line, bool& special, QColor& fg, QColor& bg) {
        asked.push_back(line);
        if (line == current) {
            special = true;
            fg = Qt::white;
            bg = Qt::blue;
        }
    };
    l.SetText(Lines(5000));
    QApplication::processEvents();
    // Rows that fit in the viewport plus two for partly shown rows; e.g. a 300-pixel viewport with
    // 15-pixel rows allows hook lines top to top+21.
    const int visible = l.viewport()->height() / l.fontMetrics().height() + 2;
    auto onlyVisible = [&](int top) {
        // An ASSERT inside the lambda only leaves the lambda; the failure is still recorded for
        // the test.
        ASSERT_FALSE(asked.empty());
        for (int line : asked) {
            EXPECT_GE(line, top);
            EXPECT_LT(line, top + visible);
        }
    };
    asked.clear();
    l.RefreshLineColors();
    onlyVisible(1);
    EXPECT_EQ(asked.front(), 1);
    ASSERT_EQ(l.SpecialLines().size(), 1u);
    EXPECT_EQ(l.SpecialLines()[0].line, 4);
    EXPECT_EQ(l.SpecialLines()[0].bg, QColor(Qt::blue));

    // Scrolling asks for the new visible lines; a current line out of view is not coloured.
    asked.clear();
    l.SetTopLine(3000);
    QApplication::processEvents();
    onlyVisible(3001);
    EXPECT_EQ(asked.front(), 3001);
    EXPECT_TRUE(l.SpecialLines().empty());

    current = 3003;
    l.RefreshLineColors();
    ASSERT_EQ(l.SpecialLines().size(), 1u);
    EXPECT_EQ(l.SpecialLines()[0].line, 3002);
}

// Figures for the record; nothing here fails on time.
TEST(Listing, TwoHundredThousandLines)
{
    Shown s;
    ui::TListing& l = s.listing;
    int hookCalls = 0;
    l.OnSpecialLineColors = [&](ui::TListing*, int line, bool& special, QColor&, QColor& bg) {
        ++hookCalls;
        if (line == 150001) {
            special = true;
            bg = Qt::blue;
        }
    };
    // The text is built before the timer starts, so only SetText and event processing are
    // measured.
    const QString text = Lines(200000);
    QElapsedTimer t;
    t.start();
    l.SetText(text);
    QApplication::processEvents();
    const qint64 setMs = t.elapsed();
    EXPECT_EQ(l.LineCount(), 200000);
    EXPECT_EQ(l.Line(199999), QStringLiteral("N200000 G01 X123.456 Y78.901 Z0.200 E1.2345"));
    EXPECT_EQ(l.Line(200000), QString());

    const int steps = 200;
    hookCalls = 0;
    t.restart();
    for (int i = 0; i < steps; ++i) {
        // Steps of 997 spread 200 top lines over about 198000 lines; each repaint of viewport and
        // gutter should ask the hook only about rows on screen.
        l.SetTopLine(i * 997);
        l.viewport()->repaint();
        l.Gutter()->repaint();
    }
    const qint64 scrollMs = t.elapsed();
    // Integer average per step; a listing that asked about every line would give about 200000
    // calls and fail the bound of 60.
    const int perStep = hookCalls / steps;
    EXPECT_LT(perStep, 60);  // visible lines only

    t.restart();
    l.SetTopLine(149998);
    l.RefreshLineColors();
    l.viewport()->repaint();
    const qint64 jumpMs = t.elapsed();
    EXPECT_EQ(l.SpecialLines().size(), 1u);

    t.restart();
    qint64 sum = 0;
    // Stepping by 7919 modulo 200000 reads lines scattered over the whole text instead of in
    // order.
    for (int i = 0; i < 20000; ++i) sum += l.Line((i * 7919) % 200000).size();
    const qint64 readMs = t.elapsed();
    EXPECT_GT(sum, 0);

    // Timings are only printed and recorded as test properties; no expectation depends on them.
    std::cout << "[listing] set 200000 lines: " << setMs << " ms; " << steps << " scroll+repaint steps: " << scrollMs
              << " ms (" << (scrollMs * 1000 / steps) << " us each, " << perStep << " hook calls each); jump+highlight: "
              << jumpMs << " ms; 20000 random line reads: " << readMs << " ms" << std::endl;
    ::testing::Test::RecordProperty("set_ms", static_cast<int>(setMs));
    ::testing::Test::RecordProperty("scroll_ms", static_cast<int>(scrollMs));
}

namespace {

// Composites over onto under using over's alpha and drops alpha from the result; e.g. white under
// pure blue at 0.4 gives red and green 0.6 (153) and blue 1.0.
QColor Blend(QColor under, QColor over)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a, under.greenF() * (1 - a) + over.greenF() * a,
                            under.blueF() * (1 - a) + over.blueF() * a);
}

// Compares RGB only, each channel within tol, to absorb rounding between the computed blend and
// the painted pixel.
bool Near(QColor a, QColor b, int tol = 3)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

// Key presses with their text, for characters the test library has no key for.
void Type(QWidget* w, const QString& text)
{
    // Key_unknown carrying the character as text makes the widget take it as typed input, as
    // needed for é.
    for (QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}

QStringList AllLines(const ui::TListing& l)
{
    QStringList out;
    for (int i = 0; i < l.LineCount(); ++i) out << l.Line(i);
    return out;
}

}  // namespace

TEST(Listing, TypingDeletingAndUndoByKeys)
{
    Shown s;
    ui::TListing& l = s.listing;
    l.SetText(QStringLiteral("G00 X1\nG01 Y2"));
    int changes = 0;
    // Only checked to be nonzero later, not an exact count.
    QObject::connect(&l, &ui::TListing::textChanged, [&] { ++changes; });
    QTest::keyClick(&l, Qt::Key_End);
    Type(&l, QStringLiteral(" Zé"));
    EXPECT_EQ(l.Line(0), QStringLiteral("G00 X1 Zé"));
    // Left puts the caret between Z and é, so Return splits the line there.
    QTest::keyClick(&l, Qt::Key_Left);
    QTest::keyClick(&l, Qt::Key_Return);
    EXPECT_EQ(AllLines(l), QStringList({"G00 X1 Z", "é", "G01 Y2"}));
    QTest::keyClick(&l, Qt::Key_Backspace);
    EXPECT_EQ(AllLines(l), QStringList({"G00 X1 Zé", "G01 Y2"}));
    // Down then Home reaches column 0 of "G01 Y2"; Delete removes the G and Tab inserts a real tab
    // character, not spaces.
    QTest::keyClick(&l, Qt::Key_Down);
    QTest::keyClick(&l, Qt::Key_Home);
    QTest::keyClick(&l, Qt::Key_Delete);
    QTest::keyClick(&l, Qt::Key_Tab);
    EXPECT_EQ(l.Line(1), QStringLiteral("\t01 Y2"));
    // Delete at the end of a line joins the next one; Backspace at the start of the text does nothing.
    QTest::keyClick(&l, Qt::Key_Up);
    QTest::keyClick(&l, Qt::Key_End);
    QTest::keyClick(&l, Qt::Key_Delete);
    EXPECT_EQ(l.LineCount(), 1);
    EXPECT_EQ(l.Text(), QStringLiteral("G00 X1 Zé\t01 Y2"));
    QTest::keyClick(&l, Qt::Key_Home, Qt::ControlModifier);
    // At the very start Backspace changes nothing and, as the undo count below shows, adds no
    // history step.
    QTest::keyClick(&l, Qt::Key_Backspace);
    EXPECT_EQ(l.LineCount(), 1);
    EXPECT_GT(changes, 0);

    // The typed characters come back as one step; each other edit as its own.
    const QStringList undone[] = {{"G00 X1 Zé", "\t01 Y2"}, {"G00 X1 Zé", "01 Y2"}, {"G00 X1 Zé", "G01 Y2"},
                                  {"G00 X1 Z", "é", "G01 Y2"}, {"G00 X1 Zé", "G01 Y2"}, {"G00 X1", "G01 Y2"}};
    // Six undo steps unwind newest first: the join, the tab, the delete, the backspace, the
    // Return, and the typed " Zé" as one step.
    for (const QStringList& expected : undone) {
        QTest::keySequence(&l, QKeySequence::Undo);
        EXPECT_EQ(AllLines(l), expected);
    }
    EXPECT_FALSE(l.CanUndo());
    // Redo reapplies only the oldest step, the typing.
    QTest::keySequence(&l, QKeySequence::Redo);
    EXPECT_EQ(l.Line(0), QStringLiteral("G00 X1 Zé"));
    // A new assignment forgets the history.
    l.SetText("M05");
    EXPECT_EQ(l.Text(), QStringLiteral("M05"));
    EXPECT_FALSE(l.CanUndo());
    EXPECT_FALSE(l.CanRedo());
}

TEST(Listing, SelectionAndClipboard)
{
    Shown s;
    ui::TListing& l = s.listing;
    l.SetText(QStringLiteral("AAA\nBBB\nCCC"));
    // Caret at {0,1}; Shift+Down extends to {1,1}, selecting from after the first A to after the
    // first B.
    QTest::keyClick(&l, Qt::Key_Right);
    QTest::keyClick(&l, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(l.SelectedText(), QStringLiteral("AA\nB"));
    QTest::keySequence(&l, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AA\nB"));
    // Right without Shift ends the selection at its end.
    QTest::keyClick(&l, Qt::Key_Right);
    EXPECT_FALSE(l.HasSelection());
    EXPECT_EQ(l.Caret(), (ui::TTextPos{1, 1}));
    QTest::keyClick(&l, Qt::Key_End, Qt::ControlModifier);
    QTest::keySequence(&l, QKeySequence::Paste);
    EXPECT_EQ(AllLines(l), QStringList({"AAA", "BBB", "CCCAA", "B"}));
    // Typing replaces the selection.
    l.SetSelection({0, 1}, {2, 2});
    QTest::keyClicks(&l, QStringLiteral("x"));
    EXPECT_EQ(AllLines(l), QStringList({"AxCAA", "B"}));

    // Foreign line breaks become the listing's own.
    QApplication::clipboard()->setText(QStringLiteral("P\r\nQ\rR"));
    QTest::keySequence(&l, QKeySequence::Paste);
    EXPECT_EQ(l.LineCount(), 4);
    EXPECT_EQ(l.Line(2), QStringLiteral("RCAA"));

    QTest::keySequence(&l, QKeySequence::SelectAll);
    QTest::keySequence(&l, QKeySequence::Cut);
    // Once the text is empty the widget counts zero lines again.
    EXPECT_EQ(l.LineCount(), 0);
    EXPECT_EQ(l.Line(0), QString());
    // The cut text uses '\n' breaks whatever breaks the pasted text had.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AxP\nQ\nRCAA\nB"));
    QTest::keySequence(&l, QKeySequence::Undo);
    EXPECT_EQ(l.LineCount(), 4);
}

TEST(Listing, MouseInputMethodAndDrops)
{
    Shown s;
    ui::TListing& l = s.listing;
    l.SetText(QStringLiteral("G00 X1\nG01 Y2\nG02 Z3"));
    const QFontMetrics fm = l.fontMetrics();
    // Maps a line and column to a viewport point: a 4-pixel left margin, the width of col zero
    // digits, one pixel into the character, and the middle of the row.
    auto at = [&](int line, int col) {
        return QPoint(4 + fm.horizontalAdvance(QString(col, QLatin1Char('0'))) + 1, line * fm.height() + fm.height() / 2);
    };
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, at(1, 2));
    EXPECT_EQ(l.Caret(), (ui::TTextPos{1, 2}));
    QTest::mouseClick(l.viewport(), Qt::LeftButton, Qt::ShiftModifier, at(2, 1));
    EXPECT_EQ(l.SelectedText(), QStringLiteral("1 Y2\nG"));
    // Below the last line the click lands on the last line.
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, at(10, 3));
    EXPECT_EQ(l.Caret(), (ui::TTextPos{2, 3}));
    // Double-click on column 5 of "G00 X1" selects the word under it, "X1".
    QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, at(0, 5));
    EXPECT_EQ(l.SelectedText(), QStringLiteral("X1"));

    // The committed string replaces the selected word, leaving the caret after it at column 5.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("ř"));
    QApplication::sendEvent(&l, &ime);
    EXPECT_EQ(l.Line(0), QStringLiteral("G00 ř"));
    EXPECT_EQ(l.inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    EXPECT_TRUE(l.inputMethodQuery(Qt::ImEnabled).toBool());
    // Text being composed is shown but not yet part of the listing.
    const QImage plain = l.viewport()->grab().toImage();
    // A preedit string with no attributes: it changes the painted viewport but not the text.
    QInputMethodEvent compose(QStringLiteral("š"), {});
    QApplication::sendEvent(&l, &compose);
    EXPECT_EQ(l.Line(0), QStringLiteral("G00 ř"));
    EXPECT_NE(l.viewport()->grab().toImage(), plain);
    // An empty input-method event ends the composition, so the viewport paints as before it.
    QInputMethodEvent cancel;
    QApplication::sendEvent(&l, &cancel);
    EXPECT_EQ(l.viewport()->grab().toImage(), plain);

    // Dropped text is the window's business, never inserted here.
    EXPECT_FALSE(l.acceptDrops());
    EXPECT_FALSE(l.viewport()->acceptDrops());
    QMimeData mime;
    mime.setText(QStringLiteral("DROPPED"));
    // Sent straight to the viewport, so the text must stay unchanged even when a drop event
    // arrives regardless of acceptDrops.
    QDropEvent drop(QPointF(at(0, 0)), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(l.viewport(), &drop);
    EXPECT_FALSE(l.Text().contains(QStringLiteral("DROPPED")));
}

TEST(Listing, CaretStaysInViewAndEditsReachTheLines)
{
    Shown s;
    ui::TListing& l = s.listing;
    l.SetText(Lines(200000));
    // Whole rows in the viewport, used to check that the caret's line lands on the last screen.
    const int rows = l.viewport()->height() / l.fontMetrics().height();
    QTest::keyClick(&l, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(l.Caret().line, 199999u);
    EXPECT_GT(l.TopLine(), 199999 - rows);
    EXPECT_LE(l.TopLine(), 199999);
    QTest::keyClicks(&l, QStringLiteral(" X"));
    QTest::keyClick(&l, Qt::Key_Return);
    QTest::keyClicks(&l, QStringLiteral("M30"));
    // The Return added exactly one line: 200000 + 1.
    EXPECT_EQ(l.LineCount(), 200001);
    EXPECT_EQ(l.Line(199999), QStringLiteral("N200000 G01 X123.456 Y78.901 Z0.200 E1.2345 X"));
    EXPECT_EQ(l.Line(200000), QStringLiteral("M30"));
    EXPECT_TRUE(l.Text().endsWith(QStringLiteral("E1.2345 X\nM30")));

    // Scrolled away, the caret is brought back into view by the next key.
    l.SetTopLine(0);
    QTest::keyClick(&l, Qt::Key_Left);
    EXPECT_GT(l.TopLine(), 200000 - rows);
    QTest::keyClick(&l, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(l.TopLine(), 0);
    QTest::keyClick(&l, Qt::Key_PageDown);
    EXPECT_EQ(l.Caret().line, static_cast<std::size_t>(rows));
    // Joining lines across the whole text shifts every line after them.
    l.SetSelection({10, 0}, {150010, 0});
    QTest::keyClick(&l, Qt::Key_Delete);
    EXPECT_EQ(l.LineCount(), 50001);
    EXPECT_EQ(l.Line(10), QStringLiteral("N150011 G01 X123.456 Y78.901 Z0.200 E1.2345"));
}

TEST(Listing, PaintsSelectionHighlightAndGutter)
{
    Shown s;
    ui::TListing& l = s.listing;
    // A fixed pixel size keeps h and charW stable for the pixel positions checked below.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(13);
    l.setFont(mono);
    l.SetText(QStringLiteral("          \nG01 X1 Y2 Z3\nM05"));
    const QFontMetrics fm = l.fontMetrics();
    const int h = fm.height(), charW = fm.horizontalAdvance(QLatin1Char('0'));
    int special = 2;
    l.OnSpecialLineColors = [&](ui::TListing*, int line, bool& sp, QColor& fg, QColor& bg) {
        if (line == special) {
            sp = true;
            fg = QColor(255, 255, 255);
            bg = QColor(0, 0, 255);
        }
    };
    l.SetSelection({0, 0}, {0, 10});
    l.RefreshLineColors();
    const QImage img = l.viewport()->grab().toImage();

    // The selection lets the background show through at 0.4 opacity.
    const QColor hl = l.palette().color(QPalette::Highlight);
    EXPECT_NEAR(hl.alphaF(), 0.4, 0.01);
    const QColor expected = Blend(l.palette().color(QPalette::Base), hl);
    // Column 5 of row 0 lies inside the ten selected spaces.
    EXPECT_TRUE(Near(img.pixelColor(4 + 5 * charW, h / 2), expected))
        << img.pixelColor(4 + 5 * charW, h / 2).name().toStdString() << " vs " << expected.name().toStdString();

    // The highlighted line: blue across the whole width, its text white.
    EXPECT_EQ(img.pixelColor(img.width() - 3, h + h / 2), QColor(0, 0, 255));
    int white = 0, dark = 0;
    // Scans the first 12 character cells of the special line; any near-black pixel would mean its
    // text kept the normal foreground.
    for (int y = h; y < 2 * h; ++y)
        for (int x = 4; x < 4 + 12 * charW; ++x) {
            const QColor c = img.pixelColor(x, y);
            white += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            dark += c.red() < 80 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_GT(white, 10);
    EXPECT_EQ(dark, 0);
    // Other lines keep the listing's own colours.
    EXPECT_EQ(img.pixelColor(img.width() - 3, 2 * h + h / 2), l.palette().color(QPalette::Base));

    // Nine digits with leading zeros, only for lines that exist.
    QWidget* g = l.Gutter();
    const QImage got = g->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage want(got.size(), QImage::Format_RGB32);
    // Builds the expected gutter by painting the same background, font and right-aligned numbers
    // with a 4-pixel right margin, then compares pixel for pixel.
    want.fill(g->palette().color(QPalette::Window));
    {
        QPainter p(&want);
        p.setFont(g->font());
        p.setPen(g->palette().color(QPalette::WindowText));
        for (int i = 0; i < 3; ++i)
            p.drawText(QRect(0, i * h, g->width() - 4, h), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("00000000%1").arg(i + 1));
    }
    EXPECT_EQ(got, want);
}
