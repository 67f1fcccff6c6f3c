#pragma once
// Point lists: element arrays of point values stored inline, one fixed-size element per
// point, so that a point's index is its position and faces refer to points by it.
// CPointList adds the changed flag that tells owners to rebuild what they derived from
// the points, bulk operations on the point flags, and Clean, which removes the points no
// face uses and reports the old-to-new index map that faces and channels follow.
//
// Archives hold the element sizes of the original layouts (kStoredElementSize), never
// sizeof of this build; a point's record is its flags and coordinates.
#include <memory>

#include "3d/geometry/Point.h"
#include "3d/geometry/Point3D.h"
#include "platform/core/Object.h"
#include "tools/foundation/ElementArray.h"
#include "tools/foundation/HashMap.h"

class CFaceList;
class C3DFaceList;
class CGeomInfo;
class C3DEdge;
class C4x4Matrix;
class CIntCoordMap;
class C3DPointSymetryMap;
enum _AXIS_INFO : int;
template <typename KEY, typename VALUE, typename COUNT>
class CAssociationMap;

// List flag bits.
enum _POINTLIST_PROPERTIES : UINT {
    POINTLIST_CHANGED = 1,  // the points changed since the last UpdateList
};

class CPointList : public CElementArray {
    DECLARE_DYNAMIC(CPointList)
public:
    // elementSize: the size of the element class; a derived list may pass a larger one
    // for a derived point class.
    explicit CPointList(int elementSize);

    void* GetFirst() { return CElementArray::GetFirst(); }
    void* ElementAt(int i) { return CElementArray::ElementAt(i); }
    void* operator[](int i) { return CElementArray::ElementAt(i); }

    void SetFlag(_POINTLIST_PROPERTIES bits, int on) { m_listFlags = on ? (m_listFlags | bits) : (m_listFlags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_listFlags & bits) == bits ? 1 : 0; }

    // Marks the list changed, then destroys every point.
    void RemoveAll() override;
    virtual void Inherit(const CPointList& other) { m_listFlags = other.m_listFlags; }
    // Same class: element copies. Another class (a list of derived points, say): resized to
    // the source's count and each point assigned through its own assignment from a CPt.
    // Then the list flags.
    virtual CPointList& operator=(const CPointList& other);

    void SetPointsFlags(UINT bits, int on);
    // Points for which "all the bits are set" equals has (0 or 1).
    int GetNumberOfPoints(_POINT_PROPERTIES bits, int has) const;
    // Points for which "any of the bits is set" equals has.
    int GetNumberOfPoints(UINT bits, int has) const;
    // Flags as invalid every point whose index is not a key of keep (all of them without a
    // map). The bundle is not used.
    void InvalidatePoints(CGeomInfo* info, CIntMap* keep);
    // Writes each point's current index into its bag as 'POOI', so that the host can map
    // the points of a simplified mesh back to those they came from.
    void SavePointsIndex();
    // Removes the invalid points and, with a face list, the points no valid face uses.
    // 1 when points were removed: map then holds old index -> new index of every kept
    // point (removed points have no entry). 0 when nothing changed (map left empty). The
    // faces are not renumbered here.
    int Clean(CFaceList* faces, CIntMap* map);
    // Flags both ends of every edge of a face list's edge graph: border when one face runs
    // along it, inner edge for any other count. Flags are only added; ends outside the list
    // are skipped.
    void SetBorderPointsStatus(CAssociationMap<C3DEdge, int, unsigned short>& edges);

    // The element-array record (count, stored element size, growth step, the points). A
    // load replaces the points; the count is checked against the bytes present, and a load
    // that fails leaves an empty list. The list flags are not archived.
    void Serialize(CArchive& ar) override;

protected:
    // Clears the changed flag; 1 when it was set. Owners call it before using data derived
    // from the points.
    virtual int UpdateList(CGeomInfo* info);

    CPt* PointAt(int i) { return static_cast<CPt*>(CElementArray::ElementAt(i)); }
    const CPt* PointAt(int i) const { return static_cast<const CPt*>(CElementArray::ElementAt(i)); }

private:
    // Moves the point at `from` to the place `to` (to < from): the place takes over the
    // point whole, bag included, and `from` is left a fresh empty point.
    void MovePoint(int from, int to);

    UINT m_listFlags = 0;
};

class C2DPointList : public CPointList {
    DECLARE_SERIAL(C2DPointList)
public:
    explicit C2DPointList(int elementSize = sizeof(C2DPoint));
    ~C2DPointList() override;
    using CPointList::operator=;
    C2DPointList& operator=(const C2DPointList& other) {
        CPointList::operator=(other);
        return *this;
    }

    C2DPoint* GetFirst() { return static_cast<C2DPoint*>(CPointList::GetFirst()); }
    C2DPoint* GetNext(C2DPoint* p) { return static_cast<C2DPoint*>(CElementArray::GetNext(p)); }
    C2DPoint* ElementAt(int i) { return static_cast<C2DPoint*>(CPointList::ElementAt(i)); }
    C2DPoint* operator[](int i) { return ElementAt(i); }

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    void CopyElement(void* target, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

    static constexpr UINT kStoredElementSize = 32;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return C2DPoint::kArchiveSize; }
};

class C3DPointList : public CPointList {
    DECLARE_SERIAL(C3DPointList)
public:
    using MaterialGraph = CAssociationMap<int, unsigned int, unsigned short>;

