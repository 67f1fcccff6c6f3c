// The geometry operations of objects: triangulation by selection, coplanar merging with and
// without carried channels, orientation with the channel faces following, appending
// (channels matched by type and rank, geometric growth, appending to itself) and
// sub-objects of a corner count.
#include <gtest/gtest.h>

#include <set>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/scene/BaseObject.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/tests/ObjectOpsFixtures.h"

namespace {

using objops_test::addVC;
using objops_test::channelFaces;
using objops_test::channelsOfFlag;
using objops_test::uvOfFace;
using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::pointOf;
using scene_test::UVW;
using scene_test::XYZ;

constexpr UINT kFacesChangedBits = 0x10040000;
// Holds every bit of the mask above plus 0x30000, so an object that passes a check for a change of
// points has those of a change of faces as well.
constexpr UINT kPointsChangedBits = 0x10070000;

// A square (faces 0) and a pentagon (face 1) in the plane z = 0; every point's texture
// coordinates are its x and y.
void fillSquareAndPentagon(C3DBaseObject& object) {
    // Points 0 to 3 form the square and 4 to 8 the pentagon. They share none, so splitting one
    // face cannot disturb the other.
    const std::vector<XYZ> points = {{0, 0, 0}, {1, 0, 0},     {1, 1, 0},   {0, 1, 0},
                                     {3, 0, 0}, {4, 0, 0},     {4.5f, 1, 0}, {3.5f, 2, 0}, {2.5f, 1, 0}};
    const std::vector<Corners> faces = {{0, 1, 2, 3}, {4, 5, 6, 7, 8}};
    fillObject(object, points, faces);
    std::vector<UVW> uv;
    for (const XYZ& p : points) uv.push_back({p[0], p[1], 0});
    // The channel reuses the corner table of the geometry, so value i belongs to point i. The
    // check below relies on this start.
    addUVW(object, uv, faces);
}

// Each corner of every face takes, in the texture channel, the coordinates of its point.
void expectUVFollowsPoints(const C3DBaseObject& object, const CChannel& channel) {
    const std::vector<Corners> faces = allFaces(object);
    // Channel faces are matched to geometry faces by index alone, so the counts must agree before
    // the loop may pair them.
    ASSERT_EQ(channelFaces(channel).size(), faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        const auto uv = uvOfFace(channel, int(f));
        ASSERT_EQ(uv.size(), faces[f].size()) << "face " << f;
        for (size_t k = 0; k < uv.size(); ++k) {
            const XYZ p = pointOf(object, faces[f][k]);
            // Exact comparison is right for these floats: the values are expected to be carried
            // over unchanged, not computed anew.
            EXPECT_EQ(uv[k][0], p[0]) << "face " << f << " corner " << k;
            EXPECT_EQ(uv[k][1], p[1]) << "face " << f << " corner " << k;
        }
    }
}

// ---------------------------------------------------------------- Triangulate

TEST(ObjectTriangulate, SplitsTheFacesTheMaskAndModeChoose) {
    // With mode 1 the faces that carry the mask's flag are split, with mode 0 those that do not.
    // Mask 0 counts as carried by every face, so it chooses all of them with mode 1 and none with
    // mode 0.
    struct Case {
        UINT mask;
        int mode;
        int result;
        int faces;
    };
    // The square carries flag 128, the pentagon not.
    const Case cases[] = {
        {0, 1, 1, 5},    // everything: 2 + 3 triangles
        {128, 1, 1, 3},  // the flagged square only
        {128, 0, 1, 4},  // the pentagon only
        {0, 0, 0, 2},    // nothing chosen
        {256, 1, 0, 2},  // a flag no face has
    };
    // A face of n corners gives n - 2 triangles. For {128, 1} the square becomes 2 and the
    // pentagon stays, 3 faces in all; for {128, 0} the square stays beside 3 triangles, which
    // makes 4.
    for (const Case& c : cases) {
        C3DObject object;
        fillSquareAndPentagon(object);
        object.GetFaceList()->ElementAt(0)->SetFlag(FACE_TO_TRIANGULATE, 1);
        EXPECT_EQ(object.Triangulate(c.mask, c.mode), c.result) << c.mask << "/" << c.mode;
        EXPECT_EQ(object.GetFaceNbr(), c.faces) << c.mask << "/" << c.mode;
        // Run for the cases without a change too: there the channel must still match the untouched
        // faces.
        expectUVFollowsPoints(object, *object.GetChannels()->GetChannelByIndex(0));
    }
}

TEST(ObjectTriangulate, AChangeDropsDerivedAndNormalChannelsAndKeepsTheOthersParallel) {
    C3DObject object;
    fillSquareAndPentagon(object);
    // The colour faces have 4 and 5 corners like the geometry's, all pointing at one shared value.
    // A channel has to match its faces corner by corner to be split along with them.
    addVC(object, {CRGBColor(255, 0, 0, 255)}, {{0, 0, 0, 0}, {0, 0, 0, 0, 0}});
    addUVW(object, {{0, 0, 0}}, {{0, 0, 0, 0}, {0, 0, 0, 0, 0}}, CHANNEL_DERIVED);
    // This one request creates the face normals as well as the point normals, which is how the
    // count below reaches five.
    ASSERT_NE(object.GetPointNormalChannel(), nullptr);
    object.Invalidate(OBJECT_VIEW_OUT_OF_DATE, 0);
    ASSERT_EQ(object.GetChannels()->GetCount(), 5);  // texture, colour, derived, point and face normals

    ASSERT_EQ(object.Triangulate(0, 1), 1);
    const CDependentChannels& channels = *object.GetChannels();
    // The survivors close up and keep their order, so the texture channel is at index 0 and the
    // colour channel at 1.
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels.GetChannelByIndex(0)->GetType(), UINT(CHANNEL_UVW));
    EXPECT_EQ(channels.GetChannelByIndex(1)->GetType(), UINT(CHANNEL_VC));
    // One channel face per triangle: 2 from the square and 3 from the pentagon.
    EXPECT_EQ(channelFaces(*channels.GetChannelByIndex(1)).size(), 5u);
    EXPECT_TRUE(object.IsInvalidate(kFacesChangedBits));
}

