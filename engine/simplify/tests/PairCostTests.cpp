// Pair costs: the placement rules and the flag word they write, the point of least error
// and its refusal on flat neighbourhoods, the best point of a segment with its projective
// products, and the quality test over the faces around exactly one end, in the order a
// fresh 101-slot set gives them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Plane.h"
#include "engine/simplify/ExtObject.h"

namespace {

using XYZ = std::array<float, 3>;
using Corners = std::array<int, 3>;

// Points with the quadrics of their faces, and the faces with their point graph, as the
// set-up hands them to the pair cost.
struct Lists {
    CExtPointList points;
    C3DFaceList faces;

    Lists(const std::vector<XYZ>& at, const std::vector<Corners>& triangles, const std::vector<UINT>& flags = {}) {
        points.SetSize(int(at.size()));
        for (size_t i = 0; i < at.size(); ++i) {
            C3DExtPoint* p = points[int(i)];
            p->x = at[i][0];
            p->y = at[i][1];
            p->z = at[i][2];
            if (i < flags.size()) p->SetFlags(flags[i], 1);
        }
        faces.SetSize(int(triangles.size()), 3);
        for (size_t i = 0; i < triangles.size(); ++i)
            faces[int(i)]->SetTriangle(triangles[i][0], triangles[i][1], triangles[i][2]);
        CGeomInfo info(&faces, &points);
        faces.InitPointToFaceGraph(&info);
        for (int i = 0; i < points.GetSize(); ++i) points[i]->ComputeQuadric(i, faces, points);
    }
};

// An object that contributes only its mode word; nothing is prepared.
std::unique_ptr<C3DExtObject> withMode(UINT mode) {
    auto object = std::make_unique<C3DExtObject>();
    object->LockInitialization();
    object->SetOptimizeMode(int(mode), 0);
    return object;
}

CInitialCost pairOf(int a, int b) {
    CInitialCost pair;
    pair.a = a;
    pair.b = b;
    return pair;
}

CSymMatrix planeQuadric(double a, double b, double c, double d) {
    CSymMatrix q;
    q.ComputeErrorQuadric(C4DVector(a, b, c, d));
    return q;
}

// A point a = 0 with two faces in the plane x = z and two in z = 0: the four outer points
// lie on the border, a does not.
//          2 (0,1,0)
//   4 (-1,0,0)  0  1 (1,0,1)
//          3 (0,-1,0)
Lists kinkedFan() {
    return Lists({{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}}, {{0, 1, 2}, {0, 3, 1}, {0, 2, 4}, {0, 4, 3}},
                 {POINT_INNER_EDGE, POINT_BORDER | POINT_INNER_EDGE, POINT_BORDER | POINT_INNER_EDGE,
                  POINT_BORDER | POINT_INNER_EDGE, POINT_BORDER | POINT_INNER_EDGE});
}

// The regular octahedron: every point interior, no two faces in one plane.
Lists octahedron() {
    return Lists({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                 {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}},
                 {POINT_INNER_EDGE, POINT_INNER_EDGE, POINT_INNER_EDGE, POINT_INNER_EDGE, POINT_INNER_EDGE,
                  POINT_INNER_EDGE});
}

// A flat 3 x 3 grid of cells, its centre cell's corners interior: in the plane z = 0, where
// every cost in the plane is exactly 0, or tilted out of every axis plane, where no rounding
// is exact.
Lists grid(bool tilted) {
    std::vector<XYZ> at;
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 3; ++x) {
            if (tilted)
                at.push_back({float(x) * 0.8f + float(y) * 0.1f, float(y) * 0.7f, float(x) * 0.35f + float(y) * 0.45f});
            else
                at.push_back({float(x), float(y), 0.0f});
        }
    std::vector<Corners> faces;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const int p = y * 4 + x;
            faces.push_back({p, p + 1, p + 5});
            faces.push_back({p, p + 5, p + 4});
        }
    return Lists(at, faces);
}
Lists flatGrid() { return grid(false); }
Lists tiltedGrid() { return grid(true); }

}  // namespace

