// The object record of the native scene archive: field order against bytes written out by
// hand, what a reload restores and marks out of date, the curve's material id, and damaged,
// truncated and foreign records.
#include <gtest/gtest.h>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/tests/ObjectFixtures.h"
#include "platform/core/Exceptions.h"

namespace {

using geometry_test::appendBytes;
using geometry_test::loadBytes;
using geometry_test::loadError;
using geometry_test::newClassTag;
using geometry_test::storeBytes;
using scene_test::addUVW;
using scene_test::allFaces;
using scene_test::Bytes;
using scene_test::Corners;
using scene_test::emptyBag;
using scene_test::faceList3DRecord;
using scene_test::fillObject;
using scene_test::pointList3DRecord;
using scene_test::XYZ;

// Checks Serialize of objects, curves and groups against archive bytes built in memory. Record
// writes the bytes of one textured triangle and fillSample builds the same content as a live
// object, so the two have to agree field by field. Tests either store an object and compare bytes,
// or load bytes and inspect the object. Damaged variants change members of Record first and call
// bytes() afterwards. The failure tests go through loadError, which they read as the archive
// exception's cause, with -1 for a load that raised nothing.
const std::vector<XYZ> kPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Corners> kFaces = {{0, 1, 2}};

// The sample's parts that the damaged variants change.
struct Record {
    // Written as it stands, while bytes() emits the face list for any nonzero value. A value of 2
    // thus still has a complete list behind it.
    UINT facesPresent = 1;
    std::string faceClass = "C3DFaceList";
    std::vector<Corners> faces = kFaces;
    UINT channelID = 500;
    std::vector<Corners> channelFaces = kFaces;

