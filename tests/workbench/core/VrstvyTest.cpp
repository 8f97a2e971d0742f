#include "workbench/core/Vrstvy.h"

#include <gtest/gtest.h>

using namespace core;

TEST(Vrstvy, BoundsAreReadAndPulledIntoTheLayers)
{
    struct {
        const char *od, *do_;
        int last;
        TRezimVrstev rezim;
        TZdrojZmeny zdroj;
        int eOd, eDo;
    } cases[] = {
        {"0", "40", 40, TRezimVrstev::OdDo, TZdrojZmeny::Od, 1, 40},
        {"999", "40", 40, TRezimVrstev::OdDo, TZdrojZmeny::Od, 40, 40},
        {"5", "999", 40, TRezimVrstev::Vse, TZdrojZmeny::Jiny, 5, 40},
        // Texts that are no integer count as 1; a too long run of digits as huge.
        {"x", "-", 40, TRezimVrstev::Vse, TZdrojZmeny::Jiny, 1, 1},
        {"99999999999999", "3", 40, TRezimVrstev::Vse, TZdrojZmeny::Jiny, 40, 3},
        // Range mode: the bound being edited gives way.
        {"15", "10", 40, TRezimVrstev::OdDo, TZdrojZmeny::Od, 10, 10},
        {"8", "5", 40, TRezimVrstev::OdDo, TZdrojZmeny::Do, 8, 8},
        // Any other sender leaves them crossed.
        {"15", "10", 40, TRezimVrstev::OdDo, TZdrojZmeny::Jiny, 15, 10},
        // One layer: Do follows Od, whatever it held.
        {"7", "30", 40, TRezimVrstev::Jeden, TZdrojZmeny::Do, 7, 7},
        {"50", "1", 40, TRezimVrstev::Jeden, TZdrojZmeny::Od, 40, 40},
        // All layers: nothing ties the bounds.
        {"15", "10", 40, TRezimVrstev::Vse, TZdrojZmeny::Od, 15, 10},
    };
    for (const auto& c : cases) {
        const TRozsahVrstev r = UpravRozsah(c.od, c.do_, c.last, c.rezim, c.zdroj);
        EXPECT_EQ(r.Od, c.eOd) << c.od << " / " << c.do_;
        EXPECT_EQ(r.Do, c.eDo) << c.od << " / " << c.do_;
    }
}

TEST(Vrstvy, TicksEveryTenthOfTheLayers)
{
    EXPECT_EQ(CetnostZnacek(25), 2);
    EXPECT_EQ(CetnostZnacek(9), 0);
    EXPECT_EQ(CetnostZnacek(10), 1);
    EXPECT_EQ(CetnostZnacek(1000), 100);
}