TEST(PairPlacement, FlagWordsByRuleAndMode) {
    struct Case {
        const char* what;
        Lists (*mesh)();
        UINT mode;
        int a, b;
        int flags;
    };
    const Case cases[] = {
        // The point of least error, accepted by both tests.
        {"octahedron, optimum", octahedron, OPTIMIZE_BORDER_REDUCE | OPTIMIZE_COMPACTNESS_TEST | OPTIMIZE_FLIP_TEST, 0, 2,
         PAIR_AT_OPTIMUM + 1},
        // Flat: no optimum, no segment point, equal costs everywhere: the midpoint.
        {"flat, midpoint", flatGrid, OPTIMIZE_BORDER_REDUCE, 5, 6, PAIR_AT_MIDPOINT + 1},
        // Ends only with equal costs keeps b.
        {"flat, ends only", flatGrid, OPTIMIZE_BORDER_REDUCE | OPTIMIZE_ENDS_ONLY, 5, 6, PAIR_AT_B + 1},
        // Costs 0 at a, 2 at b, 0.5 at the midpoint, no optimum, the segment point beyond b.
        {"kink, cheaper end", kinkedFan, OPTIMIZE_BORDER_REDUCE, 0, 1, PAIR_AT_A + 1},
        {"kink, ends only", kinkedFan, OPTIMIZE_BORDER_REDUCE | OPTIMIZE_ENDS_ONLY, 0, 1, PAIR_AT_A + 1},
        {"kink, ends only reversed", kinkedFan, OPTIMIZE_BORDER_REDUCE | OPTIMIZE_ENDS_ONLY, 1, 0, PAIR_AT_B + 1},
        // Protected borders: the border point stays, whichever end it is.
        {"border point b", kinkedFan, OPTIMIZE_BORDER_PROTECT, 0, 1, PAIR_AT_B + 1},
        {"border point a", kinkedFan, OPTIMIZE_BORDER_PROTECT, 1, 0, PAIR_AT_A + 1},
        // Two border points of one factor: the segment point (here t = 0, at b).
        {"two border points", kinkedFan, OPTIMIZE_BORDER_PROTECT, 1, 2, PAIR_ON_SEGMENT + 1},
        // ... but ends only skips the search.
        {"two border points, ends only", kinkedFan, OPTIMIZE_BORDER_PROTECT | OPTIMIZE_ENDS_ONLY, 1, 2, PAIR_AT_B + 1},
    };
    for (const Case& c : cases) {
        Lists lists = c.mesh();
        auto object = withMode(c.mode);
        ASSERT_EQ(object->GetOptimizeMode(), c.mode) << c.what;
        CInitialCost pair = pairOf(c.a, c.b);
        object->ComputePairCost(lists.points, lists.faces, &pair);
        EXPECT_EQ(pair.flags, c.flags) << c.what;
        // The cost is the summed quadric at the position, as float.
        CSymMatrix q(lists.points[c.a]->GetQuadric());
        q += lists.points[c.b]->GetQuadric();
        const C3DPoint at(pair.x, pair.y, pair.z);
        EXPECT_EQ(pair.cost, C3DExtObject::ComputePointCost(q, &at)) << c.what;
    }
}

