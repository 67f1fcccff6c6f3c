// 3D points and vectors: copy rules, exact comparisons, the arithmetic and its precision,
// lengths and normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "3d/geometry/Plane.h"
#include "3d/geometry/Point3D.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "tools/foundation/CustomData.h"

namespace {

// Pins down how C3DPoint and C3DVector copy, compare, calculate and serialize. Both carry flags
// and optional custom data beside three floats; copy construction drops these extras, while
// assignment between two objects of the same type takes them over. Point comparison looks at the
// coordinates alone, since a copy without flags still equals its source, so the extras need checks
// of their own.
TEST(Point3D, CopyConstructionTakesOnlyTheCoordinates) {
    C3DPoint point(1.0f, 2.0f, 3.0f);
    point.SetFlags(POINT_SELECTED | POINT_BORDER, 1);
    point.GetCustomData(1)->SetUInt('POOI', 4);
    const C3DPoint copied(point);
    EXPECT_EQ(copied, point);
    EXPECT_EQ(copied.GetFlags(), 0u);
    EXPECT_EQ(copied.GetCustomData(), nullptr);

    C3DPoint assigned;
    assigned = point;
    EXPECT_EQ(assigned.GetFlags(), 3u);
    ASSERT_NE(assigned.GetCustomData(), nullptr);
    // The pointers must differ: assignment gives the target custom data of its own instead of
    // sharing the source's object.
    EXPECT_NE(assigned.GetCustomData(), point.GetCustomData());

    C3DVector vector(4.0f, 5.0f, 6.0f);
    vector.SetFlags(8, 1);
    vector.GetCustomData(1);
    const C3DVector copiedVector(vector);
    EXPECT_EQ(copiedVector.GetFlags(), 0u);
    EXPECT_EQ(copiedVector.GetCustomData(), nullptr);
    C3DVector assignedVector;
    assignedVector = vector;
    EXPECT_EQ(assignedVector.GetFlags(), 8u);
    EXPECT_NE(assignedVector.GetCustomData(), nullptr);

    // A vector assigned to a point changes only the coordinates.
    assigned = vector;
    EXPECT_EQ(assigned, C3DPoint(4.0f, 5.0f, 6.0f));
    // The vector carries flags 8, so a value still at 3 shows that the mixed assignment took none
    // of them.
    EXPECT_EQ(assigned.GetFlags(), 3u);
    EXPECT_NE(assigned.GetCustomData(), nullptr);
}

TEST(Point3D, ComparisonIsExact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(C3DPoint(0.0f, 1.0f, 2.0f) == C3DPoint(-0.0f, 1.0f, 2.0f));
    // The last literal rounds to the float next above 2, so a single step in the last place
    // already counts as a difference.
    EXPECT_TRUE(C3DPoint(0.0f, 1.0f, 2.0f) != C3DPoint(0.0f, 1.0f, 2.0000002f));
    const C3DPoint withNan(nan, 1.0f, 2.0f);
    // Comparing the object with itself shows that equality takes no shortcut through identity: a
    // NaN coordinate makes a point unequal even to itself.
    EXPECT_FALSE(withNan == withNan);
    EXPECT_TRUE(withNan != withNan);
    EXPECT_FALSE(C3DVector(nan, 0.0f, 0.0f) == C3DVector(nan, 0.0f, 0.0f));
}

TEST(Point3D, PointArithmetic) {
    const C3DPoint p(1.0f, 2.0f, 3.0f), q(3.0f, 6.0f, 9.0f);
    EXPECT_EQ((p + q) / 2.0, C3DPoint(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(q - p, C3DPoint(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(p * 2.0, C3DPoint(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(p + C3DVector(1.0f, 1.0f, 1.0f), C3DPoint(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(p - C3DVector(1.0f, 1.0f, 1.0f), C3DPoint(0.0f, 1.0f, 2.0f));
    // The fourth component, 99, has no part in this sum. In the product with a plane further down
    // it does count: 3 * 1 - 1 = 2.
    EXPECT_EQ(p + C4DVector(1.0, 2.0, 3.0, 99.0), C3DPoint(2.0f, 4.0f, 6.0f));
    C3DPoint r(p);
    r += q;
    r /= 4.0;
    EXPECT_EQ(r, C3DPoint(1.0f, 2.0f, 3.0f));
    // 1 * 1 + 2 * 10 + 3 * 100 = 321: the powers of ten give each coordinate its own digit, so
    // exchanged factors would show.
    EXPECT_DOUBLE_EQ(p.Mult(1.0, 10.0, 100.0), 321.0);
    EXPECT_DOUBLE_EQ(p * C4DVector(0.0, 0.0, 1.0, -1.0), 2.0);  // plane z = 1
    // Scaling runs in double: 0.1f * 3 rounds once, to the float nearest the product.
    EXPECT_EQ((C3DPoint(0.1f, 0.0f, 0.0f) * 3.0).x, static_cast<float>(static_cast<double>(0.1f) * 3.0));

    r.Init();
    EXPECT_EQ(r, C3DPoint());
    r[2] = 5.0f;
    EXPECT_EQ(r.ValPtr()[2], 5.0f);
}

TEST(Point3D, VectorArithmetic) {
    const C3DVector x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(x ^ y, C3DVector(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(y ^ x, C3DVector(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(C3DVector(1.0f, 2.0f, 3.0f) * C3DVector(4.0f, 5.0f, 6.0f), 32.0);
    EXPECT_EQ(-x, C3DVector(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(C3DVector(C3DPoint(1.0f, 1.0f, 1.0f), C3DPoint(2.0f, 3.0f, 4.0f)), C3DVector(1.0f, 2.0f, 3.0f));
    C3DVector v;
    // The direction runs from the first argument to the second, so 0 - 1 gives -1 in each
    // component.
    v.InitFromPoints(C3DPoint(1.0f, 1.0f, 1.0f), C3DPoint(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(v, C3DVector(-1.0f, -1.0f, -1.0f));
    v += x;
    EXPECT_EQ(v, C3DVector(0.0f, -1.0f, -1.0f));
    EXPECT_EQ(v * 2.0 / 4.0, C3DVector(0.0f, -0.5f, -0.5f));
    double values[3];
    C3DVector(1.5f, 2.5f, 3.5f).GetValues3(values);
    EXPECT_EQ(values[2], 3.5);
}

TEST(Point3D, LengthNormalizeAndInvert) {
    const C3DVector v(3.0f, 0.0f, 4.0f);
    EXPECT_EQ(v.Length2(), 25.0);
    EXPECT_EQ(v.Length(), 5.0);
    C3DVector unit(v);
    unit.Normalize();
    EXPECT_NEAR(unit.x, 0.6f, 1e-7f);
    EXPECT_EQ(unit.y, 0.0f);
    EXPECT_NEAR(unit.z, 0.8f, 1e-7f);

    C3DVector null;
    EXPECT_EQ(null.IsNull(), 1);
    // Dividing by a length of zero would turn the components into NaN, so a null vector has to
    // come through unchanged.
    null.Normalize();
    EXPECT_EQ(null, C3DVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(unit.IsNull(), 0);

    // Each component becomes its reciprocal: 1/2, 1/0 and 1/4. A zero component yields positive
    // infinity, so callers have to be ready for infinite values.
    const C3DVector inverted = C3DVector(2.0f, 0.0f, 4.0f).Invert();
    EXPECT_EQ(inverted.x, 0.5f);
    EXPECT_TRUE(std::isinf(inverted.y) && inverted.y > 0);
    EXPECT_EQ(inverted.z, 0.25f);
}

TEST(Point3D, ArchiveIsFlagsAndThreeFloats) {
    using geometry_test::Bytes;
    C3DPoint p(1.0f, -2.5f, 3.25f);
    p.SetFlags(POINT_BORDER | POINT_OPTIMIZABLE, 1);
    Bytes expected;
    // The flags come first as one 32-bit word, then x, y and z, 16 bytes in all. Vectors share
    // this layout, so the same bytes serve both types below.
    expected.u32(0x100002).f32(1.0f).f32(-2.5f).f32(3.25f);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { p.Serialize(ar); }), expected.vec());
    C3DVector v(1.0f, -2.5f, 3.25f);
    v.SetFlags(POINT_BORDER | POINT_OPTIMIZABLE, 1);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { v.Serialize(ar); }), expected.vec());

    C3DPoint loaded;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded, p);
    EXPECT_EQ(loaded.GetFlags(), 0x100002u);
    C3DVector loadedVector;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loadedVector.Serialize(ar); });
    EXPECT_EQ(loadedVector, v);

    C3DPoint cut(7.0f, 8.0f, 9.0f);
    // The flags lead the record, yet they stay 0 as the coordinates stay 7, 8, 9: no field is
    // assigned before the read has succeeded.
    EXPECT_EQ(geometry_test::loadError(expected.cut(2), [&](CArchive& ar) { cut.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(cut, C3DPoint(7.0f, 8.0f, 9.0f));  // a short record changes nothing
    EXPECT_EQ(cut.GetFlags(), 0u);
}

}  // namespace
