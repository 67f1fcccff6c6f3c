// C3DBaseObject: construction, the update-bit arithmetic of Invalidate, the smooth angle,
// bounding boxes and their cache, cleaning, flipping, material replacement, kind names and
// the normal channels on demand.
#include "3d/scene/BaseObject.h"

#include <gtest/gtest.h>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/Patch.h"
#include "3d/scene/SceneData.h"
#include "3d/scene/tests/ObjectFixtures.h"
#include "platform/core/Language.h"

namespace {

using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;

constexpr float kPi = 3.1415927f;

// Two triangles sharing an edge, and a point (4) no face uses.
void fillTwoTriangles(C3DBaseObject& object) {
    // Both faces carry material 3, on which the replacement test builds. The unused point at (5,
    // 5, 5) tells the two kinds of box apart: the largest z is 5 over all points but 0 over the
    // used ones.
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 2, 3}}, {3, 3});
}

int derivedChannels(const C3DBaseObject& object) {
    // IsFlagSet gives 1 or 0, so adding up its results counts the flagged channels.
    int n = 0;
    for (int i = 0; i < object.GetChannels()->GetCount(); ++i)
        n += object.GetChannels()->GetChannelByIndex(i)->IsFlagSet(CHANNEL_DERIVED);
    return n;
}

