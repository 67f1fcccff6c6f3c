// Polygon objects made by Init, and object copies through creators: what a copy carries,
// which kinds copy into which, creators that override single slots, and the mesh creator.
#include "3d/scene/ObjectCreator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/MeshObjectCreator.h"
#include "3d/scene/Object.h"
#include "3d/scene/Patch.h"
#include "3d/scene/tests/ObjectFixtures.h"

namespace {

using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Corners;
using scene_test::fillObject;
using scene_test::pointOf;

// Init gives the object a texture channel only when the flag is set and the point count is above
// zero. Of the three cases {1, 0} and {0, 4} expect none, and {1, 4} expects one.
TEST(ObjectInit, ListsAndATextureChannelOnlyWithUVWPoints) {
    struct Case { int withUVW; int uvwPoints; int channels; };
    const Case cases[] = {{1, 0, 0}, {0, 4, 0}, {1, 4, 1}};
    for (const Case& c : cases) {
        C3DObject object;
        // Read before Init because the rule is that Init leaves the flags as they were, whatever a
        // new object starts with.
        const UINT flagsBefore = object.GetInvalidateFlags();
        EXPECT_EQ(object.Init(4, 2, 3, c.withUVW, c.uvwPoints), 1);
        EXPECT_EQ(object.GetPointNbr(), 4);
        EXPECT_EQ(object.GetFaceNbr(), 2);
        EXPECT_EQ(object.GetInvalidateFlags(), flagsBefore);
        // Fatal on a wrong count, since the rest of the loop body reads channel 0.
        ASSERT_EQ(object.GetChannels()->GetCount(), c.channels) << c.withUVW << c.uvwPoints;
        if (!c.channels) continue;
        CUVWFaceList* faces = nullptr;
        CUVWPointList* values = nullptr;
        // Both lists come back through the reference arguments. They still belong to the channel,
        // so nothing here deletes them.
        ASSERT_NE(object.GetChannels()->GetUVWChannelByIndex(0, faces, values), nullptr);
        EXPECT_EQ(values->GetSize(), 4);
        ASSERT_EQ(faces->GetSize(), 2);
        // Room for three corners, filled by the caller as the geometry's.
        faces->ElementAt(1)->SetTriangle(0, 1, 2);
        EXPECT_EQ(geometry_test::cornersOf(faces->ElementAt(1)), (Corners{0, 1, 2}));
    }
    // Lists held before are the object's own and go (the leak checker watches).
    C3DObject again;
    // The second call uses other sizes than the first, so the 5 points found below can only come
    // from it.
    again.Init(3, 1, 3, 0, 0);
    again.Init(5, 2, 4, 0, 0);
    EXPECT_EQ(again.GetPointNbr(), 5);
}

// A polygon object with a texture channel, a derived texture channel and both normal
// channels, flags, angles, global ids and a bag.
void fillCopySource(C3DObject& object, UINT& textureID) {
    fillObject(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, {6});
    // The id goes out through a reference because the ASSERT macros return from their function
    // without a value and so need a void helper.
    textureID = addUVW(object, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    addUVW(object, {{0, 0, 0}}, {{0, 0, 0}}, CHANNEL_DERIVED);
    // Asking for a normal channel is what brings it into being. Without these two calls the copy
    // test would have no normal channels to leave out.
    ASSERT_NE(object.GetPointNormalChannel(), nullptr);
    ASSERT_NE(object.GetFaceNormalChannel(), nullptr);
    object.SetFlag(0x40, 1);
    object.SetSmoothAngle(1.0f);
    object.SetFaceMode(C3DBaseObject::FACE_MODE_CULL);
    // The global channel is named by id, not by index or pointer, so the setting stays meaningful
    // in a copy only if the copied channel keeps its id.
    object.SetGlobalUVWChannel(textureID);
    object.SetGlobalVCChannel(77, 0.5f);
    object.GetCustomData().SetUInt('NAME', 3);
    object.Invalidate(0x40000, 0);
}

// The source holds a texture channel, a derived one and the normal channels, and just the first
// may arrive in the copy. Everything else set by the helper is looked up again on the copy.
TEST(ObjectCopy, APolygonObjectCopiesWithItsDataButWithoutDerivedOrNormalChannels) {
    C3DObject source;
    UINT textureID = 0;
    fillCopySource(source, textureID);
    source.Invalidate(16, 0);

    // A null creator is accepted and still gives a copy of the source's own kind. The caller owns
    // the result.
    C3DBaseObject* copy = source.Copy(0, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKindOf(), OBJECT_KIND_POLYGON);
    EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(C3DObject)));
    EXPECT_EQ(allFaces(*copy), allFaces(source));
    EXPECT_EQ(copy->GetFaceList()->ElementAt(0)->GetMaterialID(), 6u);
    // The lists must be separate: each object owns its own, so a shared one would be freed twice,
    // by the delete below and by the source's destructor.
    EXPECT_NE(copy->GetPointList(), source.GetPointList());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pointOf(*copy, i), pointOf(source, i));
    ASSERT_EQ(copy->GetChannels()->GetCount(), 1);
    EXPECT_EQ(copy->GetChannels()->GetChannelByIndex(0)->GetChannelID(), textureID);
    // Same id but another channel object, for the same ownership reason as the point list.
    EXPECT_NE(copy->GetChannels()->GetChannelByIndex(0), source.GetChannels()->GetChannelByIndex(0));
    EXPECT_TRUE(copy->IsFlagSet(0x40));
    EXPECT_EQ(copy->GetSmoothAngle(), 1.0f);
    EXPECT_EQ(copy->GetFaceMode(), C3DBaseObject::FACE_MODE_CULL);
    EXPECT_EQ(copy->GetGlobalUVWChannel(), textureID);
    // Starts at 0 so that the 0.5 checked below must have been written by the call.
    float weight = 0.0f;
    EXPECT_EQ(copy->GetGlobalVCChannel(weight), 77u);
    EXPECT_EQ(weight, 0.5f);
    UINT name = 0;
    EXPECT_EQ(copy->GetCustomData().GetUInt('NAME', name), 1);
    // The source address is recorded only on request. The flags were 0 here, so the entry must be
    // absent.
    EXPECT_FALSE(copy->GetCustomData().HasData('RFOB'));
    EXPECT_TRUE(copy->IsInvalidate(0x40000));
    delete copy;
}