TEST(PairPlacement, PositionsOfTheRules) {
    {
        // The optimum of the octahedron pair lies half way out on both axes; its cost is the
        // four faces around one end only, each at 1/3.
        Lists lists = octahedron();
        auto object = withMode(OPTIMIZE_BORDER_REDUCE);
        CInitialCost pair = pairOf(0, 2);
        object->ComputePairCost(lists.points, lists.faces, &pair);
        EXPECT_FLOAT_EQ(pair.x, 0.5f);
        EXPECT_FLOAT_EQ(pair.y, 0.5f);
        EXPECT_NEAR(pair.z, 0.0f, 1e-6);
        EXPECT_NEAR(pair.cost, 4.0f / 3.0f, 1e-5);
    }
    {
        Lists lists = kinkedFan();
        auto object = withMode(OPTIMIZE_BORDER_REDUCE);
        CInitialCost pair = pairOf(0, 1);
        object->ComputePairCost(lists.points, lists.faces, &pair);
        EXPECT_EQ(pair.x, 0.0f);
        EXPECT_EQ(pair.z, 0.0f);
        EXPECT_EQ(pair.cost, 0.0f);
    }
    {
        // The midpoint: the sum in float, halved.
        Lists lists = flatGrid();
        auto object = withMode(OPTIMIZE_BORDER_REDUCE);
        CInitialCost pair = pairOf(5, 6);
        object->ComputePairCost(lists.points, lists.faces, &pair);
        const C3DExtPoint& a = *lists.points[5];
        const C3DExtPoint& b = *lists.points[6];
        EXPECT_EQ(pair.x, float(double(a.x + b.x) * 0.5));
        EXPECT_EQ(pair.y, float(double(a.y + b.y) * 0.5));
        EXPECT_EQ(pair.z, float(double(a.z + b.z) * 0.5));
    }
}

TEST(PairPlacement, ANewCostIsGenerationZero) {
    Lists lists = octahedron();
    auto object = withMode(OPTIMIZE_BORDER_REDUCE);
    CInitialCost pair = pairOf(0, 2);
    pair.flags = 0xFFFF;
    object->ComputePairCost(lists.points, lists.faces, &pair);
    EXPECT_EQ(pair.GetGeneration(), 0);
    EXPECT_EQ(CInitialCost::NextGenerationFlags(0xFFE0 | 21, pair.flags), pair.flags) << "the generation wraps at 16 bits";
    EXPECT_EQ(CInitialCost::NextGenerationFlags(3 * 32 + 9, pair.flags), 4 * 32 + 21);
}

TEST(LeastError, OnlyAFullRankBlockGivesAPoint) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 4>> planes;
        int found;
        XYZ at;
    };
    const double t = 1.0 / std::sqrt(14.0);
    const Case cases[] = {
        {"one plane, three times", {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}}, 0, {}},
        {"a tilted plane, five times", {{t, 2 * t, 3 * t, -t}, {t, 2 * t, 3 * t, -t}, {t, 2 * t, 3 * t, -t},
                                        {t, 2 * t, 3 * t, -t}, {t, 2 * t, 3 * t, -t}}, 0, {}},
        {"two planes", {{1, 0, 0, 0}, {0, 1, 0, 0}}, 0, {}},
        {"three planes meet at (1, 2, 3)", {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}}, 1, {1, 2, 3}},
        {"four planes of a corner", {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3}, {1, 0, 0, -1}}, 1, {1, 2, 3}},
    };
    auto object = withMode(OPTIMIZE_BORDER_REDUCE);
    for (const Case& c : cases) {
        CSymMatrix q(1);
        for (const auto& p : c.planes) q += planeQuadric(p[0], p[1], p[2], p[3]);
        C3DPoint p(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(object->InverseExist(q, p), c.found) << c.what;
        if (c.found) {
            EXPECT_FLOAT_EQ(p.x, c.at[0]) << c.what;
            EXPECT_FLOAT_EQ(p.y, c.at[1]) << c.what;
            EXPECT_FLOAT_EQ(p.z, c.at[2]) << c.what;
        }
    }
}

TEST(LeastError, AFlatNeighbourhoodHasNoPointEvenWithRoundedPlanes) {
    // The face planes of a tilted flat grid differ in their last bits; the block is
    // numerically of rank 1 and its tiny determinant must not be taken for a solution.
    Lists lists = tiltedGrid();
    auto object = withMode(OPTIMIZE_BORDER_REDUCE);
    const int pairs[][2] = {{5, 6}, {5, 9}, {5, 10}, {6, 10}, {9, 10}};
    for (const auto& pr : pairs) {
        CSymMatrix q(lists.points[pr[0]]->GetQuadric());
        q += lists.points[pr[1]]->GetQuadric();
        C3DPoint p;
        EXPECT_EQ(object->InverseExist(q, p), 0) << pr[0] << "-" << pr[1];
    }
}

