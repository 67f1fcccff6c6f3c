// Vertex-colour channel: copies, the colour frontier test across and along an edge and the
// marking of frontier points for the simplification.
#include "3d/geometry/VCChannel.h"

#include <cstdlib>

#include "3d/geometry/Edge.h"
#include "3d/geometry/FaceList.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"

// Decides where vertex colours break between or inside mesh faces. Colour faces run parallel to
// the mesh faces, so a corner position found in a mesh face also selects the colour index in the
// channel face, and ValueAt turns that index into a colour point. One comparison with a tolerance
// serves both the test of a single edge and the marking pass over the whole mesh. Both check the
// face counts before they rely on that pairing.
IMPLEMENT_SERIAL(CVCChannel, CChannel, 1)

namespace {

// The % operator keeps the sign of i, so stepping back from corner 0 needs the correction: -1 in a
// face of 4 corners gives -1, then 3.
int positiveModulo(int i, int n) {
    const int r = i % n;
    return r < 0 ? r + n : r;
}

}  // namespace

CVCChannel::CVCChannel(UINT id) : CChannel(id) {
    SetType(CHANNEL_VC);
    SetPointList(CHANNEL_VC, new CVCPointList, nullptr, 1);
    SetFaceList(CHANNEL_VC, new CVCFaceList, 1);
}

CChannel* CVCChannel::Copy(UINT flags) const {
    CVCChannel* copy = new CVCChannel(kNewID);
    copy->CopyFrom(*this, flags);
    return copy;
}

CChannel* CVCChannel::InitFrom(UINT flags) const {
    // The new channel has empty lists; no colours are taken over, and the id is only when the flag
    // asks for it.
    return new CVCChannel((flags & CHANNEL_COPY_KEEP_ID) ? GetChannelID() : kNewID);
}

int CVCChannel::IsColorDifferent(int a, const CVCPoint* p, int b, const CVCPoint* q, int tolerance) {
    // Must precede the null test: two corners with the same index match even when that index names
    // no colour point.
    if (a == b) return 0;
    // A corner naming no colour point cannot be shown to match.
    if (!p || !q) return 1;
    // The limit itself still matches: at tolerance 10, red 100 equals 110 but differs from 111.
    for (int i = 0; i < 3; ++i)
        if (std::abs(int((*p)[i]) - int((*q)[i])) > tolerance) return 1;
    return 0;
}

int CVCChannel::IsVCFrontier(CGeomInfo* geometry, int tolerance, const C3DEdge& edge, int face1, int face2) {
    if (!CheckFaceCount(geometry)) return 0;
    CVCFaceList* faces = GetVCFaceList();
    CFaceList* meshFaces = geometry ? geometry->GetSrcFaceList() : nullptr;
    const CFace* c1 = faces->ElementAt(face1);
    const CFace* c2 = faces->ElementAt(face2);
    if (!c1 || !c2 || !meshFaces) return 1;
    const bool invalid1 = !c1->IsValid();
    const bool invalid2 = !c2->IsValid();
    if (invalid1 != invalid2) return 1;
    // Both faces are invalid here, so neither side has colours to keep apart.
    if (invalid1) return 0;

    const CFace* m1 = meshFaces->ElementAt(face1);
    const CFace* m2 = meshFaces->ElementAt(face2);
    // Corner positions of the edge's ends in each face; negative means the face does not use that
    // point.
    const int a1 = m1->IsFacePoint(edge.a), b1 = m1->IsFacePoint(edge.b);
    const int a2 = m2->IsFacePoint(edge.a), b2 = m2->IsFacePoint(edge.b);
    if (a1 < 0 || b1 < 0 || a2 < 0 || b2 < 0) return 1;

    const auto differ = [&](const CFace* f, int i, const CFace* g, int j) {
        const int vi = f->GetAt(i), vj = g->GetAt(j);
        return IsColorDifferent(vi, static_cast<const CVCPoint*>(ValueAt(vi)), vj,
                                static_cast<const CVCPoint*>(ValueAt(vj)), tolerance) != 0;
    };
    // Across the edge: each end point's colour in one face against its colour in the other.
    if (differ(c1, a1, c2, a2) || differ(c1, b1, c2, b2)) return 1;
    // Along the edge inside each face: the corner pairs before, at and after it.
    const CFace* inside[2] = {c1, c2};
    const int starts[2][2] = {{a1, b1}, {a2, b2}};
    for (int s = 0; s < 2; ++s) {
        const int n = inside[s]->GetSize();
        if (n == 0) continue;
        // For an edge at corners 1 and 2 of a quad this compares 0 with 1, 1 with 2 and 2 with 3.
        for (int k = -1; k <= 1; ++k)
            if (differ(inside[s], positiveModulo(starts[s][0] + k, n), inside[s], positiveModulo(starts[s][1] + k, n)))
                return 1;
    }
    return 0;
}

