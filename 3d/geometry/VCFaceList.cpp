// Faces of vertex-colour channels: assignment, centre and the list's element hooks.
#include "3d/geometry/VCFaceList.h"

#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/VCPointList.h"
#include "platform/core/Archive.h"

// Supplies what a generic face list needs to hold colour faces: assignment, a mean colour, and
// hooks that build, destroy, copy and archive an untyped element as a CVCFace. Assignment goes
// through CopyBase alone.
IMPLEMENT_SERIAL(CVCFaceList, CFaceList, 1)

CFace& CVCFace::operator=(const CFace& other) {
    CopyBase(other);
    return *this;
}

// Without this overload the compiler would generate its own assignment between two CVCFace
// objects.
CVCFace& CVCFace::operator=(const CVCFace& other) {
    CopyBase(other);
    return *this;
}

void CVCFace::GetCenter(const CGeomInfo& geometry, C4DPoint& center) const {
    center.Init(4);
    const CVCPointList* points = geometry.GetSrcVCPointList();
    int n = 0;
    const int* corners = GetData(n);
    // Without a colour list nothing is added. Three corners with red 0, 100 and 200 sum to 300 and
    // give 100.
    for (int k = 0; k < n && points; ++k) {
        const CVCPoint* p = points->ElementAt(corners[k]);
        if (!p) continue;
        for (int i = 0; i < 4; ++i) center[i] += float((*p)[i]);
    }
    center /= float(n);
}

CVCFaceList::CVCFaceList(int elementSize) : CFaceList(elementSize) {}

// Emptied here because virtual calls made from a base destructor would no longer reach this
// class's DestructElement.
CVCFaceList::~CVCFaceList() { RemoveAll(); }

void CVCFaceList::ConstructElement(void* element) { ConstructElementAs<CVCFace>(element); }
void CVCFaceList::DestructElement(void* element) { DestructElementAs<CVCFace>(element); }
void CVCFaceList::CopyElement(void* destination, const void* source) { CopyElementAs<CVCFace>(destination, source); }
void CVCFaceList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<CVCFace>(ar, element); }
