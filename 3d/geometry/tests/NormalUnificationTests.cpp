// Normal unification: consistent winding across shared edges, each connected piece turned
// outwards by its face nearest a side of the box, and the list of the faces whose winding
// changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "tools/foundation/ElementArray.h"

namespace {

using geometry_test::Corners;
using geometry_test::XYZ;

std::vector<int> sortedEntries(CIntArrayID& array) {
    int n = 0;
    const int* data = array.GetData(n);
    std::vector<int> out(data, data + n);
    std::sort(out.begin(), out.end());
    return out;
}

Corners reversedCorners(Corners c) {
    std::reverse(c.begin(), c.end());
    return c;
}

// Every face's normal points along the outward normal of its cube side.
void expectOutward(geometry_test::Solid& solid, int firstFace = 0) {
    for (int i = 0; i < 6; ++i) {
        C3DVector normal;
        solid.faces.ElementAt(firstFace + i)->GetNormal(&solid.info, normal);
        EXPECT_TRUE(geometry_test::near(geometry_test::xyz(normal), geometry_test::cubeFaceNormals()[size_t(i)]))
            << "face " << firstFace + i;
    }
}

TEST(NormalUnification, TurnsAnInwardCubeOutwards) {
    std::vector<Corners> inward;
    for (const Corners& c : geometry_test::cubeFaces()) inward.push_back(reversedCorners(c));
    geometry_test::Solid solid(geometry_test::cubePoints(), inward);
    CIntArrayID reversed;
    EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), 1);
    EXPECT_EQ(sortedEntries(reversed), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    expectOutward(solid);
}

TEST(NormalUnification, AnOutwardCubeStaysAsItIs) {
    geometry_test::Solid solid(geometry_test::cubePoints(), geometry_test::cubeFaces());
    CIntArrayID reversed;
    reversed.Add(42);
    EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), 0);
    EXPECT_EQ(reversed.GetSize(), 0);
    expectOutward(solid);
}

TEST(NormalUnification, OneReversedFaceIsTheOneReported) {
    for (int wrong = 0; wrong < 6; ++wrong) {
        std::vector<Corners> faces = geometry_test::cubeFaces();
        faces[size_t(wrong)] = reversedCorners(faces[size_t(wrong)]);
        geometry_test::Solid solid(geometry_test::cubePoints(), faces);
        CIntArrayID reversed;
        EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), 1) << wrong;
        EXPECT_EQ(sortedEntries(reversed), (std::vector<int>{wrong}));
        expectOutward(solid);
    }
}

TEST(NormalUnification, SeparatePiecesTurnOnTheirOwn) {
    // An outward cube, then an inward one beside it (points 8..15, offset by 3 in x).
    std::vector<XYZ> points = geometry_test::cubePoints();
    for (const XYZ& p : geometry_test::cubePoints()) points.push_back({p[0] + 3.0f, p[1], p[2]});
    std::vector<Corners> faces = geometry_test::cubeFaces();
    for (const Corners& c : geometry_test::cubeFaces()) {
        Corners moved;
        for (int v : c) moved.push_back(v + 8);
        faces.push_back(reversedCorners(moved));
    }
    geometry_test::Solid solid(points, faces);
    CIntArrayID reversed;
    EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), 1);
    EXPECT_EQ(sortedEntries(reversed), (std::vector<int>{6, 7, 8, 9, 10, 11}));
    expectOutward(solid, 0);
    expectOutward(solid, 6);
}

TEST(NormalUnification, AnIsolatedFaceLooksAwayFromTheBox) {
    // A flat triangle: its nearest side is -z (first of the tied z sides), so it must face -z.
    struct Case { Corners corners; bool reversed; };
    const Case cases[] = {{{0, 1, 2}, true}, {{0, 2, 1}, false}};
    for (const Case& c : cases) {
        geometry_test::Solid solid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {c.corners});
        CIntArrayID reversed;
        EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), c.reversed ? 1 : 0);
        C3DVector normal;
        solid.faces.ElementAt(0)->GetNormal(&solid.info, normal);
        EXPECT_TRUE(geometry_test::near(geometry_test::xyz(normal), {0, 0, -1}));
    }
}

TEST(NormalUnification, ManyPiecesOfAStripAreEachOriented) {
    // 3000 separate quads in a row along x, every other one wound the wrong way: each is its
    // own piece, nearest to -z, and must come out facing -z.
    const int pieces = 3000;
    std::vector<XYZ> points;
    std::vector<Corners> faces;
    for (int i = 0; i < pieces; ++i) {
        const int p = int(points.size());
        const float x = float(2 * i);
        for (const XYZ& q : std::vector<XYZ>{{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}}) points.push_back(q);
        faces.push_back(i % 2 ? Corners{p, p + 3, p + 2, p + 1} : Corners{p, p + 1, p + 2, p + 3});
    }
    geometry_test::Solid solid(points, faces);
    CIntArrayID reversed;
    EXPECT_EQ(solid.faces.UnifyNormals(&solid.info, reversed), 1);
    ASSERT_EQ(reversed.GetSize(), pieces / 2);
    int n = 0;
    const int* data = reversed.GetData(n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(data[k], 2 * k) << k;  // in the order of the pieces
}

TEST(NormalUnification, FacesAroundASharedEdgeFollowTheFirstThatFindsThem) {
    // Three quads on the edge (0, 1): a fin with two wings, wound so that all of them run the
    // edge the same way 0 -> 1.
    geometry_test::Solid solid({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, -1, 0}, {0, -1, 0}, {1, 0, 1}, {0, 0, 1}},
                               {{0, 1, 2, 3}, {0, 1, 4, 5}, {0, 1, 6, 7}});
    CIntArrayID reversed;
    solid.faces.UnifyNormals(&solid.info, reversed);
    // Whatever the final turn, faces 1 and 2 now run the shared edge against face 0.
    const int first = solid.faces.ElementAt(0)->IsFaceEdge(0, 1, 1) >= 0 ? 1 : 0;
    for (int f = 1; f < 3; ++f) EXPECT_EQ(solid.faces.ElementAt(f)->IsFaceEdge(0, 1, 1) >= 0 ? 1 : 0, 1 - first) << f;
}

}  // namespace
