// Point lists: flag bulk operations, cleaning with its index map, border marks and the
// archive record.
#include "3d/geometry/PointList.h"

#include <cstring>
#include <vector>

#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/Edge.h"
#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/Face.h"
#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "tools/foundation/CustomData.h"

// Keeps points whose list position is their identity, so removing some means shifting the later
// ones down and reporting where each went. Flags drive the work: callers or a face scan mark
// points invalid, and Clean then compacts the survivors and fills a map for whoever stores
// indices. Removal raises a changed bit in the list and UpdateList takes it down, which tells
// holders of derived data when to rebuild. The concrete lists supply hooks that construct,
// destroy, copy and archive an element as their own point type, so the shared code can handle
// elements it knows only by size.
IMPLEMENT_DYNAMIC(CPointList, CElementArray)
IMPLEMENT_SERIAL(C2DPointList, CPointList, 1)
IMPLEMENT_SERIAL(C3DPointList, CPointList, 1)
IMPLEMENT_SERIAL(C3DVectorList, CPointList, 1)

// ---------------------------------------------------------------- CPointList

CPointList::CPointList(int elementSize) : CElementArray(elementSize) {}

void CPointList::RemoveAll() {
    SetFlag(POINTLIST_CHANGED, 1);
    CElementArray::RemoveAll();
}

int CPointList::UpdateList(CGeomInfo*) {
    // Test and clear in one step: the first call after a change returns 1 and the next returns 0,
    // so the caller that gets the 1 has to act on it.
    if (!IsFlagSet(POINTLIST_CHANGED)) return 0;
    SetFlag(POINTLIST_CHANGED, 0);
    return 1;
}

CPointList& CPointList::operator=(const CPointList& other) {
    if (this == &other) return *this;
    // The copy starts from fresh points: a point keeps its own bag when it is assigned one
    // without a bag, and the records of the points replaced here must not linger.
    CElementArray::RemoveAll();
    // Whole-element copies are valid only between lists of exactly the same class. For a base or
    // derived class each PointAt steps through its own list, so the element sizes may differ.
    if (GetRuntimeClass() == other.GetRuntimeClass()) {
        Copy(other);
    } else {
        const int count = other.GetSize();
        SetSize(count);
        for (int i = 0; i < count; ++i) *PointAt(i) = *other.PointAt(i);
    }
    // The flags are taken over whole, changed bit included, so the copy has the same update
    // pending as its source.
    Inherit(other);
    return *this;
}

void CPointList::SetPointsFlags(UINT bits, int on) {
    const int count = GetSize();
    for (int i = 0; i < count; ++i) PointAt(i)->SetFlags(bits, on);
}

int CPointList::GetNumberOfPoints(_POINT_PROPERTIES bits, int has) const {
    const int count = GetSize();
    int found = 0;
    for (int i = 0; i < count; ++i) {
        // The argument type picks the test: an enumerator lands here and needs its bits all set,
        // while a plain UINT mask lands in the overload below.
        if (PointAt(i)->IsFlagSet(bits) == has) ++found;
    }
    return found;
}

int CPointList::GetNumberOfPoints(UINT bits, int has) const {
    const int count = GetSize();
    int found = 0;
    for (int i = 0; i < count; ++i) {
        // With a mask of 3, a point carrying only bit 1 counts for has = 1 here, but for has = 0
        // in the overload above.
        if (PointAt(i)->IsOneFlagSet(static_cast<int>(bits)) == has) ++found;
    }
    return found;
}

void CPointList::InvalidatePoints(CGeomInfo*, CIntMap* keep) {
    const int count = GetSize();
    for (int i = 0; i < count; ++i) {
        // Points found in keep are left as they are, so one that was already invalid stays so.
        // Nothing is removed until Clean runs.
        if (!keep || !keep->IsFound(i)) PointAt(i)->SetFlag(POINT_INVALID, 1);
    }
}

void CPointList::SavePointsIndex() {
    const int count = GetSize();
    // The number is a snapshot. Clean moves a point together with its bag, so after compaction the
    // point still carries the index it had at this call.
    for (int i = 0; i < count; ++i) PointAt(i)->GetCustomData(1)->SetUInt('POOI', static_cast<UINT>(i));
}

void CPointList::MovePoint(int from, int to) {
    void* target = CElementArray::ElementAt(to);
    void* source = CElementArray::ElementAt(from);
    // The old occupant is destroyed before its bytes are overwritten. After the memcpy both places
    // hold the same bag, so the source is constructed afresh without being destructed; a
    // destructor call there would release what the target now owns.
    DestructElement(target);
    std::memcpy(target, source, GetSizeOfElement());
    ConstructElement(source);
}

