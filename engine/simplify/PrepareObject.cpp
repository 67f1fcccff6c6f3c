// Preparation of the points before any pair is costed: the input is cleaned and its border
// points marked, every point gets the quadric of the planes of its faces (quadric error
// metrics after Garland and Heckbert, 1997: one unweighted plane per face and corner), and
// protected borders and normal breaks get constraint planes that stand perpendicular to
// their face along the edge. The seam, frontier and normal-break marks of the attribute
// channels and the symmetry map of the initial points are made here too, each once per
// state bit.
#include <algorithm>
#include <vector>

#include "3d/geometry/DependentChannels.h"
#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/Plane.h"
#include "3d/geometry/UserNormalChannel.h"
#include "3d/geometry/UVWChannel.h"
#include "3d/geometry/VCChannel.h"
#include "engine/simplify/ExtObject.h"

namespace {

// The three corners of a face that fix its plane, when the face has them inside the list.
int planeCornersOf(const CFaceList::IndexStore& store, int face, int pointCount, const int*& corners, int& n) {
    corners = store.GetData(UINT(face), n);
    if (n < 3) return 0;
    for (int k = 0; k < n; ++k)
        if (corners[k] < 0 || corners[k] >= pointCount) return 0;
    return 1;
}

// The plane through the first three corners.
C4DVector planeOf(CExtPointList& points, const int* corners) {
    C4DVector plane;
    plane.GetPlaneVector(*points.ElementAt(corners[0]), *points.ElementAt(corners[1]), *points.ElementAt(corners[2]));
    return plane;
}

// The sides of the valid faces (corner k to corner k + 1, the last to the first) grouped by
// their smaller end, each group sorted by the larger end: how many faces run along each edge,
// as the edge-to-face graph counts them, in two flat arrays instead of a hash table. Sides
// whose smaller end lies outside the points are left out (nothing can be marked on them).
class CSideTable {
public:
    CSideTable(const CFaceList& faces, int pointCount) : m_offsets(size_t(pointCount) + 1, 0) {
        const CFaceList::IndexStore& store = faces.GetIndexStore();
        const int faceCount = faces.GetSize();
        forEachSide(faces, store, faceCount, pointCount, [this](int low, int) { ++m_offsets[size_t(low) + 1]; });
        for (size_t i = 1; i < m_offsets.size(); ++i) m_offsets[i] += m_offsets[i - 1];
        m_larger.resize(m_offsets.back());
        std::vector<UINT> next(m_offsets.begin(), m_offsets.end() - 1);
        forEachSide(faces, store, faceCount, pointCount, [&](int low, int high) { m_larger[next[size_t(low)]++] = high; });
        for (size_t p = 0; p + 1 < m_offsets.size(); ++p) {
            int* begin = m_larger.data() + m_offsets[p];
            std::sort(begin, m_larger.data() + m_offsets[p + 1]);
        }
    }

    // f(low, high, faces along the edge) for every edge.
    template <typename F>
    void ForEachEdge(F&& f) const {
        for (size_t p = 0; p + 1 < m_offsets.size(); ++p) {
            const UINT end = m_offsets[p + 1];
            for (UINT i = m_offsets[p]; i < end;) {
                UINT j = i + 1;
                while (j < end && m_larger[j] == m_larger[i]) ++j;
                f(int(p), m_larger[i], int(j - i));
                i = j;
            }
        }
    }

private:
    template <typename F>
    static void forEachSide(const CFaceList& faces, const CFaceList::IndexStore& store, int faceCount, int pointCount,
                            F&& f) {
        for (int face = 0; face < faceCount; ++face) {
            if (!faces.ElementAt(face)->IsValid()) continue;
            int n = 0;
            const int* corners = store.GetData(UINT(face), n);
            for (int k = 0; k < n; ++k) {
                const C3DEdge side(corners[k], corners[k + 1 < n ? k + 1 : 0]);
                if (side.a >= 0 && side.a < pointCount) f(side.a, side.b);
            }
        }
    }

    std::vector<UINT> m_offsets;
    std::vector<int> m_larger;
};

}  // namespace

float C3DExtObject::ComputePointCost(const CSymMatrix& q, const C3DPoint* p) {
    if (!p) return 0.0f;
    return float(q.Evaluate(double(p->x), double(p->y), double(p->z)));
}

