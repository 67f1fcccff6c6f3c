// Faces of the normal channels: assignment, centre and the list's element hooks.
#include "3d/geometry/NormalFaceList.h"

#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"

// Gives normal-channel faces their assignment and centre, and tells the generic face list how to
// build, destroy, copy and store them. The list works on raw element memory, so the hooks must
// name the same type whose size the constructor passes on.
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
    // A null normal list skips the loop and leaves the sum at its initial value.
    for (int k = 0; k < n && normals; ++k) {
        const C3DVector* v = normals->ElementAt(corners[k]);
        if (!v) continue;
        v->To4DPoint(value);
        center += value;
    }
    center /= float(n);
}

CNormalFaceList::CNormalFaceList(int elementSize) : CFaceList(elementSize) {}

// Emptied here while virtual calls still reach this class's DestructElement; once the base
// destructor runs, they no longer do.
CNormalFaceList::~CNormalFaceList() { CFaceList::RemoveAll(); }

void CNormalFaceList::ConstructElement(void* element) { ConstructElementAs<CNormalFace>(element); }
void CNormalFaceList::DestructElement(void* element) { DestructElementAs<CNormalFace>(element); }
void CNormalFaceList::CopyElement(void* destination, const void* source) { CopyElementAs<CNormalFace>(destination, source); }
void CNormalFaceList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<CNormalFace>(ar, element); }
