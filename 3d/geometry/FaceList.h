#pragma once
// CFaceList: the polygons of a geometry object or of one of its channels. An element array
// of face objects (the derived list's face class) whose corner indices live in one pooled
// index store: face i owns slot i (the binding invariant: one slot per face, in face order).
// Every accessor hands out faces bound to their slots; an operation that grows a face's
// corners or moves the store makes the bindings of all other faces stale, so callers
// re-obtain faces from the list afterwards.
//
// The list also keeps the point-to-face and edge-to-face graphs, built on request and
// rebuilt lazily after the faces changed (list flag FACELIST_CHANGED); their maintenance and
// the neighbourhood queries are in FaceGraph.cpp.
//
// Nothing here is thread-safe: even the const queries write the scratch set and bindings.
#include "3d/geometry/AssociationMap.h"
#include "3d/geometry/Edge.h"
#include "3d/geometry/Face.h"
#include "3d/geometry/FaceGraph.h"
#include "3d/geometry/SimpleCollection.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/ElementArray.h"
#include "tools/foundation/HashMap.h"

class CArchive;
class CGeomInfo;

enum _FACELIST_PROPERTIES : UINT {
    FACELIST_CHANGED = 1  // faces changed since the graphs were last brought up to date
};

class CFaceList : public CElementArray {
    DECLARE_DYNAMIC(CFaceList)
public:
    using IndexStore = CSimpleCollection<int, unsigned short>;
    using EdgeGraph = CAssociationMap<C3DEdge, int, unsigned short>;

    // The element size face lists write into archives, whatever this build's layout.
    static constexpr UINT kArchiveElementSize = 56;

    explicit CFaceList(int elementSize);
    ~CFaceList() override;
    CFaceList(const CFaceList&) = delete;

    // ---- faces, bound to their slots
    int GetSize() const { return CElementArray::GetSize(); }
    // Null when the list has no faces; callers walk GetSize faces.
    CFace* GetFirst() { return ElementAt(0); }
    // Null after the last face.
    CFace* GetNext(const CFace* face);
    // Null outside 0..GetSize()-1.
    CFace* ElementAt(int i);
    const CFace* ElementAt(int i) const { return const_cast<CFaceList*>(this)->ElementAt(i); }
    CFace* operator[](int i) { return ElementAt(i); }
    const CFace* operator[](int i) const { return ElementAt(i); }

