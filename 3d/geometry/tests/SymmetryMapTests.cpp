// Symmetry map: mirrors across the plane of each axis, points on the plane, taken points,
// dense cells against a plain scan of the cell, and the mirror of an edge.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "3d/geometry/ProximityGrid.h"
#include "3d/geometry/SymmetryMap.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

void fillPoints(C3DPointList& list, const std::vector<XYZ>& coordinates) {
    list.SetSize(int(coordinates.size()));
    for (size_t i = 0; i < coordinates.size(); ++i)
        *list[int(i)] = C3DPoint(coordinates[i][0], coordinates[i][1], coordinates[i][2]);
}

int mirrorOf(const C3DPointSymetryMap& map, int i) {
    int j = -1;
    return map.Find(i, j) ? j : -1;
}

std::vector<int> mirrors(const C3DPointSymetryMap& map, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(mirrorOf(map, i));
    return out;
}

// The search as a scan of the mirror's whole cell in index order, the result the map must
// reproduce however it searches.
std::vector<int> scannedMirrors(const C3DPointList& constList, int axis, float tolerance) {
    C3DPointList& list = const_cast<C3DPointList&>(constList);
    C3DPoint min, max;
    list.GetBoundingBox(min, max);
    const C3DPoint size = max - min, centre = (min + max) / 2.0;
    std::unique_ptr<CIntCoordMap> grid(list.InitIntCoordMap(0.5f));
    const float c = centre[axis];
    const float working = tolerance * size[axis] / 20.0f;
    const int centreCell = CIntCoordMap::ToCell(c, grid->GetCellSize());
    std::vector<int> out(size_t(list.GetSize()), -1);
    for (int i = 0; i < list.GetSize(); ++i) {
        if (out[size_t(i)] >= 0) continue;
        const C3DPoint& p = *list[i];
        C3DPoint m(p);
        m[axis] = c - p[axis] + c;
        const bool onPlane = CIntCoordMap::ToCell(m[axis], grid->GetCellSize()) == centreCell;
        int n = 0;
        const int* cell = grid->GetCellPoints(grid->GetCell(m), n);
        int best = -1;
        float bestDistance = 0;
        for (int k = 0; k < n; ++k) {
            const C3DPoint& q = *list[cell[k]];
            if (onPlane && (c - q[axis]) * (c - p[axis]) > 1e-6) continue;
            const float d = float(C3DVector(q, m).Length());
            if (d <= working && (best < 0 || d < bestDistance)) {
                best = cell[k];
                bestDistance = d;
                if (d == 0) break;
            }
        }
        if (best < 0 || out[size_t(best)] >= 0) continue;
        out[size_t(i)] = best;
        out[size_t(best)] = i;
    }
    return out;
}

}  // namespace

TEST(SymmetryMap, MirrorsAcrossThePlaneOfTheAxis) {
    struct Case {
        const char* name;
        int axis;
        std::vector<XYZ> points;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"x: a pair and a point on the plane", AXIS_X, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 2}},
        {"y", AXIS_Y, {{0, -2, 0}, {1, 0, 3}, {0, 2, 0}, {1, 0.02f, 0}}, {2, 1, 0, -1}},
        {"z with a pair off the centre", AXIS_Z, {{0, 0, 0}, {0, 0, 4}, {1, 1, 1}, {1, 1, 3.01f}}, {1, 0, 3, 2}},
        {"a mirror without a point nearby", AXIS_X, {{-1, 0, 0}, {1, 0, 0}, {-0.5f, 0.7f, 0}}, {1, 0, -1}},
        // A point whose mirror is nearest to a point already taken stays unmapped, even with
        // a free point within the tolerance.
        {"nearest point taken", AXIS_X, {{-1, 0, 0}, {1, 0, 0}, {-1, 0.001f, 0}, {0, 0.5f, 0}, {1, -0.004f, 0}},
         {1, 0, -1, 3, -1}},
    };
    for (const Case& c : cases) {
        C3DPointList list;
        fillPoints(list, c.points);
        std::unique_ptr<C3DPointSymetryMap> map(list.InitSymetryMap(_AXIS_INFO(c.axis), 1.0f));
        ASSERT_TRUE(map) << c.name;
        EXPECT_EQ(mirrors(*map, list.GetSize()), c.expected) << c.name;
    }
    C3DPointList empty;
    EXPECT_EQ(empty.InitSymetryMap(AXIS_X, 1.0f), nullptr);
}

