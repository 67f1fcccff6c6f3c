// Float rectangles, sizes and points: their three rounding rules, overlap and union, and
// the millimetre/inch conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/foundation/FloatGeometry.h"

namespace {

// Checks the float geometry types and unit conversions against literal expected values. Three
// separate rounding rules are pinned down, because NearestInt, the CFRect to CRect conversion and
// the CFSize and CFPoint conversions give different results for the same input, notably at halves
// and for negatives. Many tests loop over a local case table and stream the input value, so a
// failure names the row. The later tests cover rectangle and size arithmetic, overlap and union,
// and millimetre/inch conversion.
TEST(NearestInt, TakesTheFloorAtAnExactHalf) {
    struct Case { float x; int expected; };
    const Case cases[] = {
        {2.5f, 2},   {-2.5f, -3}, {2.4f, 2},  {2.6f, 3},  {-2.4f, -2}, {-2.6f, -3}, {0.0f, 0},
        {0.5f, 0},   {-0.5f, -1}, {1.5f, 1},  {3.0f, 3},  {-3.0f, -3},
        {0.49999997f, 0}, {1e10f, INT32_MAX}, {-1e10f, INT32_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestInt(c.x), c.expected) << c.x;
}

TEST(CFRect, RoundsHalvesAwayFromZeroIntoACRect) {
    struct Case { float value; LONG expected; };
    // Halves move away from zero: -1.5 gives -2 and 2.5 gives 3. The value 0.49999997f must give
    // 0, although adding 0.5f in single precision would round the sum up to 1.0f. Values beyond
    // the LONG range stop at its limits.
    const Case cases[] = {
        {-1.5f, -2}, {2.5f, 3}, {0.4f, 0}, {-0.4f, 0}, {0.0f, 0}, {0.5f, 1}, {-0.5f, -1},
        {1.49f, 1},  {-1.49f, -1}, {0.49999997f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
    };
    for (const Case& c : cases) {
        const CRect rect = CFRect(c.value, c.value, c.value, c.value);
        EXPECT_EQ(rect.left, c.expected) << c.value;
        EXPECT_EQ(rect.top, c.expected) << c.value;
        EXPECT_EQ(rect.right, c.expected) << c.value;
        EXPECT_EQ(rect.bottom, c.expected) << c.value;
    }
    // Four different values show that each edge is rounded on its own and lands in its own field,
    // which the equal values above cannot reveal.
    const CRect mixed = CFRect(-1.5f, 0.0f, 2.5f, 0.4f);
    EXPECT_EQ(mixed.left, -2);
    EXPECT_EQ(mixed.top, 0);
    EXPECT_EQ(mixed.right, 3);
    EXPECT_EQ(mixed.bottom, 0);
}

TEST(CFSizeAndCFPoint, AddAHalfAndTruncate) {
    struct Case { float value; LONG expected; };
    // The half is added for negatives too, and the cut goes towards zero: -1.5 + 0.5 = -1 stays
    // -1, -1.2 + 0.5 = -0.7 becomes 0, and -2.6 + 0.5 = -2.1 becomes -2. A CFRect turns the same
    // -1.5 into -2.
    const Case cases[] = {
        {-1.2f, 0}, {1.5f, 2}, {-1.5f, -1}, {-0.5f, 0}, {2.49f, 2}, {-2.6f, -2},
        {0.49999997f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
    };
    for (const Case& c : cases) {
        const CSize size = CFSize(c.value, c.value);
        EXPECT_EQ(size.cx, c.expected) << c.value;
        EXPECT_EQ(size.cy, c.expected) << c.value;
        const CPoint point = CFPoint(c.value, c.value);
        EXPECT_EQ(point.x, c.expected) << c.value;
        EXPECT_EQ(point.y, c.expected) << c.value;
    }
}

TEST(CFRect, StoresLeftRightTopBottomAndMeasures) {
    // The constructor takes left, top, right, bottom, so the 2 is the top and the 3 is the right
    // edge.
    const CFRect rect(1, 2, 3, 4);
    EXPECT_EQ(rect.left, 1.0f);
    EXPECT_EQ(rect.right, 3.0f);
    EXPECT_EQ(rect.top, 2.0f);
    EXPECT_EQ(rect.bottom, 4.0f);
    EXPECT_EQ(rect.Width(), 2.0f);
    EXPECT_EQ(rect.Height(), 2.0f);
    const CRect back = rect;
    EXPECT_TRUE(back == CRect(1, 2, 3, 4));
    EXPECT_EQ(CFRect(CRect(-5, 6, 7, 8)), CFRect(-5, 6, 7, 8));

    struct Case { CFRect rect; int isNull, isEmpty, isNormalized; };
    const Case cases[] = {
        {CFRect(0, 0, 10, 10), 0, 1, 1},
        {CFRect(0, 0, 0, 10), 0, 0, 1},
        {CFRect(0, 0, 0, 0), 1, 0, 1},
        {CFRect(5, 0, 1, 10), 0, 0, 0},
        {CFRect(0, 5, 10, 1), 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.IsNull(), c.isNull);
        EXPECT_EQ(c.rect.IsEmpty(), c.isEmpty);
        EXPECT_EQ(c.rect.IsNormalized(), c.isNormalized);
    }
    // Both pairs are reversed here, so NormalizeRect has to swap left with right (5, 1) and top
    // with bottom (6, 2).
    CFRect swapped(5, 6, 1, 2);
    swapped.NormalizeRect();
    EXPECT_EQ(swapped, CFRect(1, 2, 5, 6));
}

TEST(CFRect, MovesGrowsAndScales) {
    CFRect rect(1, 2, 3, 4);
    rect.OffsetRect(1, -1);
    EXPECT_EQ(rect, CFRect(2, 1, 4, 3));
    // Inflating moves opposite edges apart, so the width grows by twice the argument: left 2 - 1 =
    // 1 and right 4 + 1 = 5.
    rect.InflateRect(1, 0.5f);
    EXPECT_EQ(rect, CFRect(1, 0.5f, 5, 3.5f));
    EXPECT_EQ(CFRect(1, 2, 3, 4) * 2.0f, CFRect(2, 4, 6, 8));
    EXPECT_EQ(CFRect(2, 4, 6, 8) / 2.0f, CFRect(1, 2, 3, 4));
    // A size scales the horizontal edges by cx and the vertical edges by cy; the position is
    // scaled along with the extent.
    EXPECT_EQ(CFRect(1, 2, 3, 4) * CFSize(10, 100), CFRect(10, 200, 30, 400));
    EXPECT_EQ(CFRect(10, 200, 30, 400) / CFSize(10, 100), CFRect(1, 2, 3, 4));
    CFRect scaled(1, 2, 3, 4);
    scaled *= CFSize(2, 3);
    EXPECT_EQ(scaled, CFRect(2, 6, 6, 12));
    scaled /= 2.0f;
    EXPECT_EQ(scaled, CFRect(1, 3, 3, 6));
}

TEST(CFRect, IntersectsTouchingEdgesAndUnites) {
    struct Case { CFRect a, b; int result; CFRect overlap; };
    const Case cases[] = {
        {CFRect(0, 0, 1, 1), CFRect(1, 0, 2, 1), 1, CFRect(1, 0, 1, 1)},
        {CFRect(0, 0, 1, 1), CFRect(2, 0, 3, 1), 0, CFRect(9, 9, 9, 9)},
        {CFRect(0, 0, 4, 4), CFRect(1, 1, 2, 2), 1, CFRect(1, 1, 2, 2)},     // b inside a
        {CFRect(1, 1, 2, 2), CFRect(0, 0, 4, 4), 1, CFRect(1, 1, 2, 2)},     // a inside b
        {CFRect(0, 0, 3, 3), CFRect(2, -1, 5, 1), 1, CFRect(2, 0, 3, 1)},
        {CFRect(0, 0, 3, 3), CFRect(0, 4, 3, 5), 0, CFRect(9, 9, 9, 9)},     // apart vertically only
    };
    for (const Case& c : cases) {
        // The 9s make an untouched target visible: when the rectangles are apart, IntersectRect
        // returns 0 and leaves the target as it was. Touching edges count as an overlap, so the
        // first row returns 1 with a rectangle of zero width.
        CFRect result(9, 9, 9, 9);
        EXPECT_EQ(result.IntersectRect(c.a, c.b), c.result);
        EXPECT_EQ(result, c.overlap);
    }
    CFRect self(0, 0, 4, 4);
    EXPECT_EQ(self.IntersectRect(self, CFRect(2, 2, 6, 6)), 1);    // this rectangle as an argument
    EXPECT_EQ(self, CFRect(2, 2, 4, 4));

    CFRect merged;
    // The union takes the smaller left and top and the larger right and bottom: min(0, -1) = -1,
    // min(1, 2) = 1, max(2, 1) = 2, max(3, 5) = 5.
    merged.UnionRect(CFRect(0, 1, 2, 3), CFRect(-1, 2, 1, 5));
    EXPECT_EQ(merged, CFRect(-1, 1, 2, 5));
}

TEST(CFSize, ComputesComponentWise) {
    EXPECT_EQ(CFSize(3, 4) - CFSize(1, 1), CFSize(2, 3));
    EXPECT_EQ(CFSize(3, 4) + CFSize(1, 1), CFSize(4, 5));
    CFSize size(3, 4);
    size *= 2.0f;
    EXPECT_EQ(size, CFSize(6, 8));
    size = CFSize(3, 4);
    size /= 2.0f;
    EXPECT_EQ(size, CFSize(1.5f, 2));
    EXPECT_EQ(CFSize(3, 4) * CFSize(2, 3), CFSize(6, 12));
    EXPECT_EQ(CFSize(6, 12) / CFSize(2, 3), CFSize(3, 4));
    // A size built from a rectangle takes its width and height: 4 - 1 = 3 and 8 - 2 = 6.
    EXPECT_EQ(CFSize(CRect(1, 2, 4, 8)), CFSize(3, 6));
    EXPECT_EQ(CFSize(CSize(7, -2)), CFSize(7, -2));
    const CFPoint point = CFSize(1.5f, 2.5f);
    EXPECT_EQ(point, CFPoint(1.5f, 2.5f));
    EXPECT_EQ(CFPoint(CPoint(-3, 4)), CFPoint(-3, 4));
}

TEST(Measures, ConvertMillimetresAndInches) {
    EXPECT_EQ(MMToInch(25.4f), 1.0f);
    EXPECT_EQ(InchToMM(1.0f), 25.4f);
    // EXPECT_FLOAT_EQ accepts a difference of a few units in the last place, while the EXPECT_EQ
    // checks in this test demand the exact float.
    EXPECT_FLOAT_EQ(MMToInch(254.0f), 10.0f);
    EXPECT_EQ(MMToInch(CFSize(25.4f, 50.8f)), CFSize(1, 2));
    EXPECT_EQ(InchToMM(CFSize(1, 2)), CFSize(25.4f, 50.8f));
    const CFRect inches = MMToInch(CFRect(25.4f, 50.8f, 76.2f, 101.6f));
    EXPECT_FLOAT_EQ(inches.left, 1.0f);
    EXPECT_FLOAT_EQ(inches.top, 2.0f);
    EXPECT_FLOAT_EQ(inches.right, 3.0f);
    EXPECT_FLOAT_EQ(inches.bottom, 4.0f);
    EXPECT_EQ(InchToMM(CFRect(1, 2, 4, 8)), CFRect(25.4f, 50.8f, 101.6f, 203.2f));
}

}  // namespace
