#pragma once
// CExtPointList: the point list of the engine, a C3DPointList whose elements are
// C3DExtPoint (a point with its quadric). Element copies carry the quadric; archives hold
// exactly what a C3DPointList holds (flags and coordinates), so a loaded list has cleared
// quadrics. Serializable as "CExtPointList", schema 1, registered when the library loads.
#include "3d/geometry/PointList.h"
#include "engine/simplify/ExtPoint.h"

class CExtPointList : public C3DPointList {
    DECLARE_SERIAL(CExtPointList)
public:
    CExtPointList();
    ~CExtPointList() override;

    using C3DPointList::operator=;
    // Every point with its quadric, then the list flags.
    CExtPointList& operator=(const CExtPointList& other) {
        CPointList::operator=(other);
        return *this;
    }

    // Typed access; null when i is not below the count.
    C3DExtPoint* ElementAt(int i) { return static_cast<C3DExtPoint*>(CPointList::ElementAt(i)); }
    const C3DExtPoint* ElementAt(int i) const {
        return static_cast<const C3DExtPoint*>(CElementArray::ElementAt(i));
    }
    C3DExtPoint* operator[](int i) { return ElementAt(i); }
    const C3DExtPoint* operator[](int i) const { return ElementAt(i); }
    // The start of the storage and the element after p; callers bound the walk by the count.
    C3DExtPoint* GetFirst() { return static_cast<C3DExtPoint*>(CPointList::GetFirst()); }
    C3DExtPoint* GetNext(C3DExtPoint* p) { return static_cast<C3DExtPoint*>(CElementArray::GetNext(p)); }

    // A point at (0, 0, 0) with a cleared quadric.
    void ConstructElement(void* element) override;
    // C3DPoint's assignment (flags, bag, coordinates), then the quadric.
    void CopyElement(void* target, const void* source) override;

    // The element size archives hold for this list: what one point with its quadric took in
    // the layout the files were first written with (the 40 bytes of a point, then the
    // quadric's table pointer and ten doubles).
    static constexpr UINT kStoredElementSize = 128;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
};
