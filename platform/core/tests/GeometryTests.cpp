// Rectangles include their left and top edges and exclude their right and bottom ones.
#include <gtest/gtest.h>

#include "platform/core/Geometry.h"

// Runs intersection and union over a table of rectangle pairs, then carries one rectangle through
// a chain of edits. Touching edges share no point, so that intersection is the empty CRect() while
// the union still spans both. A rectangle without area adds nothing to a union.
TEST(RectTest, IntersectionAndUnionTreatEmptyRectanglesAsNothing) {
    struct Case { CRect a, b, intersection, unionRect; };
    const Case cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 15, 15), CRect(5, 5, 10, 10), CRect(0, 0, 15, 15)},
        {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10), CRect(), CRect(0, 0, 20, 10)},   // edges touch only
        {CRect(0, 0, 10, 10), CRect(3, 3, 3, 8), CRect(), CRect(0, 0, 10, 10)},      // empty one ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a & c.b, c.intersection);
        EXPECT_EQ(c.a | c.b, c.unionRect);
    }
}

TEST(RectTest, MembersMeasureMoveAndHitTest) {
    CRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(30, 40)));
    EXPECT_FALSE(r.PtInRect(CPoint(20, 60)));
    // From here each edit starts from the result of the one before, so a changed step shifts the
    // expected values after it.
    r.OffsetRect(5, -5);
    EXPECT_EQ(r, CRect(15, 15, 35, 55));
    r.DeflateRect(5, 5);
    EXPECT_EQ(r, CRect(20, 20, 30, 50));
    r.MoveToXY(0, 0);
    EXPECT_EQ(r, CRect(0, 0, 10, 30));
    CRect flipped(10, 10, 0, 0);
    EXPECT_TRUE(flipped.IsRectEmpty());
    flipped.NormalizeRect();
    EXPECT_EQ(flipped, CRect(0, 0, 10, 10));
    EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
    // The low word 0xFFFF is x, read as signed -1; the high word 0x0001 is y.
    EXPECT_EQ(CPoint(0x0001FFFF), CPoint(-1, 1));   // packed signed words
}