TEST(BaseObject, NewObjectHasNoGeometryAndBothBoxesOutOfDate) {
    C3DBaseObject object;
    C3DPoint lo(7.0f, 7.0f, 7.0f), hi(8.0f, 8.0f, 8.0f), centre(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(object.GetKindOf(), OBJECT_KIND_BASE);
    EXPECT_EQ(object.GetPointNbr(), 0);
    EXPECT_EQ(object.GetFaceNbr(), 0);
    EXPECT_EQ(object.GetBoundingBox(lo, hi, 0), 0);
    // The second call checks that a failed computation is not remembered as a valid box. Bit
    // 0x20000 therefore has to be still set in the flags compared below, and lo keeps the 7 it
    // came in with.
    EXPECT_EQ(object.GetBoundingBox(lo, hi, 0), 0);
    EXPECT_EQ(lo.x, 7.0f);
    EXPECT_EQ(object.GetCG(centre), 0);
    EXPECT_EQ(object.GetInvalidateFlags(), 0x30000u);
    EXPECT_FLOAT_EQ(object.GetSmoothAngle(), 30.0f * kPi / 180.0f);
    ASSERT_NE(object.GetChannels(), nullptr);
    EXPECT_EQ(object.GetMaterialsHash(), nullptr);
    EXPECT_TRUE(object.GetTypeString().IsEmpty());
    float weight = 0.0f;
    // With no global channel chosen the id is 0xFFFFFFFF, and the weight is still written: 1
    // replaces the 0 set above.
    EXPECT_EQ(object.GetGlobalVCChannel(weight), 0xFFFFFFFFu);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(object.GetGlobalUVWChannel(), 0xFFFFFFFFu);
}

TEST(BaseObject, KindNamesComeFromTheLibraryInEnglishAndFrench) {
    C3DObject polygon;
    C3DCurve curve;
    C3DPatch patch;
    C3DGroup group;
    struct Case { const C3DBaseObject* object; const char16_t* english; const char16_t* french; };
    const Case cases[] = {{&polygon, u"Polygonal object", u"Objet polygonal"},
                          {&curve, u"Curve", u"Courbe"},
                          {&patch, u"Patch", u"Patch"},
                          {&group, u"Objects group", u"Groupe d'objets"}};
    for (const Case& c : cases) EXPECT_EQ(c.object->GetTypeString(), CString(c.english));
    // The UI language belongs to the thread and would carry over into later tests, so it is saved
    // here and put back at the end. The checks in between are EXPECTs, which do not leave the test
    // on failure, so the restoring call is reached.
    const LANGID before = GetThreadUILanguage();
    SetThreadUILanguage(1036);
    for (const Case& c : cases) EXPECT_EQ(c.object->GetTypeString(), CString(c.french));
    SetThreadUILanguage(before);
}

// ---------------------------------------------------------------- update bits

TEST(BaseObjectInvalidate, UpdateBitArithmetic) {
    // Start: 0x30000 fresh, or 0x10000 once the box of all points was computed.
    struct Case { bool boxComputed; UINT what; int set; UINT expected; };
    // Each kind of change stands for a set of high bits: 2 for 0x10070000, 4 for 0x10040000, 16
    // for 0x40000, 1 and 8 for 0x10020000. Setting adds them to the start value, so 4 on 0x10000
    // gives 0x10050000. Clearing takes the same set away, so 2 on 0x30000 leaves 0. A bare 0x40000
    // is ignored, while 0x10000000 is taken as it is.
    const Case cases[] = {
        {false, 2, 1, 0x10070000},      {true, 2, 1, 0x10070000},
        {true, 4, 1, 0x10050000},       // faces leave both box bits as they were
        {false, 4, 1, 0x10070000},      {true, 16, 1, 0x50000},
        {true, 8, 1, 0x10030000},       {true, 1, 1, 0x10030000},
        {true, 0x40000, 1, 0x10000},    // of the high bits only the view's passes
        {true, 0x10000000, 1, 0x10010000}, {true, 0x10040000 | 16, 1, 0x10050000},
        {false, 4, 0, 0x30000 & ~0x10040000u}, {false, 2, 0, 0},
        {false, 0x10000000, 0, 0x30000}, {false, 0, 1, 0x30000},
    };
    for (const Case& c : cases) {
        C3DObject object;
        fillTwoTriangles(object);
        // The view drew it and the generated channels were made: 0x30000 as when new.
        object.Invalidate(0x10000000 | 16, 0);
        ASSERT_EQ(object.GetInvalidateFlags(), 0x30000u);
        C3DPoint lo, hi;
        if (c.boxComputed) {
            // Computing the box of all points clears 0x20000 and leaves 0x10000 standing, which is
            // the second start value of the table.
            ASSERT_EQ(object.GetBoundingBox(lo, hi, 0), 1);
            ASSERT_EQ(object.GetInvalidateFlags(), 0x10000u);
        }
        object.Invalidate(c.what, c.set);
        EXPECT_EQ(object.GetInvalidateFlags(), c.expected)
            << std::hex << c.what << " set " << c.set << " box " << c.boxComputed;
    }
}

TEST(BaseObjectInvalidate, ChangesDropDerivedChannelsAndMarkTheListsEvenWhenClearing) {
    // Change 2 marks the point list and 4 the face list, and both drop the derived channels.
    // Change 16 drops them without marking a list, and 8 and 0x10000000 do neither. The rows with
    // set 0 expect the same as their partners with set 1: clearing the bits does not hold back
    // these side effects.
    struct Case { UINT what; int set; bool pointsMarked; bool facesMarked; bool derivedDropped; };
    const Case cases[] = {{2, 1, true, false, true}, {2, 0, true, false, true}, {4, 1, false, true, true},
                          {4, 0, false, true, true}, {16, 1, false, false, true}, {8, 1, false, false, false},
                          {0x10000000, 1, false, false, false}};
    for (const Case& c : cases) {
        C3DObject object;
        fillTwoTriangles(object);
        // Two channels with the same content differ in the derived flag alone, so the flag must be
        // what decides which one goes.
        const UINT kept = addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
        addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, CHANNEL_DERIVED);
        // Both marks are cleared after the filling, so that one found later can only come from
        // Invalidate.
        object.GetPointList()->SetFlag(POINTLIST_CHANGED, 0);
        object.GetFaceList()->SetFlag(FACELIST_CHANGED, 0);
        object.Invalidate(c.what, c.set);
        EXPECT_EQ(object.GetPointList()->IsFlagSet(POINTLIST_CHANGED), int(c.pointsMarked)) << c.what << c.set;
        EXPECT_EQ(object.GetFaceList()->IsFlagSet(FACELIST_CHANGED), int(c.facesMarked)) << c.what << c.set;
        EXPECT_EQ(derivedChannels(object), c.derivedDropped ? 0 : 1) << c.what << c.set;
        EXPECT_NE(object.GetChannels()->GetChannelByID(kept), nullptr);
    }
}

