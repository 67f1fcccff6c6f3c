// C3DFaceList: the element hooks for C3DFace, assignment between 3D face lists, the lazily
// built set of the material ids in use, and the list operations that keep the channel faces
// in step with the geometry faces (flipping, welding).
#include "3d/geometry/FaceList3D.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "platform/core/Archive.h"

namespace {

// The channel types whose faces follow a weld or a corner repair corner for corner:
// texture coordinates, vertex colours and specified normals.
constexpr UINT kCornerChannelTypes = CHANNEL_UVW | CHANNEL_VC | CHANNEL_SPEC_NORMAL;

// Points a weld leaves alone: already handled (8), or on a texture seam, a colour frontier
// or a normal break.
constexpr UINT kWeldSkippedPoints = POINT_INVALID | POINT_UV_SEAM | POINT_VC_FRONTIER | POINT_NORMAL_BREAK;

// The face lists of the channels of the mask that are not out of date, in the set's order.
void gatherChannelFaceLists(const CDependentChannels* channels, UINT typeMask, std::vector<CFaceList*>& out) {
    out.clear();
    if (!channels) return;
    for (int i = 0; i < channels->GetCount(); ++i) {
        const CChannel* channel = channels->GetChannelByIndex(i);
        // An out-of-date channel may hold a different number of faces, so geometry face numbers
        // cannot be used to index its list.
        if ((channel->GetType() & typeMask) == 0 || channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
        if (CFaceList* faces = channel->GetFaceList()) out.push_back(faces);
    }
}

}  // namespace

IMPLEMENT_SERIAL(C3DFaceList, CFaceList, 1)

C3DFaceList::C3DFaceList(int elementSize) : CFaceList(elementSize), m_materials(101) {}

C3DFaceList::~C3DFaceList() {
    resetMaterials();
    // Emptied here and not left to the base destructor: once this body ends, virtual calls no
    // longer reach this class's DestructElement.
    CFaceList::RemoveAll();
}

void C3DFaceList::resetMaterials() {
    m_materialsValid = 0;
    m_materials.Free();
}

void C3DFaceList::RemoveAll() {
    resetMaterials();
    CFaceList::RemoveAll();
}

C3DFaceList& C3DFaceList::operator=(const C3DFaceList& other) {
    if (&other == this) return *this;
    // The qualified call runs the base assignment directly and bypasses the override below. The
    // flag and the set are then copied as a pair, so a source without a valid set leaves this list
    // without one too.
    CFaceList::operator=(other);
    m_materialsValid = other.m_materialsValid;
    m_materials = other.m_materials;
    return *this;
}

// Reached when the source is known only as a CFaceList. Its material set is not taken over even if
// it has one; GetMaterialsHash builds a new one on demand.
CFaceList& C3DFaceList::operator=(const CFaceList& other) {
    if (&other == this) return *this;
    // Another list's faces replace ours: a set we held no longer describes them.
    if (m_materialsValid) resetMaterials();
    return CFaceList::operator=(other);
}

void C3DFaceList::CreateMaterialsHash() {
    m_materials.Free();
    for (int i = 0; i < GetSize(); ++i)
        m_materials.Insert(static_cast<const C3DFace*>(CElementArray::ElementAt(i))->GetMaterialID());
    // Set even for an empty list: an empty set can be valid, which is why validity has its own
    // flag.
    m_materialsValid = 1;
}

void C3DFaceList::DeleteMaterialsHash() { resetMaterials(); }

CHashTable<unsigned int>* C3DFaceList::GetMaterialsHash(CGeomInfo* geometry) {
    // Must come before the validity test: a set that is valid but older than the last face change
    // is rebuilt in there, and line order alone keeps it from being returned stale. The pointer is
    // to the member, so a later reset or rebuild changes what the caller sees.
    UpdateList(geometry);
    if (!m_materialsValid) CreateMaterialsHash();
    return &m_materials;
}

int C3DFaceList::UpdateList(CGeomInfo* geometry) {
    if (!IsFlagSet(FACELIST_CHANGED)) return 0;
    // Only a set already in use is refreshed; otherwise the cost waits until GetMaterialsHash asks
    // for it.
    if (m_materialsValid) CreateMaterialsHash();
    return CFaceList::UpdateList(geometry);
}

void C3DFaceList::ConstructElement(void* element) { ConstructElementAs<C3DFace>(element); }
void C3DFaceList::DestructElement(void* element) { DestructElementAs<C3DFace>(element); }
void C3DFaceList::CopyElement(void* destination, const void* source) { CopyElementAs<C3DFace>(destination, source); }
void C3DFaceList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<C3DFace>(ar, element); }

// ---------------------------------------------------------------- list operations

int C3DFaceList::ReplaceMaterial(UINT oldID, UINT newID) {
    int changed = 0;
    for (int i = 0; i < GetSize(); ++i) {
        C3DFace* face = static_cast<C3DFace*>(CElementArray::ElementAt(i));
        if (face->GetMaterialID() != oldID) continue;
        face->SetMaterialID(newID);
        changed = 1;
    }
    if (!changed) return 0;
    // The set is dropped, not patched: the old id is gone and the new one may not have been in it.
    // With the valid flag at 0, UpdateList skips the rebuild and the next GetMaterialsHash does
    // it.
    resetMaterials();
    SetFlag(FACELIST_CHANGED, 1);
    return 1;
}

