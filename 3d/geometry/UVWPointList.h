#pragma once
// Texture points (CUVWPoint: u, v, w behind the point base) and their list, the value list
// of every texture-coordinate channel. A texture point may be shared by several face
// corners; the faces of the channel index it.
#include "3d/geometry/Point.h"
#include "3d/geometry/PointList.h"

class CArchive;

class CUVWPoint : public CPt {
public:
    CUVWPoint() = default;
    CUVWPoint(float pu, float pv, float pw) : u(pu), v(pv), w(pw) {}
    // Flags, a copy of the bag, u, v, w.
    CUVWPoint(const CUVWPoint& other) : CPt(other), u(other.u), v(other.v), w(other.w) {}
    ~CUVWPoint() override = default;

    // Flags uint32, then u, v, w as float32.
    void Serialize(CArchive& ar) override;
    // Values 0 to 2.
    CPt& operator=(const C4DPoint& values) override;
    // Flags, bag and the coordinates (of another kind of point: its generic values).
    CPt& operator=(const CPt& other) override;
    void To4DPoint(C4DPoint& out) const override;
    virtual CUVWPoint& operator=(const CUVWPoint& other);

    void SetUV(float pu, float pv, float pw) {
        u = pu;
        v = pv;
        w = pw;
    }
    // 0 u, 1 v, 2 w; unchecked.
    float& operator[](int i) { return (&u)[i]; }
    float operator[](int i) const { return (&u)[i]; }
    float* ValPtr() { return &u; }
    const float* ValPtr() const { return &u; }

    // Exact comparison of u, v and w.
    int operator==(const CUVWPoint& other) const { return u == other.u && v == other.v && w == other.w ? 1 : 0; }
    int operator!=(const CUVWPoint& other) const { return !(*this == other); }
    // Hash of the maps that merge equal texture points: (v + u) + w in single precision,
    // truncated toward zero, low 32 bits.
    operator unsigned int() const;
    // The two coordinates of a planar mapping: (v, w) when u is 0, else (u, w) when v is 0,
    // else (u, v).
    void GetUVCoordinate(float& s, float& t) const;
    // Length of the difference of the two points over (u, v, w), in single precision.
    static double Distance(const CUVWPoint& p, const CUVWPoint& q);

    // Bytes of one archived point: flags, u, v, w.
    static constexpr UINT kArchiveSize = 16;

    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
};

class CUVWPointList : public CPointList {
    DECLARE_SERIAL(CUVWPointList)
public:
    explicit CUVWPointList(int elementSize = sizeof(CUVWPoint));
    ~CUVWPointList() override;
    using CPointList::operator=;
    CUVWPointList& operator=(const CUVWPointList& other) {
        CPointList::operator=(other);
        return *this;
    }

    CUVWPoint* GetFirst() { return static_cast<CUVWPoint*>(CPointList::GetFirst()); }
    CUVWPoint* GetNext(CUVWPoint* p) { return static_cast<CUVWPoint*>(CElementArray::GetNext(p)); }
    CUVWPoint* ElementAt(int i) { return static_cast<CUVWPoint*>(CPointList::ElementAt(i)); }
    const CUVWPoint* ElementAt(int i) const { return static_cast<const CUVWPoint*>(CElementArray::ElementAt(i)); }
    CUVWPoint* operator[](int i) { return ElementAt(i); }
    const CUVWPoint* operator[](int i) const { return ElementAt(i); }

    void ConstructElement(void* element) override;
    void DestructElement(void* element) override;
    void CopyElement(void* target, const void* source) override;
    void SerializeElement(CArchive& ar, void* element) override;

    static constexpr UINT kStoredElementSize = 40;

protected:
    UINT GetStoredElementSize() const override { return kStoredElementSize; }
    UINT GetMinimumRecordSize() const override { return CUVWPoint::kArchiveSize; }
};
