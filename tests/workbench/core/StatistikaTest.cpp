/*
 * Checks the totals that core::Statistika builds from a list of head paths (layer count, polygon
 * count, point count and summed length) and the metre text that core::TextDelky makes from a
 * length. The three tests are independent; only the locale test changes process-wide state, and it
 * puts the locale back at its end.
 */
#include "workbench/core/Statistika.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(StatistikaTest, NoHeadPathsGiveZeros)
{
    // An empty list must give zero in every counter, and a zero length must still print with three
    // decimals.
    const core::TStatistika s = core::Statistika({});
    EXPECT_EQ(s.Vrstvy, 0);
    EXPECT_EQ(s.Polygony, 0);
    EXPECT_EQ(s.Body, 0);
    EXPECT_EQ(core::TextDelky(s.Delka), "0.000 m");
}

TEST(StatistikaTest, SumsTakeTravelsIntoTheLengthOnly)
{
    // The third layer has travels only; it still counts as a layer.
    const core::TStatistika s = core::Statistika(
        {TestDraha(1, 0, 10, 2), TestDraha(1, 1, 100, 5), TestDraha(2, 1, 200, 7), TestDraha(2, 0, 0.5, 2),
         TestDraha(3, 0, 1, 2)});
    // The expectations show how the second argument is counted. Only the two entries with 1 add
    // points (5 + 7 = 12) and polygons, while every entry adds its length (10 + 100 + 200 + 0.5 +
    // 1 = 311.5). Layers 1, 2 and 3 give three distinct layers.
    EXPECT_EQ(s.Vrstvy, 3);
    EXPECT_EQ(s.Polygony, 2);
    EXPECT_EQ(s.Body, 12);
    EXPECT_DOUBLE_EQ(s.Delka, 311.5);
}

TEST(StatistikaTest, LengthInMetresWithADotWhateverTheLocale)
{
    // The string returned by setlocale may be overwritten by the next setlocale call, so it is
    // copied into saved before the Czech locale is set.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    // The Czech locale uses a decimal comma, so these expectations show that TextDelky writes a
    // dot regardless of the locale. If the locale cannot be set, nothing has changed and the test
    // is skipped.
    if (!std::setlocale(LC_ALL, "cs_CZ.UTF-8")) GTEST_SKIP() << "no Czech locale";
    // The value is divided by 1000 and rounded to three decimals: 987.6 becomes 0.9876, which is
    // written as 0.988.
    EXPECT_EQ(core::TextDelky(987.6), "0.988 m");
    EXPECT_EQ(core::TextDelky(987), "0.987 m");
    EXPECT_EQ(core::TextDelky(1234567.0), "1234.567 m");
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
