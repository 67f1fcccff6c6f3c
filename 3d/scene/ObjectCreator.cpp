// The default object creator: empty objects of each kind with lists from its own slots.
#include "3d/scene/ObjectCreator.h"

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"
#include "3d/scene/Curve.h"
#include "3d/scene/Group.h"
#include "3d/scene/Object.h"
#include "3d/scene/Patch.h"

// Picks a factory slot by the source's kind and returns an object with freshly made lists. The
// slots call each other virtually, so a subclass that overrides only GetNewPointList changes the
// points of polygon, patch and curve objects alike. Only the kind of the source is read, so the
// result carries none of its geometry.
C3DObjectCreator::~C3DObjectCreator() = default;

C3DBaseObject* C3DObjectCreator::GetNewObjectFrom(const C3DBaseObject* source) const {
    // A null source gives the same answer as an unknown kind; the caller cannot tell them apart.
    if (!source) return nullptr;
    switch (source->GetKindOf()) {
        case OBJECT_KIND_POLYGON: return GetNewPolygonalObject();
        case OBJECT_KIND_PATCH: return GetNewPatchObject();
        case OBJECT_KIND_CURVE: return GetNewCurveObject();
        case OBJECT_KIND_GROUP: return GetNewGroupObject();
        default: return nullptr;
    }
}

int C3DObjectCreator::IsCopyAllowed(const C3DBaseObject*) const { return 1; }

void C3DObjectCreator::CopyDone(C3DBaseObject*, const C3DBaseObject*) {}

C3DFaceList* C3DObjectCreator::GetNewFaceList() const { return new C3DFaceList(int(sizeof(C3DFace))); }

C3DPointList* C3DObjectCreator::GetNewPointList() const { return new C3DPointList(int(sizeof(C3DPoint))); }

C3DObject* C3DObjectCreator::GetNewPolygonalObject() const {
    C3DObject* object = new C3DObject;
    // The object takes over both lists, so a slot must return a new list on each call, not a
    // shared one.
    object->SetFaceList(GetNewFaceList());
    object->SetPointList(GetNewPointList());
    return object;
}

C3DCurve* C3DObjectCreator::GetNewCurveObject() const {
    C3DCurve* curve = new C3DCurve;
    curve->SetPointList(GetNewPointList());
    return curve;
}

C3DPatch* C3DObjectCreator::GetNewPatchObject() const {
    C3DPatch* patch = new C3DPatch;
    patch->SetFaceList(GetNewFaceList());
    patch->SetPointList(GetNewPointList());
    return patch;
}

C3DGroup* C3DObjectCreator::GetNewGroupObject() const { return new C3DGroup; }