int C3DExtObject::CleanAndPrepareObject() {
    if (m_state & EXT_OBJECT_PREPARED) return 1;
    const int workOnCopy = (m_mode & OPTIMIZE_WORK_ON_COPY) ? 1 : 0;
    if (workOnCopy) ShowInitialLists();

    // The displayed lists are the initial ones here: the input itself is cleaned. In place
    // this also drops what earlier contractions removed, so the geometry is built on anew.
    Clean();
    m_contractedInPlace = 0;

    if (m_pInitialFaces && m_pInitialPoints) {
        int allTriangles = 1;
        const CFaceList::IndexStore& store = m_pInitialFaces->GetIndexStore();
        const int faceCount = m_pInitialFaces->GetSize();
        for (int f = 0; f < faceCount && allTriangles; ++f) {
            int n = 0;
            store.GetData(UINT(f), n);
            if (n > 3) allTriangles = 0;
        }
        SetExtFlag(EXT_ALL_TRIANGLES, allTriangles);

        // Built from the faces as they are now, whatever an earlier preparation left.
        CGeomInfo object(this);
        m_pInitialPoints->DeletePointMaterialGraph();
        m_pInitialPoints->InitPointMaterialGraph(&object);

        // Border marks are derived from the faces: marks of an earlier geometry (or of a
        // loaded point list) would protect the wrong points. An edge along one face marks
        // both its ends as border points, any other edge as inner-edge ends; the marks do not
        // depend on the order of the edges, so the edges are counted without a hash table.
        CExtPointList& points = *m_pInitialPoints;
        const int pointCount = points.GetSize();
        points.SetPointsFlags(POINT_BORDER | POINT_INNER_EDGE, 0);
        const CSideTable sides(*m_pInitialFaces, pointCount);
        sides.ForEachEdge([&points, pointCount](int low, int high, int faces) {
            const UINT mark = faces == 1 ? POINT_BORDER : POINT_INNER_EDGE;
            points.ElementAt(low)->SetFlags(mark, 1);
            if (high < pointCount) points.ElementAt(high)->SetFlags(mark, 1);
        });
    } else {
        SetExtFlag(EXT_ALL_TRIANGLES, 1);
    }

    if (workOnCopy) {
        if (m_modifyCount != 0)
            ShowInitialLists();
        else
            ShowOptimizedLists();
    }
    SetExtFlag(EXT_OBJECT_PREPARED, 1);
    return 1;
}

void C3DExtObject::InitPointsQuadric(C3DFaceList& faces) {
    if (!m_pInitialPoints) return;
    CExtPointList& points = *m_pInitialPoints;
    const int pointCount = points.GetSize();
    for (int i = 0; i < pointCount; ++i) points.ElementAt(i)->GetQuadric().Init();

    const CFaceList::IndexStore& store = faces.GetIndexStore();
    const int faceCount = faces.GetSize();
    CSymMatrix q;
    for (int f = 0; f < faceCount; ++f) {
        if (!faces.ElementAt(f)->IsValid()) continue;
        const int* corners = nullptr;
        int n = 0;
        if (!planeCornersOf(store, f, pointCount, corners, n)) continue;
        q.ComputeErrorQuadric(planeOf(points, corners));
        for (int k = 0; k < n; ++k) points.ElementAt(corners[k])->GetQuadric() += q;
    }
}

void C3DExtObject::InitConstraints(C3DFaceList& faces) {
    const int protectBorders = (m_mode & OPTIMIZE_BORDER_PROTECT) ? 1 : 0;
    const int protectBreaks = (m_mode & OPTIMIZE_KEEP_NORMALS) && (m_mode & OPTIMIZE_NORMAL_PROTECT) ? 1 : 0;
    if ((!protectBorders && !protectBreaks) || !m_pInitialPoints) return;
    // The break lines must be marked before they can be held.
    if (protectBreaks) InitNormalFlags();
    CExtPointList& points = *m_pInitialPoints;
    const int pointCount = points.GetSize();
    const CFaceList::IndexStore& store = faces.GetIndexStore();
    const int faceCount = faces.GetSize();

    // Edges whose two ends both lie on a normal break: both ends on the break line is enough.
    CHashTable<C3DEdge> breakEdges;
    if (protectBreaks) {
        for (int f = 0; f < faceCount; ++f) {
            if (!faces.ElementAt(f)->IsValid()) continue;
            int n = 0;
            const int* corners = store.GetData(UINT(f), n);
            for (int k = 0; k < n; ++k) {
                const int a = corners[k];
                const int b = corners[k + 1 < n ? k + 1 : 0];
                if (a < 0 || a >= pointCount || b < 0 || b >= pointCount) continue;
                if (points.ElementAt(a)->IsFlagSet(POINT_NORMAL_BREAK) && points.ElementAt(b)->IsFlagSet(POINT_NORMAL_BREAK))
                    breakEdges.Insert(C3DEdge(a, b));
            }
        }
    }

    // The planes are added in the slot order of the edge graph, which decides how their sums
    // round; a mesh without any edge to hold (a closed one, say) needs no graph at all.
    if (breakEdges.IsEmpty()) {
        int borderEdges = 0;
        if (protectBorders)
            CSideTable(faces, pointCount).ForEachEdge([&borderEdges](int, int, int n) { borderEdges += n == 1; });
        if (borderEdges == 0) return;
    }
    CGeomInfo lists(&faces, &points);
    faces.InitEdgeToFaceGraph(&lists);
    const CFaceList::EdgeGraph& graph = faces.GetEdgeGraph();
    CSymMatrix q;
    for (UINT pos = graph.GetFirst(); pos != 0xFFFFFFFFu;) {
        UINT slot = 0;
        const C3DEdge& edge = graph.GetNext(pos, slot);
        int edgeFaces = 0;
        const int* around = graph.GetValues().GetData(slot, edgeFaces);
        const int constrained = (protectBorders && edgeFaces == 1) || (protectBreaks && breakEdges.IsFound(edge));
        if (!constrained || edgeFaces < 1) continue;
        if (edge.a < 0 || edge.a >= pointCount || edge.b < 0 || edge.b >= pointCount) continue;
        const int* corners = nullptr;
        int n = 0;
        if (!planeCornersOf(store, around[0], pointCount, corners, n)) continue;

        // The plane through the edge that stands perpendicular to its face.
        const C4DVector normal = planeOf(points, corners);
        C3DExtPoint& a = *points.ElementAt(edge.a);
        C3DExtPoint& b = *points.ElementAt(edge.b);
        const C3DPoint raised = a + normal;
        C4DVector constraint;
        constraint.GetPlaneVector(a, b, raised);
        q.ComputeErrorQuadric(constraint);
        a.GetQuadric() += q;
        b.GetQuadric() += q;
    }
    faces.DeleteEdgeToFaceGraph();
}

