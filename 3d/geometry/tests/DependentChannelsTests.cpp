// Channel sets: queries by position, id and type (also on an absent set), removal, copies
// with their flags, assignment, transforms, cleaning, and the archive of the channels that
// cannot be recomputed, against hand-written bytes with truncated and damaged input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Matrix.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"
#include "3d/geometry/tests/FaceFixtures.h"
#include "tools/foundation/ElementArray.h"

namespace {

using geometry_test::Bytes;
using geometry_test::Corners;
using geometry_test::CTestComputedChannel;

// Copies the ids out in position order. The result stays valid after the channels themselves are
// deleted, so tests take it before a removal or a copy and compare against it afterwards.
std::vector<UINT> idsOf(const CDependentChannels& set) {
    std::vector<UINT> out;
    for (int i = 0; i < set.GetCount(); ++i) out.push_back(set.GetChannelByIndex(i)->GetChannelID());
    return out;
}

std::vector<UINT> typesOf(const CDependentChannels& set) {
    std::vector<UINT> out;
    for (int i = 0; i < set.GetCount(); ++i) out.push_back(set.GetChannelType(i));
    return out;
}

// A texture channel with one face over one value, so that copies can be told from empty ones.
CUVWChannel* uvwChannel(UINT flags = 0) {
    // Allocated with new because AddChannel hands the channel over to the set, which deletes it on
    // removal. The tests therefore never delete a channel they have added.
    CUVWChannel* channel = new CUVWChannel;
    geometry_test::fillUVW(*channel, {{1, 2, 3}}, {{0, 0, 0}});
    // With the default of 0 no bit is named, so the channel keeps the flags it was constructed
    // with.
    channel->SetFlag(flags, 1);
    return channel;
}

CVCChannel* vcChannel(UINT flags = 0) {
    CVCChannel* channel = new CVCChannel;
    geometry_test::fillVC(*channel, {{1, 2, 3}}, {{0, 0, 0}});
    channel->SetFlag(flags, 1);
    return channel;
}

// The four channels sit at positions 0 texture, 1 computed, 2 colour, 3 texture. Two textures with
// other types between them make a position differ from a rank within a type: uvw1 is at position 3
// but has rank 1. The set is not rebuilt along the way, so later expectations depend on the flag
// given to uvw0 halfway through.
TEST(ChannelSetQuery, ByPositionIdAndType) {
    CDependentChannels set;
    CUVWChannel* uvw0 = uvwChannel();
    CTestComputedChannel* computed = new CTestComputedChannel;
    CVCChannel* vc = vcChannel();
    CUVWChannel* uvw1 = uvwChannel();
    EXPECT_EQ(set.AddChannel(uvw0), 0);
    set.AddChannel(computed);
    set.AddChannel(vc);
    EXPECT_EQ(set.AddChannel(uvw1), 3);

    EXPECT_EQ(set.GetChannelByIndex(2), vc);
    // A position past the end is answered with null, while a negative one throws. The exception is
    // thrown as a pointer, so the expected type must be the pointer type.
    EXPECT_EQ(set.GetChannelByIndex(4), nullptr);
    EXPECT_EQ(set.GetChannelType(1), UINT(CHANNEL_POINT_NORMAL));
    EXPECT_EQ(set.GetChannelType(9), 0u);
    EXPECT_THROW(set.GetChannelByIndex(-1), CInvalidArgException*);
    CFaceList* faces = nullptr;
    CPointList* values = nullptr;
    EXPECT_EQ(set.GetChannelByIndex(2, faces, values), vc);
    EXPECT_EQ(faces, vc->GetFaceList());
    EXPECT_EQ(values, vc->GetPointList());
    // faces and values still hold the lists of the colour channel here, so the null checks below
    // prove that a failed lookup clears its outputs instead of leaving stale pointers.
    set.GetChannelByIndex(7, faces, values);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(values, nullptr);

    EXPECT_EQ(set.GetChannelByID(vc->GetChannelID()), vc);
    EXPECT_EQ(set.GetChannelByID(vc->GetChannelID(), CHANNEL_VC), vc);
    // The type acts as a filter on top of the id: the id exists, but its channel is a colour
    // channel, so asking for a texture finds nothing.
    EXPECT_EQ(set.GetChannelByID(vc->GetChannelID(), CHANNEL_UVW), nullptr);
    EXPECT_EQ(set.GetChannelByID(0xFFFFFFF0u), nullptr);

    // Rank within the own type, out-of-date channels left out when asked.
    EXPECT_EQ(set.GetChannelIndex(uvw1->GetChannelID(), 0), 1);
    EXPECT_EQ(set.GetChannelIndex(vc->GetChannelID(), 0), 0);
    EXPECT_EQ(set.GetChannelIndex(0xFFFFFFF0u, 0), -1);
    // From here on uvw0 is out of date. When such channels are skipped, uvw1 moves up from rank 1
    // to rank 0 and uvw0 has no rank at all, giving -1.
    uvw0->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    EXPECT_EQ(set.GetChannelIndex(uvw1->GetChannelID(), 1), 0);
    EXPECT_EQ(set.GetChannelIndex(uvw0->GetChannelID(), 1), -1);
    EXPECT_EQ(set.GetChannelIndex(uvw0->GetChannelID(), 0), 0);

    // n counts among the channels whose type bit is in mask, and skip leaves out-of-date ones
    // uncounted. Mask 3 covers textures and colours: without skip the sequence is uvw0, vc, uvw1,
    // so n = 1 gives vc; with skip it is vc, uvw1, so n = 0 gives vc. Running past the end of the
    // sequence gives null.
    struct Case { int n, mask, skip; CChannel* expected; };
    const Case cases[] = {{1, 3, 0, vc}, {0, 3, 0, uvw0}, {0, 3, 1, vc}, {2, 3, 0, uvw1}, {3, 3, 0, nullptr},
                          {0, 4, 0, computed}, {0, 16, 0, nullptr}, {3, 0xFFFF, 0, uvw1}};
    for (const Case& c : cases)
        EXPECT_EQ(set.GetChannelByIndex(c.n, c.mask, c.skip), c.expected) << c.n << " " << c.mask << " " << c.skip;
    EXPECT_EQ(set.GetChannelsNumber(1, 0), 2);
    EXPECT_EQ(set.GetChannelsNumber(1, 1), 1);
    EXPECT_EQ(set.GetChannelsNumber(0xFFFF, 0), 4);
    CIntArrayID positions;
    // A leftover entry shows that GetChannels replaces the contents of the array: appending would
    // leave three entries. The results are positions in the set, 2 and 3, because uvw0 at position
    // 0 is skipped as out of date.
    positions.Add(99);
    EXPECT_EQ(set.GetChannels(3, positions, 1), 2);
    ASSERT_EQ(positions.GetSize(), 2);
    EXPECT_EQ(positions[0], 2);
    EXPECT_EQ(positions[1], 3);

    CUVWFaceList* uvwFaces = nullptr;
    CUVWPointList* uvwValues = nullptr;
    EXPECT_EQ(set.GetUVWChannelByID(uvw0->GetChannelID(), uvwFaces, uvwValues), uvw0);  // by id: even out of date
    EXPECT_EQ(uvwValues, uvw0->GetUVWPointList());
    EXPECT_EQ(set.GetUVWChannelByIndex(0, uvwFaces, uvwValues), uvw1);  // by rank: not out of date
    EXPECT_EQ(uvwFaces, uvw1->GetUVWFaceList());
    // uvw0 is skipped, which leaves a single texture to rank, so rank 1 does not exist and the
    // face list pointer from the call before is cleared.
    EXPECT_EQ(set.GetUVWChannelByIndex(1, uvwFaces, uvwValues), nullptr);
    EXPECT_EQ(uvwFaces, nullptr);
    // The typed lookups check the type behind the id, so a colour id does not come back as a
    // texture channel, nor a texture id as a colour channel below.
    EXPECT_EQ(set.GetUVWChannelByID(vc->GetChannelID(), uvwFaces, uvwValues), nullptr);
    CVCFaceList* vcFaces = nullptr;
    CVCPointList* vcValues = nullptr;
    EXPECT_EQ(set.GetVCChannelByIndex(0, vcFaces, vcValues), vc);
    EXPECT_EQ(vcValues, vc->GetVCPointList());
    EXPECT_EQ(set.GetVCChannelByID(vc->GetChannelID(), vcFaces, vcValues), vc);
    EXPECT_EQ(set.GetVCChannelByID(uvw1->GetChannelID(), vcFaces, vcValues), nullptr);
    EXPECT_EQ(vcFaces, nullptr);
}

TEST(ChannelSetQuery, AnAbsentSetAnswersAsAnEmptyOne) {
    // OrEmpty turns a pointer that may be null into a reference, so callers can query without a
    // null test of their own.
    const CDependentChannels& none = CDependentChannels::OrEmpty(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetChannelByIndex(0), nullptr);
    EXPECT_EQ(none.GetChannelByID(3), nullptr);
    EXPECT_EQ(none.GetChannelIndex(3, 0), -1);
    EXPECT_EQ(none.GetChannelsNumber(0xFFFF, 0), 0);
    EXPECT_EQ(none.GetChannelType(0), 0u);
    CDependentChannels set;
    // A set that does exist is passed through as the same object, not as a copy.
    EXPECT_EQ(&CDependentChannels::OrEmpty(&set), &set);
}

TEST(ChannelSetChange, RemovalsDeleteAndCloseTheGap) {
    CDependentChannels set;
    // Positions 0 to 4 become: plain texture, derived texture, plain texture, derived and
    // out-of-date texture, derived colour.
    for (UINT flags : {0u, UINT(CHANNEL_DERIVED), 0u, UINT(CHANNEL_DERIVED | CHANNEL_OUT_OF_DATE)}) set.AddChannel(uvwChannel(flags));
    set.AddChannel(vcChannel(CHANNEL_DERIVED));
    const std::vector<UINT> ids = idsOf(set);

    // The last argument says which state of the flag is removed. With 1, the derived textures at
    // positions 1 and 3 go; the colour at 4 is derived too but is outside the type mask. With 0 in
    // the next call, the channels lacking the flag go, which are the old positions 0 and 2.
    EXPECT_EQ(set.RemoveChannels(CHANNEL_UVW, CHANNEL_DERIVED, 1), 2);
    EXPECT_EQ(idsOf(set), (std::vector<UINT>{ids[0], ids[2], ids[4]}));
    EXPECT_EQ(set.RemoveChannels(0xFFFF, CHANNEL_DERIVED, 0), 2);
    EXPECT_EQ(idsOf(set), (std::vector<UINT>{ids[4]}));
    set.AddChannel(uvwChannel());
    EXPECT_EQ(set.RemoveChannels(CHANNEL_UVW, 0, 0), 1);  // no flag test
    // An empty type mask matches no channel, even though a flag of 0 switches the flag test off.
    EXPECT_EQ(set.RemoveChannels(0, 0, 0), 0);

    CChannel* foreign = uvwChannel();
    // Removing a channel the set does not hold returns 0 and must leave it alive, since the same
    // pointer is added on the next line.
    EXPECT_EQ(set.RemoveChannel(foreign), 0);
    set.AddChannel(foreign);
    set.AddChannel(uvwChannel());
    // This call deletes the channel, so foreign must not be dereferenced from here on.
    EXPECT_EQ(set.RemoveChannel(foreign), 1);
    EXPECT_EQ(set.GetCount(), 2);
    // A position past the end is ignored: the count goes from 2 to 1 through the removal by id
    // alone.
    set.RemoveChannelByIndex(5);
    set.RemoveChannelByID(ids[4]);
    EXPECT_EQ(set.GetCount(), 1);
    set.RemoveChannelByIndex(0);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(ChannelSetCopy, FlagsChooseWhatIsCopiedAndHow) {
    // Source: texture, derived texture, colour out of date, computed (derived) channel.
    CDependentChannels source;
    source.AddChannel(uvwChannel());
    source.AddChannel(uvwChannel(CHANNEL_DERIVED));
    source.AddChannel(vcChannel(CHANNEL_OUT_OF_DATE));
    CTestComputedChannel* computed = new CTestComputedChannel;
    computed->SetFlag(CHANNEL_DERIVED, 1);
    source.AddChannel(computed);
    const std::vector<UINT> ids = idsOf(source);

    // As the cases show, the flag bits combine: 1 keeps the ids, 2 skips out-of-date channels, 4
    // appends instead of replacing, 8 copies channels without their list contents, 16 skips
    // derived channels and 32 puts the source's own channel objects into the target.
    struct Case {
        const char* name;
        int mask;
        UINT flags;
        int added;
        std::vector<int> from;  // positions in the source of the channels added, in order
        bool keepsIDs, withLists, shared, appended;
    };
    // Two rows do not follow from the bits alone. Mask 0 adds nothing and leaves the target's old
    // channel in place although bit 4 is not set. The shared row keeps its ids without bit 1,
    // because the channels are the same objects and not copies.
    const Case cases[] = {
        {"all, ids kept", 0xFFFF, 1, 4, {0, 1, 2, 3}, true, true, false, false},
        {"all, new ids", 0xFFFF, 0, 4, {0, 1, 2, 3}, false, true, false, false},
        {"appended", 0xFFFF, 1 | 4, 4, {0, 1, 2, 3}, true, true, false, true},
        {"mask 0", 0, 1, 0, {}, true, true, false, true},
        {"textures only", CHANNEL_UVW, 1, 2, {0, 1}, true, true, false, false},
        {"without out of date", 0xFFFF, 1 | 2, 3, {0, 1, 3}, true, true, false, false},
        {"empty copies", 0xFFFF, 1 | 8, 4, {0, 1, 2, 3}, true, false, false, false},
        {"without derived", 0xFFFF, 1 | 16, 2, {0, 2}, true, true, false, false},
        {"shared", 0xFFFF, 32 | 16 | 4, 2, {0, 2}, true, true, true, true},
    };
    for (const Case& c : cases) {
        CDependentChannels target;
        // The target starts with a channel of its own so that replacing and appending give
        // different results. Its id is saved before the copy, because a replacing copy deletes the
        // channel.
        CUVWChannel* before = uvwChannel();
        target.AddChannel(before);
        const UINT beforeID = before->GetChannelID();
        EXPECT_EQ(target.CopyChannels(source, c.mask, c.flags), c.added) << c.name;
        // When the old channel survives it stays at position 0 and the added ones follow from
        // position 1.
        const int offset = c.appended ? 1 : 0;
        ASSERT_EQ(target.GetCount(), offset + c.added) << c.name;
        if (c.appended) {
            EXPECT_EQ(target.GetChannelByIndex(0)->GetChannelID(), beforeID) << c.name;
        }
        for (size_t k = 0; k < c.from.size(); ++k) {
            CChannel* copy = target.GetChannelByIndex(offset + int(k));
            CChannel* original = source.GetChannelByIndex(c.from[k]);
            EXPECT_EQ(copy == original, c.shared) << c.name << " " << k;
            EXPECT_EQ(copy->GetRuntimeClass(), original->GetRuntimeClass()) << c.name;
            EXPECT_EQ(copy->GetFlags(), original->GetFlags()) << c.name;
            EXPECT_EQ(copy->GetChannelID() == ids[size_t(c.from[k])], c.keepsIDs) << c.name << " " << k;
            // A channel may have no value list, so the size is compared only where there is one.
            // For empty copies the list object exists but has size 0.
            if (copy->GetPointList()) {
                EXPECT_EQ(copy->GetPointList()->GetSize(), c.withLists ? original->GetPointList()->GetSize() : 0) << c.name;
            }
        }
        // Both sets now point at the same channels and each would delete them. DetachAll lets the
        // target forget them without deleting, so its own channel has to be removed first or it
        // would leak.
        if (c.shared) {
            target.RemoveChannelByIndex(0);  // its own channel; the shared ones stay with the source
            target.DetachAll();
        }
    }
    EXPECT_EQ(idsOf(source), ids);
}

TEST(ChannelSetCopy, CopyingASetIntoItself) {
    CDependentChannels set;
    set.AddChannel(uvwChannel());
    set.AddChannel(vcChannel());
    const std::vector<UINT> ids = idsOf(set);
    // Source and target are the same object in a replacing copy. The copies have to be made before
    // the old channels go, otherwise there would be nothing left to read; the value list of size 1
    // below shows that the contents survived.
    EXPECT_EQ(set.CopyChannels(set, 0xFFFF, 1), 2);
    EXPECT_EQ(idsOf(set), ids);
    EXPECT_EQ(set.GetChannelByIndex(0)->GetPointList()->GetSize(), 1);
    // Appending a copy with its id kept leaves two channels with the same id in one set, so ids
    // are not forced to be unique here. What is refused below is the same object a second time:
    // sharing the set with itself adds none.
    EXPECT_EQ(set.CopyChannels(set, CHANNEL_VC, 1 | 4), 1);
    EXPECT_EQ(idsOf(set), (std::vector<UINT>{ids[0], ids[1], ids[1]}));
    EXPECT_EQ(set.CopyChannels(set, 0xFFFF, 32 | 4), 0);  // a set never holds a channel twice
    EXPECT_EQ(set.GetCount(), 3);
}

TEST(ChannelSetCopy, AssignmentCopiesEveryChannelWithItsId) {
    CDependentChannels source;
    source.AddChannel(uvwChannel(CHANNEL_DERIVED));
    source.AddChannel(new CTestComputedChannel);
    CDependentChannels target;
    target.AddChannel(vcChannel());
    target = source;
    EXPECT_EQ(idsOf(target), idsOf(source));
    EXPECT_EQ(typesOf(target), (std::vector<UINT>{CHANNEL_UVW, CHANNEL_POINT_NORMAL}));
    EXPECT_NE(target.GetChannelByIndex(0), source.GetChannelByIndex(0));
    EXPECT_EQ(target.GetChannelByIndex(0)->GetPointList()->GetSize(), 1);
    // Through the array base as well.
    CDependentChannels other;
    // Assigning through the base type must still duplicate the channels. If just the pointers were
    // copied, both sets would delete the same objects.
    static_cast<CDependentChannels::Base&>(other) = static_cast<const CDependentChannels::Base&>(source);
    EXPECT_EQ(idsOf(other), idsOf(source));
    EXPECT_NE(other.GetChannelByIndex(1), source.GetChannelByIndex(1));
    target = target;
    EXPECT_EQ(target.GetCount(), 2);
}

TEST(ChannelSetChange, TransformsInvalidationAndCleaning) {
    CDependentChannels set;
    auto* computed = new CTestComputedChannel;
    set.AddChannel(uvwChannel());
    set.AddChannel(computed);
    set.AddChannel(vcChannel());

    const C4x4Matrix identity(1);
    // The identity leaves the channels alone: the call counter of the computed channel stays at 0.
    EXPECT_EQ(set.MatrixTransform(identity, 0xFFFF), 0);
    EXPECT_EQ(computed->transforms, 0);
    C4x4Matrix moved;
    moved.InitTranslation(1, 2, 3);
    EXPECT_EQ(set.MatrixTransform(moved, CHANNEL_UVW), 0);  // textures are not transformed
    // The result counts the channels transformed. The mask admits all three, but just the computed
    // one is counted.
    EXPECT_EQ(set.MatrixTransform(moved, 0xFFFF), 1);
    EXPECT_EQ(computed->transforms, 1);

    set.Invalidate(CHANNEL_UVW | CHANNEL_VC);
    // Skipping out-of-date channels leaves the computed one, which the mask of the call above did
    // not name.
    EXPECT_EQ(set.GetChannelsNumber(0xFFFF, 1), 1);

    // Geometry of two faces: both per-corner channels hold one face and fall out of step.
    geometry_test::Mesh mesh(3, {{0, 1, 2}, {0, 2, 1}});
    // The texture and colour channels were already marked out of date above and are still counted,
    // so the result is the number of mismatches, not of newly set flags.
    EXPECT_EQ(set.InvalidateMismatched(&mesh.info), 2);
    EXPECT_EQ(set.CleanChannels(&mesh.info, nullptr, nullptr), 2);
    geometry_test::Mesh single(3, {{0, 1, 2}});
    EXPECT_EQ(set.CleanChannels(&single.info, nullptr, nullptr), 0);
}

TEST(ChannelSetQuery, ABundlePairsSourceAndDestinationChannelsByPosition) {
    CDependentChannels source;
    source.AddChannel(uvwChannel());
    source.AddChannel(vcChannel());
    CDependentChannels destination;
    // Keeping the ids and leaving the lists empty gives a destination with the same channels at
    // the same positions, ready to be paired with the source.
    destination.CopyChannels(source, 0xFFFF, 1 | 8);
    CGeomInfo info;
    CFaceList* faces[2] = {};
    CPointList* values[2] = {};
    // Before SetChannels the bundle has no channels to pair, so even position 0 is rejected with
    // an exception.
    EXPECT_THROW(info.GetChannelFaceList(0, faces[0], faces[1]), CInvalidArgException*);
    info.SetChannels(&source, &destination);
    info.GetChannelFaceList(1, faces[0], faces[1]);
    EXPECT_EQ(faces[0], source.GetChannelByIndex(1)->GetFaceList());
    EXPECT_EQ(faces[1], destination.GetChannelByIndex(1)->GetFaceList());
    info.GetChannelPointList(0, values[0], values[1]);
    EXPECT_EQ(values[0], source.GetChannelByIndex(0)->GetPointList());
    EXPECT_EQ(values[1], destination.GetChannelByIndex(0)->GetPointList());
    // Position 2 equals the channel count. Here that throws, whereas GetChannelByIndex on the set
    // itself answers null past the end.
    EXPECT_THROW(info.GetChannelPointList(2, values[0], values[1]), CInvalidArgException*);
    EXPECT_THROW(info.GetChannelPointList(-1, values[0], values[1]), CInvalidArgException*);
}

// ---------------------------------------------------------------- archive

// Channel records of the set image: a texture channel (one face (0, 0, 0) over the value
// (1, 2, 3)) and a colour channel (one face over the colour (1, 2, 3, 255)).
Bytes uvwRecord(UINT id) {
    Bytes b;
    b.u32(CHANNEL_UVW).u32(0).u32(id).u32(1);
    geometry_test::appendBytes(b, geometry_test::faceListRecord({{0, 0, 0}}));
    b.u32(1);
    return geometry_test::appendBytes(b, geometry_test::uvwListRecord({{1, 2, 3}}));
}

Bytes vcRecord(UINT id, UINT type = CHANNEL_VC) {
    Bytes b;
    b.u32(type).u32(0).u32(id).u32(1);
    geometry_test::appendBytes(b, geometry_test::faceListRecord({{0, 0, 0}}));
    b.u32(1).u16(1).u32(32).i32(0).u32(0);
    // The colour is stored as four single bytes, and the loading test reads them back as
    // CRGBColor(1, 2, 3, 255).
    for (BYTE v : {1, 2, 3, 255}) b.vec().push_back(v);
    return b;
}

// (texture, colour, texture): two class definitions and a reference to the first.
Bytes setImage(UINT id0, UINT id1, UINT id2) {
    Bytes b;
    // The image opens with the number of channels as a 16-bit value; each channel is then a class
    // tag followed by its record.
    b.u16(3);
    geometry_test::newClassTag(b, "CUVWChannel");
    geometry_test::appendBytes(b, uvwRecord(id0));
    geometry_test::newClassTag(b, "CVCChannel");
    geometry_test::appendBytes(b, vcRecord(id1));
    // The high bit marks a reference to a class already defined in the archive, and the low bits
    // hold its index. Index 1 is the first class defined, CUVWChannel, so its name is not written
    // again.
    b.u16(0x8001);
    return geometry_test::appendBytes(b, uvwRecord(id2));
}

TEST(ChannelSetArchive, StoresOnlyTheChannelsThatCannotBeRecomputed) {
    CDependentChannels set;
    CUVWChannel* uvw0 = uvwChannel();
    set.AddChannel(uvw0);
    // The computed channel sits between stored ones, so the expected count of 3 and the unbroken
    // record order show that it is left out of both.
    set.AddChannel(new CTestComputedChannel);
    CVCChannel* vc = vcChannel();
    set.AddChannel(vc);
    CUVWChannel* uvw1 = uvwChannel();
    set.AddChannel(uvw1);
    // Ids come from a running counter and are not known in advance, so the expected bytes are
    // built from the ids the channels actually received.
    const Bytes expected = setImage(uvw0->GetChannelID(), vc->GetChannelID(), uvw1->GetChannelID());
    EXPECT_EQ(geometry_test::storeBytes([&](CArchive& ar) { set.Serialize(ar); }), expected.vec());
}

TEST(ChannelSetArchive, LoadingKeepsTheIdsAndMovesTheCounterPastThem) {
    // Starting well above the counter means the loaded ids lie ahead of it, so the load has to
    // push it forward.
    const UINT base = CChannel::PeekNextID() + 100;
    CDependentChannels set;
    set.AddChannel(uvwChannel());
    // The highest id comes first in the image, so a counter that simply followed the last loaded
    // id would end up too low. The channel already in the set is replaced by the load.
    geometry_test::loadBytes(setImage(base + 7, base + 3, base).vec(), [&](CArchive& ar) { set.Serialize(ar); });
    EXPECT_EQ(idsOf(set), (std::vector<UINT>{base + 7, base + 3, base}));
    EXPECT_EQ(typesOf(set), (std::vector<UINT>{CHANNEL_UVW, CHANNEL_VC, CHANNEL_UVW}));
    CVCFaceList* faces = nullptr;
    CVCPointList* values = nullptr;
    ASSERT_NE(set.GetVCChannelByIndex(0, faces, values), nullptr);
    EXPECT_EQ((*values)[0]->GetColor(), CRGBColor(1, 2, 3, 255));
    // Channels made later never meet a loaded id, even after a load of lower ids.
    EXPECT_GT(CChannel::PeekNextID(), base + 7);
    // Loading lower ids must not pull the counter back, or a new channel could receive an id that
    // a previously loaded one still uses.
    geometry_test::loadBytes(setImage(1, 2, 3).vec(), [&](CArchive& ar) { set.Serialize(ar); });
    EXPECT_EQ(idsOf(set), (std::vector<UINT>{1, 2, 3}));
    CUVWChannel later;
    EXPECT_GT(later.GetChannelID(), base + 7);
}

TEST(ChannelSetArchive, TruncatedAndDamagedImagesLeaveAnEmptySet) {
    struct Case { std::string name; std::vector<BYTE> bytes; int cause; };
    std::vector<Case> cases;
    const Bytes good = setImage(1, 2, 3);
    // The cuts range from half of the 16-bit count to an image missing just its final byte, so
    // reading stops at different depths, including after complete channels have been read.
    for (size_t cut : {size_t(1), size_t(40), size_t(80), size_t(120), size_t(200), size_t(250), good.vec().size() - 1})
        cases.push_back({"cut " + std::to_string(cut), good.cut(cut), CArchiveException::endOfFile});
    cases.push_back({"count beyond the bytes", Bytes().u16(5000).vec(), CArchiveException::endOfFile});
    Bytes pointList;
    pointList.u16(1);
    geometry_test::newClassTag(pointList, "C3DPointList");
    pointList.u16(0).u32(40).i32(0);
    cases.push_back({"a class that is no channel", pointList.vec(), CArchiveException::badClass});
    Bytes unknown;
    unknown.u16(1);
    geometry_test::newClassTag(unknown, "CNoSuchChannel");
    geometry_test::appendBytes(unknown, uvwRecord(1));
    cases.push_back({"an unknown class", unknown.vec(), CArchiveException::badClass});
    // The class tag announces a texture channel while the type inside the record says colour. The
    // two must agree for the record to be accepted.
    Bytes mislabelled;
    mislabelled.u16(1);
    geometry_test::newClassTag(mislabelled, "CUVWChannel");
    geometry_test::appendBytes(mislabelled, vcRecord(1));
    cases.push_back({"a colour record in a texture class", mislabelled.vec(), CArchiveException::badClass});
    Bytes wrapping;
    wrapping.u16(1);
    geometry_test::newClassTag(wrapping, "CVCChannel");
    // Moving the counter past the largest 32-bit id would wrap it to 0, so this id is refused as a
    // bad index.
    geometry_test::appendBytes(wrapping, vcRecord(0xFFFFFFFF));
    cases.push_back({"the id none", wrapping.vec(), CArchiveException::badIndex});
    // The first channel is complete and valid; the second refers to class index 5, which was never
    // defined. The failure therefore comes after one channel has already been read.
    Bytes badReference;
    badReference.u16(2);
    geometry_test::newClassTag(badReference, "CVCChannel");
    geometry_test::appendBytes(badReference, vcRecord(1));
    badReference.u16(0x8005);
    geometry_test::appendBytes(badReference, vcRecord(2));
    cases.push_back({"a reference to no class", badReference.vec(), CArchiveException::badIndex});

    for (const Case& c : cases) {
        CDependentChannels set;
        // The set is not empty before the load, so a count of 0 afterwards shows that a failed
        // load drops the old contents as well as any channels read before the error.
        set.AddChannel(uvwChannel());
        EXPECT_EQ(geometry_test::loadError(c.bytes, [&](CArchive& ar) { set.Serialize(ar); }), c.cause) << c.name;
        EXPECT_EQ(set.GetCount(), 0) << c.name;
    }
}

}  // namespace