TEST(SegmentPoint, TheProjectiveRuleAsTheCostsAreMade) {
    auto object = withMode(OPTIMIZE_BORDER_REDUCE);
    // Q = diag(1, 1, 1, 0): the homogeneous row gives w = 0, so nothing is divided, and
    // t = (Qb·d + Qd·b) / (2 Qd·d) = b·d / d·d with d = a - b.
    CSymMatrix identity(1);
    identity[0] = identity[4] = identity[7] = 1.0;
    struct Case {
        const char* what;
        CSymMatrix q;
        XYZ a, b;
        int found;
        XYZ at;
    };
    CSymMatrix halved = identity;
    halved[9] = 2.0;  // w = 2 everywhere: both products are halved and t is unchanged
    CSymMatrix translated = identity;
    translated[3] = 1.0;  // w = x: b = (1, 0, 0) stays, d = (2, 0, 0) becomes (1, 0, 0)
    const Case cases[] = {
        {"t = 1/2", identity, {3, 0, 0}, {1, 0, 0}, 1, {2, 0, 0}},
        {"t = 1 gives a", identity, {2, 0, 0}, {1, 0, 0}, 1, {2, 0, 0}},
        {"t = 0 gives b", identity, {1, 1, 0}, {1, 0, 0}, 1, {1, 0, 0}},
        {"t below 0", identity, {-3, 0, 0}, {1, 0, 0}, 0, {}},
        {"t above 1", identity, {1.5f, 0, 0}, {1, 0, 0}, 0, {}},
        {"no quadric", CSymMatrix(1), {3, 0, 0}, {1, 0, 0}, 0, {}},
        {"divided by w = 2", halved, {3, 0, 0}, {1, 0, 0}, 1, {2, 0, 0}},
        // qb = (1 + 1, 0, 0) from b / 1; qd = (1 + 1, 0, 0) from d / 2; den = 2 (2 · 2) = 8;
        // t = (2 · 2 + 2 · 1) / 8 = 3/4; p = b + 3/4 d = (2.5, 0, 0).
        {"divided by w = x", translated, {3, 0, 0}, {1, 0, 0}, 1, {2.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        const C3DExtPoint a(c.a[0], c.a[1], c.a[2]);
        const C3DExtPoint b(c.b[0], c.b[1], c.b[2]);
        C3DPoint p(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(object->FindBestPosOnLine(c.q, a, b, p), c.found) << c.what;
        if (c.found) {
            EXPECT_FLOAT_EQ(p.x, c.at[0]) << c.what;
            EXPECT_FLOAT_EQ(p.y, c.at[1]) << c.what;
            EXPECT_FLOAT_EQ(p.z, c.at[2]) << c.what;
        } else {
            EXPECT_EQ(p.x, 9.0f) << c.what << ": no point, nothing written";
        }
    }
}

namespace {

// Six far-away triangles fill faces 0 to 5, so that the faces of the pair are 6 and 7:
// slots 96 and 11 of a 101-slot set, which hands face 7 out first.
//   face of a: a = 0 at the origin with (1, 0, 0) and (0, 1, 0)   (normal +z)
//   face of b: b = 3 at (20, 0, 0) with (21, 0, 0) and (20, 1, 0)  (normal +z)
// Moving either end to (0.7, 0.7, 0) turns a's face over (its shape stays fair) and
// leaves b's face the right way up but ten times less compact.
Lists pairOfFaces(bool faceOfAFirst, bool degenerateA = false) {
    std::vector<XYZ> at = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {20, 0, 0}, {21, 0, 0}, {20, 1, 0}};
    if (degenerateA) at[2] = {2, 0, 0};
    std::vector<Corners> faces;
    for (int i = 0; i < 6; ++i) {
        const int p = int(at.size());
        at.push_back({float(i), 0, 100});
        at.push_back({float(i) + 1, 0, 100});
        at.push_back({float(i), 1, 100});
        faces.push_back({p, p + 1, p + 2});
    }
    const Corners ofA = {0, 1, 2};
    const Corners ofB = {3, 4, 5};
    faces.push_back(faceOfAFirst ? ofA : ofB);
    faces.push_back(faceOfAFirst ? ofB : ofA);
    at.push_back({50, 50, 50});  // two points without faces
    at.push_back({60, 50, 50});
    return Lists(at, faces);
}

int qualityAt(C3DExtObject& object, Lists& lists, int a, int b, XYZ p) {
    CInitialCost pair = pairOf(a, b);
    pair.x = p[0];
    pair.y = p[1];
    pair.z = p[2];
    return object.VerifyPairQuality(lists.points, lists.faces, a, b, &pair);
}

}  // namespace

TEST(PairQuality, TestsByModeAndTheFacesInSlotOrder) {
    const UINT both = OPTIMIZE_COMPACTNESS_TEST | OPTIMIZE_FLIP_TEST;
    const int isolated = 24;
    struct Case {
        const char* what;
        bool faceOfAFirst;
        bool degenerateA;
        UINT tests;
        int a, b;
        XYZ at;
        int quality;
    };
    const Case cases[] = {
        {"no test asked", true, false, 0, 0, 3, {0.7f, 0.7f, 0}, 1},
        {"no face around", true, false, both, isolated, isolated + 1, {0.7f, 0.7f, 0}, 1},
        // Face 7 comes first: b's poor face when b's face is 7, a's flipped one otherwise.
        {"face 7 poor, face 6 flips", true, false, both, 0, 3, {0.7f, 0.7f, 0}, 2},
        {"face 7 flips, face 6 poor", false, false, both, 0, 3, {0.7f, 0.7f, 0}, 3},
        {"flip test only", true, false, OPTIMIZE_FLIP_TEST, 0, 3, {0.7f, 0.7f, 0}, 3},
        {"compactness test only", false, false, OPTIMIZE_COMPACTNESS_TEST, 0, 3, {0.7f, 0.7f, 0}, 2},
        // One face alone: 0.51 of its compactness is fair, 0.26 passes the face floor of 0.2
        // but not the floor of 0.5 of all faces together.
        {"fair shape", true, false, OPTIMIZE_COMPACTNESS_TEST, 0, isolated, {0.7f, 0.7f, 0}, 1},
        {"poor in total", true, false, OPTIMIZE_COMPACTNESS_TEST, 0, isolated, {0.6f, 0.6f, 0}, 2},
        {"unchanged", true, false, both, 0, isolated, {0, 0, 0}, 1},
        // A degenerate face around one end is poor wherever the point goes; its null normal
        // counts as turned over.
        {"degenerate face", true, true, OPTIMIZE_COMPACTNESS_TEST, 0, isolated, {0, 0, 0}, 2},
        {"degenerate face, flip test only", true, true, OPTIMIZE_FLIP_TEST, 0, isolated, {0, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        Lists lists = pairOfFaces(c.faceOfAFirst, c.degenerateA);
        auto object = withMode(OPTIMIZE_BORDER_REDUCE | c.tests);
        EXPECT_EQ(qualityAt(*object, lists, c.a, c.b, c.at), c.quality) << c.what;
    }
}

TEST(PairQuality, CollidingSlotsProbeOnAsTheSetDoes) {
    // Faces 0, 19 and 101 start at slots 0, 1 and 0 of a 101-slot set. b's faces (19, 101)
    // go in first and take slots 1 and 0; a's face 0 finds both taken and lands in slot 4.
    // Moving b up by half a unit turns face 19 over and leaves face 101 fair; a's face 0,
    // moved as far, becomes far too thin. So the answer is face 19's.
    std::vector<XYZ> at = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {20, 0, 0}, {21, 0, 0}, {20, 0.4f, 0}, {19, -1, 0}, {21, -1, 0}};
    std::vector<Corners> faces(102);
    for (int f = 0; f < 102; ++f) {
        const int p = int(at.size());
        at.push_back({float(f), 50, 50});
        at.push_back({float(f) + 1, 50, 50});
        at.push_back({float(f), 51, 50});
        faces[size_t(f)] = {p, p + 1, p + 2};
    }
    faces[0] = {0, 1, 2};
    faces[19] = {3, 4, 5};
    faces[101] = {3, 6, 7};
    Lists lists(at, faces);
    auto object = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_COMPACTNESS_TEST | OPTIMIZE_FLIP_TEST);
    EXPECT_EQ(qualityAt(*object, lists, 0, 3, {20, 0.5f, 0}), 3);
    // Each face alone, to show what the order decides between.
    auto compactOnly = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_COMPACTNESS_TEST);
    EXPECT_EQ(qualityAt(*compactOnly, lists, 0, 3, {20, 0.5f, 0}), 2);
    EXPECT_EQ(qualityAt(*object, lists, 3, 0, {20, 0.5f, 0}), 2) << "with the ends swapped face 0 goes in first";
}

TEST(PairQuality, FacesAroundBothEndsAreNotTested) {
    // Moving the octahedron pair (0, 2) far out along x = y would turn over the faces of
    // one end only; the two faces of both ends vanish and are not looked at.
    Lists lists = octahedron();
    auto object = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_COMPACTNESS_TEST | OPTIMIZE_FLIP_TEST);
    EXPECT_EQ(qualityAt(*object, lists, 0, 2, {0.5f, 0.5f, 0}), 1);
    EXPECT_EQ(qualityAt(*object, lists, 0, 2, {-2, -2, 0}), 3);
    auto compactOnly = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_COMPACTNESS_TEST);
    EXPECT_EQ(qualityAt(*compactOnly, lists, 0, 2, {-2, -2, 0}), 1);
    EXPECT_EQ(qualityAt(*compactOnly, lists, 0, 2, {50, 50, 0}), 2);
}

