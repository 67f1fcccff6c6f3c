// Face-list cleaning: repeated corners repaired in the geometry and in the texture, colour
// and specified-normal channel faces alike, degenerate and invalid faces removed with the
// map of the survivors, unused points removed and the corners renumbered, and the result
// that tells the object whether anything was removed.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"
#include "tools/foundation/CustomData.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;

std::vector<int> mapEntries(const CIntMap& map, int faces) {
    std::vector<int> out(size_t(faces), -1);
    for (int i = 0; i < faces; ++i) map.Find(i, out[size_t(i)]);
    return out;
}

// The channel faces of the table give corner k of face i the value 10 * i + k, so that a
// corner's value tells which geometry corner it came from.
std::vector<Corners> channelCorners(const std::vector<Corners>& faces) {
    std::vector<Corners> out;
    for (size_t i = 0; i < faces.size(); ++i) {
        Corners c;
        for (size_t k = 0; k < faces[i].size(); ++k) c.push_back(int(10 * i + k));
        out.push_back(c);
    }
    return out;
}

// A mesh with a texture channel and a specified-normal channel over the same faces; value
// v of either channel carries v in its first coordinate.
struct CleanMesh {
    explicit CleanMesh(int points, const std::vector<Corners>& faces) : solid(std::vector<geometry_test::XYZ>(size_t(points)), faces) {
        const std::vector<Corners> values = channelCorners(faces);
        const int valueCount = int(10 * faces.size());
        std::vector<geometry_test::UVW> uvw;
        std::vector<geometry_test::XYZ> vectors;
        for (int v = 0; v < valueCount; ++v) {
            uvw.push_back({float(v), 0.0f, 0.0f});
            vectors.push_back({float(v), 0.0f, 1.0f});
        }
        uv = new CUVWChannel;
        geometry_test::fillUVW(*uv, uvw, values);
        normals = new CSpecNormalChannel;
        geometry_test::fillNormals(*normals, vectors, values);
        solid.channels.AddChannel(uv);
        solid.channels.AddChannel(normals);
    }

    // The values (first coordinates) at the corners of channel face i.
    std::vector<int> uvValues(int i) {
        std::vector<int> out;
        for (int v : cornersOf(uv->GetUVWFaceList()->ElementAt(i))) out.push_back(int((*uv->GetUVWPointList())[v]->u));
        return out;
    }
    std::vector<int> normalValues(int i) {
        std::vector<int> out;
        for (int v : cornersOf(normals->GetNormalFaceList()->ElementAt(i)))
            out.push_back(int((*normals->GetNormalVectorList())[v]->x));
        return out;
    }

    geometry_test::Solid solid;
    CUVWChannel* uv = nullptr;
    CSpecNormalChannel* normals = nullptr;
};