TEST(SymmetryMap, OtherAxisValuesMirrorNothing) {
    C3DPointList list;
    fillPoints(list, {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::unique_ptr<C3DPointSymetryMap> map(list.InitSymetryMap(_AXIS_INFO(7), 1.0f));
    EXPECT_EQ(mirrors(*map, 3), (std::vector<int>{0, 1, 2}));
}

TEST(SymmetryMap, DenseCellsGiveWhatAScanOfTheCellGives) {
    // Clusters far denser than a cell, with coinciding points, points on the plane and
    // ties, so that the cells are searched through their trees.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-0.004f, 0.004f);
    std::uniform_int_distribution<int> pick(0, 9);
    struct Case {
        const char* name;
        int axis;
        float tolerance;
        float spread;
    };
    const Case cases[] = {{"wide tolerance", AXIS_X, 1.0f, 1.0f},
                          {"narrow tolerance", AXIS_Y, 0.002f, 1.0f},
                          {"all but coinciding", AXIS_Z, 0.01f, 0.001f},
                          {"on a grid of ties", AXIS_X, 0.05f, 0.0f}};
    for (const Case& c : cases) {
        std::vector<XYZ> points = {{-1, -1, -1}, {1, 1, 1}};
        for (int i = 0; i < 1500; ++i) {
            const XYZ cluster = {0.3f * float(pick(random) % 3 - 1), 0.3f * float(pick(random) % 3 - 1),
                                 0.3f * float(pick(random) % 3 - 1)};
            XYZ p = cluster;
            for (float& v : p) v += c.spread * offset(random);
            if (c.spread == 0.0f) p[size_t(i % 3)] += 0.001f * float(pick(random));
            if (i % 10 == 0) p = points[points.size() - 1];  // coinciding with the previous one
            if (i % 17 == 0) p[size_t(c.axis)] = 0.0f;       // on the plane
            points.push_back(p);
        }
        C3DPointList list;
        fillPoints(list, points);
        std::unique_ptr<C3DPointSymetryMap> map(list.InitSymetryMap(_AXIS_INFO(c.axis), c.tolerance));
        const std::vector<int> expected = scannedMirrors(list, c.axis, c.tolerance);
        EXPECT_EQ(mirrors(*map, list.GetSize()), expected) << c.name;
        int mapped = 0;
        for (int j : expected) mapped += j >= 0;
        EXPECT_GT(mapped, 50) << c.name;
    }
}

TEST(SymmetryMap, CoincidingPointsPairInIndexOrder) {
    // Every point in one place: each finds the lowest free index at distance 0.
    C3DPointList list;
    fillPoints(list, std::vector<XYZ>(2000, XYZ{3, 3, 3}));
    std::unique_ptr<C3DPointSymetryMap> map(list.InitSymetryMap(AXIS_X, 1.0f));
    EXPECT_EQ(mirrors(*map, list.GetSize()), scannedMirrors(list, AXIS_X, 1.0f));
    EXPECT_EQ(mirrorOf(*map, 0), 0);
    EXPECT_EQ(mirrorOf(*map, 1999), -1);
}

TEST(SymmetryMap, MirrorOfAnEdge) {
    // Points 3 <-> 9, 5 <-> 7, 4 <-> 4 (on the plane); faces (9, 7, 4), (3, 5, 4) and (4, 5, 8).
    Solid mesh(std::vector<XYZ>(10, XYZ{0, 0, 0}), {{9, 7, 4}, {3, 5, 4}, {4, 5, 8}});
    mesh.faces.InitPointToFaceGraph(&mesh.info);
    C3DPointSymetryMap map;
    for (auto [a, b] : {std::pair{3, 9}, {5, 7}}) {
        map.Insert(a, b);
        map.Insert(b, a);
    }
    map.Insert(4, 4);
    map.Insert(8, 1);
    struct Case {
        C3DEdge edge;
        int keepOrder;
        SymetricEdgeInfo result;
        int a, b;
    };
    const Case cases[] = {
        {C3DEdge(3, 5), 1, SYMETRIC_EDGE_FOUND, 9, 7},
        {C3DEdge(3, 5), 0, SYMETRIC_EDGE_FOUND, 7, 9},
        {C3DEdge(5, 4), 1, SYMETRIC_EDGE_FOUND, 4, 7},
        {C3DEdge(4, 4), 0, SYMETRIC_EDGE_NONE, 4, 4},    // no face has that side
        {C3DEdge(4, 8), 0, SYMETRIC_EDGE_NONE, 1, 4},    // (1, 4) is no edge
        {C3DEdge(5, 6), 0, SYMETRIC_EDGE_NONE, -1, -1},  // 6 has no mirror
    };
    for (const Case& c : cases) {
        C3DEdge out(-1, -1);
        EXPECT_EQ(map.GetSymetricEdge(&mesh.faces, c.edge, out, c.keepOrder), c.result) << c.edge.a << "-" << c.edge.b;
        EXPECT_EQ(out.a, c.a) << c.edge.a << "-" << c.edge.b;
        EXPECT_EQ(out.b, c.b) << c.edge.a << "-" << c.edge.b;
    }

    // An edge crossing the plane between a point and its mirror is its own mirror.
    Solid across(std::vector<XYZ>(4, XYZ{0, 0, 0}), {{0, 1, 2}});
    across.faces.InitPointToFaceGraph(&across.info);
    C3DPointSymetryMap pairs;
    pairs.Insert(0, 1);
    pairs.Insert(1, 0);
    C3DEdge out;
    EXPECT_EQ(pairs.GetSymetricEdge(&across.faces, C3DEdge(1, 0), out, 1), SYMETRIC_EDGE_SELF);
    EXPECT_EQ(out, C3DEdge(0, 1));

    // Copies hold the same pairs.
    const C3DPointSymetryMap copy(pairs);
    EXPECT_EQ(mirrorOf(copy, 1), 0);
}
