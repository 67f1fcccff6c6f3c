// Preparation of the points: border marks and move factors, cleaning of bad input, point
// quadrics of coplanar faces, constraint planes along protected borders and normal breaks,
// texture seams gathered over several channels, and the symmetry map by axis.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/simplify/tests/ExtObjectFixtures.h"

namespace {

using engine_test::addSpecNormals;
using engine_test::addUVW;
using engine_test::Corners;
using engine_test::flagsOf;
using engine_test::makeGrid;
using engine_test::makeObject;
using engine_test::makeSquare;
using engine_test::XYZ;

// The object's refreshes wait, so that each stage runs only when a test calls it.
void hold(C3DExtObject& object) { object.LockInitialization(); }

void setOption(C3DExtObject& object, UINT bit, int on) {
    object.SetOptimizeMode(OPTIMIZER_OPTION, static_cast<_OPTIMIZE_MODE>(bit), on);
}

float costAt(C3DExtObject& object, int point, float x, float y, float z) {
    const C3DPoint at(x, y, z);
    return C3DExtObject::ComputePointCost(object.GetPointList()->ElementAt(point)->GetQuadric(), &at);
}

// Every point of the object quadric-ed from the faces as they are.
void computeQuadrics(C3DExtObject& object) { object.InitPointsQuadric(*object.GetInitialFaceList()); }

TEST(BorderMarks, MoveFactorsFollowTheEdgesAtEachPoint) {
    struct Case {
        const char* mesh;
        std::vector<XYZ> points;
        std::vector<Corners> faces;
        UINT staleFlags;  // carried by every point before the preparation
        std::vector<int> factors;
    };
    const std::vector<XYZ> tetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Case cases[] = {
        {"one triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, 0, {3, 3, 3}},
        {"two-triangle square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, 0, {2, 3, 2, 3}},
        {"closed tetrahedron", tetra, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, 0, {1, 1, 1, 1}},
        {"triangle read with inner-edge marks", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, POINT_INNER_EDGE,
         {3, 3, 3}},
        {"tetrahedron read with border marks", tetra, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}}, POINT_BORDER,
         {1, 1, 1, 1}},
        {"three triangles on one edge", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
         {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, 0, {2, 2, 3, 3, 3}},
        {"a triangle given twice", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 2}}, 0, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        auto object = makeObject(c.points, c.faces);
        hold(*object);
        object->GetPointList()->SetPointsFlags(c.staleFlags, 1);
        EXPECT_EQ(object->CleanAndPrepareObject(), 1);
        EXPECT_TRUE(object->GetExtFlag(C3DExtObject::EXT_OBJECT_PREPARED)) << c.mesh;
        for (size_t i = 0; i < c.factors.size(); ++i)
            EXPECT_EQ(C3DExtObject::GetPointMoveFactor(object->GetPointList()->ElementAt(int(i))), c.factors[i])
                << c.mesh << ", point " << i;
    }
}

TEST(BorderMarks, TheSameAsTheEdgeGraphGives) {
    // A tangle of polygons over few points: edges of one, two and many faces, repeated
    // corners, sides in both directions.
    std::vector<XYZ> points;
    for (int i = 0; i < 40; ++i) points.push_back({float(i % 7), float(i / 7), float((i * 5) % 3)});
    std::vector<Corners> faces;
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int f = 0; f < 120; ++f) {
        Corners corners;
        const int n = 3 + next(3);
        for (int k = 0; k < n; ++k) corners.push_back(next(40));
        faces.push_back(corners);
    }
    auto object = makeObject(points, faces);
    hold(*object);
    object->CleanAndPrepareObject();

    CExtPointList& marked = *object->GetPointList();
    C3DPointList walked;
    walked = static_cast<const CPointList&>(marked);
    walked.SetPointsFlags(POINT_BORDER | POINT_INNER_EDGE, 0);
    C3DFaceList& cleaned = *object->GetInitialFaceList();
    CGeomInfo lists(&cleaned, &walked);
    cleaned.InitEdgeToFaceGraph(&lists);
    walked.SetBorderPointsStatus(cleaned.GetEdgeGraph());
    cleaned.DeleteEdgeToFaceGraph();
    int borders = 0;
    for (int p = 0; p < marked.GetSize(); ++p) {
        EXPECT_EQ(marked.ElementAt(p)->GetFlags() & 6u, walked.ElementAt(p)->GetFlags() & 6u) << p;
        borders += marked.ElementAt(p)->IsFlagSet(POINT_BORDER);
    }
    EXPECT_GT(borders, 0);
}

