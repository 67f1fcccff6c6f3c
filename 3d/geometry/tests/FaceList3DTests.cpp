// The list operations of C3DFaceList: material replacement, flipping a face with its
// channel faces, corner overwrites, the bounding box of the used points, welding with the
// channel faces in step, and the order by material.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "3d/geometry/tests/NormalFixtures.h"

namespace {

using geometry_test::Corners;
using geometry_test::cornersOf;

// Meshes of a few faces are built through the Solid fixture, one face-list operation is run on
// them, and the corners, flags and result are read back. The operations get the solid's info,
// through which they reach the points and the channels added to the solid, so a test adds its
// channels before the call. State the list keeps between calls, such as the changed flag and the
// materials set, is put in a known position first, so that what is seen afterwards comes from the
// call under test. Results differ in kind: some tell whether anything changed, others give a
// count, an array size or an array of face indices.
std::vector<UINT> sortedMaterials(CHashTable<unsigned int>& set) {
    std::vector<UINT> out;
    // GetNext returns the entry at pos and moves pos on; 0xFFFFFFFF marks the end, so an empty set
    // skips the loop. Sorting afterwards keeps the comparisons free of the table's own order.
    for (UINT pos = set.GetFirst(); pos != 0xFFFFFFFFu;) out.push_back(set.GetNext(pos));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FaceList3D, ReplaceMaterialResetsTheSetOnlyWhenAFaceChanged) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(4), {{0, 1, 2}, {1, 2, 3}, {0, 2, 3}});
    const UINT materials[] = {3, 3, 7};
    for (int i = 0; i < 3; ++i) solid.faces.ElementAt(i)->SetMaterialID(materials[i]);
    solid.faces.ElementAt(1)->SetFlag(FACE_INVALID, 1);  // invalid faces count too
    EXPECT_EQ(sortedMaterials(*solid.faces.GetMaterialsHash(&solid.info)), (std::vector<UINT>{3, 7}));

    // Two faces carry material 3, yet the answer is 1: it tells that something was replaced, not
    // how many faces.
    EXPECT_EQ(solid.faces.ReplaceMaterial(3, 9), 1);
    EXPECT_FALSE(solid.faces.IsMaterialsHashValid());
    EXPECT_TRUE(solid.faces.IsFlagSet(FACELIST_CHANGED));
    EXPECT_EQ(solid.faces.ElementAt(1)->GetMaterialID(), 9u);
    EXPECT_EQ(sortedMaterials(*solid.faces.GetMaterialsHash(&solid.info)), (std::vector<UINT>{7, 9}));

    ASSERT_FALSE(solid.faces.IsFlagSet(FACELIST_CHANGED));  // cleared by the update
    // No face carries material 4, so the answer is 0 and neither the changed flag nor the valid
    // set is disturbed.
    EXPECT_EQ(solid.faces.ReplaceMaterial(4, 5), 0);
    EXPECT_FALSE(solid.faces.IsFlagSet(FACELIST_CHANGED));
    EXPECT_TRUE(solid.faces.IsMaterialsHashValid());
}

TEST(FaceList3D, FlipTurnsTheFaceAndItsValidChannelFaces) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(5), {{0, 1, 2, 3}, {1, 4, 2}});
    auto* uv = new CUVWChannel;
    geometry_test::fillUVW(*uv, std::vector<geometry_test::UVW>(7), {{0, 1, 2, 3}, {4, 5, 6}});
    auto* colours = new CVCChannel;
    geometry_test::fillVC(*colours, std::vector<CRGBColor>(7), {{0, 1, 2, 3}, {4, 5, 6}});
    // This colour face matches a geometry face that will be flipped, but its own flag must keep it
    // in its old order.
    colours->GetVCFaceList()->ElementAt(0)->SetFlag(FACE_CHANNEL_INVALID, 1);
    solid.channels.AddChannel(uv);
    solid.channels.AddChannel(colours);

    // Cleared first to show that Flip leaves the flag alone.
    solid.faces.SetFlag(FACELIST_CHANGED, 0);
    solid.faces.Flip(&solid.info, 0);
    EXPECT_EQ(cornersOf(solid.faces.ElementAt(0)), (Corners{3, 2, 1, 0}));
    EXPECT_EQ(cornersOf(uv->GetUVWFaceList()->ElementAt(0)), (Corners{3, 2, 1, 0}));
    EXPECT_EQ(cornersOf(colours->GetVCFaceList()->ElementAt(0)), (Corners{0, 1, 2, 3}));
    EXPECT_FALSE(solid.faces.IsFlagSet(FACELIST_CHANGED));

    // An invalid face and an index past the end change nothing.
    solid.faces.ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    solid.faces.Flip(&solid.info, 1);
    // The list has two faces, so 2 is the first index past the end; -1 tests the lower bound.
    solid.faces.Flip(&solid.info, 2);
    solid.faces.Flip(&solid.info, -1);
    EXPECT_EQ(cornersOf(solid.faces.ElementAt(1)), (Corners{1, 4, 2}));
    EXPECT_EQ(cornersOf(uv->GetUVWFaceList()->ElementAt(1)), (Corners{4, 5, 6}));
}

