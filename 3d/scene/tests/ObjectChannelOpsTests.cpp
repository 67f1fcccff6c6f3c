// The channel operations of objects: cleaning by state, shape and type; the projections of
// material maps on their examples, placement and tiling; generated channels kept or made
// again by Update; the global texture channel from the maps of the object's materials.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/Curve.h"
#include "3d/scene/MapChannelID.h"
#include "3d/scene/Material.h"
#include "3d/scene/MaterialMap.h"
#include "3d/scene/Materials.h"
#include "3d/scene/tests/ObjectOpsFixtures.h"

namespace {

using objops_test::addVC;
using objops_test::channelFaces;
using objops_test::channelsOfFlag;
using objops_test::CTestObject;
using objops_test::uvOfFace;
using scene_test::addUVW;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::UVW;
using scene_test::XYZ;

using UV = std::array<float, 2>;

// ---------------------------------------------------------------- CleanChannels

TEST(ObjectCleanChannels, DropsStaleAndMisfitChannelsAndSelectsByType) {
    // The mask names channel types; keepMode 1 keeps those types and 0 removes them. A mask of all
    // ones selects nothing, so both modes give the same result. The channels that are out of date
    // or do not fit the object go in every row.
    struct Case {
        UINT types;
        int keepMode;
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, 1, {"texture", "per point", "colour"}},
        {0xFFFFFFFFu, 0, {"texture", "per point", "colour"}},
        {CHANNEL_UVW, 0, {"colour"}},
        {CHANNEL_UVW, 1, {"texture", "per point"}},
        {CHANNEL_VC | CHANNEL_UVW, 1, {"texture", "per point", "colour"}},
    };
    for (const Case& c : cases) {
        C3DObject object;
        // With four points and two faces, a channel fits if it has two faces with data, or no face
        // list and four values.
        fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
        std::vector<std::pair<UINT, const char*>> names;
        names.push_back({addUVW(object, {{0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}), "texture"});
        // Same shape as the one before, so the flag alone is the reason to drop it.
        names.push_back({addUVW(object, {{0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, CHANNEL_OUT_OF_DATE), "out of date"});
        names.push_back({addVC(object, {CRGBColor()}, {{0, 0, 0}}), "one face short"});
        // The face count is right, but the faces carry no data.
        names.push_back({addUVW(object, {{0, 0, 0}}, {{}, {}}), "no data"});
        // A channel with neither faces nor points has nothing that could be matched to the object.
        CUVWChannel* bare = new CUVWChannel;
        bare->SetFaceList(CHANNEL_UVW, nullptr, 1);
        bare->SetPointList(CHANNEL_UVW, nullptr, nullptr, 1);
        object.AddChannel(bare);
        names.push_back({bare->GetChannelID(), "no lists"});
        // Without a face list the values belong to the object's points, and four values match its
        // four points, so this one is kept.
        CUVWChannel* perPoint = new CUVWChannel;
        perPoint->SetFaceList(CHANNEL_UVW, nullptr, 1);
        perPoint->GetUVWPointList()->SetSize(4);
        object.AddChannel(perPoint);
        names.push_back({perPoint->GetChannelID(), "per point"});
        names.push_back({addVC(object, {CRGBColor()}, {{0, 0, 0}, {0, 0, 0}}), "colour"});
        object.Invalidate(OBJECT_VIEW_OUT_OF_DATE, 0);

        object.CleanChannels(c.types, c.keepMode);
        std::vector<const char*> kept;
        // Channels are recognised by id, because a removed channel's pointer can no longer be
        // used. Walking by index also checks that the survivors keep their order.
        for (int i = 0; i < object.GetChannels()->GetCount(); ++i)
            for (const auto& [id, name] : names)
                if (object.GetChannels()->GetChannelByIndex(i)->GetChannelID() == id) kept.push_back(name);
        EXPECT_EQ(kept, c.kept) << c.types << "/" << c.keepMode;
        // Every row drops at least the stale and misfit channels, so the view must be out of date
        // afterwards.
        EXPECT_TRUE(object.IsInvalidate(OBJECT_VIEW_OUT_OF_DATE));
    }
}

// ---------------------------------------------------------------- projections

// One triangle whose first corner is the point under test.
struct Projected {
    CTestObject object;
    // No material holds this map, so the fixture owns it and must keep it alive for calls after
    // the constructor.
    std::unique_ptr<CMaterialMap> map;
    UINT id = 0;

    Projected(MapProjection projection, MapAxis axis, const XYZ& point, const C3DVector& tile = C3DVector(1.0f, 1.0f, 1.0f),
              const C4x4Matrix& matrix = C4x4Matrix(1)) {
        // The other two corners just complete the triangle; the point under test is corner 0 of
        // face 0.
        fillObject(object, {point, {7, 0, 0}, {0, 7, 0}}, {{0, 1, 2}});
        // Channel id 0xFFFFFFFF means that the map names no channel yet, so one has to be
        // generated.
        map.reset(CMaterialMap::Create(u"map.png", 0xFFFFFFFFu, DIFFUSE_MAP, projection));
        map->SetAxis(axis);
        map->SetTile(tile);
        map->SetMatrix(matrix);
        // Axis, tiling and matrix go into the generated values and have to be set before this
        // call.
        id = object.CreateUVWChannel(map.get());
    }
    UV uvOfPoint0() const {
        const CChannel* channel = object.GetChannels()->GetChannelByID(id);
        // If no channel was made, values far from every expected result are returned, so a
        // comparison fails without following a null pointer.
        return channel ? uvOfFace(*channel, 0)[0] : UV{-99, -99};
    }
};

// Planar maps add 0.5 to two coordinates and negate the second: along y, (0.25, 0.1, 0.3) gives u
// = x + 0.5 = 0.75 and v = -(z + 0.5) = -0.8. Cylinders and spheres take u as 1 minus the turn
// around the axis, so a quarter turn gives 0.75 and no turn gives 1. On a cylinder v is 0.5 minus
// the height; on a sphere it runs from 0 at the upper pole to 1 at the lower.
TEST(ObjectCreateUVWChannel, EachProjectionOnItsExamples) {
    struct Case {
        const char* what;
        MapProjection projection;
        MapAxis axis;
        XYZ point;
        C3DVector tile;
        UV uv;
    };
    const C3DVector one(1.0f, 1.0f, 1.0f);
    // Tiling multiplies and keeps the fraction: 0.75 tiled twice is 1.5 and becomes 0.5, and v =
    // 0.5 tiled three times also ends at 0.5. An untiled 1.0 stays 1.0 and does not wrap to 0.
    const Case cases[] = {
        {"planar z at the origin", PROJECTION_PLANAR, MAP_AXIS_Z, {0, 0, 0}, one, {0.5f, -0.5f}},
        {"planar y", PROJECTION_PLANAR, MAP_AXIS_Y, {0.25f, 0.1f, 0.3f}, one, {0.75f, -0.8f}},
        {"planar x", PROJECTION_PLANAR, MAP_AXIS_X, {0.1f, 0.2f, 0.3f}, one, {0.8f, -0.7f}},
        {"cylinder y, quarter turn", PROJECTION_CYLINDRICAL, MAP_AXIS_Y, {1, 0, 0}, one, {0.75f, 0.5f}},
        {"cylinder y, tiled twice", PROJECTION_CYLINDRICAL, MAP_AXIS_Y, {1, 0, 0}, C3DVector(2.0f, 1.0f, 1.0f), {0.5f, 0.5f}},
        {"cylinder y, no turn gives 1", PROJECTION_CYLINDRICAL, MAP_AXIS_Y, {0, 0.25f, 1}, one, {1.0f, 0.25f}},
        {"cylinder z", PROJECTION_CYLINDRICAL, MAP_AXIS_Z, {1, 0, 0.2f}, one, {0.75f, 0.3f}},
        {"cylinder x", PROJECTION_CYLINDRICAL, MAP_AXIS_X, {0.1f, 0, 1}, one, {0.25f, 0.4f}},
        {"sphere y, pole", PROJECTION_SPHERICAL, MAP_AXIS_Y, {0, 1, 0}, one, {1.0f, 0.0f}},
        {"sphere y, equator", PROJECTION_SPHERICAL, MAP_AXIS_Y, {1, 0, 0}, one, {0.75f, 0.5f}},
        {"sphere y, tiled", PROJECTION_SPHERICAL, MAP_AXIS_Y, {1, 0, 0}, C3DVector(2.0f, 3.0f, 1.0f), {0.5f, 0.5f}},
        {"sphere z, lower pole", PROJECTION_SPHERICAL, MAP_AXIS_Z, {0, 0, -1}, one, {1.0f, 1.0f}},
        {"sphere x", PROJECTION_SPHERICAL, MAP_AXIS_X, {0, 0, 1}, one, {0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        Projected p(c.projection, c.axis, c.point, c.tile);
        ASSERT_NE(p.object.GetChannels()->GetChannelByID(p.id), nullptr) << c.what;
        const UV uv = p.uvOfPoint0();
        // The angles are computed in floating point, so the results are compared with a tolerance.
        EXPECT_NEAR(uv[0], c.uv[0], 1e-5) << c.what;
        EXPECT_NEAR(uv[1], c.uv[1], 1e-5) << c.what;
    }
}

TEST(ObjectCreateUVWChannel, PointsAreMovedByTheTranslationThenTurnedByTheMatrix) {
    C4x4Matrix matrix(1);
    matrix.InitScale(2, 2, 2);
    matrix.InitTranslation(1, 0, 0);
    // The translation is subtracted before the scale is applied: (1.25 - 1) * 2 = 0.5, and the
    // planar projection adds 0.5 to give u = 1. Scaling first would give 1.25 * 2 - 1 = 1.5 and u
    // = 2.
    Projected p(PROJECTION_PLANAR, MAP_AXIS_Y, {1.25f, 0, 0}, C3DVector(1.0f, 1.0f, 1.0f), matrix);
    EXPECT_NEAR(p.uvOfPoint0()[0], 1.0f, 1e-6);
    EXPECT_NEAR(p.uvOfPoint0()[1], -0.5f, 1e-6);
}

// Besides making the channel, the call writes the new id into the map. That link is what lets a
// second call find the channel and return it.
TEST(ObjectCreateUVWChannel, AGeneratedChannelIsDerivedAndNamedByTheMap) {
    Projected p(PROJECTION_PLANAR, MAP_AXIS_Z, {0, 0, 0});
    const CChannel* channel = p.object.GetChannels()->GetChannelByID(p.id, CHANNEL_UVW);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->IsFlagSet(CHANNEL_DERIVED));
    EXPECT_EQ(p.map->GetChannelID(), p.id);
    // One texture point is made for each object point, so the channel's face has the same corner
    // numbers as the triangle.
    EXPECT_EQ(channelFaces(*channel), (std::vector<Corners>{{0, 1, 2}}));
    EXPECT_EQ(channel->GetPointList()->GetSize(), 3);
    EXPECT_TRUE(p.object.IsInvalidate(0x10020000));
    // Asked again, the map names a channel of the object: nothing more is generated.
    EXPECT_EQ(p.object.CreateUVWChannel(p.map.get()), p.id);
    EXPECT_EQ(p.object.GetChannels()->GetCount(), 1);
}

TEST(ObjectCreateUVWChannel, ProjectionsWithoutGenerationAndOtherKindsMakeNothing) {
    // None of these values leads to a generated channel. The returned 0 proves little, since 0 can
    // also be a channel's id, so the channel count and the map's unchanged id are checked too.
    for (UINT projection : {0u, 1u, 6u, 9u}) {
        Projected p(MapProjection(projection), MAP_AXIS_Z, {0, 0, 0});
        EXPECT_EQ(p.id, 0u) << projection;
        EXPECT_EQ(p.object.GetChannels()->GetCount(), 0) << projection;
        EXPECT_EQ(p.map->GetChannelID(), 0xFFFFFFFFu) << projection;
    }
    CTestObject object;
    // A null map is accepted and makes nothing.
    EXPECT_EQ(object.CreateUVWChannel(nullptr), 0u);
}

// Each face is projected along the axis of its normal. A cube corner touches three faces with
// three different axes, so it needs three texture points: 8 * 3 = 24.
TEST(ObjectCreateUVWChannel, ABoxGivesEachCornerOnePointPerAxisOfItsFaces) {
    CTestObject cube;
    const std::vector<XYZ> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    fillObject(cube, points, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}});
    std::unique_ptr<CMaterialMap> map(CMaterialMap::Create(u"box.png", 0xFFFFFFFFu, DIFFUSE_MAP, PROJECTION_BOX));
    const UINT id = cube.CreateUVWChannel(map.get());
    const CChannel* channel = cube.GetChannels()->GetChannelByID(id, CHANNEL_UVW);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetPointList()->GetSize(), 24);
    // The bottom (normal -z) takes the planar z projection, the front (-y) the planar y one.
    const std::vector<UV> bottom = uvOfFace(*channel, 0);
    const std::vector<UV> front = uvOfFace(*channel, 2);
    // These repeat the corner order of faces 0 and 2 above, so that entry k of a face's values can
    // be compared with its object point.
    const int bottomCorners[] = {0, 3, 2, 1};
    const int frontCorners[] = {0, 1, 5, 4};
    for (int k = 0; k < 4; ++k) {
        const XYZ& b = points[size_t(bottomCorners[k])];
        // Adding 0.5 to 0 or 1 is exact in floating point, so the values are compared without a
        // tolerance. For k = 1 the corner is point 3 at (0, 1, 0), which gives (0.5, -1.5).
        EXPECT_EQ(bottom[size_t(k)], (UV{b[0] + 0.5f, -(b[1] + 0.5f)})) << k;
        const XYZ& f = points[size_t(frontCorners[k])];
        EXPECT_EQ(front[size_t(k)], (UV{f[0] + 0.5f, -(f[2] + 0.5f)})) << k;
    }
    // The bottom and the front meet at point 0 on different axes: two texture points.
    EXPECT_NE(channelFaces(*channel)[0][0], channelFaces(*channel)[2][0]);
}

// ---------------------------------------------------------------- GenerateUVW and Update

// A triangle of material 5, whose diffuse map projects along z.
struct Generating {
    C3DObject object;
    CMaterials materials;
    // Belongs to the material in the table; it must not be deleted here.
    CMaterialMap* map = nullptr;