TEST(BorderMarks, PreparationCleansTheInputAndNotesTriangles) {
    // Point 4 is used by no face, face 2 repeats a corner and face 3 holds four corners.
    auto object = makeObject({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}, {2, 1, 0}},
                             {{0, 1, 2}, {0, 2, 3}, {1, 1, 2}, {1, 5, 6, 2}});
    hold(*object);
    object->CleanAndPrepareObject();
    EXPECT_EQ(object->GetPointList()->GetSize(), 6);
    EXPECT_EQ(object->GetInitialFaceList()->GetSize(), 3);
    EXPECT_FALSE(object->GetExtFlag(C3DExtObject::EXT_ALL_TRIANGLES));
    EXPECT_EQ(object->GetFaceList(), object->GetInitialFaceList());

    auto triangles = makeSquare();
    hold(*triangles);
    triangles->CleanAndPrepareObject();
    EXPECT_TRUE(triangles->GetExtFlag(C3DExtObject::EXT_ALL_TRIANGLES));
}

TEST(BorderMarks, AnEmptyObjectIsPreparedWithoutLists) {
    C3DExtObject object;
    hold(object);
    EXPECT_EQ(object.CleanAndPrepareObject(), 1);
    EXPECT_TRUE(object.GetExtFlag(C3DExtObject::EXT_OBJECT_PREPARED));
}

TEST(PointQuadrics, CoplanarFacesAddTheirPlaneOncePerFace) {
    // The centre of a 2 x 2 grid lies in six triangles of the plane z = 0.
    auto object = makeGrid(2);
    hold(*object);
    computeQuadrics(*object);
    const CSymMatrix& centre = object->GetPointList()->ElementAt(4)->GetQuadric();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(centre[i], i == 7 ? 6.0 : 0.0) << "value " << i;
    EXPECT_EQ(costAt(*object, 4, 0.3f, 7.0f, 0.5f), 1.5f);
    // The corners of the grid lie in one triangle, or in two along the diagonal.
    EXPECT_EQ(object->GetPointList()->ElementAt(2)->GetQuadric()[7], 1.0);
    EXPECT_EQ(object->GetPointList()->ElementAt(8)->GetQuadric()[7], 2.0);
}

TEST(PointQuadrics, BadFacesAndCoordinatesCostNoCrash) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Face 1 names a point beyond the list; point 3 has no number.
    auto object = makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 1}}, {{0, 1, 2}, {0, 1, 9}, {1, 3, 2}});
    hold(*object);
    computeQuadrics(*object);
    EXPECT_EQ(object->GetPointList()->ElementAt(0)->GetQuadric()[7], 1.0);
    EXPECT_TRUE(std::isnan(object->GetPointList()->ElementAt(3)->GetQuadric()[0]));
}

TEST(ConstraintPlanes, StraightBorderHoldsItsPointsOnTheLine) {
    // Point 1 = (1, 0) lies on the border y = 0 of a flat 2 x 2 grid, between two border
    // edges; each adds the plane y = 0 standing on its face.
    struct Case {
        UINT border;
        float offLine;  // cost half a unit off the line, in the plane
    };
    const Case cases[] = {{OPTIMIZE_BORDER_PROTECT, 0.5f}, {OPTIMIZE_BORDER_REDUCE, 0.0f}};
    for (const Case& c : cases) {
        auto object = makeGrid(2);
        hold(*object);
        setOption(*object, c.border, 1);
        object->CleanAndPrepareObject();
        computeQuadrics(*object);
        object->InitConstraints(*object->GetInitialFaceList());
        for (float t : {-1.0f, 0.3f, 1.0f, 2.5f}) EXPECT_EQ(costAt(*object, 1, t, 0.0f, 0.0f), 0.0f) << t;
        EXPECT_EQ(costAt(*object, 1, 1.0f, 0.5f, 0.0f), c.offLine) << c.border;
        if (c.offLine > 0) {
            EXPECT_GT(costAt(*object, 1, 1.0f, 1.0f, 0.0f), c.offLine);
        }
    }
}

