#pragma once
// C3DFaceList: the face list of a geometry object, a CFaceList of C3DFace elements with a
// lazily built set of the material ids in use, and the list operations on 3D faces that
// keep the object's channels in step: material replacement, flipping one face, corner
// overwrites, the bounding box of the used points, point replacement when welding, sorting
// by material (FaceList3D.cpp); cleaning (FaceListClean.cpp); normal unification
// (NormalUnification.cpp), coplanar merging (CoplanarMerge.cpp) and triangulation
// (FaceListTriangulate.cpp).
//
// The operations read the point list and channel sets of a CGeomInfo; the face list they
// work on is this list, which is the bundle's source face list.
#include "3d/geometry/Face3D.h"
#include "3d/geometry/FaceList.h"
#include "platform/core/Collections.h"
#include "tools/foundation/HashMap.h"

class CGeomInfo;
class CIntArrayID;

class C3DFaceList : public CFaceList {
    DECLARE_SERIAL(C3DFaceList)
public:
    explicit C3DFaceList(int elementSize = int(sizeof(C3DFace)));
    ~C3DFaceList() override;

    C3DFace* GetFirst() { return static_cast<C3DFace*>(CFaceList::GetFirst()); }
    C3DFace* GetNext(const CFace* face) { return static_cast<C3DFace*>(CFaceList::GetNext(face)); }
    C3DFace* ElementAt(int i) { return static_cast<C3DFace*>(CFaceList::ElementAt(i)); }
    const C3DFace* ElementAt(int i) const { return static_cast<const C3DFace*>(CFaceList::ElementAt(i)); }
    C3DFace* operator[](int i) { return ElementAt(i); }
    const C3DFace* operator[](int i) const { return ElementAt(i); }

    // Materials set reset, then the list emptied.
    void RemoveAll() override;
    // The face-list assignment, then the other's materials set; itself changes nothing.
    C3DFaceList& operator=(const C3DFaceList& other);
    CFaceList& operator=(const CFaceList& other) override;

    // The distinct material ids of all faces (valid or not), rebuilt now.
    void CreateMaterialsHash();
    void DeleteMaterialsHash();
    // UpdateList first, then the set (built when not valid); owned by the list.
    CHashTable<unsigned int>* GetMaterialsHash(CGeomInfo* geometry);
    int IsMaterialsHashValid() const { return int(m_materialsValid); }

    // ---- list operations (FaceList3D.cpp)
    // Every face (valid or not) of material old gets new; 1 and the materials set reset and
    // list flag 1 when one did, else 0 and nothing changes.
    int ReplaceMaterial(UINT oldID, UINT newID);
    // Reverses one valid face and its face in every channel of the source channel set
    // (channel faces with flags & 3 stay). Flags and graphs are not touched.
    void Flip(CGeomInfo* geometry, int face);
    // Corner first + k gets indices[k] where the face has that corner; the array's size, or
    // 0 for a face outside the list. Channels are not touched.
    int CopyIndexes(CGeomInfo* geometry, int face, int first, const CArray<int, int>& indices);
    // Box of the corner points of the faces with flags & 7 = 0, from the source point list;
    // 1 when a face counted, else 0 with both corners at the origin.
    int GetBoundingBox(CGeomInfo* geometry, C3DPoint& min, C3DPoint& max);
    // Welding: each old point (skipping those with point flags 8, 32, 64 or 128) gets point
    // flag 8 and is replaced by the new point in every valid face around it; the texture,
    // colour and specified-normal channel faces lose the same corners or become invalid
    // with their face. The number of points processed; 0 for a null array.
    int ReplaceIndex(CGeomInfo* geometry, int newPoint, int* oldPoints, UINT count);
    // The face indices ordered by material id (faces of one material in index order); null
    // for an empty list. The caller frees the array with delete[].
    int* SortByMaterial();

    // ---- cleaning (FaceListClean.cpp)
    // Full cleaning: degenerate and invalid faces removed, the points no face uses removed
    // and the corners renumbered, every channel brought into line. 1 when faces or points
    // were removed (the caller then marks its lists and boxes), else 0.
    int Clean(CGeomInfo* geometry);
    // Removes the faces with flag 1 (after repairing repeated corners when repairCorners is
    // set); the face map, when given, receives old index -> new index of every survivor.
    // 1 when faces were removed or the list emptied, 0 when every face survived (map empty).
    int Clean(CGeomInfo* geometry, int repairCorners, CIntMap* faceMap);

    // ---- whole-list algorithms
    // Consistent winding and outward-facing pieces; `reversed` gets the faces whose winding
    // changed. 1 when there is one (NormalUnification.cpp).
    int UnifyNormals(CGeomInfo* geometry, CIntArrayID& reversed);
    // Patches of adjacent, same-material faces within the angle tolerance (radians) become
    // one polygon each, in the destination face list and channel sets of the bundle. The
    // destination face count, or -1 when the user cancelled (CoplanarMerge.cpp).
    int MergeCoplanarFaces(CGeomInfo* geometry, float tolerance);
    // The selected faces split into triangles, every other face copied, into the
    // destination face list and channel face lists of the bundle; the destination face
    // count (FaceListTriangulate.cpp).
    int Triangulate(CGeomInfo* geometry, _FACE_PROPERTIES bits, int selection);

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    // Flags, bag (when the source has one) and material id; never the corner indices.
    void CopyElement(void* destination, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

protected:
    // Refreshes a valid materials set when the faces changed, then the graphs.
    int UpdateList(CGeomInfo* geometry) override;
    // A 3D face record: flags and material id.
    UINT GetMinimumRecordSize() const override { return 8; }

    // Marks degenerate faces (and their texture, colour and specified-normal channel faces)
    // with flag 1 and removes repeated corners from longer faces.
    void CleanPointsIndex(CGeomInfo* geometry);

    void resetMaterials();

    UINT m_materialsValid = 0;
    CHashTable<unsigned int> m_materials;
};