    explicit Generating(MapProjection projection = PROJECTION_PLANAR) {
        fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {5});
        // The id has to equal the face's material number, because channels are generated for the
        // materials that the faces use.
        C3DMaterial* material = materials.CreateNewMaterial(5);
        map = material->AddMaterialMap(u"wood.png", 0xFFFFFFFFu, DIFFUSE_MAP, projection);
        map->SetAxis(MAP_AXIS_Z);
    }
};

TEST(ObjectGenerateUVW, GeneratesForTheMaterialsInUseAndKeepsOnRequest) {
    Generating withoutKeep;
    // The result is 0 although a derived channel was made, and the map still projects. With the
    // keep argument the result is 1, the channel loses its derived flag, and the map is switched
    // to reading it by id.
    EXPECT_EQ(withoutKeep.object.GenerateUVW(&withoutKeep.materials, 0), 0);
    EXPECT_EQ(channelsOfFlag(withoutKeep.object, CHANNEL_DERIVED), 1);
    EXPECT_EQ(withoutKeep.map->GetProjection(), PROJECTION_PLANAR);

    Generating kept;
    EXPECT_EQ(kept.object.GenerateUVW(&kept.materials, 1), 1);
    ASSERT_EQ(kept.object.GetChannels()->GetCount(), 1);
    EXPECT_EQ(channelsOfFlag(kept.object, CHANNEL_DERIVED), 0);
    EXPECT_EQ(kept.map->GetProjection(), PROJECTION_CHANNEL);
    EXPECT_EQ(kept.map->GetChannelID(), kept.object.GetChannels()->GetChannelByIndex(0)->GetChannelID());
    // An ordinary channel from now on: a change of points keeps it.
    kept.object.Invalidate(OBJECT_CHANGED_POINTS, 1);
    EXPECT_EQ(kept.object.GetChannels()->GetCount(), 1);
}

