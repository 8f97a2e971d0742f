/*
 * Checks the matrix routines through the global error code `MatChyba`. Any nonzero code makes
 * every routine return without touching its output. A failing call sets its code and leaves the
 * result matrix as it was. The tests also pin down the arithmetic that callers rely on: rows are
 * counted from 1, products may overwrite an operand, and Gaussian elimination adds rows rather
 * than swapping them. Pivots are tested against an absolute tolerance.
 */
#include "math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace math;

namespace {

class MatrixTest : public ::testing::Test {
protected:
    // `MatChyba` is global and any nonzero value blocks later routines, so each test starts and
    // ends at 0 to keep codes from leaking between tests.
    void SetUp() override { MatChyba = 0; }
    void TearDown() override { MatChyba = 0; }
};

// Distinct values, so any write to an output that should stay untouched shows up in the equality
// check.
const TMatice Sentinel{{7.0, 8.0}, {9.0, 10.0}};
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct ErrorCase {
    std::string name;
    TMatice out;  // the matrix written or changed; must come back unchanged
    std::function<void(TMatice& out)> run;
    // The value `MatChyba` must hold after `run`.
    int code;
};

TEST_F(MatrixTest, FailuresSetTheirCodeAndLeaveTheResultAlone)
{
    const TMatice a23{{1, 2, 3}, {4, 5, 6}};
    const TMatice a33{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    // The rows have unequal lengths; every routine given it reports 11.
    const TMatice ragged{{1, 2}, {3}};
    const TMatice one{{5}};
    // Codes as the cases show: 10 for a nonpositive size or no rows, 11 for empty, ragged or
    // mismatched shapes, 13 for a row index outside 1..rows, 2 for a missing pivot, 12 for a
    // singular matrix. Shape is checked before the index: `PrictiRadek(1, 1)` on an empty matrix
    // reports 11, not 13.
    const std::vector<ErrorCase> cases{
        {"zero rows", Sentinel, [](TMatice& o) { NulovaMatice(o, 0, 3); }, 10},
        {"zero columns", Sentinel, [](TMatice& o) { NulovaMatice(o, 3, 0); }, 10},
        {"negative rows", Sentinel, [](TMatice& o) { NulovaMatice(o, -1, 3); }, 10},
        {"copy of empty", Sentinel, [](TMatice& o) { KopirujMatici(TMatice{}, o); }, 11},
        {"copy of row without columns", Sentinel, [](TMatice& o) { KopirujMatici(TMatice{{}}, o); }, 11},
        {"copy of ragged", Sentinel, [&](TMatice& o) { KopirujMatici(ragged, o); }, 11},
        {"add to row 0", Sentinel, [](TMatice& o) { PrictiRadek(1, 0, o, 2.0); }, 13},
        {"add to row 3 of 2", Sentinel, [](TMatice& o) { PrictiRadek(1, 3, o, 2.0); }, 13},
        {"add from row 3 of 2", Sentinel, [](TMatice& o) { PrictiRadek(3, 1, o, 2.0); }, 13},
        {"scale row 0", Sentinel, [](TMatice& o) { NasobRadek(0, o, 2.0); }, 13},
        {"scale row 3 of 2", Sentinel, [](TMatice& o) { NasobRadek(3, o, 2.0); }, 13},
        {"row operation on empty", {}, [](TMatice& o) { PrictiRadek(1, 1, o, 1.0); }, 11},
        {"row operation on ragged", ragged, [](TMatice& o) { NasobRadek(2, o, 3.0); }, 11},
        {"product 2x3 by 2x3", Sentinel, [&](TMatice& o) { NasobMatice(a23, a23, o); }, 11},
        {"product with empty", Sentinel, [&](TMatice& o) { NasobMatice(a23, TMatice{}, o); }, 11},
        {"product with ragged", Sentinel, [&](TMatice& o) { NasobMatice(ragged, Sentinel, o); }, 11},
        {"transposed product 2x3 by 3x3", Sentinel, [&](TMatice& o) { NasobTranspMatice(a23, a33, o); }, 11},
        {"inverse of non-square", a23, [&](TMatice& o) { InverzniMatice(a23, o); }, 11},
        {"inverse into wrong size", Sentinel, [&](TMatice& o) { InverzniMatice(a33, o); }, 11},
        {"inverse of [0]", one, [](TMatice& o) { InverzniMatice(TMatice{{0}}, o); }, 2},
        {"inverse of NaN", one, [](TMatice& o) { InverzniMatice(TMatice{{NaN}}, o); }, 2},
        {"inverse of singular", Sentinel, [](TMatice& o) { InverzniMatice(TMatice{{1, 2}, {2, 4}}, o); }, 12},
        {"tolerance is absolute", Sentinel, [](TMatice& o) { InverzniMatice(TMatice{{1e-6, 0}, {0, 1e-6}}, o); }, 2},
        {"least squares without rows", Sentinel, [](TMatice& o) { NejmensiCtverce(TMatice{}, TMatice{}, o); }, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case, since the previous case left its code set and that would block
        // this one.
        MatChyba = 0;
        TMatice out = c.out;
        c.run(out);
        EXPECT_EQ(MatChyba, c.code);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(MatrixTest, SetCodeBlocksEveryRoutine)
{
    const TMatice a{{2, 1}, {1, 3}};
    const std::vector<std::pair<std::string, std::function<void(TMatice&)>>> calls{
        {"NulovaMatice", [](TMatice& o) { NulovaMatice(o, 3, 3); }},
        {"KopirujMatici", [&](TMatice& o) { KopirujMatici(a, o); }},
        {"PrictiRadek", [](TMatice& o) { PrictiRadek(1, 2, o, 1.0); }},
        {"NasobRadek", [](TMatice& o) { NasobRadek(1, o, 2.0); }},
        {"NasobMatice", [&](TMatice& o) { NasobMatice(a, a, o); }},
        {"NasobTranspMatice", [&](TMatice& o) { NasobTranspMatice(a, a, o); }},
        {"GaussovaEliminace", [&](TMatice& o) { GaussovaEliminace(a, o); }},
        {"GaussovaEliminace in place", [](TMatice& o) { GaussovaEliminace(o, o); }},
        {"InverzniMatice", [&](TMatice& o) { InverzniMatice(a, o); }},
        {"NejmensiCtverce", [&](TMatice& o) { NejmensiCtverce(a, TMatice{{1}, {2}}, o); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // An arbitrary code already set; the routine must neither clear nor replace it.
        MatChyba = 13;
        TMatice out = Sentinel;
        call(out);
        EXPECT_EQ(MatChyba, 13);
        EXPECT_EQ(out, Sentinel);
    }
}

TEST_F(MatrixTest, ZeroMatrixHasRequestedShape)
{
    TMatice m = Sentinel;
    NulovaMatice(m, 3, 4);
    EXPECT_EQ(m, TMatice(3, std::vector<double>(4, 0.0)));
    EXPECT_EQ(MatChyba, 0);
}

TEST_F(MatrixTest, RowOperationsCountRowsFromOne)
{
    TMatice m{{1, 2}, {3, 4}, {5, 6}};
    // Row 1 += -2 × row 3: 1 - 10 = -9 and 2 - 12 = -10.
    PrictiRadek(3, 1, m, -2.0);
    EXPECT_EQ(m, (TMatice{{-9, -10}, {3, 4}, {5, 6}}));
    PrictiRadek(2, 2, m, 1.0);  // source and target the same row
    EXPECT_EQ(m, (TMatice{{-9, -10}, {6, 8}, {5, 6}}));
    NasobRadek(3, m, 0.5);
    EXPECT_EQ(m, (TMatice{{-9, -10}, {6, 8}, {2.5, 3}}));
    EXPECT_EQ(MatChyba, 0);
}

TEST_F(MatrixTest, Products)
{
    const TMatice a{{1, 2, 3}, {4, 5, 6}};
    const TMatice b{{1, 0, 2, -1}, {0, 1, 1, 0}, {3, 1, 0, 2}};
    TMatice c;
    NasobMatice(a, b, c);
    EXPECT_EQ(c, (TMatice{{10, 5, 4, 5}, {22, 11, 13, 8}}));

    // The first operand is transposed: a (2×3) becomes 3×2, times the 2×2 identity gives aᵀ.
    NasobTranspMatice(a, TMatice{{1, 0}, {0, 1}}, c);
    EXPECT_EQ(c, (TMatice{{1, 4}, {2, 5}, {3, 6}}));
    EXPECT_EQ(MatChyba, 0);
}

TEST_F(MatrixTest, ProductSumsRunWithRisingIndex)
{
    // (1e16 + 1) rounds back to 1e16, so only the rising order yields 0.
    TMatice c;
    // Summed as 1e16 + 1, which rounds to 1e16, then minus 1e16; the exact 0 holds only for that
    // order.
    NasobMatice(TMatice{{1e16, 1, -1e16}}, TMatice{{1}, {1}, {1}}, c);
    EXPECT_EQ(c, (TMatice{{0}}));
    NasobTranspMatice(TMatice{{1e16}, {1}, {-1e16}}, TMatice{{1}, {1}, {1}}, c);
    EXPECT_EQ(c, (TMatice{{0}}));
}

TEST_F(MatrixTest, ProductMayOverwriteAnOperand)
{
    TMatice a{{1, 2}, {3, 4}};
    // The result matches a fresh a·a: 1+6=7, 2+8=10, 3+12=15, 6+16=22.
    NasobMatice(a, a, a);
    EXPECT_EQ(a, (TMatice{{7, 10}, {15, 22}}));
}

TEST_F(MatrixTest, EliminationAddsRowsInsteadOfSwapping)
{
    TMatice u;
    // The zero pivot is filled by adding row 2 to row 1, giving {1,2}. Then row 2 -= row 1 gives
    // {0,-1}.
    GaussovaEliminace(TMatice{{0, 1}, {1, 1}}, u);
    EXPECT_EQ(u, (TMatice{{1, 2}, {0, -1}}));
    EXPECT_EQ(MatChyba, 0);
}

TEST_F(MatrixTest, EliminationNeverSearchesTheLastRow)
{
    TMatice u{{1, 0}, {0, 0}};
    // The zero in the last row's pivot is never tested, so no error is raised and the matrix is
    // unchanged.
    GaussovaEliminace(u, u);
    EXPECT_EQ(MatChyba, 0);
    EXPECT_EQ(u, (TMatice{{1, 0}, {0, 0}}));
    // A single row is searched.
    GaussovaEliminace(TMatice{{0, 1}}, u);
    EXPECT_EQ(MatChyba, 2);
}

TEST_F(MatrixTest, EliminationKeepsItsProgressOnMissingPivot)
{
    TMatice u;
    // Row 2 -= 2·row 1 gives {0,0,1} and row 3 -= 3·row 1 gives {0,0,-8}. Column 2 then has no
    // nonzero entry, so code 2 is set with these rows kept.
    GaussovaEliminace(TMatice{{1, 2, 3}, {2, 4, 7}, {3, 6, 1}}, u);
    EXPECT_EQ(MatChyba, 2);
    EXPECT_EQ(u, (TMatice{{1, 2, 3}, {0, 0, 1}, {0, 0, -8}}));
}

TEST_F(MatrixTest, Inverse)
{
    // The output must already have the input's shape. A 2×2 output for a 3×3 input is refused with
    // code 11.
    TMatice b(2, std::vector<double>(2, 0.0));
    InverzniMatice(TMatice{{0, 1}, {1, 0}}, b);
    EXPECT_EQ(MatChyba, 0);
    EXPECT_EQ(b, (TMatice{{0, 1}, {1, 0}}));

    // Small but above the absolute tolerance.
    InverzniMatice(TMatice{{1e-4, 0}, {0, 1e-4}}, b);
    EXPECT_EQ(MatChyba, 0);
    EXPECT_NEAR(b[0][0], 1e4, 1e-8);
    EXPECT_EQ(b[0][1], 0.0);

    TMatice a{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}};
    const TMatice orig = a;
    // Input and output may be the same matrix.
    InverzniMatice(a, a);
    ASSERT_EQ(MatChyba, 0);
    TMatice id;
    NasobMatice(orig, a, id);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(id[r][c], r == c ? 1.0 : 0.0, 1e-14) << r << "," << c;
}

TEST_F(MatrixTest, LeastSquares)
{
    // y = a x + b through (0, 0), (1, 1), (2, 1): a = 1/2, b = 1/6.
    TMatice x;
    // The normal equations are AᵀA = [[5,3],[3,3]] and Aᵀy = [3,2]. Then 5a+3b=3 and 3a+3b=2 give
    // a = 1/2 and b = 1/6.
    NejmensiCtverce(TMatice{{0, 1}, {1, 1}, {2, 1}}, TMatice{{0}, {1}, {1}}, x);
    ASSERT_EQ(MatChyba, 0);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0][0], 0.5, 1e-15);
    EXPECT_NEAR(x[1][0], 1.0 / 6.0, 1e-15);
}

TEST_F(MatrixTest, LeastSquaresOnCollinearPointsLeavesXAlone)
{
    TMatice x = Sentinel;
    // The second column is twice the first, so AᵀA is singular.
    NejmensiCtverce(TMatice{{0, 0, 1}, {1, 2, 1}, {2, 4, 1}, {3, 6, 1}}, TMatice{{0}, {-5}, {-20}, {-45}}, x);
    // Either a missing pivot or singularity may be reported; only the untouched `x` is required.
    EXPECT_TRUE(MatChyba == 2 || MatChyba == 12) << int(MatChyba);
    EXPECT_EQ(x, Sentinel);
}

}  // namespace