void C3DFaceList::Flip(CGeomInfo* geometry, int face) {
    if (face < 0 || face >= GetSize()) return;
    C3DFace* target = ElementAt(face);
    if (!target->IsValid()) return;
    target->Flip();
    const CDependentChannels* channels = geometry ? geometry->GetSrcChannels() : nullptr;
    if (!channels) return;
    for (int i = 0; i < channels->GetCount(); ++i) {
        // Channel faces are matched by face number and reversed along with the geometry face, so
        // that corner k of both still describes the same corner.
        CFaceList* faces = channels->GetChannelByIndex(i)->GetFaceList();
        CFace* channelFace = faces ? faces->ElementAt(face) : nullptr;
        if (channelFace && channelFace->IsValid()) channelFace->Flip();
    }
}

int C3DFaceList::CopyIndexes(CGeomInfo* /*geometry*/, int face, int first, const CArray<int, int>& indices) {
    if (face < 0 || face >= GetSize()) return 0;
    C3DFace* target = ElementAt(face);
    const int size = int(indices.GetSize());
    const int corners = target->GetSize();
    for (int k = 0; k < size; ++k) {
        // Widened so that a large first plus k cannot overflow. With first = -1 and three indices
        // on a triangle, indices[0] is dropped, indices[1] goes to corner 0 and indices[2] to
        // corner 1; the result is still 3.
        const long long position = (long long)first + k;
        if (position >= 0 && position < corners) target->SetAt(int(position), indices[k]);
    }
    return size;
}

int C3DFaceList::GetBoundingBox(CGeomInfo* geometry, C3DPoint& min, C3DPoint& max) {
    min.Init();
    max.Init();
    C3DPointList* points = geometry ? geometry->GetSrc3DPointList() : nullptr;
    if (!points) return 0;
    const int pointCount = points->GetSize();
    int counted = 0;
    for (int i = 0; i < GetSize(); ++i) {
        const C3DFace* face = ElementAt(i);
        if (face->GetFlags(FACE_INVALID | FACE_CHANNEL_INVALID | FACE_HIDDEN) != 0) continue;
        int n = 0;
        const int* corners = face->GetData(n);
        for (int k = 0; k < n; ++k) {
            if (corners[k] < 0 || corners[k] >= pointCount) continue;
            const C3DPoint& p = *(*points)[corners[k]];
            // The first usable point sets both corners. Starting from the initial origin instead
            // would pull it into the box: points at x = 5 and x = 8 would give a minimum of 0.
            if (!counted) {
                min = p;
                max = p;
                counted = 1;
                continue;
            }
            for (int axis = 0; axis < 3; ++axis) {
                if (p[axis] < min[axis]) min[axis] = p[axis];
                if (p[axis] > max[axis]) max[axis] = p[axis];
            }
        }
    }
    return counted;
}

int C3DFaceList::ReplaceIndex(CGeomInfo* geometry, int newPoint, int* oldPoints, UINT count) {
    if (!oldPoints) return 0;
    // The loop below finds the faces of each point through this graph, so it has to be ready
    // first.
    InitPointToFaceGraph(geometry);
    std::vector<CFaceList*> channelFaces;
    gatherChannelFaceLists(geometry ? geometry->GetSrcChannels() : nullptr, kCornerChannelTypes, channelFaces);
    CPointList* points = geometry ? geometry->GetSrcPointList() : nullptr;
    const int pointCount = points ? points->GetSize() : 0;

    int processed = 0;
    for (UINT i = 0; i < count; ++i) {
        const int old = oldPoints[i];
        // Without a point list pointCount is 0, so every index is rejected here and points is
        // never dereferenced.
        if (old < 0 || old >= pointCount) continue;
        CPt* point = static_cast<CPt*>(points->ElementAt(old));
        if (point->IsOneFlagSet(int(kWeldSkippedPoints))) continue;
        // Marking the point at once also handles duplicates: a second entry for the same point is
        // skipped by the test above and not counted.
        point->SetFlag(POINT_INVALID, 1);
        ++processed;

        int n = 0;
        const int* around = GetFacesConnectedToPoint(old, n);
        for (int j = 0; j < n; ++j) {
            const int f = around[j];
            C3DFace* face = ElementAt(f);
            // A face touching several old points comes up once for each of them, and an earlier
            // weld in this call may already have invalidated it.
            if (!face || !face->IsValid()) continue;
            int position = -1;
            const int result = face->ReplaceIndex(old, newPoint, position);
            // Invalidated faces keep their slot until Clean compacts the list, so the face numbers
            // stay usable for the whole loop. When the corner is merely renumbered, neither branch
            // runs, since the corner count is unchanged.
            if (result == CFace::REPLACE_INVALIDATED) {
                for (CFaceList* faces : channelFaces)
                    if (CFace* channelFace = faces->ElementAt(f)) channelFace->SetFlag(FACE_INVALID, 1);
            } else if (result & CFace::REPLACE_REMOVED_BIT) {
                for (CFaceList* faces : channelFaces) {
                    CFace* channelFace = faces->ElementAt(f);
                    // The channel face drops the same position as the geometry face, or every
                    // later corner would take its neighbour's value. The size test protects
                    // channel faces with fewer corners.
                    if (channelFace && channelFace->IsValid() && channelFace->GetSize() > position)
                        channelFace->RemoveAt(position);
                }
            }
        }
    }
    return processed;
}

int* C3DFaceList::SortByMaterial() {
    const int count = GetSize();
    if (count == 0) return nullptr;
    std::vector<std::pair<UINT, int>> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = {static_cast<const C3DFace*>(CElementArray::ElementAt(i))->GetMaterialID(), i};
    // Pairs compare by material id, then by face index, so equal materials keep index order
    // although std::sort is not stable. Materials 7, 3, 7, 3 give the indices 1, 3, 0, 2.
    std::sort(order.begin(), order.end());
    int* indices = new int[size_t(count)];
    for (int i = 0; i < count; ++i) indices[i] = order[size_t(i)].second;
    return indices;
}