// With flag 16 the copy's bag holds the address of its source as a binary entry. It is an address
// only and keeps nothing alive.
TEST(ObjectCopy, Flag16RecordsTheSourceAddress) {
    C3DObject source;
    UINT textureID = 0;
    fillCopySource(source, textureID);
    C3DBaseObject* copy = source.Copy(16, nullptr);
    ASSERT_NE(copy, nullptr);
    const C3DBaseObject* recorded = nullptr;
    // The stored bytes are read straight into a pointer variable, so the 8 relies on pointers of
    // eight bytes.
    ASSERT_NE(copy->GetCustomData().GetBinary('RFOB', &recorded, 8), 0);
    EXPECT_EQ(recorded, &source);
    delete copy;
}

TEST(ObjectCopy, CurvesAndGroupsKeepTheirKindAndLists) {
    C3DCurve curve;
    // The curve takes ownership of the list, which is why it is never deleted here.
    curve.SetPointList(new C3DPointList);
    curve.GetPointList()->SetSize(3);
    // The last of the three points is marked, so a copy that stopped short or held blank points
    // would show.
    curve.GetPointList()->ElementAt(2)->y = 4.0f;
    curve.SetMaterialID(9);
    C3DBaseObject* curveCopy = curve.Copy(0, nullptr);
    ASSERT_NE(curveCopy, nullptr);
    EXPECT_EQ(curveCopy->GetKindOf(), OBJECT_KIND_CURVE);
    EXPECT_EQ(curveCopy->GetPointNbr(), 3);
    EXPECT_EQ(pointOf(*curveCopy, 2)[1], 4.0f);
    EXPECT_EQ(curveCopy->GetFaceList(), nullptr);
    EXPECT_EQ(static_cast<C3DCurve*>(*curveCopy)->GetMaterialID(), 0u);  // the creator's, not the source's
    delete curveCopy;

    C3DGroup group;
    C3DBaseObject* groupCopy = group.Copy(0, nullptr);
    ASSERT_NE(groupCopy, nullptr);
    EXPECT_EQ(groupCopy->GetKindOf(), OBJECT_KIND_GROUP);
    // A group has neither list, and its copy must answer null as well, not hold empty lists.
    EXPECT_EQ(groupCopy->GetPointList(), nullptr);
    EXPECT_EQ(groupCopy->GetFaceList(), nullptr);
    delete groupCopy;

    C3DBaseObject plain;
    EXPECT_EQ(plain.Copy(0, nullptr), nullptr);  // no creator knows kind 0
}

// Kinds that expose the protected copy into a given destination.
class CopyingCurve : public C3DCurve {
public:
    // The destination is a reference to a pointer, so the copy can either fill the object it
    // points to or, when it is null, store a new one there.
    int CopyInto(C3DBaseObject*& destination) const { return Copy(destination, 0, nullptr); }
};
class CopyingGroup : public C3DGroup {
public:
    int CopyInto(C3DBaseObject*& destination) const { return Copy(destination, 0, nullptr); }
};
class CopyingObject : public C3DObject {
public:
    int CopyInto(C3DBaseObject*& destination) const { return Copy(destination, 0, nullptr); }
};

