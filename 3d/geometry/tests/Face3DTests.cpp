// Geometry faces: Newell normals, convexity, the plane-frame projection, compactness, the
// face record, and ear clipping that keeps every triangle inside the polygon and in its
// winding, degenerate corners included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/geometry/Face3D.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::Bytes;

// Runs single polygons through the face queries and the triangulation, and compares the results
// with values worked out by hand. A test builds a fixture from corner positions, asks face 0
// through the fixture's info, and reads triangles back from a second list that the info names as
// destination. Source and destination are separate lists, so the polygon stays intact while its
// triangles are checked against it. Many output variables start with values such as 7 or 9, so a
// call that leaves its result alone can be told from one that writes it.
struct XYZ { float x, y, z; };

// One polygon: its points, and a face list holding it as face 0 with corners 0..n-1 (or
// the given corners).
class PolygonFixture {
public:
    // An empty index list stands for 0..n-1. Passing indices lets a test repeat a corner or name a
    // point that does not exist, since they are stored without a range check here.
    explicit PolygonFixture(const std::vector<XYZ>& corners, std::vector<int> indices = {}) {
        // The points must exist before the loop writes through them, and the same holds for the
        // face and its corners below.
        points.SetSize(static_cast<int>(corners.size()));
        for (size_t i = 0; i < corners.size(); ++i) *points[int(i)] = C3DVector(corners[i].x, corners[i].y, corners[i].z);
        if (indices.empty())
            for (size_t i = 0; i < corners.size(); ++i) indices.push_back(int(i));
        faces.SetSize(1, static_cast<int>(indices.size()));
        C3DFace* face = faces.ElementAt(0);
        face->SetSize(static_cast<int>(indices.size()));
        for (size_t k = 0; k < indices.size(); ++k) face->SetAt(int(k), indices[k]);
        // The info is given the addresses of this object's own lists, so it is meant to be used
        // through the fixture that owns them and not after that fixture is gone.
        info = CGeomInfo(&faces, &points);
        // The second list is where Triangulate writes. It starts empty, so its size afterwards
        // shows what a call produced.
        info.SetFaceList(&faces, &triangles);
    }
    C3DFace* Face() { return faces.ElementAt(0); }

    C3DPointList points;
    C3DFaceList faces;
    C3DFaceList triangles;
    CGeomInfo info;
};

std::vector<int> cornersOf(C3DFace* face) {
    std::vector<int> corners;
    for (int k = 0; k < face->GetSize(); ++k) corners.push_back(face->GetAt(k));
    return corners;
}

// The length of the product is twice the area of triangle a, b, c, and its direction follows the
// order of the corners. Swapping b and c flips the sign, which the winding checks depend on.
C3DVector cross(const C3DPoint& a, const C3DPoint& b, const C3DPoint& c) {
    return C3DVector(a, b) ^ C3DVector(a, c);
}

// Polygons in the plane z = 0, counter-clockwise seen from +z.
const std::vector<XYZ> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Area 3, with its one reflex corner at (1, 1).
const std::vector<XYZ> kLShape = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

TEST(Face3D, NormalIsNewellsAndFollowsTheWinding) {
    struct Case { std::vector<XYZ> corners; float x, y, z; };
    const Case cases[] = {
        {kSquare, 0, 0, 1},
        {{{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 0, 0, -1},  // clockwise
        {kLShape, 0, 0, 1},
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, -1, 0, 0},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0, 0, 0},  // zero area: the zero vector
    };
    for (const Case& c : cases) {
        PolygonFixture polygon(c.corners);
        // Starting from 7s shows that the collinear case really writes a zero vector and does not
        // just leave the argument alone.
        C3DVector normal(7.0f, 7.0f, 7.0f);
        polygon.Face()->GetNormal(&polygon.info, normal);
        EXPECT_NEAR(normal.x, c.x, 1e-6f);
        EXPECT_NEAR(normal.y, c.y, 1e-6f);
        EXPECT_NEAR(normal.z, c.z, 1e-6f);
    }
    // Two corners are too few for a normal, and here the argument keeps its old value, unlike
    // three collinear corners, which set it to zero. Callers have to initialise the vector
    // themselves.
    PolygonFixture segment({{0, 0, 0}, {1, 0, 0}});
    C3DVector untouched(7.0f, 8.0f, 9.0f);
    segment.Face()->GetNormal(&segment.info, untouched);
    EXPECT_EQ(untouched, C3DVector(7.0f, 8.0f, 9.0f));
}

