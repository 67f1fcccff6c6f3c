#pragma once
// CVCChannel: vertex colours (channel type 2), a colour point list and a colour face list
// parallel to the mesh faces. Besides colours that differ across a mesh edge, a colour
// frontier also covers colours that change along a face's edges by more than the
// tolerance. This class tells whether an edge is such a frontier (coplanar merging keeps
// its faces apart) and marks frontier points with point flag 64 for the simplification.
#include "3d/geometry/Channel.h"
#include "3d/geometry/VCFaceList.h"
#include "3d/geometry/VCPointList.h"

class C3DEdge;
class CGeomInfo;

class CVCChannel : public CChannel {
    DECLARE_SERIAL(CVCChannel)
public:
    // Type 2 with that id (kNewID takes a new one), empty lists.
    explicit CVCChannel(UINT id = kNewID);

    CVCPointList* GetVCPointList() const { return static_cast<CVCPointList*>(GetPointList()); }
    CVCFaceList* GetVCFaceList() const { return static_cast<CVCFaceList*>(GetFaceList()); }

    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

    // Two different colour points differ beyond the tolerance when red, green or blue
    // differ by more than it; alpha is never compared.
    static int IsColorDifferent(int a, const CVCPoint* p, int b, const CVCPoint* q, int tolerance);

    // 1 when the colours differ beyond the tolerance across the edge shared by the two
    // faces, or along the edge inside either face (the corner pairs before, at and after
    // it); also when one channel face is invalid and not the other, or the edge is not an
    // edge of both faces. A channel whose faces no longer run parallel to the geometry's is
    // marked out of date and answers 0.
    int IsVCFrontier(CGeomInfo* geometry, int tolerance, const C3DEdge& edge, int face1, int face2);
    // Marks colour frontiers with flag 64 on mesh points and colour points: around mesh
    // points (a corner without colour, or colours differing beyond the tolerance) and along
    // the sides of every face. Clears flag 64 on the colour points first, and on the mesh
    // points when clearMesh is set.
    void InitVCFrontierFlag(CGeomInfo* geometry, int tolerance, int clearMesh);
};
