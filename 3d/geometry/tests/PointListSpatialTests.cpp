// Spatial operations of point lists: bounding boxes, transforms, the wave displacement,
// the triangle test and the point-material graph.
#include <gtest/gtest.h>

#include "3d/geometry/Matrix.h"
#include "3d/geometry/tests/NormalFixtures.h"

using namespace geometry_test;

namespace {

// Exercises the point list operations that depend on position or on neighbouring faces. The box,
// transform and wave tests fill a bare list through this helper, which sizes the list, writes the
// coordinates and sets flags for as many points as the flag table covers. The material graph tests
// need faces too, so they use a Solid: materials and face flags are set first, then
// InitPointMaterialGraph gathers them per point, and the queries read that stored result until it
// is rebuilt or dropped.
void fillPoints(C3DPointList& list, const std::vector<XYZ>& coordinates, const std::vector<UINT>& flags = {}) {
    list.SetSize(int(coordinates.size()));
    for (size_t i = 0; i < coordinates.size(); ++i) {
        *list[int(i)] = C3DPoint(coordinates[i][0], coordinates[i][1], coordinates[i][2]);
        if (i < flags.size()) list[int(i)]->SetFlags(flags[i], 1);
    }
}

// A null id array becomes an empty vector. The count can't stand in for that test, because a point
// without a list still reports one material.
std::vector<unsigned int> materialsAt(const C3DPointList& points, int p) {
    int n = 0;
    const unsigned int* ids = points.GetMaterialsConnectedToPoint(p, n);
    return ids ? std::vector<unsigned int>(ids, ids + n) : std::vector<unsigned int>();
}

}  // namespace