void CVCChannel::InitVCFrontierFlag(CGeomInfo* geometry, int tolerance, int clearMesh) {
    CVCPointList* values = GetVCPointList();
    values->SetPointsFlags(POINT_VC_FRONTIER, 0);
    CPointList* mesh = geometry ? geometry->GetSrcPointList() : nullptr;
    if (clearMesh && mesh) mesh->SetPointsFlags(POINT_VC_FRONTIER, 0);
    if (!mesh || !CheckFaceCount(geometry)) return;
    const auto mark = [](CPt* point) {
        if (point) point->SetFlag(POINT_VC_FRONTIER, 1);
    };

    // Around the mesh points.
    CreateGraph(geometry);
    const int pointCount = mesh->GetSize();
    for (int i = 0; i < pointCount; ++i) {
        int n = 0, uses = 0;
        const _ChannelConnectionInfo* entries = GetChannelPointsConnectedToPoint(i, n, uses);
        if (n == 0) continue;
        // Fewer colour entries than uses already makes the point a frontier, without comparing
        // colours.
        bool frontier = n != uses;
        const int first = entries[0].value;
        for (int k = 1; k < n && !frontier; ++k)
            frontier = IsColorDifferent(first, static_cast<const CVCPoint*>(ValueAt(first)), entries[k].value,
                                        static_cast<const CVCPoint*>(ValueAt(entries[k].value)), tolerance) != 0;
        if (!frontier) continue;
        mark(static_cast<CPt*>(mesh->ElementAt(i)));
        // The entries belong to the graph, so they are read before DeleteGraph.
        for (int k = 0; k < n; ++k) mark(ValueAt(entries[k].value));
    }
    DeleteGraph();

    // Along the sides of every face.
    C3DFaceList* meshFaces = geometry->GetSrc3DFaceList();
    if (!meshFaces) return;
    CVCFaceList* faces = GetVCFaceList();
    const CFaceList::IndexStore& colourCorners = faces->GetIndexStore();
    const CFaceList::IndexStore& meshCorners = meshFaces->GetIndexStore();
    const int faceCount = faces->GetSize();
    for (int j = 0; j < faceCount; ++j) {
        if (meshFaces->ElementAt(j)->IsOneFlagSet(FACE_INVALID)) continue;
        if (faces->ElementAt(j)->IsOneFlagSet(FACE_CHANNEL_INVALID)) continue;
        int n = 0, m = 0;
        const int* colours = colourCorners.GetData(UINT(j), n);
        const int* points = meshCorners.GetData(UINT(j), m);
        for (int c = 0; c < n; ++c) {
            // The last corner pairs with corner 0, which closes the outline.
            const int next = c + 1 < n ? c + 1 : 0;
            CPt* p = ValueAt(colours[c]);
            CPt* q = ValueAt(colours[next]);
            if (!IsColorDifferent(colours[c], static_cast<const CVCPoint*>(p), colours[next],
                                  static_cast<const CVCPoint*>(q), tolerance))
                continue;
            mark(p);
            mark(q);
            if (m > 0) {
                // The mesh corner is wrapped by the mesh face's own count, so the index stays
                // inside its corner array; m > 0 guards the modulo.
                mark(static_cast<CPt*>(mesh->ElementAt(points[c % m])));
                mark(static_cast<CPt*>(mesh->ElementAt(points[(c + 1) % m])));
            }
        }
    }
}
