// Normal unification: a walk over the faces that share an edge orients every face against
// the face that found it, so that neighbours run their common edge in opposite directions;
// each connected piece is then turned as a whole when its face nearest a side of the
// bounding box looks into the box. Linear in the faces and their edges: every face is
// processed once, and the per-piece state is reset by what the piece used.
#include <algorithm>
#include <functional>
#include <vector>

#include "3d/geometry/FaceList3D.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "3d/geometry/SlotOrderTable.h"
#include "tools/foundation/ElementArray.h"

namespace {

// The sides of the box, in the order that breaks ties between equal distances.
const C3DVector kDirections[6] = {C3DVector(-1.0f, 0.0f, 0.0f), C3DVector(0.0f, -1.0f, 0.0f),
                                  C3DVector(0.0f, 0.0f, -1.0f), C3DVector(1.0f, 0.0f, 0.0f),
                                  C3DVector(0.0f, 1.0f, 0.0f),  C3DVector(0.0f, 0.0f, 1.0f)};

// Faces discovered and oriented but not processed yet. The walk takes the face in the
// lowest occupied slot of a 101-slot hash set; the set's slots are reproduced exactly and a
// heap of the occupied ones finds the lowest without scanning the table, which grows with
// the mesh as removed slots accumulate.
class PendingFaces {
public:
    int IsPending(int face) const { return m_table.IsFound(face); }
    int IsEmpty() const { return m_table.GetCount() == 0 ? 1 : 0; }

    void Add(int face) {
        UINT position = 0;
        m_table.Insert(face, 0, &position);
        if (m_table.GetRebuildCount() != m_rebuilds) {
            m_rebuilds = m_table.GetRebuildCount();
            m_heap = m_table.SlotOrder();  // ascending: already a heap
            return;
        }
        m_heap.push_back(position);
        std::push_heap(m_heap.begin(), m_heap.end(), std::greater<UINT>());
    }

    int TakeLowest() {
        std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<UINT>());
        const UINT position = m_heap.back();
        m_heap.pop_back();
        const int face = m_table.KeyAt(position);
        m_table.Remove(face);
        return face;
    }

private:
    CSlotOrderTable<int> m_table{101};
    std::vector<UINT> m_heap;
    UINT m_rebuilds = 0;
};

// The walk over one call: the box, the done marks, the pending set and the current piece
// with its nearest faces.
class Unifier {
public:
    Unifier(C3DFaceList& faces, CGeomInfo* geometry) : m_faces(faces), m_geometry(geometry) {
        m_done.assign(size_t(faces.GetSize()), 0);
        m_component.reserve(size_t(faces.GetSize()));
        if (C3DPointList* points = geometry ? geometry->GetSrc3DPointList() : nullptr)
            points->GetBoundingBox(m_min, m_max, 0, 1);
        m_diagonal = float(C3DVector(m_min, m_max).Length());
    }

    void Run(CIntArrayID& reversed) {
        const int count = m_faces.GetSize();
        for (int seed = 0; seed < count && m_doneCount < count; ++seed) {
            if (m_done[size_t(seed)]) continue;
            std::fill(m_distance, m_distance + 6, m_diagonal);
            std::fill(m_nearest, m_nearest + 6, seed);
            m_component.clear();
            m_component.push_back(seed + 1);
            process(seed);
            while (!m_pending.IsEmpty()) {
                const int face = m_pending.TakeLowest();
                if (!m_done[size_t(face)]) process(face);
            }
            finishPiece(reversed);
        }
    }

private:
    void process(int f) {
        m_done[size_t(f)] = 1;
        ++m_doneCount;
        C3DPoint centre;
        m_faces.ElementAt(f)->GetCenter(*m_geometry, centre);
        const float distances[6] = {centre.x - m_min.x, centre.y - m_min.y, centre.z - m_min.z,
                                    m_max.x - centre.x, m_max.y - centre.y, m_max.z - centre.z};
        for (int d = 0; d < 6; ++d) {
            if (distances[d] < m_distance[d]) {
                m_distance[d] = distances[d];
                m_nearest[d] = f;
            }
        }

        int n = 0;
        const int* corners = m_faces.GetIndexStore().GetData(UINT(f), n);
        for (int k = 0; k < n; ++k) {
            const int a = corners[k];
            const int b = corners[k + 1 < n ? k + 1 : 0];
            facesAlongEdge(a, b);
            for (int g : m_along) {
                if (m_done[size_t(g)] || m_pending.IsPending(g)) continue;
                m_pending.Add(g);
                C3DFace* other = m_faces.ElementAt(g);
                // Running the shared edge the same way as f: g is the other way round.
                if (other->IsFaceEdge(a, b, 1) >= 0) {
                    other->Flip();
                    m_component.push_back(-1 - g);
                } else {
                    m_component.push_back(g + 1);
                }
            }
        }
    }

