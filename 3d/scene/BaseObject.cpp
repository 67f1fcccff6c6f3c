// The scene model's geometry object: ownership of its lists and channel set.
#include "3d/scene/BaseObject.h"

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/PointList.h"

C3DBaseObject::C3DBaseObject() : m_pChannels(new CDependentChannels) {}

C3DBaseObject::C3DBaseObject(C3DPointList* points, C3DFaceList* faces)
    : m_pFaceList(faces), m_pPointList(points), m_pChannels(new CDependentChannels) {}

C3DBaseObject::~C3DBaseObject() {
    delete m_pPointList;
    delete m_pFaceList;
    delete m_pChannels;
}