    // Emits the fields in stored order: flags, smooth angle, face mode, the two optional lists,
    // the global channel ids with the colour weight, the channels, then the bag. The object's own
    // lists carry a class tag; the lists inside the channel have only a present field in front of
    // their data.
    Bytes bytes() const {
        Bytes b;
        b.u32(0x20).f32(0.5f).u32(2);
        b.u32(facesPresent);
        if (facesPresent) appendBytes(newClassTag(b, faceClass), faceList3DRecord(faces, {3}));
        b.u32(1);
        appendBytes(newClassTag(b, "C3DPointList"), pointList3DRecord(kPoints));
        b.u32(11).u32(12).f32(0.25f);
        b.u16(1);  // one channel
        newClassTag(b, "CUVWChannel").u32(CHANNEL_UVW).u32(0).u32(channelID);
        b.u32(1);
        appendBytes(b, geometry_test::faceListRecord(channelFaces));
        b.u32(1);
        appendBytes(b, geometry_test::uvwListRecord({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        return emptyBag(b);
    }
};

// The object the sample record describes.
void fillSample(C3DObject& object) {
    // These values mirror the defaults of Record; changing one side alone breaks the byte
    // comparison. The 3 is the face's material id.
    fillObject(object, kPoints, kFaces, {3});
    object.SetFlag(0x20, 1);
    object.SetSmoothAngle(0.5f);
    object.SetFaceMode(C3DBaseObject::FACE_MODE_BOTH);
    object.SetGlobalUVWChannel(11);
    object.SetGlobalVCChannel(12, 0.25f);
    // The id is given explicitly because it is part of the stored bytes; one drawn from the
    // running counter would depend on which channels were created before.
    CUVWChannel* channel = new CUVWChannel(500);
    geometry_test::fillUVW(*channel, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, kFaces);
    object.AddChannel(channel);
}

TEST(ObjectRecord, FieldsInTheirOrder) {
    C3DObject object;
    fillSample(object);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { object.Serialize(ar); }), Record().bytes().vec());
}

TEST(ObjectRecord, ReloadRestoresTheFieldsAndMarksEverythingOutOfDate) {
    C3DObject object;
    loadBytes(Record().bytes().vec(), [&](CArchive& ar) { object.Serialize(ar); });
    EXPECT_TRUE(object.IsFlagSet(0x20));
    EXPECT_EQ(object.GetSmoothAngle(), 0.5f);
    EXPECT_EQ(object.GetFaceMode(), C3DBaseObject::FACE_MODE_BOTH);
    EXPECT_EQ(allFaces(object), kFaces);
    EXPECT_EQ(object.GetFaceList()->ElementAt(0)->GetMaterialID(), 3u);
    EXPECT_EQ(object.GetPointNbr(), 3);
    EXPECT_EQ(object.GetGlobalUVWChannel(), 11u);
    float weight = 0.0f;
    EXPECT_EQ(object.GetGlobalVCChannel(weight), 12u);
    EXPECT_EQ(weight, 0.25f);
    ASSERT_NE(object.GetChannelByID(500, CHANNEL_UVW), nullptr);
    // The channel has one face for the object's one face, so it stays current although the object
    // and both of its lists are marked changed.
    EXPECT_FALSE(object.GetChannelByID(500, CHANNEL_UVW)->IsFlagSet(CHANNEL_OUT_OF_DATE));
    EXPECT_TRUE(object.IsInvalidate(0x10070000));
    EXPECT_TRUE(object.GetPointList()->IsFlagSet(POINTLIST_CHANGED));
    EXPECT_TRUE(object.GetFaceList()->IsFlagSet(FACELIST_CHANGED));
    // The channel counter moved past the id read.
    EXPECT_GT(CChannel::PeekNextID(), 500u);
}

TEST(ObjectRecord, RoundTripKeepsTheBagAndDropsDerivedChannels) {
    C3DObject object;
    fillSample(object);
    object.GetCustomData().SetUInt('TEST', 42);
    // Added after channel 500, so a copy that kept it would count two channels.
    addUVW(object, {{0, 0, 0}}, {{0, 0, 0}}, CHANNEL_DERIVED);
    C3DObject copy;
    loadBytes(storeBytes([&](CArchive& ar) { object.Serialize(ar); }), [&](CArchive& ar) { copy.Serialize(ar); });
    UINT value = 0;
    EXPECT_EQ(copy.GetCustomData().GetUInt('TEST', value, 0), 1);
    EXPECT_EQ(value, 42u);
    ASSERT_EQ(copy.GetChannels()->GetCount(), 1);
    EXPECT_EQ(copy.GetChannels()->GetChannelByIndex(0)->GetChannelID(), 500u);
}

TEST(ObjectRecord, AbsentListsLeaveTheCurrentOnes) {
    Record record;
    record.facesPresent = 0;
    C3DObject object;
    // The corners run opposite to kFaces, so the surviving list can be told from the sample's.
    fillObject(object, kPoints, {{2, 1, 0}});
    // The pointer is kept as well as the corners: the load must leave the very same list in place,
    // not an equal replacement.
    C3DFaceList* before = object.GetFaceList();
    record.channelFaces = {{2, 1, 0}};
    loadBytes(record.bytes().vec(), [&](CArchive& ar) { object.Serialize(ar); });
    EXPECT_EQ(object.GetFaceList(), before);
    EXPECT_EQ(allFaces(object), (std::vector<Corners>{{2, 1, 0}}));
}

TEST(ObjectRecord, CurveAppendsItsMaterialIdAndGroupsReloadWithoutLists) {
    C3DCurve curve;
    curve.SetPointList(new C3DPointList);
    curve.GetPointList()->SetSize(2);
    curve.SetMaterialID(7);
    Bytes expected;
    // An untouched curve stores flags 0, smooth angle -1, face mode 0 and no faces, followed by a
    // present point list.
    expected.u32(0).f32(-1.0f).u32(0).u32(0).u32(1);
    appendBytes(newClassTag(expected, "C3DPointList"), pointList3DRecord({{0, 0, 0}, {0, 0, 0}}));
    // Both global channel ids are unset, the colour weight is 1 and the channel count is 0.
    expected.u32(0xFFFFFFFF).u32(0xFFFFFFFF).f32(1.0f).u16(0);
    // The material id comes after the bag, so the part shared with other objects keeps its layout.
    emptyBag(expected).u32(7);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { curve.Serialize(ar); }), expected.vec());

