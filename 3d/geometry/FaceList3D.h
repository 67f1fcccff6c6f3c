#pragma once
// C3DFaceList: the face list of a geometry object, a CFaceList of C3DFace elements with a
// lazily built set of the material ids in use. This file holds its element hooks, typed
// accessors, assignment and the materials set; the list algorithms on 3D faces (material
// replacement, flipping with channels, welding, sorting, normal unification, coplanar
// merging, triangulation) join it with the channels.
#include "3d/geometry/Face3D.h"
#include "3d/geometry/FaceList.h"
#include "tools/foundation/HashMap.h"

class CGeomInfo;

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

    void resetMaterials();

    UINT m_materialsValid = 0;
    CHashTable<unsigned int> m_materials;
};
