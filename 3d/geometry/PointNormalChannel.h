#pragma once
// CPointNormalChannel: smooth normals, one per mesh point (channel type 4), computed from
// the face normals within a smoothing angle; faces beyond the angle from the first face
// around a point are left out of its normal and marked with face flag 32. For display it
// answers per-corner normals, preferring the specified normals of the mesh when there are
// some. Derived data: computed when needed, never archived.
//
// Per-corner results: 2 an explicit specified normal, 5 a computed one (vector flag 32),
// 4 a specified normal found by point, 9 a smoothed normal.
#include "3d/geometry/Channel.h"
#include "3d/geometry/PointList.h"

class CGeomInfo;
class CIntMap;
class C4x4Matrix;
class C3DFaceList;
class CFaceNormalChannel;
class CSpecNormalChannel;

enum _NORMAL_SOURCE : UINT {
    NORMAL_SPECIFIED = 2,
    NORMAL_SPECIFIED_BY_POINT = 4,
    NORMAL_SPECIFIED_COMPUTED = 5,
    NORMAL_SMOOTHED = 9,
};

class CPointNormalChannel : public CChannel {
    DECLARE_SERIAL(CPointNormalChannel)
public:
    // Type 4 with that id (kNewID takes a new one), an empty normal list, flags 2 and 4.
    explicit CPointNormalChannel(UINT id = kNewID);

    C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(GetPointList()); }

    // When flag 1 or 4 is set: clears 4, sets 8, refreshes the face normals of the source
    // channel set (made when missing; without a set, computed for this call only) and gives
    // every point the unit sum of the normals of its faces within the angle (radians) of the
    // first face around it; the faces beyond it get face flag 32.
    void InitNormals(CGeomInfo* geometry, float angle);

    // Binds the per-corner queries: the source faces, the face normals, the specified
    // normals (may be null; their computed vectors are brought up to date) and the vector
    // they write into. The channels must outlive the queries.
    void PrepareSmoothing(CGeomInfo* geometry, CSpecNormalChannel* specified, CFaceNormalChannel* faceNormals,
                          C3DVector* output, float angle);
    // The normal of the face at that point: the point normal, unless the face was left out
    // of it and lies beyond the angle; then the unit sum of the face's own normal and those
    // of the faces around the point within the angle of it. 9.
    UINT ComputeSmoothNormalByIndex(int face, int point);
    // The specified normal of the face corner when there is one (2 or 5), else the smoothed
    // normal of the corner's point (9). A corner beyond the face's count is taken as corner 0.
    UINT GetSmoothNormalByCorner(int face, int corner);
    // The specified normal of the face at that point when there is one (4), else 9.
    UINT GetSmoothNormalByIndex(int face, int point);

    // As for the face normals: identity 0, else the rotation part of the matrix, 1.
    int MatrixTransform(const C4x4Matrix& matrix) override;
    // Marks the normals to be computed again (flag 4); 0.
    int Clean(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap) override;
    int CanBeRecomputed() const override { return 1; }
    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

private:
    // Into the output: Nf plus the normals of the other faces around p within the angle of
    // it, made unit length.
    void smoothAroundPoint(int face, int point, const C3DVector& faceNormal);
    // Coordinates only: the output keeps its own flags and bag.
    void setOutput(const C3DVector& v) { m_pOutput->Init(v.x, v.y, v.z); }
    C3DVector faceNormal(int face) const;
    C3DVector pointNormal(int point) const;

    C3DVector* m_pOutput = nullptr;
    C3DVectorList* m_pFaceNormals = nullptr;
    CSpecNormalChannel* m_pSpecified = nullptr;
    C3DFaceList* m_pFaces = nullptr;
    float m_smoothCosine = 1.0f;
};
