#pragma once
// CSpecNormalChannel, the user normals: normals specified by the source of a mesh (the host application or a
// file), channel type 16: a list of normal vectors and a normal face list parallel to the
// geometry faces, corner k of normal face i giving the normal of corner k of geometry face
// i. It repairs and completes them (Normalize, ComputeNormals, GenerateNormals) and tells
// where they are split: the normal frontier of an edge, which coplanar merging and the
// simplification keep, and the normal-break point flag 128.
//
// Flags of the normal vectors: 16 null (zero or placeholder), 32 computed from the faces
// that use it, 8 null normal replaced by GenerateNormals, 128 part of a normal break.
#include "3d/geometry/Channel.h"
#include "3d/geometry/NormalFaceList.h"
#include "3d/geometry/PointList.h"

class C3DEdge;
class CGeomInfo;
class C4x4Matrix;

// GenerateNormals mode bits.
enum _GENERATE_NORMALS_MODE : UINT {
    GENERATE_REBUILD_INVALID = 1,  // rebuild the normal faces that are invalid
    GENERATE_ONLY_WITH_NULLS = 2,  // act only when null normals exist
    GENERATE_SIZE_FOR_INVALID = 4, // a sizing hint; the working data here are flat arrays over the mesh
    GENERATE_FLAT = 8,             // one face normal per repaired face instead of smoothed ones
};

class CSpecNormalChannel : public CChannel {
    DECLARE_SERIAL(CSpecNormalChannel)
public:
    // Type 16 with that id (kNewID takes a new one), empty lists, flags 2, 4 and 16.
    explicit CSpecNormalChannel(UINT id = kNewID);

    C3DVectorList* GetNormalVectorList() const { return static_cast<C3DVectorList*>(GetPointList()); }
    CNormalFaceList* GetNormalFaceList() const { return static_cast<CNormalFaceList*>(GetFaceList()); }

    // Zero vectors become null (flag 16), the others unit length; normal faces (without bit
    // 1) whose corners are all null are emptied. 0 when that leaves no valid normal face:
    // the channel is then out of date (flag 1) and its owner removes it. Else 1.
    int Normalize();
    // When flag 1 or 4 is set: clears 4 and makes every computed vector (flag 32) the unit
    // sum of the normals of the valid faces that use it.
    void ComputeNormals(CGeomInfo* geometry);
    // 1 when the specified normals are split across the edge shared by the two faces or
    // along it inside either face, at that cosine threshold; also when exactly one normal
    // face is invalid (bit 2) or the edge is not an edge of both faces. A normal face with
    // bit 1 gives 0, and so does a channel whose faces no longer run parallel to the
    // geometry's (it is marked out of date).
    int IsNormalFrontier(CGeomInfo* geometry, float cosine, const C3DEdge& edge, int face1, int face2);
    // Sets point flag 128 on the mesh points (and the vectors) where the normals split at
    // that angle in radians: around a point and along the sides of each face. Clears 128 on
    // the vectors first, and on the mesh points when clearPoints is set.
    void InitNormalBreakFlag(CGeomInfo* geometry, float angle, int clearPoints);
    // Repairs invalid normal faces and null normals (_GENERATE_NORMALS_MODE), with normals
    // smoothed within the angle (radians) or flat ones.
    void GenerateNormals(CGeomInfo* geometry, UINT mode, float angle);

    // As for the face normals: identity 0, else the rotation part of the matrix, 1.
    int MatrixTransform(const C4x4Matrix& matrix) override;
    CChannel* Copy(UINT flags) const override;
    CChannel* InitFrom(UINT flags) const override;

    // Entries a and b of the vector list differ at threshold t: different entries, and one
    // null but not the other, or neither null and a dot product at most t - 0.000001.
    // Entries outside the list count as null.
    int AreNormalsDifferent(int a, int b, float cosine) const;

private:
    // The repair of GenerateNormals over the faces that need it: at most `extra` new vectors,
    // room made for `room` of them first.
    void repairFaces(CGeomInfo* geometry, UINT mode, float angle, long long extra, long long room);
    const C3DVector* vectorAt(int i) const;
    int isNullAt(int i) const;
};