TEST(ObjectGenerateUVW, AMapThatMakesNothingKeepsItsProjectionWhateverChannelZeroIs) {
    // Channel ids start at 0: an object's texture channel may well have id 0.
    Generating g(MapProjection(6));
    CUVWChannel* zero = new CUVWChannel(0);
    geometry_test::fillUVW(*zero, {{0, 0, 0}}, {{0, 0, 0}});
    g.object.AddChannel(zero);
    // CreateUVWChannel answers 0 when it makes nothing, and here a channel with id 0 exists.
    // Taking that 0 for a generated channel would switch the map to the object's own texture
    // channel.
    EXPECT_EQ(g.object.GenerateUVW(&g.materials, 1), 0);
    EXPECT_EQ(g.map->GetProjection(), MapProjection(6));
    EXPECT_EQ(g.object.GetChannels()->GetCount(), 1);
}

TEST(ObjectUpdate, RegeneratesOnlyAfterAChange) {
    Generating g;
    // The fixture's object starts with the bit set, so the first Update generates without any
    // change being reported.
    ASSERT_TRUE(g.object.IsInvalidate(OBJECT_GENERATED_CHANNELS_OUT_OF_DATE));
    g.object.Update(&g.materials, 0);
    EXPECT_FALSE(g.object.IsInvalidate(OBJECT_GENERATED_CHANNELS_OUT_OF_DATE));
    ASSERT_EQ(channelsOfFlag(g.object, CHANNEL_DERIVED), 1);

    // Without the bit nothing happens, even when the generated channel is gone.
    g.object.GetChannels()->RemoveChannels(int(CHANNEL_ALL_TYPES), CHANNEL_DERIVED, 1);
    g.object.Update(&g.materials, 0);
    EXPECT_EQ(g.object.GetChannels()->GetCount(), 0);

    // A change of points drops derived channels and sets the bit: one channel comes back.
    g.object.Invalidate(OBJECT_CHANGED_POINTS, 1);
    // The map still names the channel removed above, so a new one must be made and its id written
    // to the map. The second Update finds the bit cleared and must not add another.
    g.object.Update(&g.materials, 0);
    g.object.Update(&g.materials, 0);
    EXPECT_EQ(channelsOfFlag(g.object, CHANNEL_DERIVED), 1);
    EXPECT_EQ(g.object.GetChannels()->GetCount(), 1);
    EXPECT_EQ(g.map->GetChannelID(), g.object.GetChannels()->GetChannelByIndex(0)->GetChannelID());
    EXPECT_FALSE(g.object.IsInvalidate(OBJECT_GENERATED_CHANNELS_OUT_OF_DATE));
}

