#include "workbench/ui/Listing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

namespace {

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
    const int visible = l.viewport()->height() / l.fontMetrics().height() + 2;
    auto onlyVisible = [&](int top) {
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
        l.SetTopLine(i * 997);
        l.viewport()->repaint();
        l.Gutter()->repaint();
    }
    const qint64 scrollMs = t.elapsed();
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
    for (int i = 0; i < 20000; ++i) sum += l.Line((i * 7919) % 200000).size();
    const qint64 readMs = t.elapsed();
    EXPECT_GT(sum, 0);

    std::cout << "[listing] set 200000 lines: " << setMs << " ms; " << steps << " scroll+repaint steps: " << scrollMs
              << " ms (" << (scrollMs * 1000 / steps) << " us each, " << perStep << " hook calls each); jump+highlight: "
              << jumpMs << " ms; 20000 random line reads: " << readMs << " ms" << std::endl;
    ::testing::Test::RecordProperty("set_ms", static_cast<int>(setMs));
    ::testing::Test::RecordProperty("scroll_ms", static_cast<int>(scrollMs));
}