// Where nothing is split the result is 0 and the channels stay, even a derived one that a real
// change would drop.
TEST(ObjectTriangulate, LeavesTrianglesCurvesAndGroupsAlone) {
    C3DObject triangles;
    fillObject(triangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    addUVW(triangles, {{0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, CHANNEL_DERIVED);
    EXPECT_EQ(triangles.Triangulate(0, 1), 0);
    EXPECT_EQ(channelsOfFlag(triangles, CHANNEL_DERIVED), 1);

    C3DCurve curve;
    // The helper works on the base class, so this curve does have faces with more than three
    // corners. It is left alone for its kind, not for want of faces.
    fillSquareAndPentagon(curve);
    EXPECT_EQ(curve.Triangulate(0, 1), 0);
    EXPECT_EQ(curve.GetFaceNbr(), 2);
    C3DGroup group;
    EXPECT_EQ(group.Triangulate(0, 1), 0);
}

// ---------------------------------------------------------------- MergeCoplanarFaces

// Four unit squares in a 2 x 2 grid in the plane z = 0, texture coordinates = x, y.
void fillGrid(C3DBaseObject& object, const std::vector<UINT>& materials = {}) {
    // Points run row by row, so point (x, y) has index 3 * y + x and the centre of the grid is
    // point 4.
    std::vector<XYZ> points;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) points.push_back({float(x), float(y), 0});
    const std::vector<Corners> faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}};
    fillObject(object, points, faces, materials);
    std::vector<UVW> uv;
    for (const XYZ& p : points) uv.push_back({p[0], p[1], 0});
    addUVW(object, uv, faces);
}

