/*
 * Checks TListingText against a plain std::string model: after Assign or Replace, the line count,
 * size, joined text, every line and the line past the end must match what splitting the model on
 * '\n' gives. Small block limits such as 2 lines and 8 bytes put block edges into every case, so
 * edits and slices that cross blocks are exercised. Positions are {line, col} pairs whose col is a
 * byte offset into the line.
 */
#include "workbench/ui/ListingText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Splits on '\n' only and always gives at least one element: "" yields one empty line, "a\n"
// yields "a" and "".
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back().push_back(c);
    }
    return out;
}

// Turns a position into a byte offset by skipping p.line line breaks; callers only pass lines that
// exist. E.g. {2,1} in "L0\nL1\nL2" gives 6 + 1 = 7.
std::size_t Offset(const std::string& s, ui::TTextPos p)
{
    std::size_t o = 0;
    for (std::size_t l = 0; l < p.line; ++l) o = s.find('\n', o) + 1;
    return o + p.col;
}

void ExpectSame(const ui::TListingText& t, const std::string& model)
{
    const std::vector<std::string> lines = Split(model);
    // An ASSERT here stops the comparison before indexing lines the store lacks.
    ASSERT_EQ(t.LineCount(), lines.size());
    EXPECT_EQ(t.Size(), model.size());
    EXPECT_EQ(t.Text(), model);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(t.Line(i), lines[i]) << "line " << i;
    // Reading one past the last line must give an empty string.
    EXPECT_EQ(t.Line(lines.size()), "");
}

}  // namespace

TEST(ListingText, AssignIndexesTheLines)
{
    // Block sizes of a few lines, so block edges lie everywhere.
    for (const char* text : {"", "\n", "G00", "G00\n", "\n\nA\n\n", "N1 G01 X1\nN2 G01 X2\nN3\n\nN5 M05"}) {
        ui::TListingText t(2, 8);
        t.Assign(text);
        ExpectSame(t, text);
    }
    // A limit of 3 lines per block with a byte limit too large to matter.
    ui::TListingText t(3, 1 << 20);
    t.Assign("ab\ncdef\n\nghi");
    EXPECT_EQ(t.LongestLine(), 4u);
    // Slice gives the same text whichever end comes first.
    EXPECT_EQ(t.Slice({0, 1}, {3, 2}), "b\ncdef\n\ngh");
    EXPECT_EQ(t.Slice({3, 2}, {0, 1}), "b\ncdef\n\ngh");
    // Positions past a line's end or the last line are clamped.
    EXPECT_EQ(t.Clamp({1, 99}), (ui::TTextPos{1, 4}));
    EXPECT_EQ(t.Clamp({9, 9}), (ui::TTextPos{3, 3}));
}

// A listing handed over in pieces reads as their text one after another,
// with blocks of any size and pieces that end inside a line or are empty;
// edits across the pieces' edges work as in one text.
TEST(ListingText, PiecesReadAsOneText)
{
    using P = std::vector<std::string>;
    const P cases[] = {
        {},
        {""},
        {"G00\n", "G01\n", "M30"},
        {"G00\n", "G01\n", ""},
        {"G00\nG01 X1\nG01 X2\n", "\n\n", "A\nB\nC\nD\nE"},
        {"G0", "0\nG01", " X1\n", "", "M30\n"},
        {"", "\n", "", "x"},
    };
    for (const P& c : cases) {
        std::string model;
        for (const std::string& k : c) model += k;
        for (std::size_t lines : {1, 2, 1000}) {
            for (std::size_t bytes : {4, 1 << 20}) {
                SCOPED_TRACE(model + " in blocks of " + std::to_string(lines) + " lines, " + std::to_string(bytes) +
                             " bytes");
                ui::TListingText t(lines, bytes);
                // Existing text first, so Assign must replace it whole rather than append.
                t.Assign("old\ntext");
                P pieces = c;
                // Lines are newlines plus one, so even an empty model has one line; the index must
                // hold at least one 32-bit entry per line.
                const auto lines = static_cast<std::size_t>(std::count(model.begin(), model.end(), '\n')) + 1;
                EXPECT_GE(t.IndexBytes(pieces), lines * sizeof(std::uint32_t));
                t.Assign(std::move(pieces));
                ExpectSame(t, model);
                const std::size_t n = t.LineCount();
                // Replacing from {0,0} to the end of the last line must leave exactly the new
                // text, whatever blocks the pieces produced.
                t.Replace({0, 0}, {n - 1, t.Line(n - 1).size()}, "a\nb");
                ExpectSame(t, "a\nb");
            }
        }
    }
}

TEST(ListingText, EditsMatchAPlainString)
{
    struct Case {
        ui::TTextPos from, to;
        const char* text;
        ui::TTextPos after;
    };
    const std::string start = "L0\nL1\nL2\nL3\nL4\nL5\nL6";
    const Case cases[] = {
        {{0, 0}, {0, 0}, "X", {0, 1}},                // typing at the start
        {{6, 2}, {6, 2}, "\n", {7, 0}},               // Enter at the very end
        {{2, 2}, {3, 0}, "", {2, 2}},                 // joining two lines across a block edge
        {{1, 1}, {5, 1}, "", {1, 1}},                 // a range over several blocks
        {{0, 0}, {6, 2}, "", {0, 0}},                 // everything
        {{3, 1}, {3, 1}, "a\nb\nc\nd\ne\n", {8, 0}},  // a paste that splits into blocks
        {{4, 0}, {4, 2}, "Z", {4, 1}},                // overwriting a selection
    };
    for (const Case& c : cases) {
        ui::TListingText t(2, 8);
        t.Assign(std::string(start));
        std::string model = start;
        const ui::TTextPos after = t.Replace(c.from, c.to, c.text);
        const std::size_t a = Offset(model, c.from), b = Offset(model, c.to);
        // Applies the same edit to the string model by byte offsets.
        model.replace(a, b - a, c.text);
        EXPECT_EQ(after, c.after) << c.text;
        ExpectSame(t, model);
    }
}

TEST(ListingText, ManyRandomEditsKeepTheIndex)
{
    // A fixed seed keeps the 400 edits the same on every run.
    std::mt19937 rng(7);
    std::string model;
    for (int i = 0; i < 200; ++i) {
        model += 'N';
        model += std::to_string(i);
        model += " G01 X";
        model += std::to_string(i * 3);
        model += '\n';
    }
    ui::TListingText t(5, 40);
    t.Assign(std::string(model));
    const char* pieces[] = {"", "x", "\n", "G02 I1\nJ2", "\n\n", "é"};
    for (int step = 0; step < 400; ++step) {
        const std::vector<std::string> lines = Split(model);
        auto pos = [&] {
            const std::size_t l = rng() % lines.size();
            return ui::TTextPos{l, lines[l].empty() ? 0 : rng() % (lines[l].size() + 1)};
        };
        // rng() % 3 is nonzero two times in three, so most edits insert at a point and the rest
        // replace a range; the ends are swapped so a comes first.
        ui::TTextPos a = pos(), b = rng() % 3 ? a : pos();
        if (b < a) std::swap(a, b);
        const std::string text = pieces[rng() % std::size(pieces)];
        const std::size_t oa = Offset(model, a), ob = Offset(model, b);
        // Slice is checked against the model before each edit, so a broken index shows at the
        // first step it appears.
        ASSERT_EQ(t.Slice(a, b), model.substr(oa, ob - oa));
        t.Replace(a, b, text);
        model.replace(oa, ob - oa, text);
        ASSERT_EQ(t.Size(), model.size()) << "step " << step;
    }
    ExpectSame(t, model);
}
