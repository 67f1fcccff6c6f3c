#pragma once
// Faces of the normal channels (CNormalFace) and their list. Face i runs parallel to
// geometry face i; its corner k holds the index of the normal vector that corner k of the
// geometry face uses, in the channel's C3DVectorList. A normal face marks itself invalid
// with bit 2, as every channel face does.
#include "3d/geometry/Face.h"
#include "3d/geometry/FaceList.h"

class CArchive;
class CGeomInfo;

class CNormalFace : public CFace {
public:
    CNormalFace() = default;
    CNormalFace(const CNormalFace& other) = default;
    ~CNormalFace() override = default;
    // Flags and bag; never the corner indices.
    CFace& operator=(const CFace& other) override;
    CNormalFace& operator=(const CNormalFace& other);
    // Mean of the vectors of the corners, from the source normal list of the geometry
    // (GetSrcNormalPointList); count 3. Corners outside the list are left out of the sum;
    // a face without corners gives 0/0.
    void GetCenter(const CGeomInfo& geometry, C4DPoint& center) const override;
};

class CNormalFaceList : public CFaceList {
    DECLARE_SERIAL(CNormalFaceList)
public:
    explicit CNormalFaceList(int elementSize = int(sizeof(CNormalFace)));
    ~CNormalFaceList() override;

    CNormalFace* GetFirst() { return static_cast<CNormalFace*>(CFaceList::GetFirst()); }
    CNormalFace* GetNext(const CFace* face) { return static_cast<CNormalFace*>(CFaceList::GetNext(face)); }
    CNormalFace* ElementAt(int i) { return static_cast<CNormalFace*>(CFaceList::ElementAt(i)); }
    const CNormalFace* ElementAt(int i) const { return static_cast<const CNormalFace*>(CFaceList::ElementAt(i)); }
    CNormalFace* operator[](int i) { return ElementAt(i); }
    const CNormalFace* operator[](int i) const { return ElementAt(i); }
    using CFaceList::operator=;

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    // Flags and bag; the corners travel with the list's index store.
    void CopyElement(void* destination, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;
};