TEST(Face3D, Convexity) {
    struct Case { const char* name; std::vector<XYZ> corners; int convex; };
    // The turns of the dart at its last three corners and back at the first are 4, 1, -2 and 1, so
    // the sign change at (1, 1) makes it concave. In the collinear case the first turn is 0 and
    // must not settle the answer. The clockwise square turns negative at each corner and is still
    // convex: what counts is that the signs agree.
    const Case cases[] = {
        {"square", kSquare, 1},
        {"L shape", kLShape, 0},
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1},
        {"first three collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, 1},
        {"dart", {{0, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 1, 0}}, 0},
        {"clockwise square", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        PolygonFixture polygon(c.corners);
        EXPECT_EQ(polygon.Face()->IsConvex(&polygon.info), c.convex) << c.name;
    }
}

TEST(Face3D, PlaneFrameCoordinates) {
    // A square standing in the plane x = 1, seen from +x counter-clockwise.
    PolygonFixture polygon({{1, 0, 0}, {1, 2, 0}, {1, 2, 2}, {1, 0, 2}});
    C2DPointList flat;
    polygon.Face()->Get2DCoordinates(&polygon.info, flat);
    ASSERT_EQ(flat.GetSize(), 4);
    // For this square the expected pair is just (y, z): corner 2 at (1, 2, 2) lands on (2, 2).
    // Lengths and winding are both kept.
    const float expected[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(flat[k]->x, expected[k][0], 1e-6f) << k;
        EXPECT_NEAR(flat[k]->y, expected[k][1], 1e-6f) << k;
    }
    PolygonFixture square(kSquare);
    // The list still holds the larger square, whose corner 2 was (2, 2). Reading (1, 1) now shows
    // that the call replaces old contents.
    square.Face()->Get2DCoordinates(&square.info, flat);
    EXPECT_NEAR(flat[2]->x, 1.0f, 1e-6f);
    EXPECT_NEAR(flat[2]->y, 1.0f, 1e-6f);
}

TEST(Face3D, CompactnessPlaneAndCentre) {
    // The height of an equilateral triangle of side 1, which is the shape that scores 1.
    const float h = std::sqrt(3.0f) / 2.0f;
    struct Case { std::vector<XYZ> corners; float factor; };
    // For the right triangle the area is 0.5 and the squared sides add up to 1 + 1 + 2 = 4, giving
    // about 0.866. The three equal points have no side length to divide by, and still the answer
    // is 0.
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0.5f, h, 0}}, 1.0f},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0.0f},
        {{{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 0.0f},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, static_cast<float>(6.928203230275509 * 0.5 / 4.0)},
    };
    for (const Case& c : cases) {
        PolygonFixture polygon(c.corners);
        EXPECT_NEAR(polygon.Face()->GetCompacityFactor(&polygon.info), c.factor, 1e-6f);
    }

    PolygonFixture raised({{0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}});
    const C4DVector plane = raised.Face()->GetPlane(&raised.info);
    EXPECT_DOUBLE_EQ(plane.c, 1.0);
    // A point lies on the plane when a x + b y + c z + d is 0; with z = 2 and c = 1 that makes d =
    // -2.
    EXPECT_DOUBLE_EQ(plane.d, -2.0);
    EXPECT_EQ(raised.Face()->IsPlane(&raised.info), 1);
    // Starts away from zero so that a sum added onto the incoming value would show up.
    C3DPoint centre(9.0f, 9.0f, 9.0f);
    raised.Face()->GetCenter(raised.info, centre);
    EXPECT_EQ(centre, C3DPoint(1.0f, 1.0f, 2.0f));
    C4DPoint generic;
    raised.Face()->GetCenter(raised.info, generic);
    EXPECT_EQ(generic.GetCount(), 3);
    EXPECT_EQ(generic[2], 2.0f);
}

