// Faces of the normal channels: assignment, centre and the list's element hooks.
#include "3d/geometry/NormalFaceList.h"

#include <new>

#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"

IMPLEMENT_SERIAL(CNormalFaceList, CFaceList, 1)

CFace& CNormalFace::operator=(const CFace& other) {
    CopyBase(other);
    return *this;
}

CNormalFace& CNormalFace::operator=(const CNormalFace& other) {
    CopyBase(other);
    return *this;
}

void CNormalFace::GetCenter(const CGeomInfo& geometry, C4DPoint& center) const {
    center.Init(3);
    C3DVectorList* normals = geometry.GetSrcNormalPointList();
    int n = 0;
    const int* corners = GetData(n);
    C4DPoint value;
    for (int k = 0; k < n && normals; ++k) {
        const C3DVector* v = normals->ElementAt(corners[k]);
        if (!v) continue;
        v->To4DPoint(value);
        center += value;
    }
    center /= float(n);
}

CNormalFaceList::CNormalFaceList(int elementSize) : CFaceList(elementSize) {}

CNormalFaceList::~CNormalFaceList() { CFaceList::RemoveAll(); }

void CNormalFaceList::ConstructElement(void* element) {
    if (element) new (element) CNormalFace;
}

void CNormalFaceList::DestructElement(void* element) {
    if (element) static_cast<CNormalFace*>(element)->~CNormalFace();
}

void CNormalFaceList::CopyElement(void* destination, const void* source) {
    if (destination && source && destination != source)
        *static_cast<CNormalFace*>(destination) = *static_cast<const CNormalFace*>(source);
}

void CNormalFaceList::SerializeElement(CArchive& ar, void* element) {
    if (element) static_cast<CNormalFace*>(element)->Serialize(ar);
}
