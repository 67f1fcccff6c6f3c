// The point-to-face and edge-to-face graphs of a face list and the neighbourhood queries on
// them. Both graphs are built in two passes into exactly sized pools, rebuilt lazily when
// the list is flagged changed, and edited in place by edge contraction
// (GraphRemoveFaceReference, GraphMergePointConnectivity) without any rebuild.
#include <algorithm>
#include <vector>

#include "3d/geometry/FaceList.h"
#include "3d/geometry/GeomInfo.h"
#include "3d/geometry/PointList.h"
#include "tools/foundation/Stack.h"

namespace {

// Position value that ends a walk: the loops start at GetFirst, let GetNext advance pos, and stop
// once pos equals it.
constexpr UINT kEnd = 0xFFFFFFFFu;

// Points the point graph gets slots for: the source point list's size; without one, every
// point a corner names.
int pointCountOf(CGeomInfo* geometry, const CFaceList::IndexStore& store) {
    if (geometry && geometry->GetSrcPointList()) return geometry->GetSrcPointList()->GetSize();
    int count = 0;
    // Corners 4, 9 and 2 give a count of 10, one more than the highest index, so that point 9
    // still gets a slot. A corner of -1 adds nothing, and a store without corners gives 0.
    for (UINT i = 0; i < store.GetSlotCount(); ++i) {
        int n = 0;
        const int* corners = store.GetData(i, n);
        for (int k = 0; k < n; ++k) count = std::max(count, corners[k] + 1);
    }
    return count;
}

}  // namespace

// ---------------------------------------------------------------- CFaceGraphHelper

const int* CFaceGraphHelper::fillFromSet(int& n) {
    n = int(m_set.GetCount());
    // An empty set is reported as null with n = 0, and the array of an earlier result is left as
    // it was.
    if (n == 0) return nullptr;
    int* array = GetArray(UINT(n));
    int k = 0;
    for (UINT pos = m_set.GetFirst(); pos != kEnd;) array[k++] = m_set.GetNext(pos);
    return array;
}

// ---------------------------------------------------------------- maintenance

const int* CFaceList::cornersOf(int face, int& n) const {
    // A face index outside the list gives null and n = 0, so a caller's loop over the corners
    // simply does not run.
    if (face < 0 || face >= GetSize()) {
        n = 0;
        return nullptr;
    }
    return m_indices.GetData(UINT(face), n);
}

int CFaceList::UpdateList(CGeomInfo* geometry) {
    if (!IsFlagSet(FACELIST_CHANGED)) return 0;
    // Only graphs that were already built are rebuilt. A graph that nobody asked for stays absent,
    // and the change flag is cleared all the same, because a later Init call builds it from the
    // faces as they are then.
    if (m_edgeGraphBuilt) CreateEdgeToFaceGraph();
    if (m_pointGraphBuilt) CreatePointToFaceGraph(geometry);
    SetFlag(FACELIST_CHANGED, 0);
    return 1;
}

// UpdateList has to come first: it refreshes an existing graph if the faces changed. The second
// step then applies only to a graph that does not exist yet, so the graph is never built twice in
// one call.
void CFaceList::InitPointToFaceGraph(CGeomInfo* geometry) {
    UpdateList(geometry);
    if (!m_pointGraphBuilt) CreatePointToFaceGraph(geometry);
}

void CFaceList::InitEdgeToFaceGraph(CGeomInfo* geometry) {
    UpdateList(geometry);
    if (!m_edgeGraphBuilt) CreateEdgeToFaceGraph();
}

