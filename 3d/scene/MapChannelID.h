#pragma once
// CMapChannelID: a texture channel of an object and the material whose map uses it. The
// global texture channel is made from a set of such pairs, one per material of the object.
#include "platform/core/WinTypes.h"

struct CMapChannelID {
    UINT channelID = 0xFFFFFFFFu;
    UINT materialID = 0xFFFFFFFFu;

    UINT GetHashValue() const { return (channelID << 8) + materialID; }
    bool operator==(const CMapChannelID& other) const {
        return channelID == other.channelID && materialID == other.materialID;
    }
};
