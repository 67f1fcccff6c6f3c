// Texture-coordinate channel: copies, the seam test across an edge and the marking of seam
// points for the simplification.
#include "3d/geometry/UVWChannel.h"

#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceList.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"

// Finds where the texture splits, either across one mesh edge or around the mesh points. Both
// tests read channel face i as the texture of mesh face i, corner k for corner k, so the face
// counts are checked first. The edge test looks up corner positions in the mesh faces and compares
// the texture points at those positions. The point test goes through the connection graph, which
// it builds and drops itself, and leaves its answer in flags.
IMPLEMENT_SERIAL(CUVWChannel, CChannel, 1)

namespace {

// Whether two texture points of different indices are apart: with tolerance 0 at any
// difference, else farther than (strict) or at least (not strict) the tolerance.
bool areApart(const CUVWPoint& p, const CUVWPoint& q, float tolerance, bool strict) {
    // Zero needs its own test: with a limit of 0 the >= form would call two points with equal
    // coordinates apart.
    if (tolerance == 0.0f) return p.u != q.u || p.v != q.v || p.w != q.w;
    const double distance = CUVWPoint::Distance(p, q);
    return strict ? distance > double(tolerance) : distance >= double(tolerance);
}

}  // namespace

CUVWChannel::CUVWChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_UVW);
    SetPointList(CHANNEL_UVW, new CUVWPointList, nullptr, 1);
    SetFaceList(CHANNEL_UVW, new CUVWFaceList, 1);
}

CChannel* CUVWChannel::Copy(UINT flags) const {
    CUVWChannel* copy = new CUVWChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

CChannel* CUVWChannel::InitFrom(UINT flags) const {
    return new CUVWChannel((flags & CHANNEL_COPY_KEEP_ID) ? GetChannelID() : kNewID);
}

int CUVWChannel::IsUVFrontier(CGeomInfo* geometry, float tolerance, const C3DEdge& edge, int face1, int face2) {
    if (!CheckFaceCount(geometry)) return 0;
    CUVWFaceList* faces = GetUVWFaceList();
    CFaceList* meshFaces = geometry ? geometry->GetSrcFaceList() : nullptr;
    const CFace* t1 = faces->ElementAt(face1);
    const CFace* t2 = faces->ElementAt(face2);
    if (!t1 || !t2 || !meshFaces) return 1;
    const bool invalid1 = !t1->IsValid();
    const bool invalid2 = !t2->IsValid();
    if (invalid1 != invalid2) return 1;
    if (invalid1) return 0;

    const CFace* m1 = meshFaces->ElementAt(face1);
    const CFace* m2 = meshFaces->ElementAt(face2);
    // The row is the edge's end, the column the face. For mesh faces (4, 7, 9) and (7, 4, 2) and
    // edge 4-7 this gives {0, 1} and {1, 0}, so point 4 compares corner 0 of t1 with corner 1 of
    // t2.
    const int ends[2][2] = {{m1->IsFacePoint(edge.a), m2->IsFacePoint(edge.a)},
                            {m1->IsFacePoint(edge.b), m2->IsFacePoint(edge.b)}};
    for (const auto& end : ends)
        if (end[0] < 0 || end[1] < 0) return 1;

    for (const auto& end : ends) {
        const int i1 = t1->GetAt(end[0]);
        const int i2 = t2->GetAt(end[1]);
        // An equal index settles this end without a lookup; different indices may still hold equal
        // coordinates and have to be compared.
        if (i1 == i2) continue;
        const CUVWPoint* p = static_cast<const CUVWPoint*>(ValueAt(i1));
        const CUVWPoint* q = static_cast<const CUVWPoint*>(ValueAt(i2));
        if (!p || !q || areApart(*p, *q, tolerance, true)) return 1;
    }
    return 0;
}

void CUVWChannel::InitShareUVFlag(CGeomInfo* geometry, float tolerance, int clearMesh) {
    CUVWPointList* values = GetUVWPointList();
    // Cleared before the early return below, so that a channel that cannot be tested keeps no old
    // marks.
    values->SetPointsFlags(POINT_UV_SEAM, 0);
    CPointList* mesh = geometry ? geometry->GetSrcPointList() : nullptr;
    if (clearMesh && mesh) mesh->SetPointsFlags(POINT_UV_SEAM, 0);
    if (!mesh || !CheckFaceCount(geometry)) return;

    InitGraph(geometry);
    const int pointCount = mesh->GetSize();
    for (int i = 0; i < pointCount; ++i) {
        int n = 0, uses = 0;
        const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(i, n, uses);
        if (n == 0) continue;
        // Unequal counts mean that a corner here has no texture, which is a split without
        // comparing coordinates.
        bool seam = n != uses;
        const CUVWPoint* first = static_cast<const CUVWPoint*>(ValueAt(entries[0].value));
        for (int k = 1; k < n && !seam; ++k) {
            if (entries[k].value == entries[0].value) continue;
            const CUVWPoint* other = static_cast<const CUVWPoint*>(ValueAt(entries[k].value));
            seam = !first || !other || areApart(*first, *other, tolerance, false);
        }
        if (!seam) continue;
        static_cast<CPt*>(mesh->ElementAt(i))->SetFlag(POINT_UV_SEAM, 1);
        for (int k = 0; k < n; ++k)
            if (CPt* value = ValueAt(entries[k].value)) value->SetFlag(POINT_UV_SEAM, 1);
    }
    DeleteGraph();
}
