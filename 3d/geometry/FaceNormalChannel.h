#pragma once
// CFaceNormalChannel: one computed normal per geometry face (channel type 8), held in a
// C3DVectorList whose index is the face index; the channel has no face list. It is derived
// data: made again from the geometry whenever it is needed (flag 4) and never archived with
// the object's channels. The point normals, coplanar merging and the viewer read it.
#include "3d/geometry/Channel.h"
#include "3d/geometry/PointList.h"

class CGeomInfo;
class CIntMap;
class C4x4Matrix;

class CFaceNormalChannel : public CChannel {
    DECLARE_SERIAL(CFaceNormalChannel)
public:
    // Type 8 with that id (kNewID takes a new one), an empty normal list, flags 2 and 4.
    explicit CFaceNormalChannel(UINT id = kNewID);

    C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(GetPointList()); }

    // When the channel is out of date or to be computed (flags 1, 4): clears 4, sets 8 and
    // makes entry i the Newell normal of every valid source face i, after clearing that
    // face's smoothing mark (face flag 32). Entries of invalid faces keep what they held.
    void InitNormals(CGeomInfo* geometry);

    // Identity (within 0.005): nothing, 0. Otherwise the normals turn by the rotation part
    // of the matrix (scale and translation removed); 1.
    int MatrixTransform(const C4x4Matrix& matrix) override;
    // Marks the normals to be computed again (flag 4); 0. The maps are not used.
    int Clean(CGeomInfo* geometry, CIntMap* faceMap, CIntMap* pointMap) override;
    int CanBeRecomputed() const override { return 1; }
    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

    // The transform of every normal channel: identity (within 0.005) 0; otherwise each
    // vector times the matrix with its scale and translation removed, 1.
    static int RotateNormals(C3DVectorList* normals, const C4x4Matrix& matrix);
};