// A refused pair returns 0 and must not have touched the destination by then. Curve into polygon
// and group into curve are refused.
TEST(ObjectCopy, IncompatibleKindsLeaveTheDestinationUntouched) {
    CopyingCurve curve;
    curve.SetPointList(new C3DPointList);
    curve.GetPointList()->SetSize(2);
    C3DObject polygon;
    fillObject(polygon, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DBaseObject* destination = &polygon;
    EXPECT_EQ(curve.CopyInto(destination), 0);
    // The curve has 2 points and the polygon 3, so a count of 2 here would mean that the copy
    // wrote before refusing.
    EXPECT_EQ(polygon.GetPointNbr(), 3);

    CopyingGroup group;
    C3DCurve otherCurve;
    destination = &otherCurve;
    EXPECT_EQ(group.CopyInto(destination), 0);

    // A polygon object and a patch copy into each other.
    CopyingObject mesh;
    fillObject(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DPatch patch;
    // The patch gets empty lists first, so the one face counted below can only have come from the
    // mesh.
    patch.SetPointList(new C3DPointList);
    patch.SetFaceList(new C3DFaceList);
    destination = &patch;
    EXPECT_EQ(mesh.CopyInto(destination), 1);
    EXPECT_EQ(patch.GetFaceNbr(), 1);

    // Without a destination the copy makes one of its own kind.
    C3DBaseObject* made = nullptr;
    // The object made for a null destination belongs to the caller.
    ASSERT_EQ(mesh.CopyInto(made), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKindOf(), OBJECT_KIND_POLYGON);
    delete made;
}

// Point lists of a class of its own.
class TaggedPointList : public C3DPointList {};

class PointListCreator : public C3DObjectCreator {
public:
    // Only the point list slot is overridden. The creator's methods for whole objects have to go
    // through it for the tagged class to turn up in them.
    C3DPointList* GetNewPointList() const override { return new TaggedPointList; }
};

// Watches finished copies and refuses kinds.
class WatchingCreator : public C3DObjectCreator {
public:
    void CopyDone(C3DBaseObject* copy, const C3DBaseObject* source) override {
        // Both pointers are borrowed and merely compared, so the watcher may outlive the copy it
        // remembers.
        lastCopy = copy;
        lastSource = source;
        ++done;
    }
    C3DBaseObject* lastCopy = nullptr;
    const C3DBaseObject* lastSource = nullptr;
    int done = 0;
};

TEST(ObjectCreator, ListSlotsReachEveryKindAndCopyDoneSeesEachCopy) {
    PointListCreator creator;
    C3DObject* polygon = creator.GetNewPolygonalObject();
    C3DCurve* curve = creator.GetNewCurveObject();
    C3DPatch* patch = creator.GetNewPatchObject();
    C3DGroup* group = creator.GetNewGroupObject();
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    for (C3DBaseObject* object : {static_cast<C3DBaseObject*>(polygon), static_cast<C3DBaseObject*>(curve),
                                  static_cast<C3DBaseObject*>(patch)})
        EXPECT_NE(dynamic_cast<TaggedPointList*>(object->GetPointList()), nullptr) << object->GetKindOf();
    EXPECT_NE(polygon->GetFaceList(), nullptr);
    EXPECT_NE(patch->GetFaceList(), nullptr);
    EXPECT_EQ(curve->GetFaceList(), nullptr);
    EXPECT_EQ(group->GetPointList(), nullptr);
    EXPECT_EQ(group->GetFaceList(), nullptr);
    EXPECT_EQ(creator.IsCopyAllowed(polygon), 1);
    delete polygon;
    delete curve;
    delete patch;
    delete group;

    WatchingCreator watcher;
    C3DObject source;
    fillObject(source, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The creator is passed by pointer and stays the caller's; here it lives on the stack and
    // serves two copies in a row.
    C3DBaseObject* copy = source.Copy(0, &watcher);
    EXPECT_EQ(watcher.done, 1);
    EXPECT_EQ(watcher.lastCopy, copy);
    EXPECT_EQ(watcher.lastSource, &source);
    delete copy;
    C3DBaseObject plain;
    EXPECT_EQ(plain.Copy(0, &watcher), nullptr);
    EXPECT_EQ(watcher.done, 1);  // a failed copy is not reported
}

// The kind of the result is the creator's choice, not the source's: a patch arrives as a polygon
// object with its faces intact.
TEST(MeshObjectCreator, EveryKindBecomesAPolygonObject) {
    C3DMeshObjectCreator creator;
    C3DPatch patch;
    fillObject(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    C3DBaseObject* copy = patch.Copy(0, &creator);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKindOf(), OBJECT_KIND_POLYGON);
    EXPECT_EQ(allFaces(*copy), (std::vector<Corners>{{0, 1, 2}}));
    delete copy;
    C3DGroup group;
    // Asked directly, without a copy, the creator makes a polygon object even from a group, which
    // has no lists.
    C3DBaseObject* made = creator.GetNewObjectFrom(&group);
    EXPECT_EQ(made->GetKindOf(), OBJECT_KIND_POLYGON);
    delete made;
}

}  // namespace