TEST(ObjectMergeCoplanarFaces, MergesAndCarriesTheChannelsOfTheMask) {
    C3DObject object;
    fillGrid(object);
    // The return value 1 says that faces merged. The mask names the channel types to carry over.
    ASSERT_EQ(object.MergeCoplanarFaces(0.01f, CHANNEL_UVW), 1);
    ASSERT_EQ(object.GetFaceNbr(), 1);
    const Corners polygon = allFaces(object)[0];
    // Only the outer corners remain: the centre 4 lies inside, and 1, 3, 5 and 7 lie on straight
    // edges. Compared as a set because the corner the polygon starts at is left open.
    EXPECT_EQ(std::set<int>(polygon.begin(), polygon.end()), (std::set<int>{0, 2, 6, 8}));
    ASSERT_EQ(object.GetChannels()->GetCount(), 1);
    expectUVFollowsPoints(object, *object.GetChannels()->GetChannelByIndex(0));
    EXPECT_TRUE(object.IsInvalidate(kFacesChangedBits));
}

TEST(ObjectMergeCoplanarFaces, ChannelsOutsideTheMaskGoOnlyWhenFacesMerge) {
    C3DObject merged;
    fillGrid(merged);
    addVC(merged, {CRGBColor()}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // Mask 0 carries nothing, so the texture channel goes as well as the colours.
    EXPECT_EQ(merged.MergeCoplanarFaces(0.01f, 0), 1);
    EXPECT_EQ(merged.GetChannels()->GetCount(), 0);

    C3DObject carried;
    fillGrid(carried);
    addVC(carried, {CRGBColor()}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // The texture channel of the grid is outside this mask and is dropped, which leaves the colour
    // channel alone at index 0.
    EXPECT_EQ(carried.MergeCoplanarFaces(0.01f, CHANNEL_VC), 1);
    ASSERT_EQ(carried.GetChannels()->GetCount(), 1);
    EXPECT_EQ(carried.GetChannels()->GetChannelByIndex(0)->GetType(), UINT(CHANNEL_VC));

    // One material per square: nothing merges, nothing is removed.
    C3DObject apart;
    // All four squares lie in one plane, so only the differing materials keep them apart.
    fillGrid(apart, {1, 2, 3, 4});
    EXPECT_EQ(apart.MergeCoplanarFaces(0.01f, 0), 0);
    EXPECT_EQ(apart.GetFaceNbr(), 4);
    EXPECT_EQ(apart.GetChannels()->GetChannelsNumber(CHANNEL_UVW, 1), 1);
}

// ---------------------------------------------------------------- UnifyNormals

// A unit cube whose six quads face outwards; texture coordinates = x + z, y of each point.
void fillCube(C3DBaseObject& object, bool reverseTop) {
    // Points 0 to 3 are the side z = 0 and 4 to 7 the side z = 1, each four in the same order.
    const std::vector<XYZ> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    std::vector<Corners> faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    // The same loop read backwards, so the normal points down into the cube. It is swapped before
    // the channel is built from the table, so the channel face starts out reversed too.
    if (reverseTop) faces[1] = {7, 6, 5, 4};
    fillObject(object, points, faces);
    std::vector<UVW> uv;
    for (const XYZ& p : points) uv.push_back({p[0] + p[2], p[1], 0});
    addUVW(object, uv, faces);
}

// Five faces agree and one is turned the other way. The stray one must turn and its channel face
// with it, while the others keep their corners.
TEST(ObjectUnifyNormals, TurnsTheStrayFaceAndItsChannelFace) {
    C3DObject object;
    fillCube(object, true);
    object.Invalidate(OBJECT_VIEW_OUT_OF_DATE, 0);
    ASSERT_EQ(object.UnifyNormals(), 1);
    EXPECT_EQ(allFaces(object)[1], (Corners{4, 5, 6, 7}));
    const CChannel& uv = *object.GetChannels()->GetChannelByIndex(0);
    // If only the geometry turned, corner 0 would be point 4 at (0, 0, 1) but would still take the
    // coordinates of point 7, (1, 1) instead of (1, 0).
    EXPECT_EQ(channelFaces(uv)[1], (Corners{4, 5, 6, 7}));
    EXPECT_EQ(channelFaces(uv)[0], (Corners{0, 3, 2, 1}));
    EXPECT_TRUE(object.IsInvalidate(kFacesChangedBits));
}

TEST(ObjectUnifyNormals, AConsistentObjectReportsNoChange) {
    C3DObject object;
    fillCube(object, false);
    object.Invalidate(OBJECT_VIEW_OUT_OF_DATE, 0);
    const std::vector<Corners> before = allFaces(object);
    EXPECT_EQ(object.UnifyNormals(), 0);
    EXPECT_EQ(allFaces(object), before);
    EXPECT_EQ(channelFaces(*object.GetChannels()->GetChannelByIndex(0)), before);
    // Together with the return value 0, this makes sure that a call without effect does not make
    // the views refresh.
    EXPECT_FALSE(object.IsInvalidate(OBJECT_VIEW_OUT_OF_DATE));
}

// ---------------------------------------------------------------- Concatenate

TEST(ObjectConcatenate, AppendsPointsAndFacesWithShiftedCorners) {
    C3DObject target, source;
    // Different materials, 7 and 9, tell which object a face came from after the append.
    fillObject(target, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {7});
    fillObject(source, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}}, {{0, 1, 2, 3}}, {9});
    // The target has 3 points, so source point 2 becomes point 3 + 2 = 5. The flag is looked for
    // there.
    source.GetPointList()->ElementAt(2)->SetFlag(POINT_SELECTED, 1);
    ASSERT_EQ(target.Concatenate(&source, 0), 1);
    EXPECT_EQ(target.GetPointNbr(), 7);
    // The target's own face stays as it was. The source's corners grow by the 3 points in front of
    // them, so {0, 1, 2, 3} becomes {3, 4, 5, 6}.
    EXPECT_EQ(allFaces(target), (std::vector<Corners>{{0, 1, 2}, {3, 4, 5, 6}}));
    EXPECT_EQ(target.GetFaceList()->ElementAt(1)->GetMaterialID(), 9u);
    EXPECT_EQ(pointOf(target, 5), (XYZ{6, 1, 0}));
    EXPECT_TRUE(target.GetPointList()->ElementAt(5)->IsFlagSet(POINT_SELECTED));
    EXPECT_TRUE(target.IsInvalidate(kPointsChangedBits));
}

