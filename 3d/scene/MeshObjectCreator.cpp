// The creator that makes a polygon object of whatever it copies.
#include "3d/scene/MeshObjectCreator.h"

#include "3d/scene/Object.h"

C3DMeshObjectCreator::~C3DMeshObjectCreator() = default;

C3DBaseObject* C3DMeshObjectCreator::GetNewObjectFrom(const C3DBaseObject*) const { return GetNewPolygonalObject(); }
