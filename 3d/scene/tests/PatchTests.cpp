// C3DPatch: levels and the control mesh, Loop and Catmull-Clark steps, parts meeting at a
// border, channels following the geometry, face estimates and the refusal of levels whose
// mesh could not be indexed, copies and the control mesh as a polygon object.
#include "3d/scene/Patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/Object.h"
#include "3d/scene/tests/ObjectFixtures.h"

namespace {

using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::pointOf;
using scene_test::XYZ;

// 1 when some point of the object lies within 1e-5 of p.
bool hasPoint(const C3DBaseObject& object, const XYZ& p) {
    for (int i = 0; i < object.GetPointNbr(); ++i) {
        const XYZ q = pointOf(object, i);
        if (std::fabs(q[0] - p[0]) < 1e-5f && std::fabs(q[1] - p[1]) < 1e-5f && std::fabs(q[2] - p[2]) < 1e-5f)
            return true;
    }
    return false;
}

int cornersOfEveryFace(const C3DBaseObject& object) {
    int corners = -1;
    for (const Corners& face : allFaces(object)) {
        if (corners == -1) corners = int(face.size());
        if (corners != int(face.size())) return 0;
    }
    return corners;
}

TEST(PatchLevel, OneTriangleGivesSixPointsAndFourTriangles) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, {5});
    EXPECT_EQ(patch.GetLevel(), -1);
    ASSERT_EQ(patch.SetLevel(1), 1);
    EXPECT_EQ(patch.GetLevel(), 1);
    EXPECT_EQ(patch.GetPointNbr(), 6);
    EXPECT_EQ(patch.GetFaceNbr(), 4);
    EXPECT_EQ(cornersOfEveryFace(patch), 3);
    for (const XYZ& p : std::vector<XYZ>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})
        EXPECT_TRUE(hasPoint(patch, p)) << p[0] << "," << p[1];
    // Every new face keeps the flags and material of the face it comes from.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(patch.GetFaceList()->ElementAt(i)->GetMaterialID(), 5u);
    EXPECT_TRUE(patch.IsInvalidate(0x10070000));
}

TEST(PatchLevel, OneQuadrangleGivesNinePointsAndFourQuadrangles) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}}, {{0, 1, 2, 3}});
    ASSERT_EQ(patch.SetLevel(1), 1);
    EXPECT_EQ(patch.GetPointNbr(), 9);
    EXPECT_EQ(patch.GetFaceNbr(), 4);
    EXPECT_EQ(cornersOfEveryFace(patch), 4);
    EXPECT_TRUE(hasPoint(patch, {1, 1, 0.25f}));  // the centre, the mean of the corners
    for (const XYZ& p : std::vector<XYZ>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}, {1, 0, 0}, {0, 1, 0.5f}})
        EXPECT_TRUE(hasPoint(patch, p)) << p[0] << "," << p[1];
}

TEST(PatchLevel, LevelsAboveEightAreEightAndLevelZeroShowsTheControlMeshAgain) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DFaceList* control = patch.GetFaceList();
    ASSERT_EQ(patch.SetLevel(12), 1);
    EXPECT_EQ(patch.GetLevel(), 8);
    EXPECT_EQ(patch.GetFaceNbr(), 65536);
    EXPECT_EQ(patch.GetPointNbr(), 257 * 258 / 2);
    ASSERT_EQ(patch.SetLevel(2), 1);
    EXPECT_EQ(patch.GetFaceNbr(), 16);
    ASSERT_EQ(patch.SetLevel(0), 1);
    EXPECT_EQ(patch.GetFaceList(), control);
    EXPECT_EQ(patch.GetFaceNbr(), 1);
    // Negative levels show the control mesh too.
    ASSERT_EQ(patch.SetLevel(-3), 1);
    EXPECT_EQ(patch.GetLevel(), 0);
    EXPECT_EQ(patch.GetFaceList(), control);
}

// A torus of 4 x 4 cells, each split into two triangles along the same diagonal: every
// point has six neighbours and the mesh has no border.
void fillTorus(C3DBaseObject& object, std::vector<XYZ>& points) {
    const int n = 4;
    points.clear();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float u = 6.2831853f * float(i) / n, v = 6.2831853f * float(j) / n;
            points.push_back({(3.0f + std::cos(v)) * std::cos(u), (3.0f + std::cos(v)) * std::sin(u), std::sin(v)});
        }
    auto at = [n](int i, int j) { return ((i + n) % n) * n + (j + n) % n; };
    std::vector<Corners> faces;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    fillObject(object, points, faces);
}

