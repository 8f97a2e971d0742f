#include "controls/TextFilter.h"

#include <QString>
#include <gtest/gtest.h>

using controls::FilterBoxText;
using controls::TTypeEdit;

namespace {

struct FilterCase {
    const char* text;
    TTypeEdit kind;
    bool minus;
    char sep;
    const char* expected;
};

const FilterCase kCases[] = {
    // Reals: one separator, the first one wins and takes the box's character.
    {"1,5.3", TTypeEdit::teFloat, true, '.', "1.53"},
    {"1,5.3", TTypeEdit::teFloat, true, ',', "1,53"},
    {"12a,3,4", TTypeEdit::teFloat, true, '.', "12.34"},
    {",5", TTypeEdit::teFloat, true, '.', ".5"},
    // A minus sign only as the very first character of the text.
    {"--2-", TTypeEdit::teFloat, true, '.', "-2"},
    {"--2-", TTypeEdit::teFloat, false, '.', "2"},
    {"a-5", TTypeEdit::teFloat, true, '.', "5"},
    {"-", TTypeEdit::teInteger, true, '.', "-"},
    // Integers take no separator at all.
    {"ab,c", TTypeEdit::teInteger, true, '.', ""},
    {"1.5", TTypeEdit::teInteger, true, '.', "15"},
    {"-1.5e3", TTypeEdit::teInteger, true, '.', "-153"},
    // Above code 255, and Latin-1 characters outside the set, are dropped.
    {"1\xc4\x8d" "2\xc3\x97" "3", TTypeEdit::teFloat, true, '.', "123"},
    {"\xef\xbc\x95" "5", TTypeEdit::teInteger, true, '.', "5"},  // a full-width digit
    // Hexadecimal: never a sign, whatever the flag says.
    {"-1aFgx", TTypeEdit::teHex, true, '.', "1aF"},
    {"0,1", TTypeEdit::teHex, false, '.', "01"},
    // File names: the forbidden characters go, "-" only when minus is off.
    {"a b\"%'*,./:;<=>?\\|c-d", TTypeEdit::teFile, true, '.', "abc-d"},
    {"a-b", TTypeEdit::teFile, false, '.', "ab"},
    {"\xc5\xbdlut\xc3\xbd k\xc5\xaf\xc5\x88", TTypeEdit::teFile, true, '.',
     "\xc5\xbdlut\xc3\xbdk\xc5\xaf\xc5\x88"},
    {"a\tb_(1)!", TTypeEdit::teFile, true, '.', "a\tb_(1)!"},
    // Text boxes keep everything.
    {"a b,-.\\|\xe2\x82\xac", TTypeEdit::teString, false, '.', "a b,-.\\|\xe2\x82\xac"},
    {"", TTypeEdit::teFloat, true, '.', ""},
};

TEST(FilterBoxText, KeepsWhatABoxOfTheKindKeeps)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FilterBoxText(c.text, c.kind, c.minus, c.sep), c.expected);
    }
}

TEST(FilterBoxText, Utf16FormAgreesWithUtf8Form)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::u16string in = QString::fromUtf8(c.text).toStdU16String();
        const std::u16string out = FilterBoxText(std::u16string_view(in), c.kind, c.minus, char16_t(c.sep));
        EXPECT_EQ(QString::fromStdU16String(out), QString::fromUtf8(c.expected));
    }
}

TEST(FilterBoxText, OddBytesSurviveWhereNothingIsRefused)
{
    // Not valid UTF-8: a file name or a text box must not mangle it.
    EXPECT_EQ(FilterBoxText("a\xff" "b", TTypeEdit::teFile, true, '.'), "a\xff" "b");
    EXPECT_EQ(FilterBoxText("a\xff" "b", TTypeEdit::teString, true, '.'), "a\xff" "b");
    EXPECT_EQ(FilterBoxText("1\xff" "2", TTypeEdit::teInteger, true, '.'), "12");
}

TEST(FilterBoxText, AnotherSeparatorIsUsedAsGiven)
{
    // A system locale may use neither ',' nor '.'.
    const std::u16string in = u"1,5.3\u066b7";
    EXPECT_EQ(FilterBoxText(std::u16string_view(in), TTypeEdit::teFloat, true, u'\u066b'), u"1\u066b537");
}

}  // namespace
