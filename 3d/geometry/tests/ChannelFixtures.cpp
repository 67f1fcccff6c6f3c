// The test channel that can be recomputed.
#include "3d/geometry/tests/ChannelFixtures.h"

namespace geometry_test {

IMPLEMENT_SERIAL(CTestComputedChannel, CChannel, 1)

CTestComputedChannel::CTestComputedChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_POINT_NORMAL);
    SetPointList(CHANNEL_POINT_NORMAL, new C3DVectorList, nullptr, 1);
}

// The copy starts with a new id; CopyFrom then applies the flags to it.
CChannel* CTestComputedChannel::Copy(UINT flags) const {
    CTestComputedChannel* copy = new CTestComputedChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

// Bit 0 of the flags keeps this channel's id. Only the constructor runs, so no values are carried
// over.
CChannel* CTestComputedChannel::InitFrom(UINT flags) const {
    return new CTestComputedChannel((flags & 1) ? GetChannelID() : kNewID);
}

}  // namespace geometry_test