TEST(FaceList3D, CopyIndexesStoresWhatFitsAndAnswersTheArraySize) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(9), {{0, 1, 2, 3}});
    CArray<int, int> values;
    for (int v : {7, 8, 9}) values.Add(v);
    // Writing starts at corner 2 of a quad, so there is room for 7 and 8 and the 9 is dropped. The
    // answer is still 3, the size of the array, and can't be used as the number of corners
    // written.
    EXPECT_EQ(solid.faces.CopyIndexes(&solid.info, 0, 2, values), 3);
    EXPECT_EQ(cornersOf(solid.faces.ElementAt(0)), (Corners{0, 1, 7, 8}));
    EXPECT_EQ(solid.faces.CopyIndexes(&solid.info, 1, 0, values), 0);
    EXPECT_EQ(solid.faces.CopyIndexes(&solid.info, -1, 0, values), 0);
}

TEST(FaceList3D, BoundingBoxOfTheCountedFaces) {
    geometry_test::Solid solid({{0, 0, 0}, {2, -1, 5}, {1, 3, -2}, {9, 9, 9}, {-9, -9, -9}},
                               {{0, 1, 2}, {2, 3, 1}, {4, 0, 1}});
    // Points 3 and 4, at 9 and -9, are used by faces 1 and 2 alone. Had either face been counted,
    // the box would reach out to them.
    solid.faces.ElementAt(1)->SetFlag(FACE_HIDDEN, 1);
    solid.faces.ElementAt(2)->SetFlag(FACE_CHANNEL_INVALID, 1);
    C3DPoint min(5.0f, 5.0f, 5.0f), max;
    // The starting min of 5 must not take part. Points 0, 1 and 2 give x from 0 to 2, y from -1 to
    // 3 and z from -2 to 5.
    EXPECT_EQ(solid.faces.GetBoundingBox(&solid.info, min, max), 1);
    EXPECT_TRUE(geometry_test::near(geometry_test::xyz(min), {0, -1, -2}));
    EXPECT_TRUE(geometry_test::near(geometry_test::xyz(max), {2, 3, 5}));

    solid.faces.ElementAt(0)->SetFlag(FACE_INVALID, 1);
    // Refilled so that the zeros below must come from the call; max still holds the previous box.
    // With no face left to count, both corners are zeroed and the answer is 0.
    min = C3DPoint(5.0f, 5.0f, 5.0f);
    EXPECT_EQ(solid.faces.GetBoundingBox(&solid.info, min, max), 0);
    EXPECT_TRUE(geometry_test::near(geometry_test::xyz(min), {0, 0, 0}));
    EXPECT_TRUE(geometry_test::near(geometry_test::xyz(max), {0, 0, 0}));
}

// Two quads and a triangle around points 1 and 2, with texture, colour and specified-normal
// channels whose corner values are 10 * face + corner.
struct WeldMesh {
    WeldMesh() : solid(std::vector<geometry_test::XYZ>(8), {{0, 1, 2, 3}, {1, 4, 5, 2}, {1, 2, 6}}) {
        const std::vector<Corners> values = {{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22}};
        uv = new CUVWChannel;
        geometry_test::fillUVW(*uv, std::vector<geometry_test::UVW>(30), values);
        colours = new CVCChannel;
        geometry_test::fillVC(*colours, std::vector<CRGBColor>(30), values);
        normals = new CSpecNormalChannel;
        geometry_test::fillNormals(*normals, std::vector<geometry_test::XYZ>(30, {0, 0, 1}), values);
        stale = new CUVWChannel;
        geometry_test::fillUVW(*stale, std::vector<geometry_test::UVW>(30), values);
        // Same shape as the texture channel above, so the flag alone decides that welding passes
        // it by.
        stale->SetFlag(CHANNEL_OUT_OF_DATE, 1);
        for (CChannel* channel : {static_cast<CChannel*>(uv), static_cast<CChannel*>(colours),
                                  static_cast<CChannel*>(normals), static_cast<CChannel*>(stale)})
            solid.channels.AddChannel(channel);
    }
    std::vector<CFaceList*> followers() const { return {uv->GetFaceList(), colours->GetFaceList(), normals->GetFaceList()}; }

