// Plane equations and homogeneous vectors: planes through three points and their
// orientation, and the four-component arithmetic.
#include <gtest/gtest.h>

#include "3d/geometry/Plane.h"
#include "3d/geometry/tests/ArchiveBytes.h"

namespace {

// Checks how C4DVector builds a plane a, b, c, d from three points, then its four-component
// arithmetic and its archive record. A point multiplied by a plane gives ax + by + cz + d, which
// is zero on the plane and positive on the side of the normal. The d field takes part in that
// product and in the dot product, but Length and Normalize pass over it.
TEST(Plane, PlaneThroughThreePoints) {
    struct Case { C3DPoint p0, p1, p2; double a, b, c, d; };
    const Case cases[] = {
        {C3DPoint(0.0f, 0.0f, 0.0f), C3DPoint(1.0f, 0.0f, 0.0f), C3DPoint(0.0f, 1.0f, 0.0f), 0, 0, 1, 0},
        {C3DPoint(0.0f, 1.0f, 0.0f), C3DPoint(1.0f, 0.0f, 0.0f), C3DPoint(0.0f, 0.0f, 0.0f), 0, 0, -1, 0},
        {C3DPoint(0.0f, 0.0f, 2.0f), C3DPoint(0.0f, 1.0f, 2.0f), C3DPoint(-1.0f, 0.0f, 2.0f), 0, 0, 1, -2},
        {C3DPoint(0.0f, 0.0f, 0.0f), C3DPoint(1.0f, 1.0f, 1.0f), C3DPoint(2.0f, 2.0f, 2.0f), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        C4DVector plane;
        // The normal follows (p1 - p0) x (p2 - p0), so the second case, which runs the first one's
        // points in reverse, gives c = -1. Collinear points span no plane and give four zeros.
        plane.GetPlaneVector(c.p0, c.p1, c.p2);
        EXPECT_NEAR(plane.a, c.a, 1e-12);
        EXPECT_NEAR(plane.b, c.b, 1e-12);
        EXPECT_NEAR(plane.c, c.c, 1e-12);
        EXPECT_NEAR(plane.d, c.d, 1e-12);
        EXPECT_NEAR(c.p1 * plane, 0.0, 1e-12);
    }
    C4DVector plane;
    plane.GetPlaneVector(C3DPoint(0.0f, 0.0f, 0.0f), C3DPoint(1.0f, 0.0f, 0.0f), C3DPoint(0.0f, 1.0f, 0.0f));
    EXPECT_GT(C3DPoint(5.0f, 5.0f, 1.0f) * plane, 0.0);  // the side the normal points to
}

TEST(Plane, FourDVectorLengthIgnoresDButTheDotProductTakesIt) {
    C4DVector v(C3DPoint(1.0f, 1.0f, 1.0f), C3DPoint(4.0f, 1.0f, 5.0f));
    EXPECT_EQ(v.d, 1.0);
    EXPECT_EQ(v.Length(), 5.0);
    // The components are 3, 0, 4 and d = 1, so the product is 9 + 0 + 16 + 1 = 26, while the
    // length is the root of 25.
    EXPECT_EQ(v * v, 26.0);
    C4DVector fromVector;
    fromVector = C3DVector(0.0f, 3.0f, 4.0f);
    EXPECT_EQ(fromVector.d, 1.0);
    fromVector.d = 7.0;
    fromVector.Normalize();
    EXPECT_DOUBLE_EQ(fromVector.b, 0.6);
    EXPECT_EQ(fromVector.d, 7.0);
    C4DVector normal(0.0, 0.0, 0.0, 3.0);
    normal.Normal(C4DVector(1.0, 0.0, 0.0), C4DVector(0.0, 1.0, 0.0));
    EXPECT_EQ(normal.c, 1.0);
    EXPECT_EQ(normal.d, 3.0);
}

TEST(Plane, ArchiveIsFourDoubles) {
    using geometry_test::Bytes;
    const C4DVector plane(0.0, 0.6, 0.8, -2.5);
    Bytes expected;
    expected.f64(0.0).f64(0.6).f64(0.8).f64(-2.5);
    C4DVector copy(plane);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { copy.Serialize(ar); }), expected.vec());
    C4DVector loaded;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.b, 0.6);
    EXPECT_EQ(loaded.d, -2.5);
    // The record starts with 0.0, so an a still at 1.0 shows that loading assigns nothing until
    // the read has succeeded.
    C4DVector cut(1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(geometry_test::loadError(expected.cut(1), [&](CArchive& ar) { cut.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(cut.a, 1.0);  // a short record changes nothing
}

}  // namespace
