// Texture points: their record, generic values, hash and planar coordinates; the texture
// point list's element hooks.
#include "3d/geometry/UVWPointList.h"

#include <cmath>
#include <cstdint>

#include "3d/geometry/ElementHooks.h"
#include "3d/geometry/Point3D.h"
#include "platform/core/Archive.h"

IMPLEMENT_SERIAL(CUVWPointList, CPointList, 1)

// ---------------------------------------------------------------- CUVWPoint

void CUVWPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_flags << u << v << w;
        return;
    }
    // Read whole before anything changes, so that a short record leaves the point as it was.
    UINT flags;
    float pu, pv, pw;
    ar >> flags >> pu >> pv >> pw;
    m_flags = flags;
    SetUV(pu, pv, pw);
}

CPt& CUVWPoint::operator=(const C4DPoint& values) {
    u = values[0];
    v = values[1];
    w = values[2];
    return *this;
}

CPt& CUVWPoint::operator=(const CPt& other) {
    CopyBase(other);
    // Another kind of point hands over what it has through its generic values.
    C4DPoint values;
    other.To4DPoint(values);
    const int n = values.GetCount();
    if (n > 0) u = values[0];
    if (n > 1) v = values[1];
    if (n > 2) w = values[2];
    return *this;
}

CUVWPoint& CUVWPoint::operator=(const CUVWPoint& other) {
    CopyBase(other);
    SetUV(other.u, other.v, other.w);
    return *this;
}

void CUVWPoint::To4DPoint(C4DPoint& out) const {
    out.SetCount(3);
    out[0] = u;
    out[1] = v;
    out[2] = w;
}

CUVWPoint::operator unsigned int() const {
    const float sum = (v + u) + w;
    // Out of the 64-bit range (or not a number) the conversion would be undefined.
    if (!(std::fabs(sum) < 9.0e18f)) return 0;
    return static_cast<unsigned int>(static_cast<std::int64_t>(sum));
}

void CUVWPoint::GetUVCoordinate(float& s, float& t) const {
    if (u == 0.0f) {
        s = v;
        t = w;
    } else if (v == 0.0f) {
        s = u;
        t = w;
    } else {
        s = u;
        t = v;
    }
}

double CUVWPoint::Distance(const CUVWPoint& p, const CUVWPoint& q) {
    return C3DVector(q.u - p.u, q.v - p.v, q.w - p.w).Length();
}

// ---------------------------------------------------------------- CUVWPointList

CUVWPointList::CUVWPointList(int elementSize) : CPointList(elementSize) {}
CUVWPointList::~CUVWPointList() { RemoveAll(); }

void CUVWPointList::ConstructElement(void* element) { ConstructElementAs<CUVWPoint>(element); }
void CUVWPointList::DestructElement(void* element) { DestructElementAs<CUVWPoint>(element); }
void CUVWPointList::CopyElement(void* target, const void* source) { CopyElementAs<CUVWPoint>(target, source); }
void CUVWPointList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<CUVWPoint>(ar, element); }