TEST(PatchLoop, ValenceSixUsesBetaOneSixteenthAndInnerEdgesThreeEighthsAndOneEighth) {
    C3DPatch patch;
    std::vector<XYZ> p;
    fillTorus(patch, p);
    ASSERT_EQ(patch.SetLevel(1), 1);
    EXPECT_EQ(patch.GetFaceNbr(), 128);
    EXPECT_EQ(patch.GetPointNbr(), 16 + 48);
    auto at = [](int i, int j) { return ((i + 4) % 4) * 4 + (j + 4) % 4; };
    // Point (1, 1): neighbours (0, 1), (2, 1), (1, 0), (1, 2), (2, 2), (0, 0).
    const int neighbours[] = {at(0, 1), at(2, 1), at(1, 0), at(1, 2), at(2, 2), at(0, 0)};
    XYZ expected{};
    for (int a = 0; a < 3; ++a) {
        float sum = 0.0f;
        for (int q : neighbours) sum += p[size_t(q)][size_t(a)];
        expected[size_t(a)] = (1.0f - 6.0f * 0.0625f) * p[size_t(at(1, 1))][size_t(a)] + 0.0625f * sum;
    }
    EXPECT_TRUE(hasPoint(patch, expected));
    EXPECT_FALSE(hasPoint(patch, p[size_t(at(1, 1))]));
    // Edge (1, 1)-(2, 1) lies between the triangles whose third points are (2, 2) and (1, 0).
    XYZ edge{};
    for (int a = 0; a < 3; ++a)
        edge[size_t(a)] = 0.375f * (p[size_t(at(1, 1))][size_t(a)] + p[size_t(at(2, 1))][size_t(a)]) +
                          0.125f * (p[size_t(at(2, 2))][size_t(a)] + p[size_t(at(1, 0))][size_t(a)]);
    EXPECT_TRUE(hasPoint(patch, edge));
}

