// Proximity grid: cell sizes and coordinates, the neighbours of one point in cell order, and
// the neighbour lists of every point.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "3d/geometry/ProximityGrid.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

void fillPoints(C3DPointList& list, const std::vector<XYZ>& coordinates) {
    list.SetSize(int(coordinates.size()));
    for (size_t i = 0; i < coordinates.size(); ++i)
        *list[int(i)] = C3DPoint(coordinates[i][0], coordinates[i][1], coordinates[i][2]);
}

std::vector<int> neighbours(const C3DPointList& list, int i, CIntCoordMap* grid) {
    int n = 0;
    const int* data = list.Get3DProximityPoints(i, grid, n);
    return data ? std::vector<int>(data, data + n) : std::vector<int>();
}

}  // namespace

TEST(ProximityGrid, CellsTruncateTowardZero) {
    struct Case {
        float value, size;
        int cell;
    };
    const Case cases[] = {{0.5f, 1, 0},  {-0.5f, 1, 0},       {1.0f, 1, 1},           {-1.0f, 1, -1},
                          {-1.5f, 1, -1}, {2.5f, 0.5f, 5},    {0.0f, 0.0f, INT_MIN},  {3.0f, 0.0f, INT_MIN},
                          {1e30f, 1, INT_MIN}, {-1e30f, 1, INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(CIntCoordMap::ToCell(c.value, c.size), c.cell) << c.value << " / " << c.size;
}

TEST(ProximityGrid, CellSizeIsAHundredthOfTheDiagonalTimesTheRatio) {
    // Box (0, 0, 0)..(6, 8, 0): diagonal 10.
    C3DPointList list;
    fillPoints(list, {{0, 0, 0}, {6, 8, 0}, {3, 4, 0}, {3.004f, 4, 0}});
    struct Case {
        float ratio;
        float size;
    };
    const Case cases[] = {{0.1f, 0.01f}, {1.0f, 0.1f}, {0.0f, 0.0001f}};
    for (const Case& c : cases) {
        std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(c.ratio));
        ASSERT_TRUE(grid);
        EXPECT_NEAR(grid->GetCellSize(), c.size, c.size * 1e-5) << c.ratio;
        // Points 2 and 3 lie 0.004 apart: in the same or neighbouring cells at any of these sizes
        // above 0.004.
        if (c.size > 0.004f) {
            EXPECT_EQ(neighbours(list, 2, grid.get()), (std::vector<int>{3})) << c.ratio;
            EXPECT_EQ(neighbours(list, 3, grid.get()), (std::vector<int>{2})) << c.ratio;
        }
    }
    C3DPointList empty;
    EXPECT_EQ(empty.InitIntCoordMap(1.0f), nullptr);
}

TEST(ProximityGrid, EachCellListsItsPointsInIncreasingOrder) {
    // Box (-30, -40, 0)..(30, 40, 0), diagonal 100, at ratio 2: cells of size 2. The points
    // at x = -0.5 and 0.5 share cell 0 on x.
    C3DPointList list;
    fillPoints(list, {{-30, -40, 0}, {30, 40, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {3, 0, 0}, {0.25f, 0.25f, 0}});
    std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(2.0f));
    EXPECT_FLOAT_EQ(grid->GetCellSize(), 2.0f);
    EXPECT_EQ(grid->GetCell(*list[2]), grid->GetCell(*list[3]));
    int n = 0;
    const int* origin = grid->GetCellPoints(IntCoord{0, 0, 0}, n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::vector<int>(origin, origin + n), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(grid->GetCount(), 4u);
}

TEST(ProximityGrid, NeighboursFollowTheCellOrder) {
    // Cells of size 1: point 0 in cell (0, 0, 0), the others around it in cells of the
    // order k = 0..26, and two away from it.
    C3DPointList list;
    fillPoints(list, {{0.5f, 0.5f, 0.5f},     // cell (0, 0, 0), k = 13
                      {100, 0, 0},            // far away
                      {1.5f, 1.5f, 1.5f},     // (1, 1, 1), k = 26
                      {-1.5f, -1.5f, -1.5f},  // (-1, -1, -1), k = 0
                      {0.7f, 0.2f, 0.1f},     // (0, 0, 0), k = 13
                      {-1.5f, 0.5f, 1.5f},    // (-1, 0, 1), k = 5
                      {2.5f, 0.5f, 0.5f},     // (2, 0, 0): not a neighbour
                      {0, 0, 0}});
    C3DPoint min, max;
    list.GetBoundingBox(min, max);
    const float ratio = float(100.0 / C3DVector(min, max).Length());
    std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(ratio));
    ASSERT_NEAR(grid->GetCellSize(), 1.0f, 1e-5f);
    EXPECT_EQ(neighbours(list, 0, grid.get()), (std::vector<int>{3, 5, 4, 7, 2}));
    EXPECT_EQ(neighbours(list, 6, grid.get()), (std::vector<int>{2}));
    EXPECT_EQ(neighbours(list, 1, grid.get()), (std::vector<int>{}));
    EXPECT_EQ(neighbours(list, 0, nullptr), (std::vector<int>{}));

    // The map form: every point with a neighbour, its list in the same order.
    std::unique_ptr<CProximityMap> all(list.Get3DProximityPoints(grid.get()));
    ASSERT_TRUE(all);
    for (int i = 0; i < list.GetSize(); ++i) {
        int n = 0;
        const int* data = all->GetData(i, n);
        EXPECT_EQ(data ? std::vector<int>(data, data + n) : std::vector<int>(), neighbours(list, i, grid.get())) << i;
    }
    EXPECT_EQ(all->GetCount(), 7u);
    EXPECT_EQ(list.Get3DProximityPoints(nullptr), nullptr);
}

TEST(ProximityGrid, CoincidingPointsShareOneCell) {
    C3DPointList list;
    fillPoints(list, {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}});
    std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(1.0f));
    EXPECT_EQ(grid->GetCellSize(), 0.0f);
    EXPECT_EQ(grid->GetCount(), 1u);
    EXPECT_EQ(neighbours(list, 1, grid.get()), (std::vector<int>{0, 2}));
}

TEST(ProximityGrid, QueriesReuseTheGridsArray) {
    // A dense cluster: the neighbour lists of every point come out of one array.
    C3DPointList list;
    std::vector<XYZ> points = {{0, 0, 0}, {100, 100, 100}};
    for (int i = 0; i < 200; ++i) points.push_back({float(i % 7) * 0.01f, float(i % 5) * 0.01f, float(i % 3) * 0.01f});
    fillPoints(list, points);
    std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(1.0f));
    int n = 0;
    const int* first = list.Get3DProximityPoints(2, grid.get(), n);
    ASSERT_EQ(n, 200);
    for (int i = 3; i < list.GetSize(); ++i) {
        EXPECT_EQ(list.Get3DProximityPoints(i, grid.get(), n), first) << i;
        EXPECT_EQ(n, 200) << i;
    }
    std::unique_ptr<CProximityMap> all(list.Get3DProximityPoints(grid.get()));
    EXPECT_EQ(all->GetCount(), 201u);

    C3DPointList empty;
    std::unique_ptr<CProximityMap> none(empty.Get3DProximityPoints(grid.get()));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetCount(), 0u);
}
