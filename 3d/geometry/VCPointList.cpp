// Colour points: their record and generic values; the colour point list's element hooks.
#include "3d/geometry/VCPointList.h"

#include <cmath>
#include <cstdint>

#include "3d/geometry/ElementHooks.h"
#include "platform/core/Archive.h"

IMPLEMENT_SERIAL(CVCPointList, CPointList, 1)

namespace {

// Truncated toward zero, low byte kept; a value out of the 64-bit range (or not a
// number) has no such byte and gives 0 rather than an undefined conversion.
BYTE lowByteOf(float value) {
    if (!(std::fabs(value) < 9.0e18f)) return 0;
    return static_cast<BYTE>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) & 0xFFu);
}

}  // namespace

void CVCPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_flags;
        m_color.Serialize(ar);
        return;
    }
    // Read whole before anything changes, so that a short record leaves the point as it was.
    UINT flags;
    ar >> flags;
    CRGBColor color;
    color.Serialize(ar);
    m_flags = flags;
    m_color = color;
}

CPt& CVCPoint::operator=(const C4DPoint& values) {
    for (int i = 0; i < 4; ++i) m_color[i] = lowByteOf(values[i]);
    return *this;
}

CPt& CVCPoint::operator=(const CPt& other) {
    CopyBase(other);
    if (const CVCPoint* colour = dynamic_cast<const CVCPoint*>(&other)) {
        m_color = colour->m_color;
        return *this;
    }
    C4DPoint values;
    other.To4DPoint(values);
    for (int i = 0; i < values.GetCount() && i < 4; ++i) m_color[i] = lowByteOf(values[i]);
    return *this;
}

CVCPoint& CVCPoint::operator=(const CVCPoint& other) {
    CopyBase(other);
    m_color = other.m_color;
    return *this;
}

void CVCPoint::To4DPoint(C4DPoint& out) const {
    out.SetCount(4);
    for (int i = 0; i < 4; ++i) out[i] = float(m_color[i]);
}

CVCPointList::CVCPointList(int elementSize) : CPointList(elementSize) {}
CVCPointList::~CVCPointList() { RemoveAll(); }

void CVCPointList::ConstructElement(void* element) { ConstructElementAs<CVCPoint>(element); }
void CVCPointList::DestructElement(void* element) { DestructElementAs<CVCPoint>(element); }
void CVCPointList::CopyElement(void* target, const void* source) { CopyElementAs<CVCPoint>(target, source); }
void CVCPointList::SerializeElement(CArchive& ar, void* element) { SerializeElementAs<CVCPoint>(ar, element); }