TEST(PatchCatmullClark, ACubeMovesItsCornersByTheVertexRule) {
    C3DPatch patch;
    fillObject(patch,
               {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
               {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
    ASSERT_EQ(patch.SetLevel(1), 1);
    EXPECT_EQ(patch.GetPointNbr(), 8 + 12 + 6);
    EXPECT_EQ(patch.GetFaceNbr(), 24);
    // n = m = 3: (1 - 1/2 - 1/12) v + (1/6) S1 + (1/36) S2 with S1 = (1, 1, 1), S2 = -(1, 1, 1).
    const float corner = (1.0f - 0.5f - 0.25f / 3.0f) + 0.5f / 3.0f - (0.25f / 3.0f) / 3.0f;
    EXPECT_TRUE(hasPoint(patch, {corner, corner, corner}));
    // Edge points: ends and the two face points; face points: the face centres.
    EXPECT_TRUE(hasPoint(patch, {0.0f, 0.75f, 0.75f}));
    EXPECT_TRUE(hasPoint(patch, {0.0f, 0.0f, 1.0f}));
}

int pointsAt(const C3DBaseObject& object, const XYZ& p) {
    int n = 0;
    for (int i = 0; i < object.GetPointNbr(); ++i) n += pointOf(object, i) == p;
    return n;
}

TEST(PatchParts, TrianglesAndQuadranglesMeetAtABorderAndLargerPolygonsStay) {
    C3DPatch patch;
    // Around point 0 two triangles fill the upper half and two quadrangles the lower half, so
    // that 0 lies inside the whole mesh but on the border of either part; a pentagon lies apart.
    fillObject(patch,
               {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {-1, -1, 0}, {1, -1, 0},
                {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5.5f, 2, 0}, {5, 1, 0}},
               {{0, 1, 2}, {0, 2, 3}, {0, 3, 5, 4}, {0, 4, 6, 1}, {7, 8, 9, 10, 11}});
    ASSERT_EQ(patch.SetLevel(1), 1);
    EXPECT_EQ(patch.GetFaceNbr(), 8 + 8 + 1);
    EXPECT_EQ(patch.GetPointNbr(), 9 + 15 + 5);  // both parts keep their own points on the seam
    EXPECT_EQ(allFaces(patch).back(), (Corners{24, 25, 26, 27, 28}));
    // Either part sees a border there: point 0 stays, the seam's midpoints are plain.
    EXPECT_EQ(pointsAt(patch, {0, 0, 0}), 2);
    EXPECT_EQ(pointsAt(patch, {0.5f, 0, 0}), 2);
    EXPECT_EQ(pointsAt(patch, {-0.5f, 0, 0}), 2);
}

TEST(PatchChannels, ValuesFollowAndSeamsStaySeams) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    // The two faces use texture points of their own along the shared edge 0-2: a seam.
    const UINT id = addUVW(patch, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}, {0.9f, 0.9f, 0}, {0, 1, 0}},
                           {{0, 1, 2}, {3, 4, 5}});
    addUVW(patch, {{0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, CHANNEL_DERIVED);
    ASSERT_EQ(patch.SetLevel(1), 1);
    ASSERT_EQ(patch.GetFaceNbr(), 8);
    CUVWFaceList* faces = nullptr;
    CUVWPointList* values = nullptr;
    ASSERT_NE(patch.GetChannels()->GetUVWChannelByID(id, faces, values), nullptr);
    EXPECT_EQ(patch.GetChannels()->GetCount(), 1);
    EXPECT_EQ(faces->GetSize(), 8);
    EXPECT_EQ(values->GetSize(), 12);  // six per face: the seam's midpoints stay apart
    auto hasValue = [&](float u, float v) {
        for (int i = 0; i < values->GetSize(); ++i)
            if (std::fabs((*values)[i]->u - u) < 1e-6f && std::fabs((*values)[i]->v - v) < 1e-6f) return true;
        return false;
    };
    EXPECT_TRUE(hasValue(0.5f, 0.0f));
    EXPECT_TRUE(hasValue(0.5f, 0.5f));   // first face's midpoint of 0-2
    EXPECT_TRUE(hasValue(0.7f, 0.7f));   // second face's midpoint of its 3-4
    // Channel face i runs with geometry face i, corner for corner.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(faces->ElementAt(i)->GetSize(), 3);
}

TEST(PatchChannels, FacesWithoutDataGiveFourFacesWithoutCorners) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    const UINT id = addUVW(patch, {{0, 0, 0}}, {{0, 0, 0, 0}});
    patch.GetChannels()->GetChannelByID(id)->GetFaceList()->ElementAt(0)->SetFlag(FACE_CHANNEL_INVALID, 1);
    ASSERT_EQ(patch.SetLevel(1), 1);
    CChannel* channel = patch.GetChannels()->GetChannelByID(id);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->GetFaceList()->GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(channel->GetFaceList()->ElementAt(i)->GetSize(), 0);
        EXPECT_TRUE(channel->GetFaceList()->ElementAt(i)->IsOneFlagSet(FACE_ANY_INVALID));
    }
}

TEST(PatchEstimate, FacesOfThreeOrFourCornersCountFourToTheLevel) {
    C3DObject object;
    std::vector<Corners> faces;
    for (int i = 0; i < 10; ++i) faces.push_back({0, 1, 2});
    for (int i = 0; i < 5; ++i) faces.push_back({0, 1, 2, 3});
    faces.push_back({0, 1, 2});
    faces.push_back({0, 1, 2, 3, 4});
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, faces);
    object.GetFaceList()->ElementAt(15)->SetFlag(FACE_INVALID, 1);
    EXPECT_EQ(C3DPatch::EstimateLevel(&object, 2), 240);
    EXPECT_EQ(C3DPatch::EstimateLevel(&object, 0), 17);
    EXPECT_EQ(C3DPatch::EstimateLevel(&object, 1), 60);
    C3DObject faceless;
    EXPECT_EQ(C3DPatch::EstimateLevel(&faceless, 3), 0);
    EXPECT_EQ(C3DPatch::EstimateLevel(nullptr, 3), 0);
}

// A patch of `count` triangles over three points, shown at level 0.
void fillTriangles(C3DPatch& patch, int count) {
    std::vector<Corners> faces(size_t(count), Corners{0, 1, 2});
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, faces);
}

