// The channel base: the id counter, creation by type, copies, the channel graph, cleaning
// after the geometry was cleaned, and the archive record against hand-written bytes with
// truncated and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/geometry/Channel.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "tools/foundation/CustomData.h"
#include "tools/foundation/HashMap.h"

namespace {

using geometry_test::allCorners;
using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::Mesh;
using geometry_test::UVW;

// Reads u from each value in list order. The fixtures use u as a label, so the result shows which
// values remain and where they ended up.
std::vector<float> allU(CUVWChannel& channel) {
    std::vector<float> out;
    for (int i = 0; i < channel.GetUVWPointList()->GetSize(); ++i) out.push_back((*channel.GetUVWPointList())[i]->u);
    return out;
}

// The counter is shared by all channels and other tests advance it, so ids are compared with a
// starting point read here and not with fixed numbers. PeekNextID reads the counter without taking
// an id, whereas CreateID takes one: two constructors and one CreateID move it by 3.
TEST(ChannelID, NewChannelsTakeConsecutiveIds) {
    const UINT next = CChannel::PeekNextID();
    CUVWChannel first;
    CVCChannel second;
    EXPECT_EQ(first.GetChannelID(), next);
    EXPECT_EQ(second.GetChannelID(), next + 1);
    EXPECT_EQ(CChannel::CreateID(), next + 2);
    CUVWChannel given(7);
    EXPECT_EQ(given.GetChannelID(), 7u);
    EXPECT_EQ(CChannel::PeekNextID(), next + 3);  // a given id takes none
}

TEST(ChannelCreate, MakesTheClassOfOneTypeBit) {
    struct Case { UINT type; const CRuntimeClass* cls; };
    // Besides the two channel bits, the table holds types that must give null: no bit at all, two
    // bits at once (3), 32, and all sixteen bits.
    const Case cases[] = {{CHANNEL_UVW, RUNTIME_CLASS(CUVWChannel)}, {CHANNEL_VC, RUNTIME_CLASS(CVCChannel)},
                          {0, nullptr}, {3, nullptr}, {32, nullptr}, {0xFFFF, nullptr}};
    for (const Case& c : cases) {
        const UINT next = CChannel::PeekNextID();
        CChannel* channel = CChannel::Create(c.type);
        if (!c.cls) {
            EXPECT_EQ(channel, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(channel, nullptr) << c.type;
        EXPECT_EQ(channel->GetRuntimeClass(), c.cls);
        EXPECT_EQ(channel->GetType(), c.type);
        // The created channel takes exactly the id the counter showed before the call.
        EXPECT_EQ(channel->GetChannelID(), next);
        delete channel;
    }
}

TEST(ChannelCreate, TypeTextsComeFromTheLibrary) {
    // A type of two bits or of none has no text of its own and gives an empty string.
    EXPECT_TRUE(CChannel::GetTypeString(3).IsEmpty());
    EXPECT_TRUE(CChannel::GetTypeString(0).IsEmpty());
    CUVWChannel probe;
    struct Case { UINT type; const char16_t* english; };
    const Case cases[] = {{CHANNEL_UVW, u"texture coordinates"}, {CHANNEL_VC, u"vertex colors"},
                          {CHANNEL_POINT_NORMAL, u"point normals"}, {CHANNEL_FACE_NORMAL, u"face normals"},
                          {CHANNEL_SPEC_NORMAL, u"specified normals"}};
    for (const Case& c : cases) EXPECT_EQ(CChannel::GetTypeString(c.type), CString(c.english)) << c.type;
    EXPECT_EQ(probe.GetTypeString(), CString(u"texture coordinates"));
}

// A texture channel of two faces over three values, with flags and a bag.
void fillSample(CUVWChannel& channel) {
    // The second face runs through the same values backwards, so a copy that lost the corner order
    // would show.
    geometry_test::fillUVW(channel, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {2, 1, 0}});
    channel.SetFlag(CHANNEL_DERIVED, 1);
    channel.GetCustomData().SetInt('TEST', 42);
}

// Bit 1 keeps the id and bit 8 leaves the lists empty; 9 shows that the two combine. Copy also
// carries the flags and the custom data, while InitFrom makes an empty channel of the same class
// without them.
TEST(ChannelCopy, FlagsChooseIdAndContents) {
    struct Case { UINT flags; bool copy; bool sameID; bool withLists; };
    const Case cases[] = {{0, true, false, true},  {1, true, true, true},   {8, true, false, false},
                          {9, true, true, false},  {0, false, false, false}, {1, false, true, false}};
    for (const Case& c : cases) {
        CUVWChannel source;
        fillSample(source);
        // Both calls return a new object through the base class, which the loop deletes at its
        // end.
        CChannel* made = c.copy ? source.Copy(c.flags) : source.InitFrom(c.flags);
        ASSERT_NE(made, nullptr);
        const std::string name = std::string(c.copy ? "Copy " : "InitFrom ") + std::to_string(c.flags);
        EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CUVWChannel)) << name;
        EXPECT_EQ(made->GetType(), UINT(CHANNEL_UVW)) << name;
        EXPECT_EQ(made->GetChannelID() == source.GetChannelID(), c.sameID) << name;
        auto* channel = static_cast<CUVWChannel*>(made);
        ASSERT_NE(channel->GetUVWFaceList(), nullptr) << name;
        // Even when the lists are meant to hold the same contents, the new channel needs lists of
        // its own; with shared ones, editing or deleting one channel would affect the other.
        ASSERT_NE(channel->GetUVWFaceList(), source.GetUVWFaceList()) << name;
        EXPECT_EQ(channel->GetUVWFaceList()->GetSize(), c.withLists ? 2 : 0) << name;
        EXPECT_EQ(channel->GetUVWPointList()->GetSize(), c.withLists ? 3 : 0) << name;
        int tag = 0;
        // Only the presence of the tag is compared, through the result of GetInt; its value is
        // not.
        EXPECT_EQ(channel->GetCustomData().GetInt('TEST', tag) != 0, c.copy) << name;
        EXPECT_EQ(channel->IsFlagSet(CHANNEL_DERIVED) != 0, c.copy) << name;
        if (c.withLists) {
            EXPECT_EQ(allCorners(*channel->GetUVWFaceList()), (std::vector<Corners>{{0, 1, 2}, {2, 1, 0}})) << name;
            EXPECT_EQ(allU(*channel), (std::vector<float>{0, 1, 0})) << name;
        }
        delete made;
    }
}

