#pragma once
// C3DFace: the polygon of a geometry object, a face that also carries a material id and
// computes its own geometry from the points it indexes in the source 3D point list of a
// CGeomInfo: centre, plane, Newell normal, convexity, the projection into its own plane,
// a compactness measure, and its triangulation by ear clipping in that plane.
#include "3d/geometry/Face.h"
#include "3d/geometry/Plane.h"
#include "3d/geometry/Point3D.h"

class CArchive;
class CGeomInfo;
class C2DPointList;
class C3DPointList;

class C3DFace : public CFace {
public:
    C3DFace() = default;
    // The same stored corners (the handle), the flags, the material id and a copy of the bag.
    C3DFace(const C3DFace& other);
    // Material id, flags and (when the other face has one) a copy of the bag; never the
    // corner indices.
    C3DFace& operator=(const C3DFace& other);
    CFace& operator=(const CFace& other) override;
    ~C3DFace() override;

    // The face record (flags) followed by the material id; the corners are the list's.
    void Serialize(CArchive& ar) override;
    // Geometry faces mark themselves invalid with bit 1.
    void SetInvalidFlag(int invalid) override;
    // The centre as the generic value of a mesh point.
    void GetCenter(const CGeomInfo& info, C4DPoint& out) const override;
    // Flags, bag and the material id of the other face.
    void InheritFlags(const CFace& other) override;

    void SetMaterialID(UINT id) { m_materialID = id; }
    UINT GetMaterialID() const { return m_materialID; }

    // A face is treated as planar.
    int IsPlane(CGeomInfo*) const { return 1; }
    // Plane through the first three corners; (0, 0, 0, 0) for a face that has no three.
    C4DVector GetPlane(CGeomInfo* info) const;
    // Mean of the corner points; (0, 0, 0) without corners.
    void GetCenter(const CGeomInfo& info, C3DPoint& out) const;
    // Newell normal, normalised (a zero sum stays zero). Fewer than three corners leave
    // out untouched.
    void GetNormal(CGeomInfo* info, C3DVector& out) const;
    int IsConvex(CGeomInfo* info) const;
    // The corners in the face's own plane frame: corner 0 at the origin, corner 1 on the
    // positive x axis, counter-clockwise seen from the side the normal points to.
    void Get2DCoordinates(CGeomInfo* info, C2DPointList& out) const;
    // 1 for an equilateral triangle of the first three corners, 0 for a degenerate one.
    float GetCompacityFactor(CGeomInfo* info) const;
    // Writes this face's triangles into the destination 3D face list of info, from
    // destIndex on, or into a list sized for them when destIndex is -1 (trimmed to what was
    // written). faceIndex is this face's index in the source list. Returns the number of
    // triangles written; they keep the face's winding.
    int Triangulate(CGeomInfo* info, int faceIndex, int destIndex);

private:
    // The points of the source list when every corner addresses one, else null.
    C3DPointList* CornerPoints(const CGeomInfo* info) const;

    UINT m_materialID = 0;
};
