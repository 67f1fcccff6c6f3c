#pragma once
// C3DObject: the polygon object, the mesh that the viewer draws and the engine reduces
// (kind 1). The engine's optimizable object derives from it.
#include "3d/scene/BaseObject.h"

class C3DObject : public C3DBaseObject {
    DECLARE_SERIAL(C3DObject)
public:
    C3DObject();
    ~C3DObject() override;

    // Fresh point and face lists of the given sizes and, with UVW and a UVW point count,
    // one texture channel shaped like the faces. Lists held before are freed; the update
    // bits stay. Always 1.
    int Init(int points, int faces, int cornersPerFace, int withUVW, int uvwPoints);
};