// The corner of a cube at point 0, where three quads meet, each with its own texture value
// there; point 7 is used by no face.
struct CubeCorner {
    // Each quad starts at point 0, and face k uses value k there. The other corners share values
    // 3, 4 and 5, so point 0 is where the channel has three separate values.
    CubeCorner() : mesh(8, {{0, 1, 2, 3}, {0, 4, 5, 1}, {0, 3, 6, 4}}) {
        geometry_test::fillUVW(uvw, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}},
                               {{0, 3, 4, 5}, {1, 3, 4, 5}, {2, 3, 4, 5}});
    }
    Mesh mesh;
    CUVWChannel uvw;
};

TEST(ChannelGraph, ListsTheValuesAroundEachPoint) {
    CubeCorner cube;
    // Mesh faces and channel faces are paired by index and corner position: corner 0 of mesh face
    // 1 is point 0, and corner 0 of channel face 1 is value 1.
    cube.uvw.CreateGraph(&cube.mesh.info);
    ASSERT_TRUE(cube.uvw.IsGraphBuilt());
    int n = 0, uses = 0;
    // Two counts come back: n is the number of entries listed for the point, uses the number of
    // mesh faces around it. They are equal here and differ in the tests that leave channel faces
    // out.
    const _ChannelConnectionInfo* entries = cube.uvw.GetChannelPointsConnectedToPoint(0, n, uses);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(uses, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[k].value, k);
        EXPECT_EQ(entries[k].face, k);
    }
    EXPECT_EQ(cube.uvw.GetChannelPointIndex(1, 0), (*cube.uvw.GetUVWPointList())[1]);
    // Point 2 is used by face 0 only; point 7 by no face, and points beyond the list have no slot.
    EXPECT_EQ(cube.uvw.GetChannelPointIndex(1, 2), nullptr);
    EXPECT_NE(cube.uvw.GetChannelPointIndex(0, 2), nullptr);
    // The mesh has points 0 to 7, so 8 is the first past the end and -1 lies before the start. The
    // counts must be reset to 0, since n and uses still hold 3 from the query above.
    for (int p : {7, 8, -1}) {
        EXPECT_EQ(cube.uvw.GetChannelPointsConnectedToPoint(p, n, uses), nullptr) << p;
        EXPECT_EQ(n, 0);
        EXPECT_EQ(uses, 0);
    }
    // Once the graph is deleted, a query must answer null and not point into the old entries.
    cube.uvw.DeleteGraph();
    EXPECT_FALSE(cube.uvw.IsGraphBuilt());
    EXPECT_EQ(cube.uvw.GetChannelPointsConnectedToPoint(0, n), nullptr);
}

