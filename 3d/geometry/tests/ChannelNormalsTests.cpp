// Channel sets and the normal channels: creation on demand, the typed getters, copies that
// leave the computed normals behind, and the archive that never holds them.
#include <gtest/gtest.h>

#include <vector>

#include "3d/geometry/Channel.h"
#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceNormalChannel.h"
#include "3d/geometry/PointNormalChannel.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "3d/geometry/tests/ArchiveBytes.h"
#include "3d/geometry/tests/ChannelFixtures.h"

namespace {

using geometry_test::Bytes;

// The getter hands back a channel that is up to date and otherwise appends a new one. The outdated
// channel stays in the set, so the count grows by one and existing indices do not move.
TEST(ChannelSetNormals, CreatedOnDemandBesideOutOfDateOnes) {
    CDependentChannels set;
    set.AddChannel(new CUVWChannel);
    auto* old = new CPointNormalChannel;
    set.AddChannel(old);
    EXPECT_EQ(set.GetPointNormalChannel(), old);
    old->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    CPointNormalChannel* fresh = set.GetPointNormalChannel();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(set.GetCount(), 3);
    // The texture channel holds index 0 and the outdated normals index 1, so the new channel is
    // appended at 2.
    EXPECT_EQ(set.GetChannelByIndex(2), fresh);
    // A second request must find the channel just made; creating one per call would let the set
    // grow without end.
    EXPECT_EQ(set.GetPointNormalChannel(), fresh);
    EXPECT_EQ(set.GetCount(), 3);

    CFaceNormalChannel* faces = set.GetFaceNormalChannel();
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->GetType(), UINT(CHANNEL_FACE_NORMAL));
    EXPECT_EQ(set.GetFaceNormalChannel(), faces);
    EXPECT_EQ(set.GetCount(), 4);
}

// Unlike the point and face normals, a missing specified normal channel gives null and leaves the
// set empty.
TEST(ChannelSetNormals, SpecifiedNormalsAreFoundButNeverMade) {
    CDependentChannels set;
    EXPECT_EQ(set.GetSpecNormalChannel(), nullptr);
    EXPECT_EQ(set.GetCount(), 0);
    auto* first = new CSpecNormalChannel;
    auto* second = new CSpecNormalChannel;
    set.AddChannel(first);
    set.AddChannel(second);
    // With the first channel out of date, the search has to pass over it and go on to the second.
    first->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    CNormalFaceList* faces = nullptr;
    C3DVectorList* normals = nullptr;
    EXPECT_EQ(set.GetSpecNormalChannel(faces, normals), second);
    EXPECT_EQ(faces, second->GetNormalFaceList());
    EXPECT_EQ(normals, second->GetNormalVectorList());
    second->SetFlag(CHANNEL_OUT_OF_DATE, 1);
    // Both output pointers still hold the lists of the second channel here, so the nulls below
    // show that a failed search clears them.
    EXPECT_EQ(set.GetSpecNormalChannel(faces, normals), nullptr);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(normals, nullptr);
}

TEST(ChannelSetNormals, CreateMakesEveryChannelClass) {
    struct Case { UINT type; const CRuntimeClass* cls; };
    const Case cases[] = {{CHANNEL_POINT_NORMAL, RUNTIME_CLASS(CPointNormalChannel)},
                          {CHANNEL_FACE_NORMAL, RUNTIME_CLASS(CFaceNormalChannel)},
                          {CHANNEL_SPEC_NORMAL, RUNTIME_CLASS(CSpecNormalChannel)}};
    for (const Case& c : cases) {
        CChannel* channel = CChannel::Create(c.type);
        ASSERT_NE(channel, nullptr) << c.type;
        EXPECT_EQ(channel->GetRuntimeClass(), c.cls);
        EXPECT_EQ(channel->GetType(), c.type);
        // Create hands the new channel to the caller, who deletes it.
        delete channel;
    }
}

TEST(ChannelSetNormals, CopiesWithoutDerivedChannelsLeaveTheComputedNormalsBehind) {
    CDependentChannels source;
    source.AddChannel(new CUVWChannel);
    auto* points = new CPointNormalChannel;
    points->SetFlag(CHANNEL_DERIVED, 0);  // the class alone excludes it
    source.AddChannel(points);
    source.AddChannel(new CFaceNormalChannel);
    source.AddChannel(new CSpecNormalChannel);
    CDependentChannels target;
    // Of the four source channels the texture and the specified normals arrive. The result is the
    // number copied, and the target, empty before, holds exactly that many.
    EXPECT_EQ(target.CopyChannels(source, 0xFFFF, 1 | 16), 2);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetChannelType(0), UINT(CHANNEL_UVW));
    EXPECT_EQ(target.GetChannelType(1), UINT(CHANNEL_SPEC_NORMAL));
}

TEST(ChannelSetNormals, TheArchiveHoldsOnlyWhatCannotBeRecomputed) {
    CDependentChannels set;
    auto* uvw = new CUVWChannel;
    set.AddChannel(uvw);
    set.AddChannel(new CPointNormalChannel);
    set.AddChannel(new CFaceNormalChannel);
    auto* vc = new CVCChannel;
    set.AddChannel(vc);
    auto* specified = new CSpecNormalChannel;
    // Cleared before storing, so that finding the flag set after the load shows that loading
    // raised it.
    specified->SetFlag(CHANNEL_TO_COMPUTE, 0);
    set.AddChannel(specified);
    // Five channels go in and three are written: the point and face normals are left out of the
    // count as well as of the records.
    const std::vector<BYTE> image = geometry_test::storeBytes([&](CArchive& ar) { set.Serialize(ar); });
    ASSERT_GE(image.size(), 2u);
    EXPECT_EQ(image[0], 3);  // the count, in the archive's 16-bit form
    EXPECT_EQ(image[1], 0);

    CDependentChannels loaded;
    geometry_test::loadBytes(image, [&](CArchive& ar) { loaded.Serialize(ar); });
    ASSERT_EQ(loaded.GetCount(), 3);
    // Ids survive the round trip and the stored channels close up in their old order: texture 0,
    // colours 1, specified normals 2.
    EXPECT_EQ(loaded.GetChannelByIndex(0)->GetChannelID(), uvw->GetChannelID());
    EXPECT_EQ(loaded.GetChannelByIndex(1)->GetChannelID(), vc->GetChannelID());
    CChannel* normals = loaded.GetChannelByIndex(2);
    EXPECT_EQ(normals->GetRuntimeClass(), RUNTIME_CLASS(CSpecNormalChannel));
    // A computed channel comes back to be computed again.
    EXPECT_TRUE(normals->IsFlagSet(CHANNEL_COMPUTED | CHANNEL_TO_COMPUTE));
    // This channel was made last of those stored, so its id is the highest one loaded; the counter
    // must lie beyond it or a new channel could repeat an id.
    EXPECT_GT(CChannel::PeekNextID(), specified->GetChannelID());
}

}  // namespace
