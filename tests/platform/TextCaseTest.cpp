/*
 * Checks that SameText matches capital and small letters across Latin, Greek and Cyrillic scripts,
 * including final sigma, titlecase digraphs, long s and the micro sign, while accents and
 * multi-letter forms stay distinct. It also checks that FoldCase lowers ASCII but leaves bytes
 * that are no valid UTF-8 untouched.
 */
#include "platform/TextCase.h"

#include <gtest/gtest.h>

using platform::FoldCase;
using platform::SameText;

TEST(TextCaseTest, CapitalAndSmallLettersMatch)
{
    const std::pair<const char*, const char*> same[] = {
        {"VÝCHOZÍ", "Výchozí"},           {"ŽLUŤOUČKÝ KŮŇ", "žluťoučký kůň"}, {"ĎÁBELSKÉ ÓDY", "ďábelské ódy"},
        {"ŁÓDŹ ŒUVRE", "łódź œuvre"},     {"ΣΊΓΜΑ", "σίγμα"},                 {"σίγμας", "ΣΊΓΜΑΣ"},
        {"ПРОФИЛЬ ЁЖ", "профиль ёж"},     {"ЄЇҐ", "єїґ"},                     {"ǅ", "ǆ"},
        {"ẞ", "ß"},                        {"ſ", "S"},                         {"µ", "Μ"},
        {"Ǎ", "ǎ"},                        {"Ə", "ə"},                         {"ỆẠ", "ệạ"},
    };
    for (const auto& [a, b] : same) EXPECT_TRUE(SameText(a, b)) << a << " / " << b;
    // Folding is letter for letter: "ß" does not become "ss", dotted and dotless i are not merged,
    // and a lone lead byte differs from a full sequence.
    const std::pair<const char*, const char*> different[] = {
        {"Výchozí", "Vychozi"}, {"ß", "ss"}, {"İ", "i"}, {"ı", "I"}, {"a", "ab"}, {"\xC3", "\xC3\x83"},
    };
    for (const auto& [a, b] : different) EXPECT_FALSE(SameText(a, b)) << a << " / " << b;
}

TEST(TextCaseTest, BytesThatAreNoUtf8StayAsTheyAre)
{
    // Overlong, surrogate, cut-off and stray continuation bytes.
    for (const std::string s : {"\xC1\x81", "\xED\xA0\x80", "A\xC3", "\x80Z", "\xF5\x80\x80\x80"}) {
        std::string expected = s;
        // Only ASCII letters are expected to change.
        for (auto& c : expected)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        EXPECT_EQ(FoldCase(s), expected);
    }
}