// ---------------------------------------------------------------- global texture channel

// Four triangles of materials 1, 1, 2 and 3; texture channels A (for material 1) and B (for
// material 2), whose faces all hold values; material 3 has no map.
struct Globalizing {
    CTestObject object;
    CMaterials materials;
    UINT a = 0, b = 0;

    Globalizing() {
        fillObject(object, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}},
                   {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}, {0, 4, 1}}, {1, 1, 2, 3});
        // Faces 2 and 3 hold values here as well, and the same goes for faces 0 and 1 in channel
        // B. The choice of channel for a face can therefore come only from its material, not from
        // which channel has data there.
        a = addUVW(object, {{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}}, {{0, 1, 2}, {1, 3, 2}, {0, 0, 0}, {0, 0, 0}});
        b = addUVW(object, {{0.5f, 0, 0}, {0.6f, 0, 0}, {0.7f, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2}});
        materials.CreateNewMaterial(1)->AddMaterialMap(u"a.png", a, DIFFUSE_MAP, PROJECTION_CHANNEL);
        materials.CreateNewMaterial(2)->AddMaterialMap(u"b.png", b, DIFFUSE_MAP, PROJECTION_CHANNEL);
        // Without a map there is no channel to copy from, so face 3 must end up without data.
        materials.CreateNewMaterial(3);
    }
};

