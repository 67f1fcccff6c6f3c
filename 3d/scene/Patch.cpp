// The patch: control mesh, levels and subdivision.
#include "3d/scene/Patch.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"

IMPLEMENT_SERIAL(C3DPatch, C3DBaseObject, 1)

C3DPatch::C3DPatch() { m_kind = OBJECT_KIND_PATCH; }

C3DPatch::~C3DPatch() {
    if (m_level > 0) {
        delete m_pSourceFaces;
        delete m_pSourcePoints;
        delete m_pSourceChannels;
    }
}

int C3DPatch::Copy(C3DBaseObject*& destination, int flags, C3DObjectCreator* creator) const {
    return C3DBaseObject::Copy(destination, flags, creator);
}