// Seams of every up-to-date channel of one type gather on the points: the first channel
// clears the marks, the later ones add to them.
template <typename CHANNEL, typename MARK>
static void markPointsFromChannels(const CDependentChannels& channels, UINT type, MARK mark) {
    int first = 1;
    for (int i = 0; i < channels.GetCount(); ++i) {
        CChannel* channel = channels.GetChannelByIndex(i);
        if (channel->GetType() != type || channel->IsFlagSet(CHANNEL_OUT_OF_DATE)) continue;
        mark(static_cast<CHANNEL*>(channel), first);
        first = 0;
    }
}

void C3DExtObject::InitUVWFlags() {
    if (!(m_mode & OPTIMIZE_FREEZE_UV_SEAMS) || (m_state & EXT_UV_SEAMS_MARKED)) return;
    const int wasOptimized = PrepareDisplayedObject(0);
    CGeomInfo object(this);
    markPointsFromChannels<CUVWChannel>(CDependentChannels::OrEmpty(m_pInitialChannels), CHANNEL_UVW,
                                        [&](CUVWChannel* channel, int first) {
                                            channel->InitShareUVFlag(&object, m_uvwTolerance, first);
                                        });
    PrepareDisplayedObject(wasOptimized);
    SetExtFlag(EXT_UV_SEAMS_MARKED, 1);
}

void C3DExtObject::InitVCFlags() {
    if (!(m_mode & OPTIMIZE_FREEZE_VC_FRONTIERS) || (m_state & EXT_VC_FRONTIERS_MARKED)) return;
    const int wasOptimized = PrepareDisplayedObject(0);
    CGeomInfo object(this);
    markPointsFromChannels<CVCChannel>(CDependentChannels::OrEmpty(m_pInitialChannels), CHANNEL_VC,
                                       [&](CVCChannel* channel, int first) {
                                           channel->InitVCFrontierFlag(&object, m_vcTolerance, first);
                                       });
    PrepareDisplayedObject(wasOptimized);
    SetExtFlag(EXT_VC_FRONTIERS_MARKED, 1);
}

void C3DExtObject::InitNormalFlags() {
    if (!(m_mode & OPTIMIZE_KEEP_NORMALS) || (m_mode & OPTIMIZE_NORMAL_MODES) == OPTIMIZE_NORMAL_REDUCE ||
        (m_state & EXT_NORMAL_BREAKS_MARKED))
        return;
    const int wasOptimized = PrepareDisplayedObject(0);
    if (CSpecNormalChannel* normals = CDependentChannels::OrEmpty(m_pInitialChannels).GetSpecNormalChannel()) {
        CGeomInfo object(this);
        normals->InitNormalBreakFlag(&object, m_normalThreshold, 1);
    }
    PrepareDisplayedObject(wasOptimized);
    SetExtFlag(EXT_NORMAL_BREAKS_MARKED, 1);
}

void C3DExtObject::InitSymetryMap() {
    if (m_state & EXT_SYMMETRY_MAP_BUILT) return;
    SetExtFlag(EXT_SYMMETRY_MAP_BUILT, 1);
    delete m_pSymetryMap;
    m_pSymetryMap = nullptr;
    const UINT symmetry = m_mode & OPTIMIZE_SYMMETRY_ALL;
    if (!symmetry || !m_pInitialPoints) return;
    const _AXIS_INFO axis = (symmetry & OPTIMIZE_SYMMETRY_XY)   ? AXIS_Z
                            : (symmetry & OPTIMIZE_SYMMETRY_XZ) ? AXIS_Y
                                                                : AXIS_X;
    m_pSymetryMap = m_pInitialPoints->InitSymetryMap(axis, m_symetryTolerance);
}