TEST(ObjectGlobalizeChannels, EachFaceTakesTheChannelOfItsMaterial) {
    Globalizing g;
    ASSERT_EQ(g.object.GlobalizeChannels(&g.materials, 0), 1);
    const CDependentChannels& channels = *g.object.GetChannels();
    ASSERT_EQ(channels.GetCount(), 3);
    // The new channel comes after A and B, hence index 2.
    const CChannel& global = *channels.GetChannelByIndex(2);
    EXPECT_EQ(g.object.GetGlobalUVWChannel(), global.GetChannelID());
    EXPECT_EQ(global.GetType(), UINT(CHANNEL_UVW));
    EXPECT_EQ(uvOfFace(global, 0), (std::vector<UV>{{0, 0}, {0.1f, 0}, {0.2f, 0}}));
    // Face 1 uses A's points 1, 3 and 2, which hold 0.1, 0.3 and 0.2.
    EXPECT_EQ(uvOfFace(global, 1), (std::vector<UV>{{0.1f, 0}, {0.3f, 0}, {0.2f, 0}}));
    EXPECT_EQ(uvOfFace(global, 2), (std::vector<UV>{{0.5f, 0}, {0.6f, 0}, {0.7f, 0}}));
    // Points the sources share stay shared; the face of material 3 has no data.
    EXPECT_EQ(channelFaces(global)[0][1], channelFaces(global)[1][0]);
    // Four points come from A and three from B. Copying per corner would give nine for the three
    // faces with data, and face 3 adds none.
    EXPECT_EQ(global.GetPointList()->GetSize(), 7);
    EXPECT_TRUE(global.GetFaceList()->ElementAt(3)->IsFlagSet(FACE_ANY_INVALID));
    EXPECT_FALSE(global.GetFaceList()->ElementAt(0)->IsOneFlagSet(int(FACE_ANY_INVALID)));
    // The global channel is current: a second call adds nothing.
    EXPECT_EQ(g.object.GlobalizeChannels(&g.materials, 0), 0);
    EXPECT_EQ(channels.GetCount(), 3);
}