// A removed mesh face lowers both counts, because it no longer surrounds the point. An invalid
// channel face or a skipped null value lowers the entries alone: the mesh still has three faces
// there, hence 2 and 3.
TEST(ChannelGraph, LeavesOutRemovedFacesInvalidChannelFacesAndNullValues) {
    // In the two face columns, -1 means that no face is flagged.
    struct Case { const char* name; int meshFlagFace; int channelFlagFace; bool skipNull; int entries; int uses; };
    const Case cases[] = {
        {"all faces", -1, -1, false, 3, 3},
        {"mesh face 1 removed", 1, -1, false, 2, 2},
        {"channel face 1 invalid", -1, 1, false, 2, 3},
        {"value of face 2 null, skipped", -1, -1, true, 2, 3},
    };
    for (const Case& c : cases) {
        CubeCorner cube;
        if (c.meshFlagFace >= 0) cube.mesh.faces.ElementAt(c.meshFlagFace)->SetFlag(FACE_INVALID, 1);
        if (c.channelFlagFace >= 0) cube.uvw.GetUVWFaceList()->ElementAt(c.channelFlagFace)->SetFlag(FACE_CHANNEL_INVALID, 1);
        (*cube.uvw.GetUVWPointList())[2]->SetFlag(POINT_NULL_VALUE, 1);
        // Value 2 is marked null in all cases, but it is left out just when the channel has
        // CHANNEL_SKIP_NULL; the first case therefore still lists three entries.
        cube.uvw.SetFlag(CHANNEL_SKIP_NULL, c.skipNull ? 1 : 0);
        cube.uvw.InitGraph(&cube.mesh.info);
        int n = 0, uses = 0;
        cube.uvw.GetChannelPointsConnectedToPoint(0, n, uses);
        EXPECT_EQ(n, c.entries) << c.name;
        EXPECT_EQ(uses, c.uses) << c.name;
    }
}

TEST(ChannelGraph, ChannelWithFewerFacesThanTheMeshPairsOnlyWhatExists) {
    CubeCorner cube;
    // One channel face is left against three mesh faces. Pairing must stop at the shorter list:
    // one entry, while uses still counts all three mesh faces.
    cube.uvw.GetUVWFaceList()->SetSize(1, 4);
    cube.uvw.CreateGraph(&cube.mesh.info);
    int n = 0, uses = 0;
    cube.uvw.GetChannelPointsConnectedToPoint(0, n, uses);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(uses, 3);
}

// Five mesh triangles over seven points, a texture channel parallel to them where face i
// uses values 3i, 3i + 1, 3i + 2 (value u = its index).
struct CleanFixture {
    CleanFixture() : mesh(7, {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}}) {
        std::vector<UVW> values;
        std::vector<Corners> faces;
        for (int i = 0; i < 15; ++i) values.push_back({float(i), 0, 0});
        // No two channel faces share a value, so a dropped face strands exactly three values, and
        // the u values left tell which face went.
        for (int i = 0; i < 5; ++i) faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
        geometry_test::fillUVW(uvw, values, faces);
    }
    Mesh mesh;
    CUVWChannel uvw;
};

TEST(ChannelClean, ChannelFacesFollowTheFaceMap) {
    CleanFixture f;
    // The geometry lost face 3: faces 0, 1, 2, 4 became 0, 1, 2, 3.
    f.mesh.faces.SetSize(4, 3);
    // Maps old face numbers to new ones. Old face 3 has no entry, so its channel face is dropped,
    // and old face 4 moves to place 3.
    CIntMap faceMap;
    faceMap.Insert(0, 0);
    faceMap.Insert(1, 1);
    faceMap.Insert(2, 2);
    faceMap.Insert(4, 3);
    EXPECT_EQ(f.uvw.Clean(&f.mesh.info, &faceMap, nullptr), 1);
    // Values 9, 10 and 11 belonged to the dropped face and are removed. The last face's corners
    // 12, 13 and 14 are therefore renumbered to 9, 10 and 11, while the u values below still read
    // 12, 13 and 14.
    EXPECT_EQ(allCorners(*f.uvw.GetUVWFaceList()), (std::vector<Corners>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}));
    EXPECT_EQ(allU(f.uvw), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14}));
    EXPECT_FALSE(f.uvw.IsFlagSet(CHANNEL_OUT_OF_DATE));
}

