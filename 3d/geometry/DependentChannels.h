#pragma once
// CDependentChannels: the set of attribute channels of one geometry object (texture
// coordinates, vertex colours, normals), owned by the object and carried by CGeomInfo to
// the geometry algorithms. It holds no channel yet: lookup, copying, transforms and
// cleaning of the channels come with the channel classes.
#include "platform/core/WinTypes.h"

class CDependentChannels {
public:
    CDependentChannels() = default;
    CDependentChannels(const CDependentChannels&) = delete;
    CDependentChannels& operator=(const CDependentChannels&) = delete;
    virtual ~CDependentChannels() = default;

    // Number of channels in the set.
    INT_PTR GetSize() const { return 0; }
};