TEST(PatchEstimate, ALevelBeyondTwoToThe31FacesIsRefusedAndTheLevelStays) {
    struct Case { int triangles; long long estimate; int accepted; };
    const Case cases[] = {{32767, 2147418112LL, 1}, {32768, 2147483648LL, 0}};
    for (const Case& c : cases) {
        C3DPatch patch;
        fillTriangles(patch, c.triangles);
        EXPECT_EQ(C3DPatch::EstimateLevel(&patch, 8), c.estimate);
        ASSERT_EQ(patch.SetLevel(0), 1);
        C3DFaceList* shown = patch.GetFaceList();
        C3DPointList* points = patch.GetPointList();
        EXPECT_EQ(patch.CanSubdivide(8), c.accepted) << c.triangles;
        EXPECT_EQ(patch.CanSubdivide(12), c.accepted) << c.triangles;
        if (c.accepted) continue;  // two billion faces are not built in a test
        EXPECT_EQ(patch.SetLevel(8), 0);
        EXPECT_EQ(patch.GetLevel(), 0);
        EXPECT_EQ(patch.GetFaceList(), shown);
        EXPECT_EQ(patch.GetPointList(), points);
        EXPECT_EQ(patch.GetFaceNbr(), c.triangles);
        // Lower levels still work.
        EXPECT_EQ(patch.CanSubdivide(7), 1);
    }
}

TEST(PatchCopy, SourceObjectAndCopiesKeepTheControlMesh) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(patch.SetLevel(3), 1);
    C3DObject* control = patch.GetSourceObject();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetKindOf(), OBJECT_KIND_POLYGON);
    EXPECT_EQ(control->GetFaceNbr(), 1);
    EXPECT_EQ(control->GetPointNbr(), 3);
    C3DPoint lo, hi;
    ASSERT_EQ(control->GetBoundingBox(lo, hi, 0), 1);
    EXPECT_EQ(hi.x, 1.0f);
    delete control;
    EXPECT_EQ(patch.GetLevel(), 3);
    EXPECT_EQ(patch.GetFaceNbr(), 64);

    C3DBaseObject* copy = patch.Copy(0, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetKindOf(), OBJECT_KIND_PATCH);
    C3DPatch* copied = *copy;
    EXPECT_EQ(copied->GetLevel(), 3);
    EXPECT_EQ(copied->GetFaceNbr(), 64);
    ASSERT_EQ(copied->SetLevel(1), 1);  // subdivides its own control mesh
    EXPECT_EQ(copied->GetFaceNbr(), 4);
    delete copy;
    EXPECT_EQ(patch.GetFaceNbr(), 64);

    // At level 0 a copy's control mesh is what it shows.
    ASSERT_EQ(patch.SetLevel(0), 1);
    C3DBaseObject* flat = patch.Copy(0, nullptr);
    C3DPatch* flatPatch = *flat;
    ASSERT_EQ(flatPatch->SetLevel(1), 1);
    EXPECT_EQ(flatPatch->GetFaceNbr(), 4);
    delete flat;
}

}  // namespace

namespace {

TEST(PatchRecord, HoldsWhatThePatchShowsAndReloadsAtLevelMinusOne) {
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(patch.SetLevel(2), 1);
    const std::vector<BYTE> record = geometry_test::storeBytes([&](CArchive& ar) { patch.Serialize(ar); });
    for (int level : {-1, 0, 2}) {
        // Into a fresh patch, and into patches whose lists are in use as control mesh.
        C3DPatch loaded;
        fillObject(loaded, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        if (level >= 0) {
            ASSERT_EQ(loaded.SetLevel(level), 1);
        }
        geometry_test::loadBytes(record, [&](CArchive& ar) { loaded.Serialize(ar); });
        EXPECT_EQ(loaded.GetLevel(), -1) << level;
        EXPECT_EQ(loaded.GetFaceNbr(), 16) << level;
        ASSERT_EQ(loaded.SetLevel(1), 1);
        EXPECT_EQ(loaded.GetFaceNbr(), 64) << level;
        ASSERT_EQ(loaded.SetLevel(0), 1);
        EXPECT_EQ(loaded.GetFaceNbr(), 16) << level;
    }
}

}  // namespace