    explicit C3DPointList(int elementSize = sizeof(C3DPoint));
    ~C3DPointList() override;
    using CPointList::operator=;
    // The point-list assignment, then the point-material graph emptied.
    CPointList& operator=(const CPointList& other) override;
    C3DPointList& operator=(const C3DPointList& other) {
        operator=(static_cast<const CPointList&>(other));
        return *this;
    }
    // The point-material graph emptied, then the list.
    void RemoveAll() override;

    C3DPoint* GetFirst() { return static_cast<C3DPoint*>(CPointList::GetFirst()); }
    C3DPoint* GetNext(C3DPoint* p) { return static_cast<C3DPoint*>(CElementArray::GetNext(p)); }
    C3DPoint* ElementAt(int i) { return static_cast<C3DPoint*>(CPointList::ElementAt(i)); }
    C3DPoint* operator[](int i) { return ElementAt(i); }

    // Copies p into point i (flags, bag, coordinates); nothing when i is not a point.
    void SetAt(int i, const C3DPoint* p);
    void SetAt(int i, const C3DPoint& p) { SetAt(i, &p); }

    // Flags as invalid every point that no valid face of the list uses. Flags are only
    // added.
    void SetInvalidPoints(C3DFaceList& faces);

    // ---- spatial operations (PointListSpatial.cpp, ProximityGrid.cpp, SymmetryMap.cpp)
    // Box of the points for which "all the bits are set" equals (has != 0); (0, 0, 0) for
    // both corners when none qualifies; an empty list leaves them untouched.
    void GetBoundingBox(C3DPoint& min, C3DPoint& max, UINT bits = 0, int has = 1) const;
    // Centre of the box of all points; (0, 0, 0) for an empty list.
    C3DPoint GetCenterOfBoudingBox() const;
    // Every point times the matrix, unless it is the identity (within 0.005).
    void MatrixTransform(const C4x4Matrix& matrix);
    // C3DPoint::NoisyWaveFunc on the points for which "all the bits are set" equals has.
    void NoisyWaveFunc(const C3DPoint& origin, const C3DVector& dir, float amplitude, float frequency, float phase,
                       UINT bits, int has);

    // The proximity grid of the points: cells of d * ratio / 100, d the diagonal of the box
    // (a ratio of 0 counts as 0.001); null for an empty list. The caller owns it.
    CIntCoordMap* InitIntCoordMap(float ratio) const;
    // The points of point i's cell and the 26 around it, i excluded, in cell order; null (n
    // = 0) without a grid or other point there. The array belongs to the grid and holds
    // until its next query; i must be a point of the list.
    const int* Get3DProximityPoints(int i, CIntCoordMap* grid, int& n) const;
    // Those lists for every point that has another point around it; null without a grid.
    // The caller owns the map.
    CAssociationMap<int, int, unsigned int>* Get3DProximityPoints(CIntCoordMap* grid) const;
    // The mirror of each point across the plane through the box centre, normal to the axis,
    // within tolerance * (box size on the axis) / 20; null for an empty list. The caller
    // owns the map.
    C3DPointSymetryMap* InitSymetryMap(_AXIS_INFO axis, float tolerance) const;

    // ---- point-material graph: for each point where faces of two or more materials meet,
    // the material ids of the valid faces around it (in face order, repeats kept).
    // UpdateList, then the graph built when it is not.
    void InitPointMaterialGraph(CGeomInfo* info);
    // Graph emptied, built flag cleared.
    void DeletePointMaterialGraph();
    int IsPointMaterialGraphBuilt() const { return int(m_materialGraphBuilt); }
    // 1 for a point without a list (one material, no valid face, or no graph), else the
    // length of its list (at least 2).
    int GetNumberOfMaterialsConnectedToPoint(int i) const;
    // The point's list; null and n = 0 when it has none.
    const unsigned int* GetMaterialsConnectedToPoint(int i, int& n) const;

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    void CopyElement(void* target, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

    static constexpr UINT kStoredElementSize = 40;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return C3DPoint::kArchiveSize; }
    // The base's test; when the points changed and the graph is built, it is built again
    // from the bundle's faces.
    int UpdateList(CGeomInfo* info) override;
    // Builds the point-material graph afresh from the source 3D face list of the bundle.
    void CreatePointMaterialGraph(CGeomInfo* info);

private:
    const C3DPoint* PointAt3D(int i) const { return static_cast<const C3DPoint*>(PointAt(i)); }

    std::unique_ptr<MaterialGraph> m_pMaterialGraph;
    UINT m_materialGraphBuilt = 0;
};

class C3DVectorList : public CPointList {
    DECLARE_SERIAL(C3DVectorList)
public:
    explicit C3DVectorList(int elementSize = sizeof(C3DVector));
    ~C3DVectorList() override;
    using CPointList::operator=;
    C3DVectorList& operator=(const C3DVectorList& other) {
        CPointList::operator=(other);
        return *this;
    }

    C3DVector* GetFirst() { return static_cast<C3DVector*>(CPointList::GetFirst()); }
    C3DVector* GetNext(C3DVector* v) { return static_cast<C3DVector*>(CElementArray::GetNext(v)); }
    C3DVector* ElementAt(int i) { return static_cast<C3DVector*>(CPointList::ElementAt(i)); }
    C3DVector* operator[](int i) { return ElementAt(i); }

    // Every vector times the matrix, translation included (transform directions with a
    // matrix that had NoTranslation), unless it is the identity (within 0.005).
    void MatrixTransform(const C4x4Matrix& matrix);

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    void CopyElement(void* target, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

    static constexpr UINT kStoredElementSize = 40;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return C3DVector::kArchiveSize; }
};