TEST(FaceListClean, RepairsCornersWithEveryCornerChannelFollowing) {
    struct Case {
        Corners corners;
        bool kept;
        Corners repaired;
        std::vector<int> values;  // the corner values (10 * face + k) that stay
    };
    const Case cases[] = {
        {{4, 4, 7}, false, {}, {}},                           // a degenerate triangle goes
        {{1, 2, 2, 3}, true, {1, 2, 3}, {0, 2, 3}},            // a doubled corner loses one
        {{1, 2, 1, 3, 4}, true, {2, 1, 3, 4}, {1, 2, 3, 4}},   // a spike loses its first corner
        {{1, 2, 1, 2}, false, {}, {}},                        // shrinks below three corners
        {{5, 6, 7}, true, {5, 6, 7}, {0, 1, 2}},               // a sound face stays as it is
        {{3, 3, 3, 5, 6}, true, {3, 5, 6}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        CleanMesh mesh(8, {c.corners});
        CIntMap map;
        const int result = mesh.solid.faces.Clean(&mesh.solid.info, 1, &map);
        ASSERT_EQ(result, c.kept ? 0 : 1) << ::testing::PrintToString(c.corners);
        ASSERT_EQ(mesh.solid.faces.GetSize(), c.kept ? 1 : 0);
        if (!c.kept) continue;
        EXPECT_EQ(cornersOf(mesh.solid.faces.ElementAt(0)), c.repaired);
        // Both channel faces lost the same positions as the geometry face.
        EXPECT_EQ(mesh.uvValues(0), c.values) << ::testing::PrintToString(c.corners);
        EXPECT_EQ(mesh.normalValues(0), c.values) << ::testing::PrintToString(c.corners);
    }
}

TEST(FaceListClean, FullCleaningRemovesFacesPointsAndChannelValuesTogether) {
    // Face 0 is degenerate and face 3 shrinks away; points 5 and 6 belong to them only.
    CleanMesh mesh(8, {{2, 2, 5}, {0, 1, 1, 3}, {0, 1, 0, 3, 4}, {6, 2, 6, 2}, {2, 3, 7}});
    ASSERT_EQ(mesh.solid.faces.Clean(&mesh.solid.info), 1);

    ASSERT_EQ(mesh.solid.faces.GetSize(), 3);
    EXPECT_EQ(mesh.solid.points.GetSize(), 6);
    const std::vector<Corners> faces = {{0, 1, 3}, {1, 0, 3, 4}, {2, 3, 5}};  // point 7 is now 5
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cornersOf(mesh.solid.faces.ElementAt(i)), faces[size_t(i)]) << i;
    EXPECT_TRUE(mesh.solid.points.IsFlagSet(POINTLIST_CHANGED));

    // The channels lost the same faces and corners, and the values only those used.
    const std::vector<std::vector<int>> values = {{10, 12, 13}, {21, 22, 23, 24}, {40, 41, 42}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.uvValues(i), values[size_t(i)]) << i;
        EXPECT_EQ(mesh.normalValues(i), values[size_t(i)]) << i;
    }
    EXPECT_EQ(mesh.uv->GetUVWPointList()->GetSize(), 10);
    EXPECT_EQ(mesh.normals->GetNormalVectorList()->GetSize(), 10);
    EXPECT_FALSE(mesh.normals->IsFlagSet(CHANNEL_OUT_OF_DATE));
}

TEST(FaceListClean, FullCleaningReportsARemovalOfFacesOrOfPoints) {
    struct Case {
        const char* what;
        int points;
        std::vector<Corners> faces;
        int result;
        int facesLeft;
        int pointsLeft;
    };
    const Case cases[] = {
        {"nothing to remove", 4, {{0, 1, 2}, {0, 2, 3}}, 0, 2, 4},
        // The degenerate face's points are still used by the other face.
        {"faces only", 3, {{0, 1, 2}, {0, 0, 1}}, 1, 1, 3},
        {"points only", 5, {{1, 2, 4}}, 1, 1, 3},
        {"every face", 3, {{0, 0, 1}, {1, 2, 2}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        geometry_test::Solid solid(std::vector<geometry_test::XYZ>(size_t(c.points)), c.faces);
        solid.faces.SetFlag(FACELIST_CHANGED, 0);
        EXPECT_EQ(solid.faces.Clean(&solid.info), c.result) << c.what;
        EXPECT_EQ(solid.faces.GetSize(), c.facesLeft) << c.what;
        EXPECT_EQ(solid.points.GetSize(), c.pointsLeft) << c.what;
        EXPECT_EQ(solid.faces.IsFlagSet(FACELIST_CHANGED), c.result) << c.what;
    }
}

TEST(FaceListClean, RenumberedCornersRebuildThePointGraph) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(6), {{1, 2, 4}, {2, 5, 4}});
    solid.faces.InitPointToFaceGraph(&solid.info);
    ASSERT_EQ(solid.faces.Clean(&solid.info), 1);  // points 0 and 3 go
    ASSERT_EQ(cornersOf(solid.faces.ElementAt(1)), (Corners{1, 3, 2}));
    solid.faces.InitPointToFaceGraph(&solid.info);
    int n = 0;
    const int* around = solid.faces.GetFacesConnectedToPoint(3, n);
    EXPECT_EQ(geometry_test::sorted(around, n), (std::vector<int>{1}));
    around = solid.faces.GetFacesConnectedToPoint(2, n);
    EXPECT_EQ(geometry_test::sorted(around, n), (std::vector<int>{0, 1}));
}

