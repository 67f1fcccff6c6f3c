// Normal unification: consistent winding across shared edges, each connected piece turned
// outwards by its face nearest a side of the box, and the list of the faces whose winding
// changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "3d/geometry/FaceGraph.h"
#include "tools/foundation/ElementArray.h"
#include "tools/foundation/HashMap.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;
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

// The walk written plainly with the hash containers it is specified on: pending faces taken
// from the set's first slot, the faces along an edge from the graph query. The faces it
// reports, in their order, are what the walk must report.
std::vector<int> plainUnification(geometry_test::Solid& solid) {
    C3DFaceList& faces = solid.faces;
    const int count = faces.GetSize();
    faces.InitPointToFaceGraph(&solid.info);
    C3DPoint min, max;
    solid.points.GetBoundingBox(min, max, 0, 1);
    const float diagonal = float(C3DVector(min, max).Length());
    CHashTable<int> done(NextPrime(UINT(count)));
    CHashTable<int> pending(101);
    CFaceGraphHelper helper;
    std::vector<int> output;
    for (int seed = 0; seed < count && int(done.GetCount()) < count; ++seed) {
        if (done.IsFound(seed)) continue;
        float distance[6];
        int nearest[6];
        std::fill(distance, distance + 6, diagonal);
        std::fill(nearest, nearest + 6, seed);
        std::vector<int> component{seed + 1};
        auto process = [&](int f) {
            done.Insert(f);
            C3DPoint c;
            faces.ElementAt(f)->GetCenter(solid.info, c);
            const float d[6] = {c.x - min.x, c.y - min.y, c.z - min.z, max.x - c.x, max.y - c.y, max.z - c.z};
            for (int k = 0; k < 6; ++k)
                if (d[k] < distance[k]) {
                    distance[k] = d[k];
                    nearest[k] = f;
                }
            const Corners corners = cornersOf(faces.ElementAt(f));
            for (size_t k = 0; k < corners.size(); ++k) {
                const int a = corners[k], b = corners[(k + 1) % corners.size()];
                int n = 0;
                const int* along = faces.GetFacesConnectedToPoints(helper, a, b, CONNECTION_BOTH, n);
                for (int j = 0; j < n; ++j) {
                    const int g = along[j];
                    if (done.IsFound(g) || pending.IsFound(g)) continue;
                    pending.Insert(g);
                    if (faces.ElementAt(g)->IsFaceEdge(a, b, 1) >= 0) {
                        faces.ElementAt(g)->Flip();
                        component.push_back(-1 - g);
                    } else {
                        component.push_back(g + 1);
                    }
                }
            }
        };
        process(seed);
        while (pending.GetCount() > 0) {
            UINT pos = pending.GetFirst();
            const int f = pending.GetNext(pos);
            pending.Remove(f);
            if (!done.IsFound(f)) process(f);
        }
        int best = 0;
        for (int k = 1; k < 6; ++k)
            if (distance[k] < distance[best]) best = k;
        C3DVector normal;
        faces.ElementAt(nearest[best])->GetNormal(&solid.info, normal);
        const C3DVector directions[6] = {C3DVector(-1.0f, 0.0f, 0.0f), C3DVector(0.0f, -1.0f, 0.0f), C3DVector(0.0f, 0.0f, -1.0f),
                                         C3DVector(1.0f, 0.0f, 0.0f),  C3DVector(0.0f, 1.0f, 0.0f),  C3DVector(0.0f, 0.0f, 1.0f)};
        const bool outward = normal * directions[best] >= 0.0;
        for (int entry : component) {
            const int face = entry < 0 ? -1 - entry : entry - 1;
            if (outward) {
                if (entry < 0) output.push_back(face);
            } else {
                faces.ElementAt(face)->Flip();
                if (entry > 0) output.push_back(face);
            }
        }
    }
    return output;
}

TEST(NormalUnification, ReportsInTheOrderOfTheSpecifiedWalk) {
    // Spheres and a strip of separate quads with faces turned at random: the reported faces,
    // in their order, and the windings left behind match the plain walk. Large spheres grow
    // the pending set past its first size.
    std::mt19937 random(11);
    for (const auto& size : std::vector<std::pair<int, int>>{{6, 8}, {24, 40}, {60, 90}}) {
        const geometry_test::SphereTables sphere = geometry_test::sphere(size.first, size.second);
        std::vector<Corners> faces = sphere.faces;
        for (Corners& c : faces)
            if (random() % 3 == 0) c = reversedCorners(c);
        geometry_test::Solid walked(sphere.points, faces);
        geometry_test::Solid plain(sphere.points, faces);
        CIntArrayID reversed;
        walked.faces.UnifyNormals(&walked.info, reversed);
        int n = 0;
        const int* data = reversed.GetData(n);
        EXPECT_EQ(std::vector<int>(data, data + n), plainUnification(plain)) << size.first << " rings";
        for (int i = 0; i < walked.faces.GetSize(); ++i)
            ASSERT_EQ(cornersOf(walked.faces.ElementAt(i)), cornersOf(plain.faces.ElementAt(i))) << i;
    }
}

}  // namespace
