#pragma once
// CUVWChannel: texture coordinates (channel type 1), a texture point list and a texture
// face list parallel to the mesh faces. One mesh point may use different texture points on
// different faces: the texture is split there (a seam). This class tells whether the
// texture is split across a mesh edge (coplanar merging keeps such faces apart) and marks
// seam points with point flag 32, which the simplification freezes or keeps.
#include "3d/geometry/Channel.h"
#include "3d/geometry/UVWFaceList.h"
#include "3d/geometry/UVWPointList.h"

class C3DEdge;
class CGeomInfo;

class CUVWChannel : public CChannel {
    DECLARE_SERIAL(CUVWChannel)
public:
    // Type 1 with that id (kNewID takes a new one), empty lists.
    explicit CUVWChannel(UINT id = kNewID);

    CUVWPointList* GetUVWPointList() const { return static_cast<CUVWPointList*>(GetPointList()); }
    CUVWFaceList* GetUVWFaceList() const { return static_cast<CUVWFaceList*>(GetFaceList()); }

    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

    // 1 when the texture is split across the edge shared by the two faces: one of the
    // channel faces invalid and not the other, the edge not an edge of both faces, or an end
    // whose two texture points are different points farther apart than the tolerance (with
    // tolerance 0: any difference of u, v or w). A channel whose faces no longer run
    // parallel to the geometry's is marked out of date and answers 0.
    int IsUVFrontier(CGeomInfo* geometry, float tolerance, const C3DEdge& edge, int face1, int face2);
    // Marks seam points with flag 32: the mesh point and the texture points used around it,
    // when a corner of a valid mesh face there has no texture, or two texture points used
    // there are at least the tolerance apart (with tolerance 0: differ at all). Clears flag
    // 32 on the texture points first, and on the mesh points when clearMesh is set, so that
    // calls for several channels gather all their seams on the mesh.
    void InitShareUVFlag(CGeomInfo* geometry, float tolerance, int clearMesh);
};