// The second argument asks for the source channels to be removed once their values are in the
// global one, which is then the only channel left.
TEST(ObjectGlobalizeChannels, RemovesTheSourcesOnRequest) {
    Globalizing g;
    ASSERT_EQ(g.object.GlobalizeChannels(&g.materials, 1), 1);
    ASSERT_EQ(g.object.GetChannels()->GetCount(), 1);
    EXPECT_EQ(g.object.GetChannels()->GetChannelByID(g.a), nullptr);
    EXPECT_EQ(g.object.GetChannels()->GetChannelByID(g.b), nullptr);
}

TEST(ObjectGlobalizeChannels, WithoutMapsOfChannelsNothingIsAdded) {
    Globalizing g;
    // The maps remain but no longer name a channel, so no face has a source.
    g.materials.GetMaterial(1)->GetDiffuseMaps()->SetChannelID(0xFFFFFFFFu);
    g.materials.GetMaterial(2)->GetDiffuseMaps()->SetChannelID(0xFFFFFFFFu);
    // Removal is requested, yet A and B must stay: without a global channel, dropping them would
    // lose their values.
    EXPECT_EQ(g.object.GlobalizeChannels(&g.materials, 1), 0);
    EXPECT_EQ(g.object.GetChannels()->GetCount(), 2);
    EXPECT_EQ(g.object.GetGlobalUVWChannel(), 0xFFFFFFFFu);

    CHashTable<CMapChannelID>* none = nullptr;
    // A null table of pairs and an empty one are treated alike: there is nothing to build from, so
    // no channel is returned.
    EXPECT_EQ(g.object.MakeGlobalChannel(none, CHANNEL_UVW), nullptr);
    CHashTable<CMapChannelID> empty;
    CHashTable<CMapChannelID>* emptyPairs = &empty;
    EXPECT_EQ(g.object.MakeGlobalChannel(emptyPairs, CHANNEL_UVW), nullptr);
}

}  // namespace