TEST(Face3D, CornersOutsideThePointListAreNotRead) {
    // The valid indices are 0 to 3, so corner 9 spoils the whole face: the normal stays unwritten,
    // no triangle comes out and the compactness is 0, even though the first three corners are
    // fine.
    PolygonFixture polygon(kSquare, {0, 1, 2, 9});
    C3DVector normal(7.0f, 7.0f, 7.0f);
    polygon.Face()->GetNormal(&polygon.info, normal);
    EXPECT_EQ(normal, C3DVector(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(polygon.Face()->Triangulate(&polygon.info, 0, -1), 0);
    EXPECT_EQ(polygon.triangles.GetSize(), 0);
    EXPECT_EQ(polygon.Face()->GetCompacityFactor(&polygon.info), 0.0f);
}

TEST(Face3D, CopiesTakeMaterialFlagsAndBagButNotCorners) {
    PolygonFixture polygon(kSquare);
    C3DFace* face = polygon.Face();
    face->SetMaterialID(7);
    face->SetFlags(FACE_HIDDEN, 1);
    face->GetCustomData(1)->SetUInt('FAOI', 3);
    // Two blank faces: element 0 receives the copies, and element 1 serves later as a source
    // without a bag.
    polygon.triangles.SetSize(2, 3);
    C3DFace* target = polygon.triangles.ElementAt(0);
    target->SetTriangle(4, 5, 6);
    *target = *face;
    EXPECT_EQ(target->GetMaterialID(), 7u);
    EXPECT_EQ(target->GetFlags(0xFFFFFFFF), UINT(FACE_HIDDEN));
    UINT saved = 0;
    ASSERT_NE(target->GetCustomData(0), nullptr);
    EXPECT_TRUE(target->GetCustomData(0)->GetUInt('FAOI', saved));
    EXPECT_EQ(saved, 3u);
    EXPECT_EQ(cornersOf(target), (std::vector<int>{4, 5, 6}));

    // A face without a bag leaves the target's bag as it is.
    C3DFace* other = polygon.triangles.ElementAt(1);
    other->SetMaterialID(2);
    // CFace's assignment is virtual, so going through base references still reaches the operator
    // of the object's own class.
    static_cast<CFace&>(*polygon.triangles.ElementAt(0)) = static_cast<const CFace&>(*other);
    target = polygon.triangles.ElementAt(0);
    EXPECT_EQ(target->GetMaterialID(), 2u);
    EXPECT_NE(target->GetCustomData(0), nullptr);

    face->SetInvalidFlag(1);
    // The mask 3 looks at the two lowest bits. FACE_HIDDEN is bit 4, so it does not disturb this
    // check or the one after clearing.
    EXPECT_EQ(face->GetFlags(3), UINT(FACE_INVALID));
    face->SetInvalidFlag(0);
    EXPECT_EQ(face->GetFlags(3), 0u);
}

TEST(Face3D, RecordIsFlagsThenMaterial) {
    PolygonFixture polygon(kSquare);
    C3DFace* face = polygon.Face();
    face->SetFlags(FACE_HIDDEN | 0x200000, 1);
    face->SetMaterialID(0x01020304);
    Bytes expected;
    // FACE_HIDDEN is 4, so the flag word is 0x200000 + 4. The corners are not part of the record,
    // which is eight bytes long.
    expected.u32(0x200004).u32(0x01020304);
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { face->Serialize(ar); }), expected.vec());
    polygon.triangles.SetSize(1, 3);
    C3DFace* loaded = polygon.triangles.ElementAt(0);
    geometry_test::loadBytes(expected.vec(), [&](CArchive& ar) { loaded->Serialize(ar); });
    EXPECT_EQ(loaded->GetFlags(0xFFFFFFFF), 0x200004u);
    EXPECT_EQ(loaded->GetMaterialID(), 0x01020304u);
    EXPECT_EQ(geometry_test::loadError(expected.cut(2), [&](CArchive& ar) { loaded->Serialize(ar); }),
              CArchiveException::endOfFile);
}

