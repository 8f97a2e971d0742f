/*
 * Checks the platform layer's number and text conversions against fixed tables of inputs and the
 * exact text or value each must give. The tables cover printf-style Format, the plain decimal
 * writer RealToText, the TryTextTo* readers with their TooLarge companions, and RoundHalfEven with
 * FitsInt64. Parameterised rows print their format and value on failure. The last test switches
 * the whole process to a locale with a decimal comma and checks that writing and reading still use
 * a point.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

using namespace platform;

namespace {

// One row of the real-number table: a format holding one real conversion, the value, and the exact
// text expected.
struct RealCase {
    const char* fmt;
    double value;
    const char* expected;
};

class FormatReal : public ::testing::TestWithParam<RealCase> {};

// Each RealCase row runs as a test of its own, so a failing row is reported by itself with its
// format and value.
TEST_P(FormatReal, WritesAsThePrinterProgramExpects)
{
    const auto& c = GetParam();
    EXPECT_EQ(Format(c.fmt, c.value), c.expected) << c.fmt << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Table, FormatReal, ::testing::Values(
    // Halves away from zero, judged on 18 significant digits.
    RealCase{"%1.3f", 0.0625, "0.063"},
    RealCase{"%1.3f", -0.0625, "-0.063"},
    RealCase{"%.3f", 2.0005, "2.001"},   // 2.00050000000000016698 in binary
    RealCase{"%1.3f", 1.0005, "1.000"},  // 1.00049999999999994493: below the half
    RealCase{"%1.3f", 0.0, "0.000"},
    RealCase{"%1.3f", -0.0, "0.000"},
    RealCase{"%1.3f", -0.0004, "0.000"},
    RealCase{"%1.3f", -0.0005, "-0.001"},
    RealCase{"%1.3f", 12.3456, "12.346"},
    RealCase{"%1.3f", 999.9995, "1000.000"},
    RealCase{"%1.3f", 1234567.0, "1234567.000"},
    RealCase{"%.1f", 0.05, "0.1"},
    RealCase{"%.1f", 0.25, "0.3"},
    RealCase{"%.1f", 59.96, "60.0"},
    RealCase{"%3.2f", 2.5, "2.50"},
    RealCase{"%3.2f", 0.125, "0.13"},
    RealCase{"%3.3f", 0.5, "0.500"},
    RealCase{"%9.0f", 1234.5, "     1235"},
    RealCase{"%9.0f", 0.4, "        0"},
    RealCase{"%9.0f", -0.4, "        0"},
    RealCase{"%9.0f", 123456789012.0, "123456789012"},
    RealCase{"%9.3f", 3.14159, "    3.142"},
    RealCase{"%-8.3f", 3.14159, "3.142   "},
    RealCase{"%-8.3f", -120.5, "-120.500"},
    RealCase{"%1.3f m", 1.5, "1.500 m"},
    RealCase{"%g", 0.0, "0"},
    RealCase{"%g", 2.5, "2.5"},
    RealCase{"%g", 150.0, "150"},
    RealCase{"%g", -150.0, "-150"},
    RealCase{"%g", 0.1, "0.1"},
    RealCase{"%g", 0.0001, "0.0001"},
    RealCase{"%g", 0.00001, "1E-005"},
    RealCase{"%g", 2.5e20, "2.5E020"},
    RealCase{"%g", 1e15, "1E015"},
    RealCase{"%g", 999999999999999.0, "999999999999999"},
    RealCase{"%g", 1.0 / 3.0, "0.333333333333333"},
    RealCase{"%g", 0.1 + 0.2, "0.3"}));

// got is formatted while the array is built, so an exception thrown there fails the whole test
// rather than one row.
struct TextCase {
    std::string got;
    const char* expected;
};

// "%.2d" pads to at least two digits. "%4.d", with an empty precision, still writes 0 as "0"
// padded to width 4. "%.*d" takes its precision from the argument before the value, and "%%"
// writes one percent sign and needs no argument.
TEST(Format, IntegersAndTexts)
{
    const TextCase cases[] = {
        {Format("%d", 42), "42"},
        {Format("%d", -7), "-7"},
        {Format("%u", 1500), "1500"},
        {Format("%.2d", 5), "05"},
        {Format("%.2d", 123), "123"},
        {Format("%.1d", 0), "0"},
        {Format("%.1d", 2), "2"},
        {Format("%5.2d", 3), "   03"},
        {Format("%5.2d", 12345), "12345"},
        {Format("%4.d", 0), "   0"},
        {Format("%4.d", 1500), "1500"},
        {Format("%4.d", 60), "  60"},
        {Format("%.*d", 5, 2), "00002"},
        {Format("N%.*d %s", 5, 12, "G28"), "N00012 G28"},
        {Format("%s", "text"), "text"},
        {Format("Typ souboru '%s' není podporován.", ".obj"), "Typ souboru '.obj' není podporován."},
        {Format("%d.%d.%d.%d", 1, 1, 0, 69), "1.1.0.69"},
        {Format("( Predpokladana doba tisku:    %5.2d:%.2d [hod:min] )", 1, 30),
         "( Predpokladana doba tisku:       01:30 [hod:min] )"},
        {Format("G0%.1d X%-8.3f Y%-8.3f Z%-8.3f ( T:%.1f [s], Dxy:%.3f [mm] )", 1, 10.0, -2.5, 0.2, 1.25, 3.0),
         "G01 X10.000   Y-2.500   Z0.200    ( T:1.3 [s], Dxy:3.000 [mm] )"},
        {Format("100%%"), "100%"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Each conversion must meet an argument of its own kind: a real for %d, no argument at all, an
// integer for %s and the unknown %q all throw std::invalid_argument instead of writing text.
TEST(Format, MismatchedArgumentsThrow)
{
    EXPECT_THROW(Format("%d", 1.5), std::invalid_argument);
    EXPECT_THROW(Format("%d"), std::invalid_argument);
    EXPECT_THROW(Format("%s", 3), std::invalid_argument);
    EXPECT_THROW(Format("%q", 3), std::invalid_argument);
}

// Infinities and NaN come out as upper-case names, with a minus sign where negative, whatever
// precision is asked.
TEST(Format, NonFiniteValuesAreNamed)
{
    double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FixedToText(inf, 3), "INF");
    EXPECT_EQ(FixedToText(-inf, 3), "-INF");
    EXPECT_EQ(FixedToText(std::nan(""), 3), "NAN");
}

TEST(RealToText, WrittenFormOfProfiles)
{
    const std::pair<double, const char*> cases[] = {
        {2.5, "2.5"}, {150.0, "150"}, {-150.0, "-150"}, {0.04, "0.04"}, {999.9, "999.9"},
        {0.00005, "0.00005"}, {0.0, "0"}, {-0.0, "0"}, {1.1, "1.1"}, {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"}, {123456789.125, "123456789.125"}, {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"}, {1.001, "1.001"}};
    for (auto [v, s] : cases) EXPECT_EQ(RealToText(v), s) << v;
}

TEST(RealToText, ReadsBackToTheSameValueWithin15Digits)
{
    for (double v : {2.5, 0.04, 999.9, 0.00005, 1.75, 123.456, -0.5}) {
        double back = 0;
        ASSERT_TRUE(TryTextToReal(RealToText(v), back));
        EXPECT_DOUBLE_EQ(back, v);
    }
    // Rounded up to 15 digits, the largest doubles would overflow on reading.
    for (double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1.797693134862315e308}) {
        double back = 0;
        ASSERT_TRUE(TryTextToReal(RealToText(v), back)) << RealToText(v);
        // Fifteen digits cannot hold these values exactly, so the ratio read back is checked to
        // within 1e-14 rather than for equality.
        EXPECT_NEAR(back / v, 1.0, 1e-14);
    }
}

// Accepted: blanks around the number, a sign, a bare leading or trailing point, an exponent, and
// an underflow such as 1e-400, which reads as zero. Rejected: a comma, inner blanks, hex, inf,
// nan, a lone sign or point, an exponent without digits, and an overflow such as 1e400.
TEST(TextToReal, AcceptsPointOnlyAndPlainNumbers)
{
    const std::pair<const char*, double> good[] = {
        {"2.5", 2.5}, {" 2.5 ", 2.5}, {"-0.5", -0.5}, {"+3", 3.0}, {".5", 0.5}, {"5.", 5.0},
        {"1e3", 1000.0}, {"1.5E-2", 0.015}, {"0", 0.0}, {"1e-400", 0.0}};
    for (auto [s, v] : good) {
        double got = -99;
        EXPECT_TRUE(TryTextToReal(s, got)) << s;
        EXPECT_DOUBLE_EQ(got, v) << s;
    }
    for (const char* s : {"", " ", "2,5", "abc", "1.2.3", "inf", "nan", "1e", "-", ".", "1e400", "0x10", "1 000"}) {
        double got = 0;
        EXPECT_FALSE(TryTextToReal(s, got)) << s;
    }
    // TextToRealDef returns the given default when the text is no number.
    EXPECT_DOUBLE_EQ(TextToRealDef("x", 1.1), 1.1);
}

TEST(TextToReal, TooLargeIsToldApartFromNoNumber)
{
    // tisic has 5001 digits, far above any double, and nuly is a point, 5000 zeros and a 1, far
    // below the smallest one.
    const std::string tisic = "1" + std::string(5000, '9');
    const std::string nuly = "0." + std::string(5000, '0') + "1";
    struct {
        std::string text;
        bool velke;
        bool cislo;  // read as a number
    } cases[] = {
        {tisic, true, false},
        {"-" + tisic, true, false},
        {tisic + ".5", true, false},
        {"1e400", true, false},
        {"0.00001e400", true, false},
        {"1" + std::string(308, '0'), false, true},  // 1e308 still fits
        {"1" + std::string(309, '0'), true, false},
        {nuly, false, true},  // an underflow reads as zero, written either way
        {"1e-400", false, true},
        {"100000e-400", false, true},
        {"abc", false, false},
        {"", false, false},
        {"1e", false, false},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(TextToRealTooLarge(c.text), c.velke) << c.text.substr(0, 20);
        EXPECT_EQ(TryTextToReal(c.text, v), c.cislo) << c.text.substr(0, 20);
    }
    double v = -1;
    ASSERT_TRUE(TryTextToReal(nuly, v));
    EXPECT_EQ(v, 0.0);
}

// TryTextToInt takes only a decimal integer that fits in 32 bits, with an optional sign and
// surrounding blanks. TextToIntTooLarge is true only for such an integer out of that range, so
// "1e10" and "1.5" count as no number rather than as too large.
TEST(TextToInt, DecimalThirtyTwoBit)
{
    const std::pair<const char*, int> good[] = {
        {"0", 0}, {"42", 42}, {" -7 ", -7}, {"+5", 5}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (auto [s, v] : good) {
        int got = -1;
        EXPECT_TRUE(TryTextToInt(s, got)) << s;
        EXPECT_EQ(got, v) << s;
    }
    for (const char* s : {"", "1.5", "2147483648", "-2147483649", "abc", "1e3", "0x10", "-"}) {
        int got = 0;
        EXPECT_FALSE(TryTextToInt(s, got)) << s;
    }
    EXPECT_EQ(TextToIntDef("nic", 10), 10);
    for (const char* s : {"2147483648", "-2147483649", " +99999999999999999999 "}) EXPECT_TRUE(TextToIntTooLarge(s)) << s;
    for (const char* s : {"2147483647", "-2147483648", "", "-", "1.5", "1e10", "abc"})
        EXPECT_FALSE(TextToIntTooLarge(s)) << s;
}

// An exact half goes to the even neighbour, so 1499.5 and 1500.5 both give 1500; anything off the
// half rounds to the nearer integer.
TEST(RoundHalfEven, ExactHalvesGoToEven)
{
    const std::pair<double, long long> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {1499.5, 1500}, {1500.5, 1500}};
    for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
}

// Values beyond long long saturate to its max or min, and NaN gives 0. FitsInt64 is true only
// inside [-2^63, 2^63): 2^63 is a double one above the max, so it maps to mx yet does not fit.
TEST(RoundHalfEven, DefinedAtAndBeyondTheLimits)
{
    constexpr long long mx = std::numeric_limits<long long>::max(), mn = std::numeric_limits<long long>::min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Pripad {
        double v;
        long long r;
        bool vejde;
    };
    const Pripad cases[] = {
        {9223372036854774784.0, 9223372036854774784LL, true},  // the largest double below 2^63
        {9223372036854775808.0, mx, false},                    // 2^63
        {-9223372036854775808.0, mn, true},                    // -2^63 fits
        {-9223372036854777856.0, mn, false},                   // the next double below
        {2.8e20, mx, false},
        {-2.8e20, mn, false},
        {1e308, mx, false},
        {inf, mx, false},
        {-inf, mn, false},
        {std::nan(""), 0, false},
    };
    for (const Pripad& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
        EXPECT_EQ(FitsInt64(c.v), c.vejde) << c.v;
    }
}

// The same texts must come out whatever the user's locale says about decimals.
TEST(Format, IndependentOfTheLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by its next call, so it is copied before the
    // locale changes; a null result falls back to "C".
    std::string saved = old ? old : "C";
    const char* set = std::setlocale(LC_ALL, "cs_CZ.UTF-8");
    if (!set) {
        // The test script installs the locale; only a hand run may lack it.
        const char* ci = std::getenv("CI");
        // Under CI a missing locale fails the test; elsewhere the test is skipped.
        if (ci && std::string(ci) == "true") FAIL() << "locale cs_CZ.UTF-8 is not installed";
        GTEST_SKIP() << "locale cs_CZ.UTF-8 is not installed";
    }
    // Confirms the locale really writes a comma, so the checks below would catch a conversion that
    // followed the C library's locale.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(Format("%1.3f", 2.5), "2.500");
    EXPECT_EQ(Format("%g", 0.25), "0.25");
    EXPECT_EQ(RealToText(0.04), "0.04");
    double v = 0;
    EXPECT_TRUE(TryTextToReal("2.5", v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_FALSE(TryTextToReal("2,5", v));
    // Puts back the saved locale so later tests run under the one they started with.
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