    C3DCurve loaded;
    loadBytes(expected.vec(), [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_EQ(loaded.GetMaterialID(), 7u);
    EXPECT_EQ(loaded.GetPointNbr(), 2);
    EXPECT_EQ(loaded.GetFaceList(), nullptr);
    EXPECT_EQ(loadError(expected.cut(2), [&](CArchive& ar) { C3DCurve c; c.Serialize(ar); }),
              CArchiveException::endOfFile);

    C3DGroup group;
    C3DGroup reloaded;
    loadBytes(storeBytes([&](CArchive& ar) { group.Serialize(ar); }), [&](CArchive& ar) { reloaded.Serialize(ar); });
    EXPECT_EQ(reloaded.GetFaceList(), nullptr);
    EXPECT_EQ(reloaded.GetPointList(), nullptr);
    EXPECT_EQ(reloaded.GetChannels()->GetCount(), 0);
    EXPECT_EQ(reloaded.GetKindOf(), OBJECT_KIND_GROUP);
}

TEST(ObjectRecord, TruncatedRecordsRaiseTheArchiveException) {
    const Bytes good = Record().bytes();
    // Steps of 7 give 1, 8, 15, 22, whose remainders by four are 1, 0, 3, 2, so the cuts also fall
    // inside four-byte fields. Any cause is accepted.
    for (size_t cut = 1; cut < good.vec().size(); cut += 7) {
        C3DObject object;
        const int cause = loadError(good.cut(cut), [&](CArchive& ar) { object.Serialize(ar); });
        EXPECT_NE(cause, -1) << cut;
    }
}

TEST(ObjectRecord, ForeignClassesAndDamagedFieldsAreRefused) {
    struct Case { const char* what; Record record; };
    std::vector<Case> cases;
    Record pointsForFaces;
    // Only the name in the class tag changes; the bytes behind it are still those of a
    // C3DFaceList.
    pointsForFaces.faceClass = "C3DPointList";
    cases.push_back({"a point list where the faces belong", pointsForFaces});
    Record channelFaces;
    channelFaces.faceClass = "CUVWFaceList";
    cases.push_back({"a face list of another family", channelFaces});
    Record unknown;
    unknown.faceClass = "CNoSuchList";
    cases.push_back({"an unknown class", unknown});
    Record present;
    // The face list still follows, so the value 2 is the only thing wrong with this record.
    present.facesPresent = 2;
    cases.push_back({"a present field of 2", present});
    Record noneID;
    // The same value stands for an unset global channel in the curve record above, so no stored
    // channel may use it as its id.
    noneID.channelID = 0xFFFFFFFF;
    cases.push_back({"a channel id of none", noneID});
    Record negative;
    negative.faces = {{0, -1, 2}};
    cases.push_back({"a negative corner", negative});
    for (const Case& c : cases) {
        C3DObject object;
        EXPECT_NE(loadError(c.record.bytes().vec(), [&](CArchive& ar) { object.Serialize(ar); }), -1) << c.what;
    }

    // A bag that is no bag.
    Bytes badBag = Record().bytes();
    // Counted from the end because the bag is the last part of the record. The XOR changes the
    // byte whatever it held.
    badBag.vec()[badBag.vec().size() - 8] ^= 0x55;
    C3DObject object;
    EXPECT_EQ(loadError(badBag.vec(), [&](CArchive& ar) { object.Serialize(ar); }), CArchiveException::genericException);
}

TEST(ObjectRecord, FacesBeyondThePointsAreRemovedAndMismatchedChannelsOutOfDate) {
    Record outside;
    outside.faces = {{0, 1, 2}, {0, 2, 3}};  // point 3 does not exist
    // One texture face per stored face, so the counts match until the second face is dropped; the
    // channel must then lose its second face too, leaving one.
    outside.channelFaces = {{0, 1, 2}, {0, 2, 1}};
    C3DObject object;
    loadBytes(outside.bytes().vec(), [&](CArchive& ar) { object.Serialize(ar); });
    EXPECT_EQ(allFaces(object), kFaces);
    const CChannel* channel = object.GetChannelByID(500, CHANNEL_UVW);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetFaceList()->GetSize(), 1);

    Record mismatched;
    // Two texture faces against the object's single face: the load succeeds and keeps the channel,
    // but flags it out of date.
    mismatched.channelFaces = {{0, 1, 2}, {0, 2, 1}};
    C3DObject other;
    loadBytes(mismatched.bytes().vec(), [&](CArchive& ar) { other.Serialize(ar); });
    ASSERT_NE(other.GetChannelByID(500, CHANNEL_UVW), nullptr);
    EXPECT_TRUE(other.GetChannelByID(500, CHANNEL_UVW)->IsFlagSet(CHANNEL_OUT_OF_DATE));
}

}  // namespace
