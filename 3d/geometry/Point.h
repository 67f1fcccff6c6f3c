#pragma once
// The base of every point-like value of the 3D library (mesh points, vectors, texture
// coordinates, colours, planar points): 32 bits of flags and a property bag made on demand.
// Point values live inline in the point lists, one fixed-size element per point, and are
// moved there by plain byte copies, so they hold nothing that points into themselves.
// C4DPoint is the untyped value of up to four floats that generic channel code works on.
#include "platform/core/WinTypes.h"

class CArchive;
class CCustomData;

// Point flag bits of the whole system.
enum _POINT_PROPERTIES : UINT {
    POINT_SELECTED = 1,
    POINT_BORDER = 2,            // ends an edge used by exactly one face
    POINT_INNER_EDGE = 4,        // ends an edge used by any other number of faces
    POINT_INVALID = 8,           // no valid face uses it; removed by CPointList::Clean
    POINT_NULL_VALUE = 16,       // channel value without meaning (null normal)
    POINT_UV_SEAM = 32,
    POINT_VC_FRONTIER = 64,
    POINT_NORMAL_BREAK = 128,
    POINT_OPTIMIZABLE = 0x100000 // the simplification may move or remove it
};

// Up to four float components; only the first `count` are meaningful. No bounds checks:
// counts above 4 are not allowed and the binary operators expect equal counts.
class C4DPoint {
public:
    C4DPoint() : m_count(0) {}
    C4DPoint(int n, int zero);
    C4DPoint(const C4DPoint& other);
    C4DPoint& operator=(const C4DPoint& other);

    void Init(int n);
    int GetCount() const { return m_count; }
    void SetCount(int n) { m_count = n; }
    float& operator[](int i) { return m_values[i]; }
    float operator[](int i) const { return m_values[i]; }

    C4DPoint& operator+=(const C4DPoint& other);
    C4DPoint& operator-=(const C4DPoint& other);
    C4DPoint& operator*=(const C4DPoint& other);
    C4DPoint& operator/=(const C4DPoint& other);
    C4DPoint& operator/=(float divisor);
    C4DPoint operator+(const C4DPoint& other) const;
    C4DPoint operator-(const C4DPoint& other) const;
    C4DPoint operator*(const C4DPoint& other) const;
    C4DPoint operator/(const C4DPoint& other) const;
    C4DPoint operator/(float divisor) const;

    // 1 when the counts differ or any meaningful value differs (a NaN differs from all).
    int operator!=(const C4DPoint& other) const;
    int operator==(const C4DPoint& other) const { return !(*this != other); }
    // Hash of the maps that merge identical channel values: the raw bit patterns of the
    // meaningful values added modulo 2^32, so +0.0 and -0.0 hash apart.
    operator unsigned int() const;

private:
    int m_count;
    float m_values[4];
};

class CPt {
public:
    CPt() = default;
    CPt(const CPt& other);
    virtual ~CPt();

    virtual void Serialize(CArchive& ar);
    virtual CPt& operator=(const C4DPoint& values) = 0;
    // Flags and property bag; derived classes add their values. A source without a bag
    // leaves the target's bag as it is.
    virtual CPt& operator=(const CPt& other);
    virtual void To4DPoint(C4DPoint& out) const = 0;

    void SetFlag(_POINT_PROPERTIES bits, int on) { SetFlags(static_cast<UINT>(bits), on); }
    void SetFlags(UINT bits, int on) { m_flags = on ? (m_flags | bits) : (m_flags & ~bits); }
    int IsFlagSet(UINT bits) const { return (m_flags & bits) == bits ? 1 : 0; }
    int IsOneFlagSet(int bits) const { return (m_flags & static_cast<UINT>(bits)) != 0 ? 1 : 0; }
    UINT GetFlags() const { return m_flags; }

    // The bag, made empty on the first request with create != 0; null otherwise.
    CCustomData* GetCustomData(int create);
    const CCustomData* GetCustomData() const { return m_pCustomData; }

protected:
    // Flags and a deep copy of the source's bag (when it has one): the shared part of
    // every assignment between points.
    void CopyBase(const CPt& other);

    CCustomData* m_pCustomData = nullptr;
    UINT m_flags = 0;
};

// Planar point: the corners of a face projected into its own plane.
class C2DPoint : public CPt {
public:
    C2DPoint() = default;
    C2DPoint(float px, float py) : x(px), y(py) {}
    C2DPoint(const C2DPoint& other) = default;
    C2DPoint& operator=(const C2DPoint& other);

    void Serialize(CArchive& ar) override;
    CPt& operator=(const C4DPoint& values) override;
    CPt& operator=(const CPt& other) override;
    void To4DPoint(C4DPoint& out) const override;

    // Bytes of one archived point: flags, x, y.
    static constexpr UINT kArchiveSize = 12;

    float x = 0.0f;
    float y = 0.0f;
};
