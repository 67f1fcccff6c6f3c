// Point base and planar points: flag tests, the bag made on demand and the copy rules that
// keep bags apart, and the untyped four-component value with its hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "3d/geometry/Point.h"
#include "3d/geometry/Point3D.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "tools/foundation/CustomData.h"

namespace {

UINT recordOf(const CPt& point, UINT id) {
    UINT value = 0;
    const CCustomData* bag = point.GetCustomData();
    return bag && bag->GetUInt(id, value) ? value : 0xFFFFFFFF;
}

TEST(Point, FlagTests) {
    C2DPoint p;
    p.SetFlag(POINT_BORDER, 1);
    EXPECT_EQ(p.IsFlagSet(POINT_BORDER | POINT_INNER_EDGE), 0);
    EXPECT_EQ(p.IsOneFlagSet(POINT_BORDER | POINT_INNER_EDGE), 1);
    EXPECT_EQ(p.IsFlagSet(0), 1);
    EXPECT_EQ(p.IsOneFlagSet(0), 0);
    p.SetFlags(POINT_UV_SEAM | POINT_VC_FRONTIER | POINT_NORMAL_BREAK, 1);
    p.SetFlags(224, 0);
    EXPECT_EQ(p.GetFlags(), static_cast<UINT>(POINT_BORDER));
}

TEST(Point, BagIsMadeOnceOnDemand) {
    C2DPoint p;
    EXPECT_EQ(p.GetCustomData(0), nullptr);
    CCustomData* bag = p.GetCustomData(1);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(p.GetCustomData(1), bag);
    EXPECT_EQ(p.GetCustomData(0), bag);
}

TEST(Point, CopiesKeepTheirOwnBags) {
    C2DPoint source(1.0f, 2.0f);
    source.SetFlags(3, 1);
    source.GetCustomData(1)->SetUInt('POOI', 7);

    // Planar points copy-construct with flags and a bag of their own.
    C2DPoint copy(source);
    EXPECT_EQ(copy.GetFlags(), 3u);
    ASSERT_NE(copy.GetCustomData(), nullptr);
    EXPECT_NE(copy.GetCustomData(), source.GetCustomData());
    copy.GetCustomData(1)->SetUInt('POOI', 8);
    EXPECT_EQ(recordOf(source, 'POOI'), 7u);

    // Assigning a point without a bag keeps the target's bag and its records.
    C2DPoint plain(5.0f, 6.0f);
    plain.SetFlags(16, 1);
    copy = plain;
    EXPECT_EQ(copy.GetFlags(), 16u);
    EXPECT_EQ(copy.x, 5.0f);
    EXPECT_EQ(recordOf(copy, 'POOI'), 8u);

    // Assigning a point with a bag gives the target a deep copy.
    plain = source;
    EXPECT_EQ(recordOf(plain, 'POOI'), 7u);
    plain.GetCustomData(1)->SetUInt('POOI', 9);
    EXPECT_EQ(recordOf(source, 'POOI'), 7u);

    // Through the base: the virtual assignment copies values as well.
    C2DPoint target;
    CPt& base = target;
    base = static_cast<const CPt&>(source);
    EXPECT_EQ(target.y, 2.0f);
    EXPECT_EQ(recordOf(target, 'POOI'), 7u);
}

TEST(Point, AssignmentFromAnotherKindTakesItsGenericValues) {
    // A planar point given a mesh point through the base takes what fits, and never reads
    // the source as a planar point's layout.
    C3DPoint mesh(1.0f, 2.0f, 3.0f);
    mesh.SetFlags(4, 1);
    C2DPoint planar;
    static_cast<CPt&>(planar) = static_cast<const CPt&>(mesh);
    EXPECT_EQ(planar.x, 1.0f);
    EXPECT_EQ(planar.y, 2.0f);
    EXPECT_EQ(planar.GetFlags(), 4u);

    C3DPoint target(7.0f, 8.0f, 9.0f);
    static_cast<CPt&>(target) = static_cast<const CPt&>(C2DPoint(1.0f, 2.0f));
    EXPECT_EQ(target, C3DPoint(1.0f, 2.0f, 9.0f));
}

TEST(Point, GenericValues) {
    C4DPoint values;
    C2DPoint(3.0f, 4.0f).To4DPoint(values);
    EXPECT_EQ(values.GetCount(), 2);
    EXPECT_EQ(values[1], 4.0f);
    C2DPoint p;
    p = C4DPoint(values);
    EXPECT_EQ(p.x, 3.0f);

    const C4DPoint zeros(3, 1);
    EXPECT_EQ(zeros.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zeros[i], 0.0f);
}

TEST(Point, FourDPointArithmeticAndComparison) {
    C4DPoint a(2, 0), b(2, 0);
    a[0] = 1.0f; a[1] = 2.0f;
    b[0] = 3.0f; b[1] = 6.0f;
    const C4DPoint sum = a + b;
    EXPECT_EQ(sum.GetCount(), 2);
    EXPECT_EQ(sum[1], 8.0f);
    EXPECT_EQ((b / a)[1], 3.0f);
    EXPECT_EQ((b / 2.0f)[0], 1.5f);
    EXPECT_EQ((a * b)[1], 12.0f);
    EXPECT_EQ((b - a)[0], 2.0f);

    EXPECT_EQ(a != a, 0);
    EXPECT_EQ(a != b, 1);
    C4DPoint shorter(a);
    shorter.SetCount(1);
    EXPECT_EQ(shorter != a, 1);  // counts differ
    C4DPoint withNan(a);
    withNan[0] = NAN;
    EXPECT_EQ(withNan != withNan, 1);
    C4DPoint negativeZero(1, 1), positiveZero(1, 1);
    negativeZero[0] = -0.0f;
    EXPECT_EQ(negativeZero != positiveZero, 0);
}

TEST(Point, FourDPointHashAddsTheRawBitPatterns) {
    struct Case { int count; float v0, v1; unsigned hash; };
    const Case cases[] = {
        {0, 5.0f, 5.0f, 0u},
        {2, 1.0f, 2.0f, 0x7F800000u},
        {1, -0.0f, 0.0f, 0x80000000u},
        {1, 0.0f, 9.0f, 0u},
        {2, -2.0f, -2.0f, 0x80000000u},  // 0xC0000000 twice wraps modulo 2^32
    };
    for (const Case& c : cases) {
        C4DPoint p(c.count, 0);
        if (c.count > 0) p[0] = c.v0;
        if (c.count > 1) p[1] = c.v1;
        EXPECT_EQ(static_cast<unsigned int>(p), c.hash) << c.count << " " << c.v0 << " " << c.v1;
    }
    EXPECT_EQ(C4DPoint(0, 0) != C4DPoint(0, 0), 0);
}

TEST(Point, PlanarPointArchiveIsFlagsXY) {
    using geometry_test::Bytes;
    C2DPoint p(1.5f, -2.0f);
    p.SetFlags(0x100021, 1);
    p.GetCustomData(1)->SetUInt('POOI', 3);  // not part of the record
    Bytes expected;
    expected.u32(0x100021).f32(1.5f).f32(-2.0f);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { p.Serialize(ar); }), expected.vec());

    C2DPoint loaded;
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetFlags(), 0x100021u);
    EXPECT_EQ(loaded.x, 1.5f);
    EXPECT_EQ(loaded.y, -2.0f);
    EXPECT_EQ(loaded.GetCustomData(), nullptr);

    C2DPoint cut(7.0f, 8.0f);
    EXPECT_EQ(geometry_test::loadError(expected.cut(1), [&](CArchive& ar) { cut.Serialize(ar); }),
              CArchiveException::endOfFile);
    EXPECT_EQ(cut.GetFlags(), 0u);  // a short record changes nothing
    EXPECT_EQ(cut.x, 7.0f);
}

}  // namespace