void CFaceList::CreatePointToFaceGraph(CGeomInfo* geometry) {
    m_pointFaces.RemoveAll();
    // Set ahead of the early returns, so a list without faces or points counts as built, with an
    // empty graph, and is not tried again on each Init.
    m_pointGraphBuilt = 1;
    const int faces = GetSize();
    if (faces == 0) return;
    const int points = pointCountOf(geometry, m_indices);
    if (points <= 0) return;

    // Pass 1: how many (face, corner) pairs name each point.
    std::vector<UINT> counts(size_t(points), 0);
    for (int f = 0; f < faces; ++f) {
        if (!faceAt(f)->IsValid()) continue;
        int n = 0;
        const int* corners = m_indices.GetData(UINT(f), n);
        for (int k = 0; k < n; ++k)
            if (corners[k] >= 0 && corners[k] < points) ++counts[size_t(corners[k])];
    }
    // The counts become the slot capacities. Faces (0, 1, 2) and (2, 1, 3) give 1, 2, 2, 1. Both
    // passes must therefore apply the same validity and range tests, or the slots would no longer
    // match what pass 2 adds.
    m_pointFaces.SetSize(UINT(points), 0xFFFFFFFFu, IndexStore::SIZE_EMPTY_SLOTS, counts.data());

    // Pass 2: the faces, in increasing order, into the exactly sized slots.
    for (int f = 0; f < faces; ++f) {
        if (!faceAt(f)->IsValid()) continue;
        int n = 0;
        const int* corners = m_indices.GetData(UINT(f), n);
        for (int k = 0; k < n; ++k)
            if (corners[k] >= 0 && corners[k] < points) m_pointFaces.Add(UINT(corners[k]), f, 1);
    }
    m_pointFaces.FreeExtra(0);
}

void CFaceList::CreateEdgeToFaceGraph() {
    m_edgeGraph.RemoveAll();
    m_edgeGraphBuilt = 1;
    const int faces = GetSize();
    if (faces == 0) return;
    // About two edges per face on a closed mesh: that many slots of two faces each.
    m_edgeGraph.InitHashTable(UINT(std::min<long long>(2LL * faces, 0xFFFFFFFFLL)), 2);
    // The keys of a mesh land all over a table far larger than the cache: the sides of a face
    // a few faces ahead are asked for while this one is entered.
    constexpr int kAhead = 8;
    for (int f = 0; f < faces; ++f) {
        if (f + kAhead < faces) {
            int n = 0;
            const int* corners = m_indices.GetData(UINT(f + kAhead), n);
            for (int k = 0; k < n; ++k) m_edgeGraph.Prefetch(C3DEdge(corners[k], corners[k + 1 < n ? k + 1 : 0]));
        }
        // Invalid faces enter neither graph. The look-ahead above does not test for them, since
        // only Add records a face.
        if (!faceAt(f)->IsValid()) continue;
        int n = 0;
        const int* corners = m_indices.GetData(UINT(f), n);
        // The index wraps to 0 after the last corner, which closes the polygon: four corners give
        // the sides 0-1, 1-2, 2-3 and 3-0.
        for (int k = 0; k < n; ++k) m_edgeGraph.Add(C3DEdge(corners[k], corners[k + 1 < n ? k + 1 : 0]), f);
    }
    m_edgeGraph.FreeExtra();
}

void CFaceList::DeletePointToFaceGraph() {
    m_pointFaces.RemoveAll();
    // With the mark cleared, UpdateList no longer rebuilds this graph; it takes another Init call
    // to bring it back.
    m_pointGraphBuilt = 0;
}

void CFaceList::DeleteEdgeToFaceGraph() {
    m_edgeGraph.RemoveAll();
    m_edgeGraphBuilt = 0;
}

// Reads the face's corners from the index store to find the slots to edit, so it must run while
// the face still has the corners under which the graph lists it.
int CFaceList::GraphRemoveFaceReference(int face) {
    int n = 0;
    const int* corners = cornersOf(face, n);
    int orphaned = 0;
    for (int k = 0; k < n; ++k) {
        if (corners[k] < 0) continue;
        int count = 0;
        const int* faces = m_pointFaces.GetData(UINT(corners[k]), count);
        const int* found = std::find(faces, faces + count, face);
        if (found == faces + count) continue;
        m_pointFaces.RemoveAt(UINT(corners[k]), UINT(found - faces));
        // count was read before the removal, so 1 means that this face was the last one and the
        // point's slot is now empty.
        if (count == 1) ++orphaned;
    }
    return orphaned;
}