TEST(PointListBox, SelectsPointsByFlags) {
    C3DPointList list;
    fillPoints(list, {{1, 5, -2}, {-3, 2, 4}, {0, 9, 1}}, {POINT_SELECTED, POINT_SELECTED | POINT_BORDER, 0});
    struct Case {
        const char* name;
        UINT bits;
        int has;
        XYZ min, max;
    };
    // With has = 1 a point needs all the given bits: point 0 is only selected, so the fourth case
    // keeps point 1 alone. With has = 0 the bit must be absent, which leaves points 0 and 2. Zero
    // bits let every point through.
    const Case cases[] = {
        {"every point", 0, 1, {-3, 2, -2}, {1, 9, 4}},
        {"selected", POINT_SELECTED, 1, {-3, 2, -2}, {1, 5, 4}},
        {"not on a border", POINT_BORDER, 0, {0, 5, -2}, {1, 9, 1}},
        {"one point", POINT_SELECTED | POINT_BORDER, 1, {-3, 2, 4}, {-3, 2, 4}},
        {"none qualifies", POINT_INVALID, 1, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The starting 7s show whether the outputs are written: a filled list without a qualifying
        // point gives a zero box, while the empty list further down leaves its arguments
        // untouched.
        C3DPoint min(7.0f, 7.0f, 7.0f), max(7.0f, 7.0f, 7.0f);
        list.GetBoundingBox(min, max, c.bits, c.has);
        EXPECT_EQ(xyz(min), c.min) << c.name;
        EXPECT_EQ(xyz(max), c.max) << c.name;
    }
    // The middle of the full box: (-3 + 1) / 2 = -1, (2 + 9) / 2 = 5.5 and (-2 + 4) / 2 = 1.
    EXPECT_EQ(xyz(list.GetCenterOfBoudingBox()), (XYZ{-1, 5.5f, 1}));

    C3DPointList empty;
    C3DPoint min(7.0f, 7.0f, 7.0f), max(8.0f, 8.0f, 8.0f);
    empty.GetBoundingBox(min, max);
    EXPECT_EQ(xyz(min), (XYZ{7, 7, 7}));
    EXPECT_EQ(xyz(max), (XYZ{8, 8, 8}));
    EXPECT_EQ(xyz(empty.GetCenterOfBoudingBox()), (XYZ{0, 0, 0}));
}

TEST(PointListTransform, SkipsMatricesWithinTheIdentityTolerance) {
    struct Case {
        float dx;
        float moved;
    };
    // The two shifts lie on either side of the tolerance: 0.004 counts as identity and leaves x at
    // 1, 0.006 is applied in full. Small transforms applied one by one can therefore vanish.
    const Case cases[] = {{0.004f, 1.0f}, {0.006f, 1.006f}};
    for (const Case& c : cases) {
        C4x4Matrix m(1);
        m.InitTranslation(c.dx, 0, 0);
        C3DPointList points;
        fillPoints(points, {{1, 2, 3}});
        points.MatrixTransform(m);
        EXPECT_EQ(xyz(*points[0]), (XYZ{c.moved, 2, 3})) << c.dx;
        // Vectors take the translation too.
        C3DVectorList vectors;
        vectors.SetSize(1);
        vectors[0]->Init(1.0f, 2.0f, 3.0f);
        vectors.MatrixTransform(m);
        EXPECT_EQ(xyz(*vectors[0]), (XYZ{c.moved, 2, 3})) << c.dx;
    }
    // A quarter turn about z taking x to y.
    const float turnValues[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each row of four yields one result component: for (1, 0, 5), x = 0 * 1 - 1 * 0 = 0, y = 1 *
    // 1 = 1 and z = 5.
    const C4x4Matrix turn(turnValues, 0);
    C3DPointList points;
    fillPoints(points, {{1, 0, 5}});
    points.MatrixTransform(turn);
    EXPECT_TRUE(near(xyz(*points[0]), {0, 1, 5}));
}

TEST(PointListWave, DisplacesAlongTheAxesOfTheDirection) {
    struct Case {
        const char* name;
        XYZ dir;
        XYZ point;
        XYZ expected;
    };
    // A direction along x moves z, y moves x and z moves y. At the origin the phase of 0.25 gives
    // sin(2 pi * 0.25) = 1; half a wave further on it is sin(2 pi * 0.75) = -1.
    const Case cases[] = {
        {"no direction", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"x moves z by a quarter wave", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {"y moves x", {0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
        {"z moves y", {0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
        {"half a wave further", {1, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, -1}},
    };
    for (const Case& c : cases) {
        C3DPoint p(c.point[0], c.point[1], c.point[2]);
        p.NoisyWaveFunc(C3DPoint(0.0f, 0.0f, 0.0f), C3DVector(c.dir[0], c.dir[1], c.dir[2]), 1.0, 1.0, 0.25);
        EXPECT_TRUE(near(xyz(p), c.expected)) << c.name;
    }
    // The list moves only the points whose flags match.
    C3DPointList list;
    fillPoints(list, {{0, 0, 0}, {0, 0, 0}}, {POINT_SELECTED, 0});
    // An amplitude of 2 doubles the quarter-wave peak, so the selected point rises to z = 2.
    list.NoisyWaveFunc(C3DPoint(0.0f, 0.0f, 0.0f), C3DVector(1.0f, 0.0f, 0.0f), 2.0f, 1.0f, 0.25f, POINT_SELECTED, 1);
    EXPECT_TRUE(near(xyz(*list[0]), {0, 0, 2}));
    EXPECT_EQ(xyz(*list[1]), (XYZ{0, 0, 0}));
}

TEST(PointTriangle, InsideTheBoxAndOnTheSameSideOfEveryEdge) {
    const C3DPoint a(0.0f, 0.0f, 0.0f), b(1.0f, 0.0f, 0.0f), c(0.0f, 1.0f, 0.0f);
    struct Case {
        XYZ p;
        int inside;
    };
    // Both conditions are needed: (1, 1, 0) lies in the box but beyond the slanted edge, while (2,
    // 0, 0) lies on the line through a and b but outside the box. A corner counts as inside, and
    // the flat box rejects the point lifted to z = 0.1.
    const Case cases[] = {{{0.2f, 0.2f, 0}, 1}, {{1, 1, 0}, 0}, {{2, 0, 0}, 0}, {{0, 0, 0}, 1}, {{0.2f, 0.2f, 0.1f}, 0}};
    for (const Case& t : cases)
        EXPECT_EQ(C3DPoint(t.p[0], t.p[1], t.p[2]).IsInTriangle(a, b, c), t.inside) << t.p[0] << "," << t.p[1] << "," << t.p[2];
}

TEST(PointMaterialGraph, ListsTheMaterialsWhereSeveralMeet) {
    // Three quads in a row (points 0..7, two rows of four); materials 1, 2, 2; a fourth face
    // on points 1, 5, 2 of material 3 is invalid.
    Solid strip(gridPoints(3, 1), gridFaces(3, 1));
    const UINT materials[] = {1, 2, 2};
    for (int f = 0; f < 3; ++f) strip.faces[f]->SetMaterialID(materials[f]);
    strip.points.InitPointMaterialGraph(&strip.info);
    EXPECT_TRUE(strip.points.IsPointMaterialGraphBuilt());
    struct Case {
        int point;
        int count;
        std::vector<unsigned int> ids;
    };
    // Points 1 and 5 touch quads of materials 1 and 2. Point 2 also touches two quads, but both
    // have material 2, so it reports a count of 1 and no list, just like the index 99 outside the
    // list.
    const Case cases[] = {{0, 1, {}}, {1, 2, {1, 2}}, {5, 2, {1, 2}}, {2, 1, {}}, {3, 1, {}}, {99, 1, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(strip.points.GetNumberOfMaterialsConnectedToPoint(c.point), c.count) << c.point;
        EXPECT_EQ(materialsAt(strip.points, c.point), c.ids) << c.point;
    }
}

TEST(PointMaterialGraph, RepeatsIdsAndSkipsInvalidFaces) {
    // A fan of four triangles around point 0: materials 1, 1, 1, 2, and an invalid fifth one.
    Solid fan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
              {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}, {0, 2, 4}});
    const UINT materials[] = {1, 1, 1, 2, 3};
    for (int f = 0; f < 5; ++f) fan.faces[f]->SetMaterialID(materials[f]);
    fan.faces[4]->SetFlag(FACE_INVALID, 1);
    fan.points.InitPointMaterialGraph(&fan.info);
    // The count is the number of list entries, not of distinct materials: one per valid face,
    // repeats included, once at least two materials differ. Point 3 touches two faces of material
    // 1 and falls back to 1.
    EXPECT_EQ(fan.points.GetNumberOfMaterialsConnectedToPoint(0), 4);
    EXPECT_EQ(materialsAt(fan.points, 0), (std::vector<unsigned int>{1, 1, 1, 2}));
    EXPECT_EQ(materialsAt(fan.points, 1), (std::vector<unsigned int>{1, 2}));
    EXPECT_EQ(fan.points.GetNumberOfMaterialsConnectedToPoint(3), 1);
}

TEST(PointMaterialGraph, FollowsChangedPointsAndEmptiesOnDemand) {
    Solid strip(gridPoints(2, 1), gridFaces(2, 1));
    strip.faces[1]->SetMaterialID(5);
    strip.points.InitPointMaterialGraph(&strip.info);
    EXPECT_EQ(materialsAt(strip.points, 1), (std::vector<unsigned int>{0, 5}));

    // A built graph is built again when the points changed.
    strip.faces[1]->SetMaterialID(0);
    // Both quads now have material 0, so the expected count of 1 proves a rebuild; the old graph
    // would still answer 2.
    strip.points.SetFlag(POINTLIST_CHANGED, 1);
    strip.points.InitPointMaterialGraph(&strip.info);
    EXPECT_EQ(strip.points.GetNumberOfMaterialsConnectedToPoint(1), 1);
    EXPECT_TRUE(strip.points.IsPointMaterialGraphBuilt());

    strip.faces[1]->SetMaterialID(5);
    strip.points.DeletePointMaterialGraph();
    EXPECT_FALSE(strip.points.IsPointMaterialGraphBuilt());
    strip.points.InitPointMaterialGraph(&strip.info);
    EXPECT_EQ(strip.points.GetNumberOfMaterialsConnectedToPoint(4), 2);

    // Assignment and emptying drop it.
    C3DPointList copy;
    // The target has a graph before the assignment and so does the source, yet neither survives in
    // copy. Its count for point 4 is then the default 1, where the source answers 2.
    copy.InitPointMaterialGraph(&strip.info);
    copy = strip.points;
    EXPECT_FALSE(copy.IsPointMaterialGraphBuilt());
    EXPECT_EQ(copy.GetNumberOfMaterialsConnectedToPoint(4), 1);
    strip.points.RemoveAll();
    EXPECT_FALSE(strip.points.IsPointMaterialGraphBuilt());
}