// Clean reports failure when the channel and mesh face counts differ afterwards. The channel list
// has been shortened by then, and the flag tells users that it can no longer be paired with the
// mesh by index.
TEST(ChannelClean, AChannelThatNoLongerMatchesTheFacesIsOutOfDate) {
    CleanFixture f;
    CIntMap faceMap;
    for (int i : {0, 1, 2, 4}) faceMap.Insert(i, i);
    // The geometry still has five faces: the channel now has four.
    EXPECT_EQ(f.uvw.Clean(&f.mesh.info, &faceMap, nullptr), 0);
    EXPECT_TRUE(f.uvw.IsFlagSet(CHANNEL_OUT_OF_DATE));
    EXPECT_EQ(f.uvw.GetUVWFaceList()->GetSize(), 4);
}

TEST(ChannelClean, InvalidFacesKeepNoCornersWhoseValuesWereRemoved) {
    CleanFixture f;
    // Face 1 is a channel face without meaning: its values are used by no valid face.
    f.uvw.GetUVWFaceList()->ElementAt(1)->SetFlag(FACE_CHANNEL_INVALID, 1);
    // Face 2 is invalid too but uses values of the valid faces 0 and 4: it keeps its corners.
    geometry_test::setCorners(f.uvw.GetUVWFaceList()->ElementAt(2), {0, 12, 13});
    f.uvw.GetUVWFaceList()->ElementAt(2)->SetFlag(FACE_CHANNEL_INVALID, 1);
    // Without a face map the faces keep their places; only values that no valid face uses are
    // removed.
    EXPECT_EQ(f.uvw.Clean(&f.mesh.info, nullptr, nullptr), 1);
    const int values = f.uvw.GetUVWPointList()->GetSize();
    // Valid faces 0, 3 and 4 use three values each: 0 to 2 and 9 to 14.
    EXPECT_EQ(values, 9);
    CUVWFaceList& faces = *f.uvw.GetUVWFaceList();
    ASSERT_EQ(faces.GetSize(), 5);
    // The face loses its corners but stays in the list; removing it would shift the faces after it
    // away from their mesh faces.
    EXPECT_EQ(geometry_test::cornersOf(faces.ElementAt(1)), Corners{});
    EXPECT_TRUE(faces.ElementAt(1)->IsFlagSet(FACE_CHANNEL_INVALID));
    for (int i = 0; i < faces.GetSize(); ++i)
        for (int v : geometry_test::cornersOf(faces.ElementAt(i))) EXPECT_LT(v, values) << i;
    // Old values 9 to 11 became 3 to 5 and 12 to 14 became 6 to 8, which turns the corners 0, 12,
    // 13 of face 2 into 0, 6, 7.
    EXPECT_EQ(allCorners(faces), (std::vector<Corners>{{0, 1, 2}, {}, {0, 6, 7}, {3, 4, 5}, {6, 7, 8}}));
}

// ---------------------------------------------------------------- archive

// A texture channel: id, flags, one face (0, 1, 2) over three values.
struct ChannelRecord {
    UINT type = CHANNEL_UVW;
    UINT flags = CHANNEL_DERIVED;
    UINT id = 0;
    // Written as a mark ahead of the list; with 0 the list record is left out altogether.
    UINT hasFaces = 1;
    UINT hasValues = 1;
    Corners corners{0, 1, 2};

    // The order is type, flags, id, then each list behind its mark. The faces come before the
    // values, so a reader can check the corners against the number of values only after both lists
    // are read.
    Bytes bytes() const {
        Bytes b;
        b.u32(type).u32(flags).u32(id).u32(hasFaces);
        if (hasFaces) geometry_test::appendBytes(b, geometry_test::faceListRecord({corners}));
        b.u32(hasValues);
        if (hasValues) geometry_test::appendBytes(b, geometry_test::uvwListRecord({{0.5f, 0, 0}, {1, 0.25f, 0}, {0, 1, 2}}));
        return b;
    }
};

TEST(ChannelArchive, StoresTheRecord) {
    CUVWChannel channel(1234);
    geometry_test::fillUVW(channel, {{0.5f, 0, 0}, {1, 0.25f, 0}, {0, 1, 2}}, {{0, 1, 2}});
    channel.SetFlag(CHANNEL_DERIVED, 1);
    channel.GetCustomData().SetInt('TEST', 1);  // the bag is not stored
    ChannelRecord record;
    // The type, the flag and the lists already agree with the defaults of the record, so the id is
    // all that needs setting.
    record.id = 1234;
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { channel.Serialize(ar); }), record.bytes().vec());
}