    // The faces that have both points as corners (the intersection of the two point-graph
    // slots), in the slot order of the fresh 101-slot set the graph query fills: its members
    // enter in increasing face order, as the slots list them.
    void facesAlongEdge(int a, int b) {
        m_along.clear();
        int na = 0, nb = 0;
        const int* fa = m_faces.GetFacesConnectedToPoint(a, na);
        const int* fb = m_faces.GetFacesConnectedToPoint(b, nb);
        if (na == 0 || nb == 0) return;
        // The shorter slot is walked and looked up in the longer one, so that an edge at a
        // pole costs the valence of its other end.
        const int* walked = na <= nb ? fa : fb;
        const int walkedCount = na <= nb ? na : nb;
        const int* searched = na <= nb ? fb : fa;
        const int searchedCount = na <= nb ? nb : na;
        m_set.Reset();
        for (int i = 0; i < walkedCount; ++i) {
            if (i > 0 && walked[i] == walked[i - 1]) continue;
            if (std::binary_search(searched, searched + searchedCount, walked[i])) m_set.Insert(walked[i]);
        }
        m_set.AppendInSlotOrder(m_along);
    }

    void finishPiece(CIntArrayID& reversed) {
        int best = 0;
        for (int d = 1; d < 6; ++d)
            if (m_distance[d] < m_distance[best]) best = d;
        C3DVector normal;
        m_faces.ElementAt(m_nearest[best])->GetNormal(m_geometry, normal);
        const bool outward = normal * kDirections[best] >= 0.0;
        for (int entry : m_component) {
            const int face = entry < 0 ? -1 - entry : entry - 1;
            if (outward) {
                if (entry < 0) reversed.Add(face);
                continue;
            }
            // The whole piece turns: faces reversed on the way get their winding back.
            m_faces.ElementAt(face)->Flip();
            if (entry > 0) reversed.Add(face);
        }
        m_component.clear();
    }

    C3DFaceList& m_faces;
    CGeomInfo* m_geometry;
    C3DPoint m_min;
    C3DPoint m_max;
    float m_diagonal = 0.0f;
    std::vector<unsigned char> m_done;
    int m_doneCount = 0;
    PendingFaces m_pending;
    // f + 1 for a face left as it was, -1 - f for a face reversed on the walk.
    std::vector<int> m_component;
    float m_distance[6] = {};
    int m_nearest[6] = {};
    CSmallSlotSet m_set;
    std::vector<int> m_along;
};

}  // namespace

int C3DFaceList::UnifyNormals(CGeomInfo* geometry, CIntArrayID& reversed) {
    reversed.Init(GetSize());
    if (GetSize() == 0) return 0;
    // Without a bundle the faces have no points: every centre and normal is zero.
    CGeomInfo pointless(this, nullptr);
    if (!geometry) geometry = &pointless;
    InitPointToFaceGraph(geometry);
    Unifier unifier(*this, geometry);
    unifier.Run(reversed);
    return reversed.GetSize() > 0 ? 1 : 0;
}