void CFaceList::GraphMergePointConnectivity(int from, int to) {
    if (from == to || from < 0 || to < 0 || UINT(to) >= m_pointFaces.GetSlotCount()) return;
    // The union is gathered in m_workA before any slot is resized, so no pointer into the pool is
    // read after the resize. If `from` lists faces 4 and 5 and `to` lists 5 and 6, the slot of
    // `to` ends up with 4, 5 and 6, in the set's order.
    CHashTable<int>& merged = m_workA.m_set;
    merged.Clear();
    int n = 0;
    const int* faces = m_pointFaces.GetData(UINT(from), n);
    for (int i = 0; i < n; ++i) merged.Insert(faces[i]);
    faces = m_pointFaces.GetData(UINT(to), n);
    for (int i = 0; i < n; ++i) merged.Insert(faces[i]);

    int* slot = m_pointFaces.SetSlotSize(UINT(to), merged.GetCount(), IndexStore::SLOT_SET_COUNT);
    int k = 0;
    for (UINT pos = merged.GetFirst(); pos != kEnd;) slot[k++] = merged.GetNext(pos);
    m_pointFaces.SetSlotSize(UINT(from), 0, 0);
}

// ---------------------------------------------------------------- queries

int CFaceList::GetConnectionSet(const int* a, int na, const int* b, int nb, CHashTable<int>& out,
                                _ConnectionInfoType type) const {
    // With A = {1, 2, 3} and B = {2, 3, 4}: union 1 to 4, both 2 and 3, first only 1, second only
    // 4, exclusive 1 and 4. out is not cleared here, so results can build up over several calls
    // and the returned count includes what was there before. out must not be m_scratch, which most
    // cases overwrite.
    switch (type) {
    case CONNECTION_UNION:
        for (int i = 0; i < na; ++i) out.Insert(a[i]);
        for (int i = 0; i < nb; ++i) out.Insert(b[i]);
        break;
    case CONNECTION_BOTH:
    case CONNECTION_FIRST_ONLY: {
        // One loop serves both rules: a member of A is kept when its presence in B equals
        // `wanted`.
        const bool wanted = type == CONNECTION_BOTH;
        m_scratch.Clear();
        for (int i = 0; i < nb; ++i) m_scratch.Insert(b[i]);
        for (int i = 0; i < na; ++i)
            if (bool(m_scratch.IsFound(a[i])) == wanted) out.Insert(a[i]);
        break;
    }
    case CONNECTION_SECOND_ONLY:
        m_scratch.Clear();
        for (int i = 0; i < na; ++i) m_scratch.Insert(a[i]);
        for (int i = 0; i < nb; ++i)
            if (!m_scratch.IsFound(b[i])) out.Insert(b[i]);
        break;
    case CONNECTION_EXCLUSIVE:
        m_scratch.Clear();
        for (int i = 0; i < nb; ++i) {
            m_scratch.Insert(b[i]);
            out.Insert(b[i]);
        }
        for (int i = 0; i < na; ++i) {
            // The test asks m_scratch, which holds B unchanged, and not out. If A names a common
            // member twice, the second meeting removes it again instead of putting it back.
            if (m_scratch.IsFound(a[i]))
                out.Remove(a[i]);
            else
                out.Insert(a[i]);
        }
        break;
    default:
        // An unknown type leaves out alone and returns 0, even when out already has members.
        return 0;
    }
    return int(out.GetCount());
}

const int* CFaceList::GetFacesConnectedToEdge(const C3DEdge& edge, int& n) const {
    return m_edgeGraph.GetData(edge, n);
}

int CFaceList::GetFacesConnectedToPoints(CHashTable<int>& out, int a, int b, _ConnectionInfoType type) const {
    int na = 0, nb = 0;
    const int* fa = GetFacesConnectedToPoint(a, na);
    const int* fb = GetFacesConnectedToPoint(b, nb);
    return GetConnectionSet(fa, na, fb, nb, out, type);
}

const int* CFaceList::GetFacesConnectedToPoints(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType type,
                                                int& n) const {
    // The helper form starts from an empty set, unlike the set form it calls, which adds to
    // whatever the caller passes.
    helper.m_set.Clear();
    GetFacesConnectedToPoints(helper.m_set, a, b, type);
    return helper.fillFromSet(n);
}

