// Faces of texture-coordinate channels: assignment, centre and the list's element hooks.
#include "3d/geometry/UVWFaceList.h"

#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/UVWPointList.h"
#include "platform/core/Archive.h"

// Lets the generic face list hold texture faces: the hooks build, destroy, copy and archive raw
// element memory as CUVWFace, and the centre is taken in texture space instead of mesh space.
IMPLEMENT_SERIAL(CUVWFaceList, CFaceList, 1)

CFace& CUVWFace::operator=(const CFace& other) {
    CopyBase(other);
    return *this;
}

CUVWFace& CUVWFace::operator=(const CUVWFace& other) {
    CopyBase(other);
    return *this;
}

void CUVWFace::GetCenter(const CGeomInfo& geometry, C4DPoint& center) const {
    center.Init(3);
    const CUVWPointList* points = geometry.GetSrcUVWPointList();
    int n = 0;
    const int* corners = GetData(n);
    for (int k = 0; k < n && points; ++k) {
        const CUVWPoint* p = points->ElementAt(corners[k]);
        if (!p) continue;
        center[0] += p->u;
        center[1] += p->v;
        center[2] += p->w;
    }
    // The divisor is the corner count even if a corner was skipped: u values 0.3 and 0.6 with a
    // third corner outside the list give 0.9 / 3 = 0.3.
    center /= float(n);
}

CUVWFaceList::CUVWFaceList(int elementSize) : CFaceList(elementSize) {}

// Emptied here because in the base destructor virtual calls no longer reach the hooks below.
CUVWFaceList::~CUVWFaceList() { RemoveAll(); }

void CUVWFaceList::ConstructElement(void* element) { ConstructElementAs<CUVWFace>(element); }
void CUVWFaceList::DestructElement(void* element) { DestructElementAs<CUVWFace>(element); }
void CUVWFaceList::CopyElement(void* destination, const void* source) { CopyElementAs<CUVWFace>(destination, source); }
void CUVWFaceList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<CUVWFace>(ar, element); }