// ---------------------------------------------------------------- triangulation

// Every triangle keeps the polygon's winding (its normal agrees with the face's), and
// together they cover exactly the polygon's area: none reaches outside it. Where corners
// lie on one line a triangle may come out flat, but never turned over.
void expectCoversPolygon(PolygonFixture& polygon, int triangles, bool flatAllowed = false) {
    C3DVector normal;
    polygon.Face()->GetNormal(&polygon.info, normal);
    // Twice the polygon's area, from the unnormalised Newell sum.
    double area2 = 0.0;
    const int n = polygon.Face()->GetSize();
    for (int k = 0; k < n; ++k) {
        const C3DPoint& a = *polygon.points[polygon.Face()->GetAt(k)];
        const C3DPoint& b = *polygon.points[polygon.Face()->GetAt((k + 1) % n)];
        const C3DPoint origin = *polygon.points[polygon.Face()->GetAt(0)];
        // A fan from corner 0. Where it sweeps outside a concave polygon the term turns negative
        // and cancels the excess, so the sum holds for concave shapes too. The L shape gives 2 + 1
        // + 1 + 2 = 6, twice its area of 3.
        area2 += cross(origin, a, b) * normal;
    }
    // A failed ASSERT leaves this helper and not the calling test; it also keeps the loop below
    // from indexing past the list.
    ASSERT_EQ(polygon.triangles.GetSize(), triangles);
    double sum2 = 0.0;
    for (int t = 0; t < triangles; ++t) {
        const std::vector<int> c = cornersOf(polygon.triangles.ElementAt(t));
        ASSERT_EQ(c.size(), 3u);
        // The normal has length 1, so the product is twice the triangle's area, negative if the
        // triangle is turned over.
        const double signed2 = cross(*polygon.points[c[0]], *polygon.points[c[1]], *polygon.points[c[2]]) * normal;
        if (flatAllowed)
            EXPECT_GE(signed2, 0.0) << "triangle " << t << " turns the other way";
        else
            EXPECT_GT(signed2, 0.0) << "triangle " << t << " turns the other way or is flat";
        sum2 += signed2;
    }
    EXPECT_NEAR(sum2, area2, 1e-4);
}

TEST(Face3D, TriangulatesASquareIntoTwoTriangles) {
    PolygonFixture square(kSquare);
    C3DFace* face = square.Face();
    face->SetMaterialID(5);
    face->SetFlags(FACE_HIDDEN, 1);
    // With -1 as the place, Triangulate sizes the destination list itself; a value from 0 up is
    // the first slot to write, as TriangulatesIntoAGivenPlace shows.
    EXPECT_EQ(face->Triangulate(&square.info, 0, -1), 2);
    expectCoversPolygon(square, 2);
    for (int t = 0; t < 2; ++t) {
        C3DFace* triangle = square.triangles.ElementAt(t);
        EXPECT_EQ(triangle->GetMaterialID(), 5u);
        EXPECT_EQ(triangle->GetFlags(0xFFFFFFFF), UINT(FACE_HIDDEN));
    }
}