void CFaceList::collectPointNeighbours(CHashTable<int>& out, int point, _ConnectionInfoType type) {
    int nf = 0;
    const int* faces = GetFacesConnectedToPoint(point, nf);
    for (int i = 0; i < nf; ++i) {
        int m = 0;
        const int* c = cornersOf(faces[i], m);
        if (m == 0) continue;
        // For the face (5, 8, 2, 9) and point 8, this branch adds 5 and 2, the next one all four
        // corners, and the last one only 9.
        if (type == CONNECTION_BOTH) {
            for (int k = 0; k < m; ++k) {
                if (c[k] != point) continue;
                // Adding m before the modulo keeps the index from going negative: with k = 0 and m
                // = 4 the previous corner is 3.
                out.Insert(c[(k + m - 1) % m]);
                out.Insert(c[(k + 1) % m]);
            }
        } else if (type == CONNECTION_FIRST_ONLY) {
            for (int k = 0; k < m; ++k) out.Insert(c[k]);
        } else {
            const int k = int(std::find(c, c + m, point) - c);
            if (k == m) continue;  // a stale graph entry
            // Steps 0, 1 and m - 1 are the point itself and its two side neighbours, so they are
            // left out. A triangle adds nothing, a quad one point, a pentagon two.
            for (int j = 2; j <= m - 2; ++j) out.Insert(c[(k + j) % m]);
        }
    }
    // The branch that inserts whole faces also inserts the point itself, and a face that repeats a
    // corner can do so elsewhere; one removal at the end covers both.
    out.Remove(point);
}

const int* CFaceList::GetPointsNeighbourg(CFaceGraphHelper& helper, int point, int& n, _ConnectionInfoType type) {
    helper.m_set.Clear();
    collectPointNeighbours(helper.m_set, point, type);
    return helper.fillFromSet(n);
}

int CFaceList::GetPointsConnectedToPoints(CHashTable<int>& out, int a, int b, _ConnectionInfoType type) {
    int na = 0, nb = 0;
    // Both arrays are needed at once, so each gets its own helper, and out must belong to neither.
    // If a and b share a side, each is in the other's neighbourhood, so a union contains both
    // ends.
    const int* pa = GetPointsNeighbourg(m_workA, a, na, CONNECTION_BOTH);
    const int* pb = GetPointsNeighbourg(m_workB, b, nb, CONNECTION_BOTH);
    if (na == 0 && nb == 0) return 0;
    return GetConnectionSet(pa, na, pb, nb, out, type);
}

const int* CFaceList::GetPointsConnectedToPoints(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType type,
                                                 int& n) {
    helper.m_set.Clear();
    GetPointsConnectedToPoints(helper.m_set, a, b, type);
    return helper.fillFromSet(n);
}

const int* CFaceList::GetPointsConnectedToEdge(CFaceGraphHelper& helper, int a, int b, int& n, int excludeEnds) {
    n = 0;
    if (a == b) return nullptr;
    // The faces are held in m_workA while the points go into the caller's helper, so the two must
    // be different helpers. A face counts when it has both a and b as corners, even if they are
    // not next to each other in it.
    CHashTable<int>& faces = m_workA.m_set;
    faces.Clear();
    if (GetFacesConnectedToPoints(faces, a, b, CONNECTION_BOTH) == 0) return nullptr;
    CHashTable<int>& points = helper.m_set;
    points.Clear();
    for (UINT pos = faces.GetFirst(); pos != kEnd;) {
        int m = 0;
        const int* c = cornersOf(faces.GetNext(pos), m);
        for (int k = 0; k < m; ++k) points.Insert(c[k]);
    }
    // Faces that hold nothing but the two ends offer no further point, so the answer is null even
    // when the ends were wanted. Triangles (1, 2, 3) and (2, 1, 4) with edge 1-2 give 1 to 4, or
    // just 3 and 4 with excludeEnds.
    if (points.GetCount() == 2 && points.IsFound(a) && points.IsFound(b)) return nullptr;
    if (excludeEnds) {
        points.Remove(a);
        points.Remove(b);
    }
    return helper.fillFromSet(n);
}

int CFaceList::IsPointNeighbourg(CFaceGraphHelper& helper, int a, int b) {
    int n = 0;
    GetPointsNeighbourg(helper, a, n, CONNECTION_BOTH);
    // The helper's set still holds the neighbours after the array was filled, so membership is
    // looked up there instead of searching the array.
    return n > 0 && helper.m_set.IsFound(b) ? 1 : 0;
}