    // ---- list flags (_FACELIST_PROPERTIES)
    void SetFlag(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    UINT GetFlags() const { return m_flags; }
    // Takes the other list's list flags.
    virtual void Inherit(const CFaceList& other);

    // ---- sizing
    // count faces; existing faces keep their corners, new ones have room for `corners`
    // corners, none in use, and flags 0. grow -1 keeps the element array's growth step.
    void SetSize(int count, int corners, int grow = -1);
    // Fresh list of count faces, slot i with room for capacities[i] corners.
    void SetSize(int count, const UINT* capacities, int corners, int grow);
    // Fresh list of the model's face count, face i with room for the model's corners of face i.
    void SetSize(const CFaceList& model, int grow);
    // SetSize(count, 4); faces added get the flags OR-ed in.
    void SetSizeAndFlags(int count, UINT flags);
    void SetSizeAndFlags(const CFaceList& model, UINT flags);
    // Element block shrunk to the count; index store packed exactly.
    void FreeExtra();
    // No faces, no graphs; the store freed; list flag 1 set.
    void RemoveAll() override;

    // ---- faces as a whole
    void SetFacesFlags(UINT bits, int on);
    // Faces for which "all the bits are set" is `set` (0 or 1).
    int GetNumberOfFaces(_FACE_PROPERTIES bits, int set) const;
    // Faces for which "any of the bits is set" is `set`.
    int GetNumberOfFaces(UINT bits, int set) const;
    // 0 when the counts differ. Else face i gets `bits` when other's face i has all bits of
    // `test`; otherwise, unless keep, loses them. 1.
    int InheritFlags(CFaceList& other, _FACE_PROPERTIES test, UINT bits, int keep);
    // Flag 1 on every face whose index is not a key of the map (the map of survivors).
    void InvalidateFaces(CGeomInfo* geometry, CIntMap* map);
    // Every corner index that is a key of the map becomes its value.
    void UpdateIndex(CIntMap* map);
    // Reverses the corner order of every valid face.
    void FlipNormals();
    // Every face gets its own index as the unsigned value 'FAOI' in its bag.
    void SaveFacesIndex();
    // Face `from` copied over face `to` (corners, flags, bag), as a list compacting itself in
    // order moves its faces down.
    void MoveFace(int from, int to);

    // The element array's record (face records through SerializeElement), then the index
    // store packed in face order. Loading checks the store against the faces (one slot per
    // face, no negative corner) and raises CArchiveException on damaged input, leaving the
    // list empty. Graphs, scratch set and list flags are not stored.
    void Serialize(CArchive& ar) override;
    // Corners always follow; flags, bags and the face class's fields only between lists of
    // one run-time class (else only face flag bits 1 and 2). Graphs are dropped.
    virtual CFaceList& operator=(const CFaceList& other);

    // ---- graphs (FaceGraph.cpp)
    void InitPointToFaceGraph(CGeomInfo* geometry);
    void InitEdgeToFaceGraph(CGeomInfo* geometry);
    void DeletePointToFaceGraph();
    void DeleteEdgeToFaceGraph();
    int IsPointToFaceGraphBuilt() const { return int(m_pointGraphBuilt); }
    int IsEdgeToFaceGraphBuilt() const { return int(m_edgeGraphBuilt); }
    EdgeGraph& GetEdgeGraph() { return m_edgeGraph; }
    const EdgeGraph& GetEdgeGraph() const { return m_edgeGraph; }
    // In-place edits for callers that keep the point graph up to date themselves (edge
    // contraction); neither touches the list flags nor rebuilds anything.
    // Removes the face from the slots of its corners; the number of corners left with no face.
    int GraphRemoveFaceReference(int face);
    // The faces of `from` join those of `to` (without duplicates); `from` keeps none.
    void GraphMergePointConnectivity(int from, int to);

    // ---- queries (graphs built by the caller unless said otherwise)
    const int* GetFacesConnectedToPoint(int point, int& n) const {
        n = 0;
        if (point < 0) return nullptr;
        return m_pointFaces.GetData(UINT(point), n);
    }
    const int* GetFacesConnectedToEdge(const C3DEdge& edge, int& n) const;
    int GetFacesConnectedToPoints(CHashTable<int>& out, int a, int b, _ConnectionInfoType type) const;
    const int* GetFacesConnectedToPoints(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType type,
                                         int& n) const;
    const int* GetPointsNeighbourg(CFaceGraphHelper& helper, int point, int& n, _ConnectionInfoType type);
    int GetPointsConnectedToPoints(CHashTable<int>& out, int a, int b, _ConnectionInfoType type);
    const int* GetPointsConnectedToPoints(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType type, int& n);
    const int* GetPointsConnectedToEdge(CFaceGraphHelper& helper, int a, int b, int& n, int excludeEnds);
    int IsPointNeighbourg(CFaceGraphHelper& helper, int a, int b);
    int GetFacesNeighbourg(CHashTable<int>& out, int face, _ConnectionInfoType type);
    const int* GetFacesNeighbourg(CFaceGraphHelper& helper, int face, _ConnectionInfoType type, int& n);
    int GetFacesByOppositeEdges(CFaceGraphHelper& helper, int a, int b, _ConnectionInfoType flags, EdgeGraph& out);
    void GetEdgesOnBorder(EdgeGraph& out, CHashTable<int>& faces);
    void SetBorderFacesStatus();
    // Builds the point graph when missing. An empty set gives 0.
    int AreFacesConnected(CGeomInfo* geometry, CHashTable<int>& faces);
    int IsIsolatedFace(int face);
    int DoesEdgeExists(const C3DEdge& edge, int face = -1) const;

    const IndexStore& GetIndexStore() const { return m_indices; }
    // Sets one corner of a face in the index store without binding a face handle, for edits
    // of many faces spread over the list (edge contraction); a corner beyond the face's own
    // is left alone, as CFace::SetAt leaves it.
    void SetCornerIndex(int face, int corner, int point) {
        int n = 0;
        int* corners = face >= 0 ? m_indices.GetData(UINT(face), n) : nullptr;
        if (corners && corner >= 0 && corner < n) corners[corner] = point;
    }
    const IndexStore& GetPointToFaceStore() const { return m_pointFaces; }

protected:
    // When the faces changed: rebuilds the graphs that exist, clears list flag 1, 1; else 0.
    virtual int UpdateList(CGeomInfo* geometry);
    void CreatePointToFaceGraph(CGeomInfo* geometry);
    void CreateEdgeToFaceGraph();

    UINT GetStoredElementSize() const override { return kArchiveElementSize; }
    // A face record holds at least its flags.
    UINT GetMinimumRecordSize() const override { return 4; }

private:
    // Element insertion and removal would break the one-slot-per-face invariant.
    using CElementArray::Add;
    using CElementArray::Append;
    using CElementArray::Copy;
    using CElementArray::InsertAt;
    using CElementArray::RemoveAt;
    using CElementArray::SetAt;
    using CElementArray::SetAtGrow;

    // Combines the arrays A and B into out by the type (see _ConnectionInfoType); out's count.
    int GetConnectionSet(const int* a, int na, const int* b, int nb, CHashTable<int>& out,
                         _ConnectionInfoType type) const;
    // The point neighbourhood of p into the set (p excluded).
    void collectPointNeighbours(CHashTable<int>& out, int point, _ConnectionInfoType type);
    // Corners of face i straight from the store (no binding); null and 0 outside the list.
    const int* cornersOf(int face, int& n) const;
    const CFace* faceAt(int i) const { return static_cast<const CFace*>(CElementArray::ElementAt(i)); }
    CFace* faceAt(int i) { return static_cast<CFace*>(CElementArray::ElementAt(i)); }
    // A loaded store must have one slot per face and no negative corner.
    void checkLoadedStore(CArchive& ar) const;

    // Working memory of the queries, kept between calls so that they allocate nothing.
    mutable CFaceGraphHelper m_workA;
    mutable CFaceGraphHelper m_workB;
    CHashTable<C3DEdge> m_notedEdges[2];
    CHashMap<C3DEdge, const C3DEdge&, int> m_borderWork;

    mutable CHashTable<int> m_scratch;
    IndexStore m_indices;
    IndexStore m_pointFaces;
    UINT m_pointGraphBuilt = 0;
    EdgeGraph m_edgeGraph;
    UINT m_edgeGraphBuilt = 0;
    UINT m_flags = 0;
};