// Rank is the position among channels of one type. The source's only texture channel meets the
// target's first; the target's second finds no partner, and neither does the source's colour
// channel.
TEST(ObjectConcatenate, ChannelsMeetTheirCounterpartOfTheSameTypeAndRank) {
    C3DObject target, source;
    fillObject(target, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const UINT first = addUVW(target, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const UINT second = addUVW(target, {{0.5f, 0.5f, 0}}, {{0, 0, 0}});
    addUVW(target, {{0, 0, 0}}, {{0, 0, 0}}, CHANNEL_DERIVED);
    fillObject(source, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}, {{0, 1, 2}});
    // Two values used in the order 1, 0, 1, so the shift of corners can be told from a plain
    // recount.
    addUVW(source, {{0.1f, 0, 0}, {0.2f, 0, 0}}, {{1, 0, 1}});
    const UINT colours = addVC(source, {CRGBColor(10, 20, 30, 255)}, {{0, 0, 0}});

    ASSERT_EQ(target.Concatenate(&source, 0), 1);
    const CDependentChannels& channels = *target.GetChannels();
    ASSERT_EQ(channels.GetCount(), 3);  // the derived one is gone, a colour channel came
    const CChannel& a = *channels.GetChannelByIndex(0);
    const CChannel& b = *channels.GetChannelByIndex(1);
    const CChannel& c = *channels.GetChannelByIndex(2);
    EXPECT_EQ(a.GetChannelID(), first);
    // The channel held 3 values, so the appended corners {1, 0, 1} become {4, 3, 4}, and 3 + 2
    // gives the 5 values below. The shift is by the channel's own values, not by the points of the
    // object.
    EXPECT_EQ(channelFaces(a), (std::vector<Corners>{{0, 1, 2}, {4, 3, 4}}));
    EXPECT_EQ(a.GetPointList()->GetSize(), 5);
    EXPECT_EQ(uvOfFace(a, 1)[0][0], 0.2f);
    EXPECT_EQ(b.GetChannelID(), second);
    EXPECT_EQ(channelFaces(b).size(), 2u);
    // A channel without a partner still gets a face for each appended one, flagged as having no
    // valid value. That keeps channel and geometry faces parallel.
    EXPECT_TRUE(b.GetFaceList()->ElementAt(1)->IsFlagSet(FACE_ANY_INVALID));
    EXPECT_EQ(c.GetChannelID(), colours);
    EXPECT_EQ(c.GetType(), UINT(CHANNEL_VC));
    // The new colour channel is padded the other way round: face 0 stands for the target's old
    // face, which never had colours, and is flagged invalid.
    EXPECT_TRUE(c.GetFaceList()->ElementAt(0)->IsFlagSet(FACE_ANY_INVALID));
    // No colour values came before these, so the corners need no shift.
    EXPECT_EQ(channelFaces(c)[1], (Corners{0, 0, 0}));
    EXPECT_FALSE(c.GetFaceList()->ElementAt(1)->IsOneFlagSet(int(FACE_ANY_INVALID)));
}

// Channels are found by id, so two with the same id in one object could not be told apart. A
// channel that comes over under a taken id has to get another.
TEST(ObjectConcatenate, ANewChannelNeverRepeatsAnIdTheTargetHas) {
    C3DObject target, source;
    fillObject(target, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const UINT id = addUVW(target, {{0, 0, 0}}, {{0, 0, 0}});
    fillObject(source, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}, {{0, 1, 2}});
    // The source's colour channel carries the id of the target's texture channel, as two
    // copies of one object do.
    CVCChannel* colours = new CVCChannel(id);
    geometry_test::fillVC(*colours, {CRGBColor()}, {{0, 0, 0}});
    // The source takes ownership of the channel, so it is not deleted here.
    source.AddChannel(colours);
    ASSERT_EQ(target.Concatenate(&source, 0), 1);
    ASSERT_EQ(target.GetChannels()->GetCount(), 2);
    EXPECT_NE(target.GetChannels()->GetChannelByIndex(1)->GetChannelID(), id);
}

// A pair that does not mix appends nothing and still returns 1, so the result alone is no proof
// that the target grew.
TEST(ObjectConcatenate, CurvesAndPolygonObjectsDoNotMix) {
    C3DObject object;
    C3DCurve curve;
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DPointList* vertices = new C3DPointList;
    vertices->SetSize(2);
    curve.SetPointList(vertices);
    EXPECT_EQ(object.Concatenate(&curve, 0), 1);
    EXPECT_EQ(object.GetPointNbr(), 3);
    EXPECT_EQ(curve.Concatenate(&object, 0), 1);
    EXPECT_EQ(curve.GetPointNbr(), 2);
    // The reset comes first all the same.
    EXPECT_EQ(object.Concatenate(&curve, 1), 1);
    EXPECT_EQ(object.GetPointNbr(), 0);
    EXPECT_EQ(object.GetFaceNbr(), 0);
}

// The reset is done before the source is looked at. A null source gives the result 0, yet the
// target is empty afterwards.
TEST(ObjectConcatenate, ResetEmptiesTheTargetEvenWhenNothingIsAppended) {
    C3DObject object;
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    addUVW(object, {{0, 0, 0}}, {{0, 0, 0}});
    C3DPoint low, high;
    // The box is asked for first so that it is up to date. Otherwise the last check on it could
    // pass without the reset having done anything.
    ASSERT_EQ(object.GetBoundingBox(low, high, 0), 1);
    EXPECT_EQ(object.Concatenate(nullptr, 1), 0);
    EXPECT_EQ(object.GetPointNbr(), 0);
    EXPECT_EQ(object.GetFaceNbr(), 0);
    EXPECT_EQ(object.GetChannels()->GetCount(), 0);
    // The box of what it held is not served any more.
    EXPECT_TRUE(object.IsInvalidate(OBJECT_BOX_OUT_OF_DATE));

    C3DObject pointless;
    pointless.SetPointList(new C3DPointList);
    // An empty point list counts as nothing to append and gives 0, without a reset this time.
    EXPECT_EQ(object.Concatenate(&pointless, 0), 0);
}

// Guards against growth by a fixed step, where long runs of small appends would copy the lists
// over and over.
TEST(ObjectConcatenate, ListsGrowGeometricallyOverManyAppends) {
    C3DObject target, piece;
    fillObject(target, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    fillObject(piece, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The sets keep each allocated size once, so their size tells how many different block sizes a
    // list went through, not how many appends there were.
    std::set<int> pointBlocks, faceBlocks;
    const int appends = 2000;
    for (int i = 0; i < appends; ++i) {
        ASSERT_EQ(target.Concatenate(&piece, 0), 1);
        pointBlocks.insert(target.GetPointList()->GetAllocSize());
        faceBlocks.insert(target.GetFaceList()->GetAllocSize());
    }
    EXPECT_EQ(target.GetFaceNbr(), appends + 1);
    // Each append adds 3 points, so after 2000 of them the last face starts at corner 6000.
    EXPECT_EQ(allFaces(target)[appends], (Corners{3 * appends, 3 * appends + 1, 3 * appends + 2}));
    // Doubling needs about log2(6003 / 3) blocks; a bounded step needs dozens.
    EXPECT_LE(pointBlocks.size(), 14u);
    // The faces go from 1 to 2001, the same ratio as the points: about 11 doublings, so 14 leaves
    // a little room.
    EXPECT_LE(faceBlocks.size(), 14u);
}

// Source and target are the same lists here, and they grow during the call. The sizes must be
// taken before anything is appended; a loop up to the current count would chase its own additions.
TEST(ObjectConcatenate, AnObjectCanBeAppendedToItself) {
    C3DObject object;
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    addUVW(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    ASSERT_EQ(object.Concatenate(&object, 0), 1);
    EXPECT_EQ(allFaces(object), (std::vector<Corners>{{0, 1, 2}, {3, 4, 5}}));
    const CChannel& uv = *object.GetChannels()->GetChannelByIndex(0);
    EXPECT_EQ(channelFaces(uv), (std::vector<Corners>{{0, 1, 2}, {3, 4, 5}}));
    // The values are doubled, 3 + 3, and not shared, just as the points are.
    EXPECT_EQ(uv.GetPointList()->GetSize(), 6);
}

// ---------------------------------------------------------------- SubObject

TEST(ObjectSubObject, SelectsByCornerCount) {
    C3DObject triangles;
    fillObject(triangles, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    struct Case {
        int n;
        int mode;
    };
    // Nothing selected means null, not an empty object. More than 3 is strict, so a triangle does
    // not qualify, and modes 2 and 0 select nothing either.
    for (const Case& c : {Case{4, SUBOBJECT_EQUAL}, Case{3, SUBOBJECT_MORE_THAN}, Case{3, 2}, Case{3, 0}})
        EXPECT_EQ(triangles.SubObject(c.n, _SUBOBJECT_MODE(c.mode)), nullptr) << c.n << "/" << c.mode;
    C3DObject faceless;
    // An object without faces takes the same way out.
    EXPECT_EQ(faceless.SubObject(3, SUBOBJECT_EQUAL), nullptr);
}

TEST(ObjectSubObject, CopiesTheSelectedFacesWithThePointsTheyUseInFirstUseOrder) {
    C3DObject object;
    std::vector<XYZ> points;
    // Point i lies at (i, i * i, 0), so no two are alike and a wrongly mapped point cannot pass
    // for the right one.
    for (int i = 0; i < 10; ++i) points.push_back({float(i), float(i * i), 0});
    // Points 0 and 1 are used by the triangle alone, and point 5 by both larger faces. The first
    // two must go and the last must come over only once.
    fillObject(object, points, {{0, 1, 2}, {5, 4, 3, 2}, {9, 8, 7, 6, 5}}, {1, 2, 3});
    object.GetFaceList()->ElementAt(2)->SetFlag(FACE_HIDDEN, 1);
    // Texture coordinates 10 + point index, a channel value per corner.
    std::vector<UVW> uv;
    for (int i = 0; i < 10; ++i) uv.push_back({10.0f + i, 0, 0});
    addUVW(object, uv, {{0, 1, 2}, {5, 4, 3, 2}, {9, 8, 7, 6, 5}});
    addVC(object, {CRGBColor(1, 1, 1, 255), CRGBColor(2, 2, 2, 255)}, {{0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 1, 0}});
    // Channels that cannot come along: no value on the selected faces, out of date, normals.
    addUVW(object, {{0, 0, 0}}, {{0, 0, 0}, {}, {}});
    object.GetChannels()->GetChannelByIndex(2)->GetFaceList()->ElementAt(1)->SetFlag(FACE_ANY_INVALID, 1);
    object.GetChannels()->GetChannelByIndex(2)->GetFaceList()->ElementAt(2)->SetFlag(FACE_ANY_INVALID, 1);
    addUVW(object, uv, {{0, 1, 2}, {5, 4, 3, 2}, {9, 8, 7, 6, 5}}, CHANNEL_OUT_OF_DATE);
    ASSERT_NE(object.GetPointNormalChannel(), nullptr);

    // The caller owns the returned object, so it is held in a smart pointer that also frees it
    // when an ASSERT leaves early.
    std::unique_ptr<C3DObject> part(object.SubObject(3, SUBOBJECT_MORE_THAN));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetKindOf(), OBJECT_KIND_POLYGON);
    // New indices are given at first use: 5, 4, 3, 2 become 0 to 3, then 9, 8, 7, 6 become 4 to 7.
    // The closing 5 is known already and gives 0 again.
    EXPECT_EQ(allFaces(*part), (std::vector<Corners>{{0, 1, 2, 3}, {4, 5, 6, 7, 0}}));
    EXPECT_EQ(part->GetFaceList()->ElementAt(0)->GetMaterialID(), 2u);
    EXPECT_EQ(part->GetFaceList()->ElementAt(1)->GetMaterialID(), 3u);
    EXPECT_TRUE(part->GetFaceList()->ElementAt(1)->IsFlagSet(FACE_HIDDEN));
    ASSERT_EQ(part->GetPointNbr(), 8);
    // The same mapping read backwards, from new index to old: entry 4 is 9, so new point 4 must be
    // the old point 9.
    const int oldOfNew[] = {5, 4, 3, 2, 9, 8, 7, 6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pointOf(*part, i), points[size_t(oldOfNew[i])]) << i;

    const CDependentChannels& channels = *part->GetChannels();
    // Just the first texture channel and the colours come over, and they keep their order.
    ASSERT_EQ(channels.GetCount(), 2);
    const CChannel& texture = *channels.GetChannelByIndex(0);
    EXPECT_EQ(texture.GetChannelID(), object.GetChannels()->GetChannelByIndex(0)->GetChannelID());
    // The channel used the same corners as the geometry, so renumbering its values by first use
    // gives the same table again.
    EXPECT_EQ(channelFaces(texture), allFaces(*part));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<const CUVWChannel&>(texture).GetUVWPointList()->ElementAt(i)->u, 10.0f + oldOfNew[i]);
    const CChannel& colours = *channels.GetChannelByIndex(1);
    EXPECT_EQ(colours.GetType(), UINT(CHANNEL_VC));
    // Values are renumbered per channel. The first selected face starts with colour 1, which
    // becomes 0, and colour 0 becomes 1; so {1, 1, 0, 0} turns into {0, 0, 1, 1}.
    EXPECT_EQ(channelFaces(colours), (std::vector<Corners>{{0, 0, 1, 1}, {1, 0, 1, 0, 1}}));
    EXPECT_EQ(colours.GetPointList()->GetSize(), 2);
}

}  // namespace
