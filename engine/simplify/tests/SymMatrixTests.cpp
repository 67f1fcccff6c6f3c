// Quadrics: plane quadrics and their values, symmetric access, sums, the products the pair
// cost uses and the full matrix made from a quadric.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/simplify/SymMatrix.h"

namespace {

// The upper triangle holding 1 to 10 in index order:
//   [1 2 3  4]
//   [2 5 6  7]
//   [3 6 8  9]
//   [4 7 9 10]
CSymMatrix countingQuadric() {
    CSymMatrix q;
    for (int i = 0; i < 10; ++i) q[i] = i + 1;
    return q;
}

CSymMatrix quadricOf(const double (&values)[10]) {
    CSymMatrix q;
    for (int i = 0; i < 10; ++i) q[i] = values[i];
    return q;
}

}  // namespace

TEST(SymMatrix, PlaneQuadrics) {
    CSymMatrix z0;
    z0.ComputeErrorQuadric(C4DVector(0.0, 0.0, 1.0, 0.0));
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(z0(row, col), row == 2 && col == 2 ? 1.0 : 0.0) << row << "," << col;
    EXPECT_EQ(z0.Evaluate(3.0, -7.0, 5.0), 25.0);

    // (a, b, c, d) = (0.6, 0, 0.8, -2): a², ab, ac, ad, b², bc, bd, c², cd, d².
    CSymMatrix tilted;
    tilted.ComputeErrorQuadric(C4DVector(0.6, 0.0, 0.8, -2.0));
    const double expected[10] = {0.6 * 0.6, 0.0, 0.6 * 0.8, 0.6 * -2.0, 0.0, 0.0, 0.0, 0.8 * 0.8, 0.8 * -2.0, 4.0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tilted[i], expected[i]) << i;
    // The squared distance to the plane 0.6x + 0.8z = 2.
    EXPECT_NEAR(tilted.Evaluate(0.0, 9.0, 0.0), 4.0, 1e-12);
    EXPECT_NEAR(tilted.Evaluate(1.2, 9.0, 1.6), 0.0, 1e-12);

    // Without argument the values are unset; with a non-zero argument they are cleared.
    const CSymMatrix cleared(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cleared[i], 0.0);
}

TEST(SymMatrix, SymmetricAccessAndRange) {
    const CSymMatrix q = countingQuadric();
    struct Case { int row, col; double value; };
    const Case cases[] = {
        {0, 0, 1}, {0, 3, 4}, {3, 0, 4}, {1, 3, 7}, {3, 1, 7}, {2, 1, 6}, {1, 2, 6}, {3, 3, 10},
        {4, 0, 0}, {0, 4, 0}, {-1, 2, 0}, {2, -1, 0}, {4, 4, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(q(c.row, c.col), c.value) << c.row << "," << c.col;
}

TEST(SymMatrix, SumsScalingAndEquality) {
    CSymMatrix q = countingQuadric();
    CSymMatrix doubled = q;
    doubled += q;
    CSymMatrix scaled = q;
    scaled *= 2.0;
    EXPECT_TRUE(doubled == scaled);
    doubled -= q;
    EXPECT_TRUE(doubled == q);
    scaled -= scaled;
    EXPECT_TRUE(scaled == CSymMatrix(1));
    EXPECT_FALSE(q == CSymMatrix(1));

    // A NaN in the same place still makes two quadrics unequal, even a quadric and itself.
    CSymMatrix withNaN = q;
    withNaN[5] = std::numeric_limits<double>::quiet_NaN();
    const CSymMatrix sameNaN = withNaN;
    EXPECT_FALSE(withNaN == sameNaN);
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN != sameNaN);
}

TEST(SymMatrix, FullAndAffineProducts) {
    const CSymMatrix q = countingQuadric();
    const C4DVector full = q * C4DVector(1.0, -1.0, 2.0, 0.5);
    EXPECT_EQ(full.a, 7.0);
    EXPECT_EQ(full.b, 12.5);
    EXPECT_EQ(full.c, 17.5);
    EXPECT_EQ(full.d, 20.0);

    const C4DVector affine = q.Mult(1.0, -1.0, 2.0);
    EXPECT_EQ(affine.a, 9.0);
    EXPECT_EQ(affine.b, 16.0);
    EXPECT_EQ(affine.c, 22.0);
    EXPECT_EQ(affine.d, 25.0);
    // vᵀQv at (1, -1, 2, 1) is v · Qv.
    EXPECT_EQ(q.Evaluate(1.0, -1.0, 2.0), 62.0);
}

TEST(SymMatrix, ProjectiveProductDividesOnlyWhenTheHomogeneousRowIsNotZero) {
    struct Case {
        const char* name;
        double values[10];
        C3DVector v;
        C3DVector expected;
    };
    const Case cases[] = {
        // w = (0,3)x + (1,3)y + (2,3)z + (3,3) = 1 - 1 = 0: v is used as it is.
        {"w = 0", {1, 0, 0, 1, 1, 0, 0, 1, 0, -1}, C3DVector(1.0f, 2.0f, 3.0f), C3DVector(2.0f, 2.0f, 3.0f)},
        // w = 1 + 1 = 2: v / 2 = (0.5, 1, 1.5).
        {"w = 2", {1, 0, 0, 1, 1, 0, 0, 1, 0, 1}, C3DVector(1.0f, 2.0f, 3.0f), C3DVector(1.5f, 1.0f, 1.5f)},
        // w = 25: v / 25 = (0.04, -0.04, 0.08), then rows 0 to 2 of Q·(v, 1).
        {"w = 25", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, C3DVector(1.0f, -1.0f, 2.0f), C3DVector(4.2f, 7.36f, 9.52f)},
        // w = 0.3 is rounded to float before the division: 123 / 0.3f gives 409.999969, not 410.
        {"w rounded to float", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0.3}, C3DVector(123.0f, 0.0f, 0.0f),
         C3DVector(409.999969f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        const C3DVector got = quadricOf(c.values) * c.v;
        EXPECT_EQ(got.x, c.expected.x) << c.name;
        EXPECT_EQ(got.y, c.expected.y) << c.name;
        EXPECT_EQ(got.z, c.expected.z) << c.name;
    }
    EXPECT_NE(409.999969f, 410.0f);
}

TEST(PolMatrix, FromAQuadricTheLastRowHoldsOnlyTheConstant) {
    CPolMatrix m;
    m = countingQuadric();
    const double expected[4][4] = {{1, 2, 3, 4}, {2, 5, 6, 7}, {3, 6, 8, 9}, {0, 0, 0, 10}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(m(row, col), expected[row][col]) << row << "," << col;

    CPolMatrix copy;
    copy = m;
    copy(1, 2) = -1.0;
    EXPECT_EQ(copy(1, 2), -1.0);
    EXPECT_EQ(m(1, 2), 6.0);
    EXPECT_EQ(copy(3, 3), 10.0);
}