TEST(ConstraintPlanes, AClosedMeshGetsNoBorderPlane) {
    auto object = makeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
    hold(*object);
    setOption(*object, OPTIMIZE_BORDER_PROTECT, 1);
    object->CleanAndPrepareObject();
    computeQuadrics(*object);
    std::vector<CSymMatrix> before;
    for (int i = 0; i < 4; ++i) before.push_back(object->GetPointList()->ElementAt(i)->GetQuadric());
    object->InitConstraints(*object->GetInitialFaceList());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(object->GetPointList()->ElementAt(i)->GetQuadric() == before[size_t(i)]) << i;
}

TEST(ConstraintPlanes, AnEdgeBetweenTwoNormalBreakPointsIsHeld) {
    // Over a 3 x 3 grid the cells of the first column use one normal and the others a normal
    // 45 degrees away: the normals break along x = 1 (points 1, 5, 9, 13), and each edge
    // between two of those points is held by the plane x = 1. The set-up marks the break
    // itself before it holds it.
    auto object = makeGrid(3);
    CSpecNormalChannel* normals = new CSpecNormalChannel;
    C3DVectorList& vectors = *normals->GetNormalVectorList();
    vectors.SetSize(2);
    *vectors[0] = C3DVector(0.0f, 0.0f, 1.0f);
    *vectors[1] = C3DVector(0.70710678f, 0.0f, 0.70710678f);
    std::vector<Corners> normalFaces;
    for (int cell = 0; cell < 9; ++cell) {
        const int v = cell % 3 == 0 ? 0 : 1;
        normalFaces.push_back({v, v, v});
        normalFaces.push_back({v, v, v});
    }
    geometry_test::buildFaces(*normals->GetNormalFaceList(), normalFaces);
    object->AddChannel(normals);
    hold(*object);
    setOption(*object, OPTIMIZE_BORDER_REDUCE, 1);
    setOption(*object, OPTIMIZE_KEEP_NORMALS, 1);
    ASSERT_EQ(object->GetOptimizeMode() & OPTIMIZE_NORMAL_MODES, UINT(OPTIMIZE_NORMAL_PROTECT));
    object->CleanAndPrepareObject();
    computeQuadrics(*object);
    object->InitConstraints(*object->GetInitialFaceList());
    for (int p : {1, 5, 9, 13}) EXPECT_TRUE(flagsOf(*object, p) & POINT_NORMAL_BREAK) << p;
    EXPECT_FALSE(flagsOf(*object, 6) & POINT_NORMAL_BREAK);
    // Point 5 = (1, 1) ends two held edges, point 1 = (1, 0) one; point 6 = (2, 1) none.
    EXPECT_EQ(costAt(*object, 5, 1.5f, 1.0f, 0.0f), 0.5f);
    EXPECT_EQ(costAt(*object, 1, 1.5f, 0.0f, 0.0f), 0.25f);
    EXPECT_EQ(costAt(*object, 5, 1.0f, 1.7f, 0.0f), 0.0f);
    EXPECT_EQ(costAt(*object, 6, 2.5f, 1.0f, 0.0f), 0.0f);

    // Reduced normal breaks need no plane.
    setOption(*object, OPTIMIZE_NORMAL_REDUCE, 1);
    computeQuadrics(*object);
    object->InitConstraints(*object->GetInitialFaceList());
    EXPECT_EQ(costAt(*object, 5, 1.5f, 1.0f, 0.0f), 0.0f);
}