TEST(Face3D, EarClippingKeepsEveryTriangleInsideAndInTheWinding) {
    struct Case { const char* name; std::vector<XYZ> corners; bool flatAllowed = false; };
    // The arrow shows why an ear must be tested for corners inside it: (0, 0), (4, 2), (0, 4)
    // turns the right way but contains (1, 2), and would alone give 16 against the polygon's 12 in
    // doubled area. The tilted L has z = x throughout, so dropping a coordinate is not the same as
    // using its plane. The comb has corners in line along y = 1 and y = 2, hence its flat
    // triangles.
    const Case cases[] = {
        {"L-shaped hexagon", kLShape},
        {"L-shaped hexagon, clockwise", {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}}},
        {"L-shaped hexagon tilted in space", {{0, 0, 0}, {2, 0, 2}, {2, 1, 2}, {1, 1, 1}, {1, 2, 1}, {0, 2, 0}}},
        {"reflex corner first", {{1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}}},
        {"U shape", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}},
        {"comb", {{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {4, 2, 0}, {4, 1, 0}, {3, 1, 0}, {3, 2, 0}, {2, 2, 0},
                  {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, true},
        {"arrow", {{0, 0, 0}, {4, 2, 0}, {0, 4, 0}, {1, 2, 0}}},
        {"convex pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 1.5f, 0}, {1, 3, 0}, {-1, 1.5f, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonFixture polygon(c.corners);
        const int n = static_cast<int>(c.corners.size());
        // Cutting an ear removes one corner until three are left, so n corners give n - 2
        // triangles: 4 for the L, 10 for the comb.
        EXPECT_EQ(polygon.Face()->Triangulate(&polygon.info, 0, -1), n - 2);
        expectCoversPolygon(polygon, n - 2, c.flatAllowed);
    }
}

TEST(Face3D, ATriangleIsCopiedUnchanged) {
    PolygonFixture triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    triangle.Face()->SetMaterialID(3);
    triangle.Face()->GetCustomData(1)->SetUInt('FAOI', 8);
    EXPECT_EQ(triangle.Face()->Triangulate(&triangle.info, 0, -1), 1);
    ASSERT_EQ(triangle.triangles.GetSize(), 1);
    C3DFace* copy = triangle.triangles.ElementAt(0);
    // Compared without sorting: the corners must not even be rotated.
    EXPECT_EQ(cornersOf(copy), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(copy->GetMaterialID(), 3u);
    ASSERT_NE(copy->GetCustomData(0), nullptr);
}

TEST(Face3D, RepeatedCornersAreCutWithoutWritingATriangle) {
    // Corners a, b, b, c: the doubled corner is a degenerate ear; one real triangle is left
    // and the destination shrinks to it.
    PolygonFixture polygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 1, 2});
    // Four corners would normally give two triangles, so the returned count is of triangles
    // written and not of ears cut.
    EXPECT_EQ(polygon.Face()->Triangulate(&polygon.info, 0, -1), 1);
    ASSERT_EQ(polygon.triangles.GetSize(), 1);
    const std::vector<int> c = cornersOf(polygon.triangles.ElementAt(0));
    EXPECT_EQ(c.size(), 3u);
    EXPECT_NE(c[0], c[1]);
    EXPECT_NE(c[1], c[2]);
    EXPECT_NE(c[0], c[2]);
}

TEST(Face3D, TriangulatesIntoAGivenPlace) {
    PolygonFixture square(kSquare);
    // Makes room for four faces without giving them corners, which is why untouched slots can be
    // recognised by a size of 0.
    square.triangles.SetSize(4, 3);
    // Starting at 1, the triangles go into slots 1 and 2. The list keeps its four faces: with a
    // given place it is not resized.
    EXPECT_EQ(square.Face()->Triangulate(&square.info, 0, 1), 2);
    EXPECT_EQ(square.triangles.GetSize(), 4);
    EXPECT_EQ(square.triangles.ElementAt(0)->GetSize(), 0);
    EXPECT_EQ(square.triangles.ElementAt(1)->GetSize(), 3);
    EXPECT_EQ(square.triangles.ElementAt(2)->GetSize(), 3);
    EXPECT_EQ(square.triangles.ElementAt(3)->GetSize(), 0);

    // Room for one triangle only: what does not fit is not written.
    PolygonFixture tight(kSquare);
    tight.triangles.SetSize(1, 3);
    // The count returned is what was written, 1 of 2, so a caller can notice that the polygon is
    // not fully covered.
    EXPECT_EQ(tight.Face()->Triangulate(&tight.info, 0, 0), 1);
    EXPECT_EQ(tight.triangles.GetSize(), 1);

    // Without a destination list nothing is written.
    PolygonFixture nowhere(kSquare);
    nowhere.info.SetFaceList(&nowhere.faces, nullptr);
    EXPECT_EQ(nowhere.Face()->Triangulate(&nowhere.info, 0, -1), 0);
}

}  // namespace
