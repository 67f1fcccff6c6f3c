#pragma once
// C3DZentrimObjectCreator: the creator through which the host builds the scene it hands to
// the optimizer, so that every polygon object of it, and every patch with the mesh it
// shows, becomes an optimizable C3DExtObject with a point list that carries quadrics.
// Curves and groups are made as the default creator makes them.
#include "3d/scene/ObjectCreator.h"

class C3DZentrimObjectCreator : public C3DObjectCreator {
public:
    C3DZentrimObjectCreator() = default;
    ~C3DZentrimObjectCreator() override;

    // Polygon objects and patches become polygon objects of the engine.
    C3DBaseObject* GetNewObjectFrom(const C3DBaseObject* source) const override;
    C3DFaceList* GetNewFaceList() const override;
    // A CExtPointList.
    C3DPointList* GetNewPointList() const override;
    // A C3DExtObject over the lists of the two slots above (the face list made first).
    C3DObject* GetNewPolygonalObject() const override;
    // None: a patch becomes an optimizable polygon object instead.
    C3DPatch* GetNewPatchObject() const override;
};