int CFaceList::GetFacesNeighbourg(CHashTable<int>& out, int face, _ConnectionInfoType type) {
    // Other rules are not supported for faces: out is left as it is and its present count
    // returned.
    if (type != CONNECTION_UNION && type != CONNECTION_BOTH) return int(out.GetCount());
    int m = 0;
    const int* c = cornersOf(face, m);
    for (int k = 0; k < m; ++k) {
        int na = 0, nb = 0;
        const int* fa = GetFacesConnectedToPoint(c[k], na);
        const int* fb = GetFacesConnectedToPoint(c[k + 1 < m ? k + 1 : 0], nb);
        // Adds up over the sides. BOTH collects the faces that contain both ends of some side,
        // UNION those that touch any corner. The face itself is among them when the point graph
        // lists it.
        GetConnectionSet(fa, na, fb, nb, out, type);
    }
    return int(out.GetCount());
}

const int* CFaceList::GetFacesNeighbourg(CFaceGraphHelper& helper, int face, _ConnectionInfoType type, int& n) {
    helper.m_set.Clear();
    GetFacesNeighbourg(helper.m_set, face, type);
    return helper.fillFromSet(n);
}

int CFaceList::GetFacesByOppositeEdges(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType flags,
                                       EdgeGraph& out) {
    // Here the type is read as a bit mask, not as a combination rule: 1 takes the sides from a to
    // the third corner, 2 those from b, and 4 leaves out the faces that contain both a and b.
    const UINT bits = UINT(flags);
    out.RemoveAll();
    CHashTable<int>& along = helper.m_set;
    along.Clear();
    const int faces = GetFacesConnectedToPoints(along, a, b, CONNECTION_BOTH);
    if (faces == 0) return 0;
    out.InitHashTable(UINT(faces), 2);

    CHashTable<int>& edgeFaces = m_workA.m_set;
    edgeFaces.Clear();
    m_notedEdges[0].Clear();
    m_notedEdges[1].Clear();
    for (UINT pos = along.GetFirst(); pos != kEnd;) {
        const int f = along.GetNext(pos);
        int m = 0;
        const int* c = cornersOf(f, m);
        // The searches below read exactly three corners, so shorter faces must be skipped first.
        if (m < 3) continue;
        const int ia = int(std::find(c, c + 3, a) - c);
        const int ib = int(std::find(c, c + 3, b) - c);
        if (ia == 3 || ib == 3) continue;
        // The positions of three corners sum to 3, so the remaining one is 3 - ia - ib: a at 2 and
        // b at 0 leave 1. This holds only when a and b differ.
        const int third = c[3 - ia - ib];
        if (bits & 1) m_notedEdges[0].Insert(C3DEdge(a, third));
        if (bits & 2) m_notedEdges[1].Insert(C3DEdge(b, third));
        edgeFaces.Insert(f);
    }

    CHashTable<int>& across = m_workB.m_set;
    for (const CHashTable<C3DEdge>& noted : m_notedEdges) {
        for (UINT pos = noted.GetFirst(); pos != kEnd;) {
            const C3DEdge& edge = noted.GetNext(pos);
            // Emptied for each edge, because the query adds to its set and would otherwise credit
            // this edge with the faces of the previous one.
            across.Clear();
            GetFacesConnectedToPoints(across, edge.a, edge.b, CONNECTION_BOTH);
            for (UINT g = across.GetFirst(); g != kEnd;) {
                const int face = across.GetNext(g);
                if ((bits & 4) && edgeFaces.IsFound(face)) continue;
                out.Add(edge, face);
            }
        }
    }
    return int(out.GetCount());
}