TEST(BaseObjectInvalidate, SettersMarkTheView) {
    C3DObject object;
    // The view bit is cleared before each setter, since a bit left over from the previous one
    // would let the next check pass by itself.
    object.Invalidate(0x10000000, 0);
    object.SetFaceMode(C3DBaseObject::FACE_MODE_CULL);
    EXPECT_TRUE(object.IsInvalidate(0x10000000));
    EXPECT_EQ(object.GetFaceMode(), C3DBaseObject::FACE_MODE_CULL);
    object.Invalidate(0x10000000, 0);
    object.SetGlobalUVWChannel(5);
    EXPECT_TRUE(object.IsInvalidate(0x10000000));
    object.Invalidate(0x10000000, 0);
    object.SetGlobalVCChannel(6, 0.25f);
    EXPECT_TRUE(object.IsInvalidate(0x10000000));
    float weight = 0.0f;
    EXPECT_EQ(object.GetGlobalVCChannel(weight), 6u);
    EXPECT_EQ(weight, 0.25f);
    object.Invalidate(0x10000000, 0);
    // The old set has to be fetched before the exchange, because afterwards the object gives out
    // the new one and the old could no longer be deleted.
    CDependentChannels* mine = object.GetChannels();
    CDependentChannels* other = new CDependentChannels;
    object.SetChannels(other);
    EXPECT_TRUE(object.IsInvalidate(0x10000000));
    EXPECT_EQ(object.GetChannels(), other);
    delete mine;  // SetChannels leaves the replaced set to the caller
}

// ---------------------------------------------------------------- smooth angle

TEST(BaseObjectSmoothAngle, TakenWithinZeroTo180DegreesAndOnlyWhenItChanges) {
    struct Case { float angle; bool taken; };
    // Angles are in radians and both ends of the range are accepted. The values -0.01 and 3.2 lie
    // just outside 0 and pi, and a refused angle is dropped rather than clamped.
    const Case cases[] = {{-1.0f, false}, {-0.01f, false}, {0.0f, true}, {kPi / 6, true},
                          {kPi, true},    {3.2f, false},   {100.0f, false}};
    for (const Case& c : cases) {
        C3DObject object;
        object.GetChannels()->AddChannel(CChannel::Create(CHANNEL_POINT_NORMAL));
        object.GetChannels()->AddChannel(CChannel::Create(CHANNEL_FACE_NORMAL));
        // The UVW channel is the control: an accepted angle removes the two normal channels and
        // leaves this one, hence a count of 1 against 3.
        object.GetChannels()->AddChannel(new CUVWChannel);
        object.SetSmoothAngle(c.angle);
        // An object whose angle was refused has none of its own and goes on answering with the
        // global one.
        EXPECT_FLOAT_EQ(object.GetSmoothAngle(), c.taken ? c.angle : GlobalSceneData.smoothAngle) << c.angle;
        // Taking an angle drops the point and face normals, whatever their flags.
        EXPECT_EQ(object.GetChannels()->GetCount(), c.taken ? 1 : 3) << c.angle;
    }
}

TEST(BaseObjectSmoothAngle, TheSameAngleAgainKeepsTheNormalsAndMinusOneFollowsTheGlobalAngle) {
    C3DObject object;
    object.SetSmoothAngle(0.5f);
    // The channel is added after the first call, which would have removed it. The second call
    // brings the same angle, so it has to leave the channel in place.
    object.GetChannels()->AddChannel(CChannel::Create(CHANNEL_POINT_NORMAL));
    object.SetSmoothAngle(0.5f);
    EXPECT_EQ(object.GetChannels()->GetCount(), 1);

    // The object is made before the global angle changes, so it passes only if the angle is looked
    // up at each request and not copied at construction. The global value is put back for the
    // tests that follow.
    C3DObject global;
    const float saved = GlobalSceneData.smoothAngle;
    GlobalSceneData.smoothAngle = 1.25f;
    EXPECT_EQ(global.GetSmoothAngle(), 1.25f);
    GlobalSceneData.smoothAngle = saved;
}

// ---------------------------------------------------------------- boxes