TEST(ChannelArchive, LoadingRaisesTheIdCounterAndMarksComputedChannels) {
    struct Case { UINT idAbove; UINT flags; UINT loadedFlags; };
    // Ids given relative to the counter: 500 above it, and 0 (below it).
    const Case cases[] = {{500, CHANNEL_DERIVED, CHANNEL_DERIVED}, {0, CHANNEL_COMPUTED, CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE}};
    for (const Case& c : cases) {
        CUVWChannel channel;
        // Read after the channel was constructed, so the id its constructor took is already
        // counted.
        const UINT next = CChannel::PeekNextID();
        ChannelRecord record;
        // The first case stores next + 500, which must move the counter to next + 501. The second
        // stores id 0, which must leave the counter where it is.
        record.id = c.idAbove ? next + c.idAbove : 0;
        record.flags = c.flags;
        geometry_test::loadBytes(record.bytes().vec(), [&](CArchive& ar) { channel.Serialize(ar); });
        EXPECT_EQ(channel.GetChannelID(), record.id);
        EXPECT_EQ(channel.GetFlags(), c.loadedFlags);
        EXPECT_EQ(CChannel::PeekNextID(), c.idAbove ? record.id + 1 : next) << c.idAbove;
        EXPECT_EQ(allCorners(*channel.GetUVWFaceList()), (std::vector<Corners>{{0, 1, 2}}));
        EXPECT_EQ(allU(channel), (std::vector<float>{0.5f, 1, 0}));
    }
}

TEST(ChannelArchive, TruncatedAndDamagedRecordsAreRefused) {
    struct Case { const char* name; std::vector<BYTE> bytes; int cause; };
    std::vector<Case> cases;
    const Bytes good = ChannelRecord().bytes();
    // Type, flags, id and the face mark fill the first 16 bytes, so the first three cuts end
    // there. The face flags end at 30, just before the corner pool; 50 falls among the corners and
    // 60 before the slot offset.
    for (size_t cut : {1, 8, 14, 30, 50, 60}) cases.push_back({"truncated", good.cut(cut), CArchiveException::endOfFile});
    ChannelRecord otherType;
    otherType.type = CHANNEL_VC;
    cases.push_back({"record of another type", otherType.bytes().vec(), CArchiveException::badClass});
    ChannelRecord unknownType;
    unknownType.type = 3;
    cases.push_back({"unknown type", unknownType.bytes().vec(), CArchiveException::badClass});
    ChannelRecord noneID;
    // The counter is set to one past a loaded id, and one past 0xFFFFFFFF would be 0.
    noneID.id = 0xFFFFFFFF;
    cases.push_back({"id that would wrap the counter", noneID.bytes().vec(), CArchiveException::badIndex});
    ChannelRecord pastValues;
    // Three values are stored, so index 3 is the first that points past them.
    pastValues.corners = {0, 1, 3};
    cases.push_back({"corner beyond the values", pastValues.bytes().vec(), CArchiveException::badIndex});
    ChannelRecord noValues;
    noValues.hasValues = 0;
    cases.push_back({"corners without values", noValues.bytes().vec(), CArchiveException::badIndex});

    for (const Case& c : cases) {
        const UINT next = CChannel::PeekNextID();
        CUVWChannel channel(77);
        // Filled beforehand, so the empty lists checked below show that a refused load clears the
        // old contents too and leaves nothing half read. The id, in contrast, stays 77, and the
        // counter does not move.
        geometry_test::fillUVW(channel, {{1, 1, 1}}, {{0, 0, 0}});
        EXPECT_EQ(geometry_test::loadError(c.bytes, [&](CArchive& ar) { channel.Serialize(ar); }), c.cause) << c.name;
        EXPECT_EQ(channel.GetChannelID(), 77u) << c.name;
        EXPECT_EQ(channel.GetUVWFaceList()->GetSize(), 0) << c.name;
        EXPECT_EQ(channel.GetUVWPointList()->GetSize(), 0) << c.name;
        EXPECT_EQ(CChannel::PeekNextID(), next) << c.name;
    }
}

TEST(ChannelArchive, ListsTheClassDoesNotHaveAreRefused) {
    // The computed test channel has values but no face list.
    ChannelRecord record;
    // The record's type matches the channel, so the refusal must come from the face list and not
    // from the type.
    record.type = CHANNEL_POINT_NORMAL;
    geometry_test::CTestComputedChannel channel;
    EXPECT_EQ(geometry_test::loadError(record.bytes().vec(), [&](CArchive& ar) { channel.Serialize(ar); }),
              CArchiveException::badClass);
}

}  // namespace
