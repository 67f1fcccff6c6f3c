// Time ranges and the animatable base without keys.
#include <gtest/gtest.h>

#include <climits>

#include "3d/scene/Animatable.h"
#include "3d/scene/TimeRange.h"

namespace {

// Checks CTimeRange and a default C3DAnimatable through their public calls; each test builds its
// own values and shares nothing with the others. The expected numbers fix the rules at the edges:
// both ends belong to the range, |= gives the range that covers both, and &= keeps the overlap.
TEST(TimeRange, ClampsMeasuresAndTestsMembership) {
    const CTimeRange range(0, 100);
    struct Case { int time, adjusted, inside; };
    const Case cases[] = {{-3, 0, 0}, {0, 0, 1}, {50, 50, 1}, {100, 100, 1}, {120, 100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(range.AdjustTime(c.time), c.adjusted) << c.time;
        EXPECT_EQ(range.IsInInterval(c.time), c.inside) << c.time;
    }
    EXPECT_EQ(CTimeRange().GetStart(), 0);
    EXPECT_EQ(CTimeRange().GetEnd(), 0);
}

TEST(TimeRange, LengthIsNeverZero) {
    struct Case { int start, end; UINT length; };
    // Equal ends give 1, the other cases end minus start. INT_MIN to INT_MAX gives 4294967295,
    // which needs the unsigned type.
    const Case cases[] = {{5, 5, 1}, {0, 0, 1}, {0, 10, 10}, {-5, 5, 10}, {INT_MIN, INT_MAX, 0xFFFFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(CTimeRange(c.start, c.end).GetLength(), c.length) << c.start << ".." << c.end;
}

TEST(TimeRange, UnionAndIntersection) {
    CTimeRange joined(10, 20);
    joined |= CTimeRange(-5, 15);
    EXPECT_EQ(joined, CTimeRange(-5, 20));
    joined |= CTimeRange(0, 30);
    EXPECT_EQ(joined, CTimeRange(-5, 30));

    CTimeRange common(10, 20);
    common &= CTimeRange(15, 40);
    EXPECT_EQ(common, CTimeRange(15, 20));
    common &= CTimeRange(0, 18);
    EXPECT_EQ(common, CTimeRange(15, 18));
}

TEST(Animatable, TheBaseHasNoKeys) {
    const C3DAnimatable animatable;
    // Starts at 7 so that the -1 expected below proves that the call wrote it.
    int keyTime = 7;
    EXPECT_EQ(animatable.GetConstKey(3, KEY_LOOKUP_AT_OR_BEFORE, 0, &keyTime), nullptr);
    EXPECT_EQ(keyTime, -1);
    EXPECT_EQ(animatable.GetConstKey(3, KEY_LOOKUP_AFTER, 0, nullptr), nullptr);
    EXPECT_EQ(animatable.GetKeyTime(42, KEY_LOOKUP_AFTER, 0), 42);
    EXPECT_EQ(animatable.GetTimeRange(), CTimeRange(0, 0));
}

}  // namespace