void CFaceList::GetEdgesOnBorder(EdgeGraph& out, CHashTable<int>& faces) {
    out.RemoveAll();
    // The working map is reused, emptied at exactly the size a fresh one would have, so
    // that its order (which numbers out's slots) does not depend on earlier calls.
    const UINT target = AssociationTableSize(UINT(GetSize()));
    if (m_borderWork.GetHashTableSize() == target) {
        m_borderWork.Clear();
    } else {
        m_borderWork.Free();
        m_borderWork.InitHashTable(UINT(GetSize()));
    }
    for (UINT pos = faces.GetFirst(); pos != kEnd;) {
        const int f = faces.GetNext(pos);
        int m = 0;
        const int* c = cornersOf(f, m);
        for (int k = 0; k < m; ++k) {
            const C3DEdge edge(c[k], c[k + 1 < m ? k + 1 : 0]);
            int owner = 0;
            // A side met for the first time keeps its face; any later meeting turns the value into
            // -1. A side used by faces 4 and 9 ends as -1, one used by 4 alone stays 4 and goes to
            // out below.
            m_borderWork.Insert(edge, m_borderWork.Find(edge, owner) ? -1 : f);
        }
    }
    out.InitHashTable(m_borderWork.GetCount(), 1);
    for (UINT pos = m_borderWork.GetFirst(); pos != kEnd;) {
        int owner = 0;
        const C3DEdge& edge = m_borderWork.GetNext(pos, owner);
        if (owner != -1) out.Add(edge, owner);
    }
    out.FreeExtra();
}

void CFaceList::SetBorderFacesStatus() {
    const CSimpleCollection<int, unsigned short>& values = m_edgeGraph.GetValues();
    for (UINT pos = m_edgeGraph.GetFirst(); pos != kEnd;) {
        UINT slot = 0;
        m_edgeGraph.GetNext(pos, slot);
        int n = 0;
        const int* faces = values.GetData(slot, n);
        // A side with a single face marks that face as border. Invalid faces are not entered when
        // the graph is built, so a side shared with one counts as border too. The flag is only set
        // here, never cleared.
        if (n == 1 && faces[0] >= 0 && faces[0] < GetSize()) faceAt(faces[0])->SetFlags(FACE_BORDER, 1);
    }
}

int CFaceList::AreFacesConnected(CGeomInfo* geometry, CHashTable<int>& faces) {
    UpdateList(geometry);
    if (!m_pointGraphBuilt) CreatePointToFaceGraph(geometry);
    if (faces.GetCount() == 0) return 0;

    CStack<int> stack;
    CHashTable<int> visited(101);
    UINT first = faces.GetFirst();
    // The start face is pushed without being marked visited; it gets marked when it turns up among
    // the faces around its own corners.
    stack.Push(faces.GetNext(first));
    while (!stack.IsEmpty()) {
        int f = 0;
        stack.Pop(f);
        int m = 0;
        const int* c = cornersOf(f, m);
        for (int k = 0; k < m; ++k) {
            int n = 0;
            const int* around = GetFacesConnectedToPoint(c[k], n);
            // The set test comes first, so visited only takes members of `faces` and the two
            // counts can be compared at the end. Sharing one point is enough to connect two faces.
            // A member that the point graph does not list is never visited, which makes the answer
            // 0.
            for (int i = 0; i < n; ++i)
                if (faces.IsFound(around[i]) && visited.Insert(around[i])) stack.Push(around[i]);
        }
    }
    return visited.GetCount() == faces.GetCount() ? 1 : 0;
}

// A single shared point is enough to make the answer 0. A face without corners, or an index
// outside the list, gives 1.
int CFaceList::IsIsolatedFace(int face) {
    int m = 0;
    const int* c = cornersOf(face, m);
    for (int k = 0; k < m; ++k) {
        int n = 0;
        const int* around = GetFacesConnectedToPoint(c[k], n);
        for (int i = 0; i < n; ++i)
            if (around[i] != face) return 0;
    }
    return 1;
}

int CFaceList::DoesEdgeExists(const C3DEdge& edge, int face) const {
    int n = 0;
    // A face with this side has edge.a as a corner, so only the faces around that point need
    // checking, not the whole list.
    const int* around = GetFacesConnectedToPoint(edge.a, n);
    for (int i = 0; i < n; ++i) {
        if (face != -1 && around[i] != face) continue;
        int m = 0;
        const int* c = cornersOf(around[i], m);
        for (int k = 0; k < m; ++k)
            if (C3DEdge(c[k], c[k + 1 < m ? k + 1 : 0]) == edge) return 1;
    }
    return 0;
}