int CPointList::Clean(CFaceList* faces, CIntMap* map) {
    const int count = GetSize();
    std::vector<unsigned char> used;
    if (faces) {
        used.assign(static_cast<size_t>(count), 0);
        const int faceCount = faces->GetSize();
        for (int f = 0; f < faceCount; ++f) {
            const CFace* face = faces->ElementAt(f);
            // A face with either invalid bit keeps no point alive, so a point used only by such
            // faces is removed too.
            if (face->GetFlags(FACE_INVALID | FACE_CHANNEL_INVALID)) continue;
            const int corners = face->GetSize();
            for (int k = 0; k < corners; ++k) {
                const int index = face->GetAt(k);
                if (index >= 0 && index < count) used[static_cast<size_t>(index)] = 1;
            }
        }
    }
    // Emptied before the early returns, so the map holds no stale pairs when nothing or everything
    // is removed; the return value tells those two apart.
    if (map) map->Free();

    int kept = 0;
    for (int i = 0; i < count; ++i) {
        CPt* point = PointAt(i);
        if (faces && !used[static_cast<size_t>(i)]) point->SetFlag(POINT_INVALID, 1);
        if (!point->IsFlagSet(POINT_INVALID)) ++kept;
    }
    if (kept == count) return 0;

    SetFlag(POINTLIST_CHANGED, 1);
    if (kept == 0) {
        RemoveAll();
        return 1;
    }
    if (map) map->InitHashTable(static_cast<UINT>(kept));
    int next = 0;
    // With points 1 and 3 of five invalid, the map becomes 0 to 0, 2 to 1 and 4 to 2. next never
    // passes i, so no point is overwritten before it has been read, and SetSize(3) then drops the
    // leftovers.
    for (int i = 0; i < count; ++i) {
        if (PointAt(i)->IsFlagSet(POINT_INVALID)) continue;
        if (map) map->Insert(i, next);
        // MovePoint destroys its target first, so moving a point onto itself would lose it.
        if (next != i) MovePoint(i, next);
        ++next;
    }
    SetSize(kept);
    FreeExtra();
    return 1;
}

void CPointList::SetBorderPointsStatus(CAssociationMap<C3DEdge, int, unsigned short>& edges) {
    const int count = GetSize();
    // GetNext advances pos as it returns the edge, so the loop has no step of its own.
    for (UINT pos = edges.GetFirst(); pos != 0xFFFFFFFFu;) {
        UINT slot = 0;
        const C3DEdge& edge = edges.GetNext(pos, slot);
        int faces = 0;
        edges.GetValues().GetData(slot, faces);
        // Only the length of the edge's value list matters. A point where a border edge and an
        // inner edge meet ends up with both marks.
        const UINT mark = faces == 1 ? POINT_BORDER : POINT_INNER_EDGE;
        if (edge.a >= 0 && edge.a < count) PointAt(edge.a)->SetFlags(mark, 1);
        if (edge.b >= 0 && edge.b < count) PointAt(edge.b)->SetFlags(mark, 1);
    }
}

void CPointList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CElementArray::Serialize(ar);
        return;
    }
    // A load replaces the points, and one that fails leaves none behind.
    CElementArray::RemoveAll();
    try {
        CElementArray::Serialize(ar);
    } catch (...) {
        CElementArray::RemoveAll();
        throw;
    }
}

// ---------------------------------------------------------------- element hooks

C2DPointList::C2DPointList(int elementSize) : CPointList(elementSize) {}
// The points must go here, since the hooks are virtual: once this destructor has finished, calls
// no longer reach this class's DestructElement.
C2DPointList::~C2DPointList() { RemoveAll(); }
void C2DPointList::ConstructElement(void* element) { ConstructElementAs<C2DPoint>(element); }
void C2DPointList::DestructElement(void* element) { DestructElementAs<C2DPoint>(element); }
void C2DPointList::CopyElement(void* target, const void* source) { CopyElementAs<C2DPoint>(target, source); }
void C2DPointList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<C2DPoint>(ar, element); }

C3DPointList::C3DPointList(int elementSize) : CPointList(elementSize) {}
C3DPointList::~C3DPointList() { RemoveAll(); }
void C3DPointList::ConstructElement(void* element) { ConstructElementAs<C3DPoint>(element); }
void C3DPointList::DestructElement(void* element) { DestructElementAs<C3DPoint>(element); }
void C3DPointList::CopyElement(void* target, const void* source) { CopyElementAs<C3DPoint>(target, source); }
void C3DPointList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<C3DPoint>(ar, element); }

C3DVectorList::C3DVectorList(int elementSize) : CPointList(elementSize) {}
C3DVectorList::~C3DVectorList() { RemoveAll(); }
void C3DVectorList::ConstructElement(void* element) { ConstructElementAs<C3DVector>(element); }
void C3DVectorList::DestructElement(void* element) { DestructElementAs<C3DVector>(element); }
void C3DVectorList::CopyElement(void* target, const void* source) { CopyElementAs<C3DVector>(target, source); }
void C3DVectorList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<C3DVector>(ar, element); }

// ---------------------------------------------------------------- C3DPointList

void C3DPointList::SetAt(int i, const C3DPoint* p) {
    void* element = CElementArray::ElementAt(i);
    if (element && p) CopyElement(element, p);
}

void C3DPointList::SetInvalidPoints(C3DFaceList& faces) {
    CGeomInfo info(&faces, this);
    // The graph must be current before the lookups below, and the temporary bundle pairs the faces
    // with this very list.
    faces.InitPointToFaceGraph(&info);
    const int count = GetSize();
    for (int i = 0; i < count; ++i) {
        int around = 0;
        const int* faceIndices = faces.GetFacesConnectedToPoint(i, around);
        bool used = false;
        // One valid face is enough to stop. A point with no faces around it never enters the loop
        // and is flagged.
        for (int k = 0; k < around && !used; ++k) {
            const CFace* face = faces.ElementAt(faceIndices[k]);
            used = face && !face->IsOneFlagSet(FACE_INVALID);
        }
        if (!used) PointAt(i)->SetFlag(POINT_INVALID, 1);
    }
}
