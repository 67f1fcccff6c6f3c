#pragma once
// Faces of a vertex-colour channel (CVCFace) and their list. Face i runs parallel to
// geometry face i; its corner k holds the index of the colour point that corner k of the
// geometry face uses. A channel face marks itself invalid with bit 2.
#include "3d/geometry/Face.h"
#include "3d/geometry/FaceList.h"

class CArchive;
class CGeomInfo;

class CVCFace : public CFace {
public:
    CVCFace() = default;
    CVCFace(const CVCFace& other) = default;
    ~CVCFace() override = default;
    // Flags and bag; never the corner indices.
    CFace& operator=(const CFace& other) override;
    CVCFace& operator=(const CVCFace& other);
    // Mean of the corners' colours (red, green, blue, alpha as floats), from the source
    // colour point list of the geometry (GetSrcVCPointList); count 4. Corners outside the
    // list are left out of the sum; a face without corners gives 0/0.
    void GetCenter(const CGeomInfo& geometry, C4DPoint& center) const override;
};

class CVCFaceList : public CFaceList {
    DECLARE_SERIAL(CVCFaceList)
public:
    explicit CVCFaceList(int elementSize = int(sizeof(CVCFace)));
    ~CVCFaceList() override;

    CVCFace* GetFirst() { return static_cast<CVCFace*>(CFaceList::GetFirst()); }
    CVCFace* GetNext(const CFace* face) { return static_cast<CVCFace*>(CFaceList::GetNext(face)); }
    CVCFace* ElementAt(int i) { return static_cast<CVCFace*>(CFaceList::ElementAt(i)); }
    const CVCFace* ElementAt(int i) const { return static_cast<const CVCFace*>(CFaceList::ElementAt(i)); }
    CVCFace* operator[](int i) { return ElementAt(i); }
    const CVCFace* operator[](int i) const { return ElementAt(i); }
    using CFaceList::operator=;

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    // Flags and bag; the corners travel with the list's index store.
    void CopyElement(void* destination, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;
};