TEST(SeamMarks, ASeamOfAnyTextureChannelMarksThePoint) {
    // Over the square, one channel shares a texture point per mesh point; the other splits
    // point 0 between its two faces.
    const std::vector<engine_test::UVW> shared = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<Corners> sharedFaces = {{0, 1, 2}, {0, 2, 3}};
    const std::vector<engine_test::UVW> split = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0, 0}};
    const std::vector<Corners> splitFaces = {{0, 1, 2}, {4, 2, 3}};
    for (int seamFirst : {0, 1}) {
        auto object = makeSquare();
        if (seamFirst) addUVW(*object, split, splitFaces);
        addUVW(*object, shared, sharedFaces);
        if (!seamFirst) addUVW(*object, split, splitFaces);
        hold(*object);
        setOption(*object, OPTIMIZE_KEEP_UVW, 1);
        ASSERT_TRUE(object->GetOptimizeMode() & OPTIMIZE_FREEZE_UV_SEAMS);
        object->InitUVWFlags();
        EXPECT_TRUE(flagsOf(*object, 0) & POINT_UV_SEAM) << seamFirst;
        for (int p : {1, 2, 3}) EXPECT_FALSE(flagsOf(*object, p) & POINT_UV_SEAM) << seamFirst << ", point " << p;
        EXPECT_TRUE(object->GetExtFlag(C3DExtObject::EXT_UV_SEAMS_MARKED));

        // Marked once per state bit.
        object->GetPointList()->ElementAt(0)->SetFlag(POINT_UV_SEAM, 0);
        object->InitUVWFlags();
        EXPECT_FALSE(flagsOf(*object, 0) & POINT_UV_SEAM);
    }
}

// A strip of two squares folded about the plane through its middle row: rows at 0, 1 and
// 2 along the mirrored axis (points 0-1, 2-3, 4-5), the middle row on the plane, each half
// triangulated as the mirror of the other.
std::unique_ptr<C3DExtObject> makeMirroredStrip(int axis) {
    std::vector<XYZ> points;
    for (float level : {0.0f, 1.0f, 2.0f})
        for (float side : {0.0f, 1.0f}) {
            XYZ p{};
            p[size_t(axis)] = level;
            p[size_t((axis + 1) % 3)] = side;
            p[size_t((axis + 2) % 3)] = level == 1.0f ? 1.0f : 0.0f;
            points.push_back(p);
        }
    return makeObject(points, {{0, 1, 3}, {0, 3, 2}, {4, 5, 3}, {4, 3, 2}});
}

TEST(SymmetryMap, TheMapMirrorsAcrossThePlaneOfItsBit) {
    struct Case {
        UINT bit;
        int axis;
    };
    const Case cases[] = {{OPTIMIZE_SYMMETRY_XY, 2}, {OPTIMIZE_SYMMETRY_XZ, 1}, {OPTIMIZE_SYMMETRY_YZ, 0}};
    const int mirrors[] = {4, 5, 2, 3, 0, 1};
    for (const Case& c : cases) {
        auto object = makeMirroredStrip(c.axis);
        hold(*object);
        setOption(*object, c.bit, 1);
        object->SetSymetryTolerance(0.01f);
        object->InitSymetryMap();
        const C3DPointSymetryMap* map = object->GetSymetryMap();
        ASSERT_NE(map, nullptr) << c.bit;
        for (int p = 0; p < 6; ++p) {
            int mirror = -1;
            EXPECT_TRUE(map->Find(p, mirror)) << c.bit << ", point " << p;
            EXPECT_EQ(mirror, mirrors[p]) << c.bit << ", point " << p;
        }
        // Every edge has its mirror, the middle one being its own.
        EXPECT_EQ(object->GetSymetricPairsNumber(), 9u) << c.bit;

        setOption(*object, OPTIMIZE_SYMMETRY_ALL, 0);
        object->InitSymetryMap();
        EXPECT_EQ(object->GetSymetryMap(), nullptr) << c.bit;
        EXPECT_EQ(object->GetSymetricPairsNumber(), 0u);
    }
}

TEST(SymmetryMap, ThePairCountLeavesAGraphItFoundInPlace) {
    auto object = makeMirroredStrip(2);
    hold(*object);
    setOption(*object, OPTIMIZE_SYMMETRY_XY, 1);
    CGeomInfo lists(object->GetInitialFaceList(), object->GetPointList());
    object->GetInitialFaceList()->InitPointToFaceGraph(&lists);
    object->GetSymetricPairsNumber();
    EXPECT_TRUE(object->GetInitialFaceList()->IsPointToFaceGraphBuilt());

    auto fresh = makeMirroredStrip(2);
    hold(*fresh);
    setOption(*fresh, OPTIMIZE_SYMMETRY_XY, 1);
    fresh->GetSymetricPairsNumber();
    EXPECT_FALSE(fresh->GetInitialFaceList()->IsPointToFaceGraphBuilt());
}

}  // namespace
