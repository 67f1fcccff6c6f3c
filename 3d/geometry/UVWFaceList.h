#pragma once
// Faces of a texture-coordinate channel (CUVWFace) and their list. Face i runs parallel to
// geometry face i; its corner k holds the index of the texture point that corner k of the
// geometry face uses. A channel face marks itself invalid with bit 2.
#include "3d/geometry/Face.h"
#include "3d/geometry/FaceList.h"

class CArchive;
class CGeomInfo;

class CUVWFace : public CFace {
public:
    CUVWFace() = default;
    CUVWFace(const CUVWFace& other) = default;
    ~CUVWFace() override = default;
    // Flags and bag; never the corner indices.
    CFace& operator=(const CFace& other) override;
    CUVWFace& operator=(const CUVWFace& other);
    // Mean of the texture points of the corners, from the source texture point list of the
    // geometry (GetSrcUVWPointList); count 3. Corners outside the list are left out of the
    // sum; a face without corners gives 0/0.
    void GetCenter(const CGeomInfo& geometry, C4DPoint& center) const override;
};

class CUVWFaceList : public CFaceList {
    DECLARE_SERIAL(CUVWFaceList)
public:
    explicit CUVWFaceList(int elementSize = int(sizeof(CUVWFace)));
    ~CUVWFaceList() override;

    CUVWFace* GetFirst() { return static_cast<CUVWFace*>(CFaceList::GetFirst()); }
    CUVWFace* GetNext(const CFace* face) { return static_cast<CUVWFace*>(CFaceList::GetNext(face)); }
    CUVWFace* ElementAt(int i) { return static_cast<CUVWFace*>(CFaceList::ElementAt(i)); }
    const CUVWFace* ElementAt(int i) const { return static_cast<const CUVWFace*>(CFaceList::ElementAt(i)); }
    CUVWFace* operator[](int i) { return ElementAt(i); }
    const CUVWFace* operator[](int i) const { return ElementAt(i); }
    using CFaceList::operator=;

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    // Flags and bag; the corners travel with the list's index store.
    void CopyElement(void* destination, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;
};
