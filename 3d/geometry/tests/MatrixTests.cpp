// Matrix conventions: row storage acting on column vectors, the identity tolerance, affine
// inverses, scale and translation helpers, heading-pitch-bank angles and axis swaps.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/geometry/Matrix.h"
#include "3d/geometry/tests/ArchiveBytes.h"

namespace {

// As a float, half of this value is slightly more than a right angle, so its cosine is about -4e-8
// and not 0. Results of rotations are therefore compared with a tolerance.
constexpr float kPi = 3.14159265358979f;

void expectPointNear(const C3DPoint& p, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

// The tolerance is absolute and applies to each entry, so it suits matrices whose entries are of
// about the size of 1.
void expectMatrixNear(const C4x4Matrix& a, const C4x4Matrix& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "entry " << i;
}

// The axis need not have unit length: tests below pass (1, 2, 3) and still expect a rotation
// without scale.
C4x4Matrix rotation(float angle, float x, float y, float z) {
    C4x4Matrix r;
    r.InitRotation(angle, x, y, z);
    return r;
}

TEST(Matrix, RotatesColumnVectorsWithTheTranslationInTheLastColumn) {
    // A quarter turn about z takes the x axis to -y in this convention.
    expectPointNear(C3DPoint(1.0f, 0.0f, 0.0f) * rotation(kPi / 2, 0, 0, 1), 0, -1, 0);
    // The product is written with the point on the left, yet the matrix acts on it as a column:
    // each result coordinate is one row times the point.
    expectPointNear(C3DPoint(0.0f, 1.0f, 0.0f) * rotation(kPi / 2, 0, 0, 1), 1, 0, 0);

    C4x4Matrix moved(1);
    moved.InitTranslation(1.0f, 2.0f, 3.0f);
    // Row i holds its translation at entry 4 * i + 3, which gives 3, 7 and 11.
    EXPECT_EQ(moved.m[3], 1.0f);
    EXPECT_EQ(moved.m[7], 2.0f);
    EXPECT_EQ(moved.m[11], 3.0f);
    expectPointNear(C3DPoint(1.0f, 1.0f, 1.0f) * moved, 2, 3, 4);

    // In A × B, B acts first: scale by 2, then move.
    C4x4Matrix scale(1);
    scale.InitScale(2.0f, 2.0f, 2.0f);
    // Scaling (1, 1, 1) gives (2, 2, 2) and the move (3, 4, 5). In the other order the move gives
    // (2, 3, 4) and the scale (4, 6, 8).
    expectPointNear(C3DPoint(1.0f, 1.0f, 1.0f) * (moved * scale), 3, 4, 5);
    expectPointNear(C3DPoint(1.0f, 1.0f, 1.0f) * (scale * moved), 4, 6, 8);

    // The fourth row is never used to divide.
    C4x4Matrix skewed(1);
    // These entries would give the point a fourth coordinate of 7 * 1 + 4 = 11; the unchanged
    // result shows that x, y and z are not divided by it.
    skewed.m[15] = 4.0f;
    skewed.m[12] = 7.0f;
    expectPointNear(C3DPoint(1.0f, 2.0f, 3.0f) * skewed, 1, 2, 3);
}

TEST(Matrix, ProductsGiveFreshValuesAndVectorsTakeTheTranslationToo) {
    C3DPoint p(1.0f, 2.0f, 3.0f);
    p.SetFlags(5, 1);
    // The call makes a bag, without which the checks on the bags of q and p would show nothing.
    p.GetCustomData(1);
    C4x4Matrix moved(1);
    moved.InitTranslation(1.0f, 0.0f, 0.0f);
    const C3DPoint q = p * moved;
    EXPECT_EQ(q.GetFlags(), 0u);
    EXPECT_EQ(q.GetCustomData(), nullptr);
    p *= moved;  // in place: flags and bag stay
    EXPECT_EQ(p.GetFlags(), 5u);
    EXPECT_NE(p.GetCustomData(), nullptr);
    EXPECT_EQ(p.x, 2.0f);

    const C3DVector v = C3DVector(1.0f, 0.0f, 0.0f) * moved;
    // The vector is moved from 1 to 2 just like a point. Code that transforms a direction has to
    // call NoTranslation on the matrix first.
    EXPECT_EQ(v.x, 2.0f);
    C4x4Matrix direction(moved);
    direction.NoTranslation();
    EXPECT_EQ((C3DVector(1.0f, 0.0f, 0.0f) * direction).x, 1.0f);
}

TEST(Matrix, IdentityToleranceCoversEveryEntry) {
    struct Case { int entry; float value; int identity; };
    // The limit lies between 0.004 and 0.006 on both sides of the identity's value, in the fourth
    // row as well. NaN compares false with everything, so the check must ask whether an entry is
    // within the limit, not whether it is outside.
    const Case cases[] = {
        {3, 0.004f, 1},  {3, 0.006f, 0},   {3, -0.004f, 1}, {3, -0.006f, 0},
        {0, 0.996f, 1},  {0, 0.994f, 0},   {10, 1.004f, 1}, {10, 1.006f, 0},
        {12, 0.004f, 1}, {12, 0.006f, 0},  {15, 1.006f, 0}, {6, NAN, 0},
    };
    for (const Case& c : cases) {
        C4x4Matrix matrix(1);
        matrix.m[c.entry] = c.value;
        EXPECT_EQ(matrix.IsIdentity(), c.identity) << "entry " << c.entry << " = " << c.value;
    }
}

TEST(Matrix, InverseOfScaleAndTranslation) {
    C4x4Matrix matrix(1);
    matrix.InitScale(2.0f, 2.0f, 2.0f);
    matrix.InitTranslation(1.0f, 2.0f, 3.0f);
    C4x4Matrix inverse;
    ASSERT_EQ(matrix.Inverse(inverse), 1);
    // The inverse halves the coordinates, and its translation is the old one halved and negated:
    // (1, 2, 3) becomes (-0.5, -1, -1.5).
    const float expected[16] = {0.5f, 0, 0, -0.5f, 0, 0.5f, 0, -1.0f, 0, 0, 0.5f, -1.5f, 0, 0, 0, 1};
    expectMatrixNear(inverse, C4x4Matrix(expected, 0));

    // A rotation with a translation comes back to the identity.
    C4x4Matrix general = rotation(0.7f, 1, 2, 3);
    // The factors differ per axis, so the transpose of the upper 3x3 part would not serve as its
    // inverse.
    general.Scale(2.0f, 3.0f, 4.0f);
    general.Translate(5.0f, -6.0f, 7.0f);
    ASSERT_EQ(general.Inverse(inverse), 1);
    C4x4Matrix identity(1);
    expectMatrixNear(general * inverse, identity);
    expectMatrixNear(inverse * general, identity);

    // The target may be the source itself.
    C4x4Matrix self(matrix);
    // With one object as source and target, Inverse must have read the entries it needs before it
    // overwrites them.
    ASSERT_EQ(self.Inverse(self), 1);
    expectMatrixNear(self, C4x4Matrix(expected, 0));
}

TEST(Matrix, SingularMatrixLeavesTheTargetUntouched) {
    C4x4Matrix zeroRow(1);
    zeroRow.SetRow(1, C3DVector(0.0f, 0.0f, 0.0f));
    C4x4Matrix flat(1);  // two equal rows
    // Row 2 becomes equal to row 0 of the identity, so the determinant is zero although no row is.
    flat.SetRow(2, C3DVector(1.0f, 0.0f, 0.0f));
    C4x4Matrix tiny(1);  // determinant vanishing against its terms
    // The product of the three factors is 1e-60, far below the smallest float.
    tiny.InitScale(1e-20f, 1e-20f, 1e-20f);
    for (const C4x4Matrix* singular : {&zeroRow, &flat, &tiny}) {
        C4x4Matrix target(1);
        // The target is not the identity, so a result written before the failure was noticed would
        // show in the comparison.
        target.Translate(9.0f, 8.0f, 7.0f);
        const C4x4Matrix before(target);
        EXPECT_EQ(singular->Inverse(target), 0);
        EXPECT_EQ(target, before);
    }
    // A uniform tiny scale is still invertible when it is not negligible.
    C4x4Matrix small(1);
    // The determinant is 1e-9 here, small but still accepted; a fixed lower limit above that value
    // would wrongly refuse this matrix.
    small.InitScale(1e-3f, 1e-3f, 1e-3f);
    C4x4Matrix inverse;
    EXPECT_EQ(small.Inverse(inverse), 1);
    EXPECT_NEAR(inverse.m[0], 1000.0f, 1e-2f);
}

TEST(Matrix, TranslationAndScaleHelpersKeepTheRest) {
    C4x4Matrix turned = rotation(0.5f, 0, 1, 0);
    C4x4Matrix moved(turned);
    moved.InitTranslation(1.0f, 2.0f, 3.0f);
    // These nine entries are the rotation part. They are compared exactly, because InitTranslation
    // is not to recompute them.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(moved.m[i], turned.m[i]);

    C4x4Matrix scaled(1);
    scaled.InitTranslation(4.0f, 5.0f, 6.0f);
    // InitScale after InitTranslation leaves the last column alone, so the two calls can be made
    // in either order.
    scaled.InitScale(2.0f, 3.0f, 4.0f);
    C3DVector translation;
    scaled.GetTranslation(translation);
    EXPECT_EQ(translation, C3DVector(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(scaled.m[5], 3.0f);

    // Translate applies after the matrix, Scale before it.
    C4x4Matrix m(1);
    m.InitScale(2.0f, 2.0f, 2.0f);
    m.Translate(1.0f, 0.0f, 0.0f);
    // Though called last, this scale acts first: (1, 1, 1) becomes (3, 1, 1), the earlier scale
    // makes it (6, 2, 2) and the translation (7, 2, 2).
    m.Scale(3.0f, 1.0f, 1.0f);
    expectPointNear(C3DPoint(1.0f, 1.0f, 1.0f) * m, 7, 2, 2);

    C4x4Matrix a(1), b(1);
    a.Translate(1.0f, 1.0f, 1.0f);
    b.Translate(2.0f, 2.0f, 2.0f);
    // The sum covers the diagonal (1 + 1 = 2) and the translation (1 + 2 = 3) but leaves entry 15
    // at 1; the factor below skips it too. The matrix thus stays affine when matrices are added up
    // and averaged.
    a += b;
    EXPECT_EQ(a.m[15], 1.0f);
    EXPECT_EQ(a.m[3], 3.0f);
    EXPECT_EQ(a.m[0], 2.0f);
    a *= 0.5f;
    EXPECT_EQ(a.m[15], 1.0f);
    EXPECT_EQ(a.m[0], 1.0f);
}

TEST(Matrix, GetScaleAndNoScale) {
    const C4x4Matrix turned = rotation(0.7f, 1, 2, 3);
    C4x4Matrix scaled(turned);
    // The scale acts before the rotation, so the factors 2, 3 and 4 are the lengths of the
    // columns, and GetScale must measure those and not the rows.
    scaled.Scale(2.0f, 3.0f, 4.0f);
    C3DVector s;
    scaled.GetScale(s);
    EXPECT_NEAR(s.x, 2.0f, 1e-5f);
    EXPECT_NEAR(s.y, 3.0f, 1e-5f);
    EXPECT_NEAR(s.z, 4.0f, 1e-5f);
    scaled.NoScale();
    expectMatrixNear(scaled, turned);

    C4x4Matrix unscaled(turned);
    unscaled.NoScale();
    EXPECT_EQ(unscaled, turned);  // scale within 1e-6 of 1: left exactly as it was
}

TEST(Matrix, ConstructorsFromArrays) {
    float floats[16];
    double doubles[16];
    // The whole numbers 1 to 16 are exact in both types, so the matrices can be compared without a
    // tolerance.
    for (int i = 0; i < 16; ++i) floats[i] = static_cast<float>(doubles[i] = i + 1);
    const C4x4Matrix asStanding(floats, 0);
    EXPECT_EQ(asStanding.m[1], 2.0f);
    EXPECT_EQ(asStanding.m[4], 5.0f);
    // The flag means opposite things in the two constructors: the double form takes the array as
    // it stands with 1, the float form with 0. Changing the element type of an array at a call
    // therefore needs the other flag.
    EXPECT_EQ(C4x4Matrix(doubles, 1), asStanding);
    const C4x4Matrix transposed(floats, 1);
    EXPECT_EQ(transposed.m[1], 5.0f);
    // The double constructor with flag 0 and the float one with flag 1 agree.
    EXPECT_EQ(C4x4Matrix(doubles, 0), transposed);
    C4x4Matrix t;
    asStanding.Transpose(t);
    EXPECT_EQ(t, transposed);

    double saved[16];
    transposed.SaveMatrix(saved);
    C4x4Matrix loaded;
    loaded.LoadMatrix(saved);
    EXPECT_EQ(loaded, transposed);
}

TEST(Matrix, ProductWithA4DVectorUsesAllFourRows) {
    C4x4Matrix m(1);
    m.m[12] = 1.0f;  // w' = x + w
    m.InitTranslation(1.0f, 2.0f, 3.0f);
    m.m[15] = 1.0f;
    // The fourth coordinate defaults to 1, so x' = 2 + 1, y' = 0 + 2, z' = 0 + 3 and w' = 2 + 1.
    const C4DVector r = m.Mult(2.0f, 0.0f, 0.0f);
    EXPECT_DOUBLE_EQ(r.a, 3.0);
    EXPECT_DOUBLE_EQ(r.b, 2.0);
    EXPECT_DOUBLE_EQ(r.c, 3.0);
    EXPECT_DOUBLE_EQ(r.d, 3.0);
}

TEST(Matrix, HeadingPitchBankRoundTrip) {
    struct Case { float h, p, b; };
    // The pitches stay within a quarter turn either way and the other angles within a half turn.
    // Beyond that, another triple describes the same rotation and the angles would not come back
    // as given.
    const Case cases[] = {{0.3f, 0.2f, 0.1f}, {-2.5f, 1.0f, 3.0f}, {1.2f, -1.3f, -0.4f}, {0, 0, 0}};
    for (const Case& c : cases) {
        C4x4Matrix m(1);
        m.SetHPBAngles(c.h, c.p, c.b);
        float h, p, b;
        m.GetHPBAngles(h, p, b);
        EXPECT_NEAR(h, c.h, 1e-4f);
        EXPECT_NEAR(p, c.p, 1e-4f);
        EXPECT_NEAR(b, c.b, 1e-4f);
        // A scale does not change the angles.
        m.Scale(2.0f, 0.5f, 3.0f);
        m.GetHPBAngles(h, p, b);
        EXPECT_NEAR(h, c.h, 1e-4f);
        EXPECT_NEAR(p, c.p, 1e-4f);
        EXPECT_NEAR(b, c.b, 1e-4f);
    }
    C4x4Matrix pole(1);
    // At a pitch of a quarter turn, heading and bank turn about the same axis and cannot be told
    // apart. The bank is then given as exactly 0; the heading is not checked.
    pole.SetHPBAngles(0.4f, kPi / 2, 0.0f);
    float h, p, b;
    pole.GetHPBAngles(h, p, b);
    EXPECT_NEAR(p, kPi / 2, 1e-6f);
    EXPECT_EQ(b, 0.0f);
}

TEST(Matrix, InitSwapCases) {
    struct Case { unsigned code; float x, y, z; };
    // Codes 1, 2 and 4 swap x with y, x with z and y with z; 8, 16 and 32 negate x, y and z after
    // the swap. Code 9 turns (1, 2, 3) into (2, 1, 3) and then (-2, 1, 3). The combinations 3, 24
    // and 25 and the unknown code 64 give the identity.
    const Case cases[] = {
        {0, 1, 2, 3},      {1, 2, 1, 3},       {2, 3, 2, 1},  {4, 1, 3, 2},  {3, 1, 2, 3},
        {8, -1, 2, 3},     {16, 1, -2, 3},     {32, 1, 2, -3}, {9, -2, 1, 3}, {20, 1, -3, 2},
        {8 + 16, 1, 2, 3}, {8 + 16 + 1, 1, 2, 3}, {64, 1, 2, 3},
    };
    for (const Case& c : cases) {
        C4x4Matrix swap;
        swap.InitSwap(c.code);
        const C3DPoint p = C3DPoint(1.0f, 2.0f, 3.0f) * swap;
        EXPECT_EQ(p, C3DPoint(c.x, c.y, c.z)) << "code " << c.code << " gives " << p.x << "," << p.y << "," << p.z;
    }
}

TEST(Matrix, ArchiveIsSixteenFloatsInRowOrder) {
    using geometry_test::Bytes;
    C4x4Matrix m(1);
    m.InitTranslation(1.0f, 2.0f, 3.0f);
    Bytes expected;
    // The translation appears as the fourth float of each of the first three rows, so the stored
    // order is that of the entries in m.
    expected.f32(1).f32(0).f32(0).f32(1).f32(0).f32(1).f32(0).f32(2).f32(0).f32(0).f32(1).f32(3);
    expected.f32(0).f32(0).f32(0).f32(1);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { m.Serialize(ar); }), expected.vec());
    C4x4Matrix loaded(1);
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded, m);
    C4x4Matrix cut(1);
    EXPECT_EQ(geometry_test::loadError(expected.cut(4), [&](CArchive& ar) { cut.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(cut, C4x4Matrix(1));  // a short record changes nothing
}

}  // namespace
