#include "math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace math;

namespace {

class CircleFitTest : public ::testing::Test {
protected:
    void SetUp() override { MatChyba = 0; }
    void TearDown() override { MatChyba = 0; }
};

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Fit {
    double Xs = 111, Ys = 222, R = 333, MaxChyba = 444;
    int Index = 555;
};

Fit Proloz(const TMatice& body)
{
    Fit f;
    ProlozKruznici(body, f.Xs, f.Ys, f.R, f.MaxChyba, f.Index);
    return f;
}

// The column for VzdalenostPruseciku: circle of radius r about (cx, cy),
// the line m6 x + m7 y + m8 = 0 and the point (px, py).
TMatice Sloupec(double cx, double cy, double r, double m6, double m7, double m8, double px, double py)
{
    const std::vector<double> v{1, 0, 1, -2 * cx, -2 * cy, cx * cx + cy * cy - r * r, m6, m7, m8, px, py};
    TMatice m;
    for (double e : v)
        m.push_back({e});
    return m;
}

TEST_F(CircleFitTest, Hypotenuse)
{
    EXPECT_EQ(Prepona(3, 4), 5.0);
    EXPECT_EQ(Prepona(-3, 4), 5.0);
    // Formed directly, so large values overflow rather than being scaled.
    EXPECT_TRUE(std::isinf(Prepona(1e200, 1e200)));
}

TEST_F(CircleFitTest, QuadraticEquation)
{
    struct Case {
        double a, b, c;
        int code;
        double x1, x2;
    };
    const std::vector<Case> cases{
        {1, -3, 2, 0, 2, 1},
        {-1, 0, 4, 0, -2, 2},  // x1 takes +sqrt before the division
        {1, 2, 1, 0, -1, -1},
        {1, 0, 1, 3, 0, 0},
        {0, 2, 1, 2, 0, 0},
        {1e-6, 0, 1, 3, 0, 0},   // the discriminant is judged first
        {-1e-6, 1, 0, 2, 0, 0},  // the leading tolerance is on the magnitude
        {NaN, 1, 1, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        MatChyba = 0;
        double x1 = 99, x2 = 98;
        const bool ok = KvadratickaRovnice(x1, x2, c.a, c.b, c.c);
        EXPECT_EQ(MatChyba, c.code);
        EXPECT_EQ(ok, c.code == 0);
        if (ok) {
            EXPECT_EQ(x1, c.x1);
            EXPECT_EQ(x2, c.x2);
        } else {
            EXPECT_EQ(x1, 99);
            EXPECT_EQ(x2, 98);
        }
    }
}

TEST_F(CircleFitTest, DistanceToNearerIntersection)
{
    struct Case {
        std::string name;
        TMatice v;
        int code;
        double d;
    };
    const std::vector<Case> cases{
        {"horizontal line, point outside", Sloupec(0, 0, 1, 0, 1, 0, 3, 0), 0, 2},
        {"oblique line, point inside", Sloupec(1, 1, 5, -4, 3, 1, 4, 5), 0, 0},  // (4, 5) on the circle
        {"oblique line, point off", Sloupec(1, 1, 5, -4, 3, 1, 7, 9), 0, 5},
        {"vertical line", Sloupec(0, 0, 1, 1, 0, -0.5, 0.5, 3), 0, 3 - std::sqrt(0.75)},
        // m7 at the tolerance still counts as vertical: y comes from the circle
        // at the first root, not from the slanted line (that would give 2.13396959...).
        {"near vertical at the tolerance", Sloupec(0, 0, 1, 1, 1e-5, -0.5, 0.5, 3), 0, 2.133979596262001},
        {"line misses the circle", Sloupec(0, 0, 1, 0, 1, -3, 0, 3), 3, 0},
        {"vertical line misses the circle", Sloupec(0, 0, 1, 1, 0, -3, 3, 0), 3, 0},
        {"degenerate line", Sloupec(0, 0, 1, 0, 0, 0, 0, 0), 2, 0},
        {"short column", TMatice(10, std::vector<double>{1.0}), 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatChyba = 0;
        const double d = VzdalenostPruseciku(c.v);
        EXPECT_EQ(MatChyba, c.code);
        EXPECT_NEAR(d, c.d, 1e-9);
    }
}

TEST_F(CircleFitTest, FitExamples)
{
    struct Case {
        std::string name;
        TMatice body;
        int code;
        double Xs, Ys, R, MaxChyba;
        int Index;  // -2: any
        double tol;
    };
    const std::vector<Case> cases{
        {"three points on the unit circle", {{1, 0}, {0, 1}, {-1, 0}}, 0, 0, 0, 1, 0, -2, 1e-12},
        {"square of four", {{10, 0}, {0, 10}, {-10, 0}, {0, -10}}, 0, 0, 0, 10, 0, 0, 0},
        {"square and an outlier",
         {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {7.2, 7}},
         0, 0.008619313647246609, 0.008379888268156424, 10.005991065588667, 0.023899659779212712, 4, 1e-12},
        // The last point lies on the centre, so its line through the centre is degenerate.
        {"point on the centre",
         {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 0}},
         2, 0, 0, std::sqrt(0.8), 1 - std::sqrt(0.8), 0, 1e-12},
        // Rows 1 and 2 deviate by exactly the same amount; the earlier one is named.
        {"tie keeps the earlier point",
         {{0, 2}, {1, 0}, {-1, 0}, {0, -2}},
         0, 0, 0, std::sqrt(2.5), std::sqrt(2.5) - 1, 1, 1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatChyba = 0;
        const Fit f = Proloz(c.body);
        EXPECT_EQ(MatChyba, c.code);
        EXPECT_NEAR(f.Xs, c.Xs, c.tol);
        EXPECT_NEAR(f.Ys, c.Ys, c.tol);
        EXPECT_NEAR(f.R, c.R, c.tol);
        EXPECT_NEAR(f.MaxChyba, c.MaxChyba, c.tol);
        if (c.Index != -2)
            EXPECT_EQ(f.Index, c.Index);
        else
            EXPECT_GE(f.Index, 0);
    }
}

TEST_F(CircleFitTest, RejectedFitsWriteOnlyTheDeviation)
{
    struct Case {
        std::string name;
        TMatice body;
        bool collinear;  // 2 or 12, else 11
    };
    const std::vector<Case> cases{
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, true},
        {"four collinear points", {{0, 1}, {1, 3}, {2, 5}, {3, 7}}, true},
        {"two points", {{0, 1}, {1, 0}}, false},
        {"no points", {}, false},
        {"rows of three", {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}}, false},
        {"one row of three", {{0, 1}, {1, 0}, {-1, 0, 5}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MatChyba = 0;
        const Fit f = Proloz(c.body);
        if (c.collinear)
            EXPECT_TRUE(MatChyba == 2 || MatChyba == 12) << int(MatChyba);
        else
            EXPECT_EQ(MatChyba, 11);
        EXPECT_EQ(f.Xs, 111);
        EXPECT_EQ(f.Ys, 222);
        EXPECT_EQ(f.R, 333);
        EXPECT_EQ(f.MaxChyba, -1.0);
        EXPECT_EQ(f.Index, -1);
    }
}

TEST_F(CircleFitTest, SetCodeBlocksTheCircleRoutines)
{
    MatChyba = 12;
    const Fit f = Proloz({{1, 0}, {0, 1}, {-1, 0}});
    EXPECT_EQ(f.Xs, 111);
    EXPECT_EQ(f.R, 333);
    EXPECT_EQ(f.MaxChyba, 444);
    EXPECT_EQ(f.Index, 555);

    double x1 = 99, x2 = 98;
    EXPECT_FALSE(KvadratickaRovnice(x1, x2, 1, -3, 2));
    EXPECT_EQ(x1, 99);
    EXPECT_EQ(x2, 98);
    EXPECT_EQ(VzdalenostPruseciku(Sloupec(0, 0, 1, 0, 1, 0, 3, 0)), 0.0);
    EXPECT_EQ(MatChyba, 12);
}

TEST_F(CircleFitTest, RecoversRandomCircles)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> centre(-100.0, 100.0);
    std::uniform_real_distribution<double> radius(1.0, 100.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> count(3, 40);
    for (int t = 0; t < 500; ++t) {
        const double cx = centre(rng), cy = centre(rng), r = radius(rng);
        const int n = count(rng);
        const double start = 2 * std::numbers::pi * unit(rng);
        TMatice body;
        for (int i = 0; i < n; ++i) {
            // Spread round the whole circle, each point jittered within its share.
            const double a = start + 2 * std::numbers::pi * (i + 0.5 * unit(rng)) / n;
            body.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        SCOPED_TRACE(testing::Message() << "circle " << t << ": (" << cx << ", " << cy << ") r " << r << ", " << n << " points");
        MatChyba = 0;
        const Fit f = Proloz(body);
        ASSERT_EQ(MatChyba, 0);
        // The normal equations are formed about the origin, so the error grows
        // with the coordinates, not with the radius alone.
        const double scale = r + std::hypot(cx, cy);
        EXPECT_NEAR(f.Xs, cx, 1e-9 * scale);
        EXPECT_NEAR(f.Ys, cy, 1e-9 * scale);
        EXPECT_NEAR(f.R, r, 1e-9 * scale);
        // The deviation itself is coarser: for a point almost straight above or
        // below the centre the line's y is divided by a tiny m7.
        EXPECT_GE(f.MaxChyba, 0.0);
        EXPECT_LT(f.MaxChyba, 1e-5 * r);
        EXPECT_GE(f.Index, 0);
        EXPECT_LT(f.Index, n);
    }
}

}  // namespace