TEST(PairQuality, ARejectedOptimumFallsBackToTheSegmentOrTheEnds) {
    // With the flip test, an optimum that turns a face over is replaced: the flag word then
    // never names the optimum with a quality other than 1.
    Lists lists = octahedron();
    lists.points[0]->x = 0.2f;  // pull one corner in: the optimum moves out past it
    for (int i = 0; i < lists.points.GetSize(); ++i) lists.points[i]->ComputeQuadric(i, lists.faces, lists.points);
    auto object = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_FLIP_TEST | OPTIMIZE_COMPACTNESS_TEST);
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            CInitialCost pair = pairOf(a, b);
            object->ComputePairCost(lists.points, lists.faces, &pair);
            if (pair.GetPlacement() == PAIR_AT_OPTIMUM) {
                EXPECT_EQ(pair.GetQuality(), 1) << a << "-" << b;
            }
            EXPECT_EQ(pair.GetQuality(), qualityAt(*object, lists, a, b, {pair.x, pair.y, pair.z})) << a << "-" << b;
        }
}

TEST(PairPlacement, NonFiniteQuadricsStillGiveAFlagWord) {
    // Every comparison with a NaN cost fails: with ends only, b stays; otherwise the rules
    // still end in a placement and a quality, with the NaN cost for the heap to order.
    for (int element : {0, 9}) {
        Lists lists = kinkedFan();
        lists.points[1]->GetQuadric()[element] = std::nan("");
        auto endsOnly = withMode(OPTIMIZE_BORDER_REDUCE | OPTIMIZE_ENDS_ONLY);
        CInitialCost pair = pairOf(0, 1);
        endsOnly->ComputePairCost(lists.points, lists.faces, &pair);
        EXPECT_EQ(pair.flags, PAIR_AT_B + 1) << element;
        EXPECT_TRUE(std::isnan(pair.cost)) << element;
        for (UINT mode : {UINT(OPTIMIZE_BORDER_REDUCE), UINT(OPTIMIZE_BORDER_PROTECT | OPTIMIZE_COMPACTNESS_TEST | OPTIMIZE_FLIP_TEST)}) {
            auto object = withMode(mode);
            object->ComputePairCost(lists.points, lists.faces, &pair);
            EXPECT_GE(pair.GetPlacement(), PAIR_AT_A) << element;
            EXPECT_LE(pair.GetPlacement(), PAIR_AT_OPTIMUM) << element;
            EXPECT_GE(pair.GetQuality(), 1) << element;
        }
    }
}
