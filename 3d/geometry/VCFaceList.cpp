// Faces of vertex-colour channels: assignment, centre and the list's element hooks.
#include "3d/geometry/VCFaceList.h"

#include <new>

#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/VCPointList.h"
#include "platform/core/Archive.h"

IMPLEMENT_SERIAL(CVCFaceList, CFaceList, 1)

CFace& CVCFace::operator=(const CFace& other) {
    CopyBase(other);
    return *this;
}

CVCFace& CVCFace::operator=(const CVCFace& other) {
    CopyBase(other);
    return *this;
}

void CVCFace::GetCenter(const CGeomInfo& geometry, C4DPoint& center) const {
    center.Init(4);
    const CVCPointList* points = geometry.GetSrcVCPointList();
    int n = 0;
    const int* corners = GetData(n);
    for (int k = 0; k < n && points; ++k) {
        const CVCPoint* p = points->ElementAt(corners[k]);
        if (!p) continue;
        for (int i = 0; i < 4; ++i) center[i] += float((*p)[i]);
    }
    center /= float(n);
}

CVCFaceList::CVCFaceList(int elementSize) : CFaceList(elementSize) {}

CVCFaceList::~CVCFaceList() { RemoveAll(); }

void CVCFaceList::ConstructElement(void* element) {
    if (element) new (element) CVCFace;
}

void CVCFaceList::DestructElement(void* element) {
    if (element) static_cast<CVCFace*>(element)->~CVCFace();
}

void CVCFaceList::CopyElement(void* destination, const void* source) {
    if (destination && source && destination != source)
        *static_cast<CVCFace*>(destination) = *static_cast<const CVCFace*>(source);
}

void CVCFaceList::SerializeElement(CArchive& ar, void* element) {
    if (element) static_cast<CVCFace*>(element)->Serialize(ar);
}