TEST(BaseObjectBox, UsedPointsOrAllPointsWithTheCacheBehindBit0x20000) {
    C3DObject object;
    fillTwoTriangles(object);
    C3DPoint lo, hi;
    // The box of the used points neither fills the cache nor clears its bit: 0x20000 is still set
    // after this call and goes only with the box of all points below.
    ASSERT_EQ(object.GetBoundingBox(lo, hi, 1), 1);
    EXPECT_EQ(hi.x, 1.0f);  // point 4 is used by no face
    EXPECT_TRUE(object.IsInvalidate(0x20000));
    ASSERT_EQ(object.GetBoundingBox(lo, hi, 0), 1);
    EXPECT_EQ(hi.z, 5.0f);
    EXPECT_FALSE(object.IsInvalidate(0x20000));

    // A change nobody reported: the cache still answers; once reported, the new box.
    object.GetPointList()->ElementAt(4)->z = 9.0f;
    ASSERT_EQ(object.GetBoundingBox(lo, hi, 0), 1);
    EXPECT_EQ(hi.z, 5.0f);
    // The used-points box is never served from a cache.
    object.GetPointList()->ElementAt(2)->y = 3.0f;
    ASSERT_EQ(object.GetBoundingBox(lo, hi, 1), 1);
    EXPECT_EQ(hi.y, 3.0f);
    // Reporting a point change sets 0x20000 again, so the next request computes the box anew and
    // finds the z of 9.
    object.Invalidate(2, 1);
    ASSERT_EQ(object.GetBoundingBox(lo, hi, 0), 1);
    EXPECT_EQ(hi.z, 9.0f);

    C3DPoint centre;
    // The centre is the middle of the box, not the mean of the points: x runs from 0 to 5, which
    // gives 2.5, where the mean of the five points would be 1.4. Likewise z from 0 to 9 gives 4.5.
    ASSERT_EQ(object.GetCG(centre), 1);
    EXPECT_EQ(centre.x, 2.5f);
    EXPECT_EQ(centre.z, 4.5f);
}

TEST(BaseObjectBox, EmptyObjectsAndObjectsWithoutPointsGiveNothing) {
    C3DObject object;
    fillTwoTriangles(object);
    // The lists stay in place, so it is the flag alone that makes both kinds of box fail, and lo
    // and hi are left as they were.
    object.SetFlag(OBJECT_EMPTY, 1);
    C3DPoint lo(7.0f, 7.0f, 7.0f), hi(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(object.GetBoundingBox(lo, hi, 0), 0);
    EXPECT_EQ(object.GetBoundingBox(lo, hi, 1), 0);
    EXPECT_EQ(lo.x, 7.0f);

    C3DObject pointless;
    pointless.SetFaceList(new C3DFaceList);
    // Asked twice, because a first failure that cleared the cache bit would make the second call
    // answer from a box that was never computed.
    for (int call = 0; call < 2; ++call) EXPECT_EQ(pointless.GetBoundingBox(lo, hi, 0), 0);
    // Without faces the used-points box is the box of all points.
    C3DObject faceless;
    C3DPointList* points = new C3DPointList;
    points->SetSize(2);
    points->ElementAt(1)->x = 4.0f;
    faceless.SetPointList(points);
    ASSERT_EQ(faceless.GetBoundingBox(lo, hi, 1), 1);
    EXPECT_EQ(hi.x, 4.0f);
}

// ---------------------------------------------------------------- cleaning, flipping, materials

TEST(BaseObjectClean, DegenerateFacesOnlyLeaveAnEmptyObject) {
    C3DObject object;
    // Each face repeats a corner and so is degenerate. Once both are gone no face uses the three
    // points, so these go as well and the object is flagged empty.
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 1}, {2, 2, 0}});
    object.Invalidate(0x10000000, 0);
    object.Clean();
    EXPECT_EQ(object.GetFaceNbr(), 0);
    EXPECT_EQ(object.GetPointNbr(), 0);
    EXPECT_TRUE(object.IsFlagSet(OBJECT_EMPTY));
    EXPECT_TRUE(object.IsInvalidate(0x10070000));
    C3DPoint lo, hi;
    EXPECT_EQ(object.GetBoundingBox(lo, hi, 0), 0);
}

TEST(BaseObjectClean, ChannelsLoseTheSameFacesAndAFaceListWithoutPointsEmpties) {
    C3DObject object;
    // The first face goes for its repeated corner, and point 1 with it, as no other face uses it.
    // Points 2 and 3 move down by one, which turns the remaining face 0, 2, 3 into 0, 1, 2.
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 1}, {0, 2, 3}});
    // Both channel faces have three distinct corners, so the channel loses its first one only
    // because the object's face at the same index was removed.
    const UINT id = addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {1, 2, 3}});
    object.Clean();
    EXPECT_EQ(allFaces(object), (std::vector<Corners>{{0, 1, 2}}));  // point 1 went
    EXPECT_FALSE(object.IsFlagSet(OBJECT_EMPTY));
    CChannel* channel = object.GetChannels()->GetChannelByID(id);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetFaceList()->GetSize(), 1);

    C3DObject pointless;
    pointless.SetFaceList(new C3DFaceList);
    // The face refers to points 0 to 2 while the object has no point list, so cleaning has to drop
    // the face.
    geometry_test::buildFaces(*pointless.GetFaceList(), {{0, 1, 2}});
    pointless.Clean();
    EXPECT_EQ(pointless.GetFaceNbr(), 0);
    EXPECT_TRUE(pointless.IsFlagSet(OBJECT_EMPTY));
}

