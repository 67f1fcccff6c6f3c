// The engine's object creator: optimizable polygon objects for every mesh and patch.
#include "engine/simplify/ZentrimObjectCreator.h"

#include "3d/geometry/FaceList3D.h"
#include "3d/scene/BaseObject.h"
#include "engine/simplify/ExtObject.h"
#include "engine/simplify/ExtPointList.h"

C3DZentrimObjectCreator::~C3DZentrimObjectCreator() = default;

C3DBaseObject* C3DZentrimObjectCreator::GetNewObjectFrom(const C3DBaseObject* source) const {
    if (source && (source->GetKindOf() == OBJECT_KIND_POLYGON || source->GetKindOf() == OBJECT_KIND_PATCH))
        return GetNewPolygonalObject();
    return C3DObjectCreator::GetNewObjectFrom(source);
}

C3DFaceList* C3DZentrimObjectCreator::GetNewFaceList() const { return new C3DFaceList; }

C3DPointList* C3DZentrimObjectCreator::GetNewPointList() const { return new CExtPointList; }

C3DObject* C3DZentrimObjectCreator::GetNewPolygonalObject() const {
    C3DFaceList* faces = GetNewFaceList();
    C3DPointList* points = GetNewPointList();
    // A derived creator may hand out plain point lists: the object takes them over as
    // lists with quadrics.
    C3DExtObject* object = new C3DExtObject;
    object->SetFaceList(faces);
    object->SetPointList(points);
    return object;
}

C3DPatch* C3DZentrimObjectCreator::GetNewPatchObject() const { return nullptr; }