    geometry_test::Solid solid;
    CUVWChannel* uv;
    CVCChannel* colours;
    CSpecNormalChannel* normals;
    CUVWChannel* stale;
};

TEST(FaceList3D, WeldingMovesTheChannelCornersWithTheGeometry) {
    WeldMesh mesh;
    int old[] = {2};
    // Point 2 onto point 1: each face around 2 already has 1, so the corner of 2 goes; the
    // triangle falls under three corners.
    EXPECT_EQ(mesh.solid.faces.ReplaceIndex(&mesh.solid.info, 1, old, 1), 1);
    EXPECT_EQ(cornersOf(mesh.solid.faces.ElementAt(0)), (Corners{0, 1, 3}));
    EXPECT_EQ(cornersOf(mesh.solid.faces.ElementAt(1)), (Corners{1, 4, 5}));
    EXPECT_TRUE(mesh.solid.faces.ElementAt(2)->IsFlagSet(FACE_INVALID));
    for (CFaceList* faces : mesh.followers()) {
        EXPECT_EQ(cornersOf(faces->ElementAt(0)), (Corners{0, 1, 3}));
        // Point 2 was the last corner of face 1, so its channel faces lose position 3, the value
        // 13, whereas face 0 lost position 2.
        EXPECT_EQ(cornersOf(faces->ElementAt(1)), (Corners{10, 11, 12}));
        // The face that became invalid keeps its three channel corners; the flag alone marks it as
        // gone.
        EXPECT_EQ(cornersOf(faces->ElementAt(2)), (Corners{20, 21, 22}));
        EXPECT_TRUE(faces->ElementAt(2)->IsFlagSet(FACE_INVALID));
    }
    // An out-of-date channel is not touched.
    EXPECT_EQ(cornersOf(mesh.stale->GetFaceList()->ElementAt(0)), (Corners{0, 1, 2, 3}));
    EXPECT_FALSE(mesh.stale->GetFaceList()->ElementAt(2)->IsFlagSet(FACE_INVALID));
    // The welded point is marked invalid, and the next test shows that a point so marked is passed
    // over.
    EXPECT_TRUE(static_cast<CPt*>(mesh.solid.points.ElementAt(2))->IsFlagSet(POINT_INVALID));
}

TEST(FaceList3D, WeldingSkipsHandledAndFrozenPoints) {
    struct Case { UINT flag; int processed; };
    const Case cases[] = {{0, 1}, {POINT_INVALID, 0}, {POINT_UV_SEAM, 0}, {POINT_VC_FRONTIER, 0}, {POINT_NORMAL_BREAK, 0}};
    for (const Case& c : cases) {
        // Welding changes the mesh, so each case starts from a new one.
        WeldMesh mesh;
        static_cast<CPt*>(mesh.solid.points.ElementAt(3))->SetFlags(c.flag, 1);
        int old[] = {3, 3};  // twice in the array: counted once
        EXPECT_EQ(mesh.solid.faces.ReplaceIndex(&mesh.solid.info, 7, old, 2), c.processed) << c.flag;
        // Point 7 is not in face 0 yet, so the corner is overwritten in place and the face stays a
        // quad.
        EXPECT_EQ(cornersOf(mesh.solid.faces.ElementAt(0)), (c.processed ? Corners{0, 1, 2, 7} : Corners{0, 1, 2, 3}))
            << c.flag;
    }
    WeldMesh mesh;
    EXPECT_EQ(mesh.solid.faces.ReplaceIndex(&mesh.solid.info, 7, nullptr, 3), 0);
}

TEST(FaceList3D, SortByMaterialGroupsTheFaces) {
    geometry_test::Solid solid(std::vector<geometry_test::XYZ>(3), {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    const UINT materials[] = {5, 1, 5, 0};
    for (int i = 0; i < 4; ++i) solid.faces.ElementAt(i)->SetMaterialID(materials[i]);
    // The caller owns the returned array, which holds face indices in order of material.
    std::unique_ptr<int[]> order(solid.faces.SortByMaterial());
    ASSERT_TRUE(order);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 1);
    // Faces 0 and 2 share material 5, and their order between themselves is left open.
    EXPECT_EQ((std::vector<int>{std::min(order[2], order[3]), std::max(order[2], order[3])}), (std::vector<int>{0, 2}));

    C3DFaceList empty;
    EXPECT_EQ(empty.SortByMaterial(), nullptr);
}

}  // namespace