TEST(FaceListClean, RemovingFacesFillsTheMapOfSurvivors) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(8),
                               {{0, 1, 2}, {1, 1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}, {5, 5, 6}});
    // Flagged beforehand: removed without repair. Flag 2 alone keeps a face.
    solid.faces.ElementAt(1)->SetFlag(FACE_INVALID, 1);
    solid.faces.ElementAt(3)->SetFlag(FACE_INVALID, 1);
    solid.faces.ElementAt(4)->SetFlag(FACE_CHANNEL_INVALID, 1);
    CIntMap map;
    map.Insert(99, 99);
    // Without repair the degenerate face 5 stays.
    ASSERT_EQ(solid.faces.Clean(&solid.info, 0, &map), 1);
    EXPECT_EQ(mapEntries(map, 6), (std::vector<int>{0, -1, 1, -1, 2, 3}));
    EXPECT_FALSE(map.IsFound(99));
    ASSERT_EQ(solid.faces.GetSize(), 4);
    const std::vector<Corners> left = {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {5, 5, 6}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cornersOf(solid.faces.ElementAt(i)), left[size_t(i)]) << i;
    EXPECT_TRUE(solid.faces.ElementAt(2)->IsFlagSet(FACE_CHANNEL_INVALID));

    // All survive: 0 and an empty map.
    map.Insert(1, 1);
    EXPECT_EQ(solid.faces.Clean(&solid.info, 0, &map), 0);
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(FaceListClean, AMovedFaceKeepsItsOwnBagOnly) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(5), {{0, 0, 1}, {0, 1, 2}, {1, 2, 3}});
    solid.faces.ElementAt(0)->GetCustomData(1)->SetUInt('FAOI', 100);
    solid.faces.ElementAt(2)->GetCustomData(1)->SetUInt('FAOI', 102);
    ASSERT_EQ(solid.faces.Clean(&solid.info, 1, nullptr), 1);
    ASSERT_EQ(solid.faces.GetSize(), 2);
    // Face 1 had no bag: slot 0 must not hand it the removed face's record.
    const CCustomData* first = solid.faces.ElementAt(0)->GetCustomData();
    EXPECT_TRUE(!first || !first->HasData('FAOI'));
    UINT index = 0;
    ASSERT_TRUE(solid.faces.ElementAt(1)->GetCustomData());
    EXPECT_TRUE(solid.faces.ElementAt(1)->GetCustomData()->GetUInt('FAOI', index));
    EXPECT_EQ(index, 102u);
}

TEST(FaceListClean, ChannelsThatNoLongerFollowTheFacesAreLeftAlone) {
    CleanMesh mesh(6, {{1, 2, 2, 3}, {0, 1, 2}});
    // The texture channel lost a face elsewhere: its faces no longer belong to these.
    mesh.uv->GetUVWFaceList()->SetSize(1, 3);
    const Corners before = cornersOf(mesh.uv->GetUVWFaceList()->ElementAt(0));
    CIntMap map;
    mesh.solid.faces.Clean(&mesh.solid.info, 1, &map);
    EXPECT_TRUE(mesh.uv->IsFlagSet(CHANNEL_OUT_OF_DATE));
    EXPECT_EQ(cornersOf(mesh.uv->GetUVWFaceList()->ElementAt(0)), before);
    EXPECT_EQ(mesh.normalValues(0), (std::vector<int>{0, 2, 3}));
}

}  // namespace