TEST(BaseObjectFlip, ReversesFacesAndTheCurrentChannels) {
    C3DObject object;
    fillTwoTriangles(object);
    const UINT current = addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 2, 1}});
    // This channel matches the current one except for the out-of-date flag. Flipping skips it, so
    // its first face keeps the order 0, 1, 2 where the other becomes 2, 1, 0.
    const UINT stale = addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 2, 1}}, CHANNEL_OUT_OF_DATE);
    object.Invalidate(0x10000000, 0);
    ASSERT_EQ(object.FlipNormals(), 1);
    EXPECT_EQ(allFaces(object), (std::vector<Corners>{{2, 1, 0}, {3, 2, 0}}));
    auto firstFace = [&](UINT id) {
        return geometry_test::cornersOf(object.GetChannels()->GetChannelByID(id)->GetFaceList()->ElementAt(0));
    };
    EXPECT_EQ(firstFace(current), (Corners{2, 1, 0}));
    EXPECT_EQ(firstFace(stale), (Corners{0, 1, 2}));
    EXPECT_TRUE(object.IsInvalidate(0x10040000));

    // The faces are still there, but the empty flag alone makes the flip report 0, as does an
    // object without a face list.
    object.SetFlag(OBJECT_EMPTY, 1);
    EXPECT_EQ(object.FlipNormals(), 0);
    C3DObject faceless;
    EXPECT_EQ(faceless.FlipNormals(), 0);
}

TEST(BaseObjectMaterials, ReplaceMaterialReportsAChangeOnlyWhenAFaceChanged) {
    C3DObject object;
    fillTwoTriangles(object);
    // Face 0 keeps material 3 and face 1 gets 7, so two materials are in use.
    object.GetFaceList()->ElementAt(1)->SetMaterialID(7);
    ASSERT_EQ(object.GetMaterialsHash()->GetCount(), 2u);
    // Clearing 2 and 4 with the view bit brings the whole word to 0. The comparison after the two
    // calls without effect, one with equal ids and one with an id that no face carries, thus shows
    // any bit they might set.
    object.Invalidate(0x10000000 | 4 | 2, 0);
    EXPECT_EQ(object.ReplaceMaterial(3, 3), 0);
    EXPECT_EQ(object.ReplaceMaterial(4, 5), 0);
    EXPECT_EQ(object.GetInvalidateFlags(), 0u);
    EXPECT_EQ(object.ReplaceMaterial(3, 7), 1);
    EXPECT_EQ(object.GetInvalidateFlags(), 0x10070000u);
    // The table is requested again after the replacement and has to show the new state: both faces
    // now carry 7, so a single entry is left.
    CHashTable<unsigned int>* used = object.GetMaterialsHash();
    EXPECT_EQ(used->GetCount(), 1u);
    EXPECT_TRUE(used->IsFound(7));
    C3DObject faceless;
    EXPECT_EQ(faceless.ReplaceMaterial(1, 2), 0);
}

// ---------------------------------------------------------------- normals

TEST(BaseObjectNormals, OnDemandForMeshesAndNeverForCurvesAndGroups) {
    C3DObject object;
    fillTwoTriangles(object);
    CPointNormalChannel* normals = object.GetPointNormalChannel();
    ASSERT_NE(normals, nullptr);
    // The same pointer shows that the second request finds the stored channel instead of building
    // another. The count of 2 below is this channel and the face normals, both kept in the
    // object's own channel set.
    EXPECT_EQ(object.GetPointNormalChannel(), normals);  // kept until the next change
    ASSERT_NE(object.GetFaceNormalChannel(), nullptr);
    EXPECT_EQ(object.GetChannels()->GetCount(), 2);

    C3DCurve curve;
    // The curve gets the same triangles as the mesh, so the null results come from its kind and
    // not from missing geometry. Its channel count of 0 shows that the requests left nothing
    // behind.
    fillTwoTriangles(curve);
    C3DGroup group;
    EXPECT_EQ(curve.GetPointNormalChannel(), nullptr);
    EXPECT_EQ(curve.GetFaceNormalChannel(), nullptr);
    EXPECT_EQ(group.GetPointNormalChannel(), nullptr);
    EXPECT_EQ(group.GetFaceNormalChannel(), nullptr);
    EXPECT_EQ(curve.GetChannels()->GetCount(), 0);
}

}  // namespace
