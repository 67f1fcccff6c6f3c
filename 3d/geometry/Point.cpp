// Point base, planar points and the untyped four-component value.
#include "3d/geometry/Point.h"

#include <cstring>

#include "platform/core/Archive.h"
#include "tools/foundation/CustomData.h"

// ---------------------------------------------------------------- C4DPoint

C4DPoint::C4DPoint(int n, int zero) : m_count(n) {
    // With zero == 0 the values stay unset, so the caller must write the first n before reading
    // them.
    if (zero) {
        for (int i = 0; i < n; ++i) m_values[i] = 0.0f;
    }
}

C4DPoint::C4DPoint(const C4DPoint& other) : m_count(other.m_count) {
    for (int i = 0; i < m_count; ++i) m_values[i] = other.m_values[i];
}

C4DPoint& C4DPoint::operator=(const C4DPoint& other) {
    m_count = other.m_count;
    for (int i = 0; i < m_count; ++i) m_values[i] = other.m_values[i];
    return *this;
}

void C4DPoint::Init(int n) {
    m_count = n;
    for (int i = 0; i < n; ++i) m_values[i] = 0.0f;
}

C4DPoint& C4DPoint::operator+=(const C4DPoint& other) {
    // The loop follows this value's count, not the other's; a shorter operand would feed in values
    // it never set. The other compound operators work the same way.
    for (int i = 0; i < m_count; ++i) m_values[i] += other.m_values[i];
    return *this;
}

C4DPoint& C4DPoint::operator-=(const C4DPoint& other) {
    for (int i = 0; i < m_count; ++i) m_values[i] -= other.m_values[i];
    return *this;
}

C4DPoint& C4DPoint::operator*=(const C4DPoint& other) {
    for (int i = 0; i < m_count; ++i) m_values[i] *= other.m_values[i];
    return *this;
}

C4DPoint& C4DPoint::operator/=(const C4DPoint& other) {
    for (int i = 0; i < m_count; ++i) m_values[i] /= other.m_values[i];
    return *this;
}

C4DPoint& C4DPoint::operator/=(float divisor) {
    for (int i = 0; i < m_count; ++i) m_values[i] /= divisor;
    return *this;
}

// Each binary operator copies the left operand and applies its compound form, so the result takes
// the left operand's count.
C4DPoint C4DPoint::operator+(const C4DPoint& other) const { C4DPoint r(*this); return r += other; }
C4DPoint C4DPoint::operator-(const C4DPoint& other) const { C4DPoint r(*this); return r -= other; }
C4DPoint C4DPoint::operator*(const C4DPoint& other) const { C4DPoint r(*this); return r *= other; }
C4DPoint C4DPoint::operator/(const C4DPoint& other) const { C4DPoint r(*this); return r /= other; }
C4DPoint C4DPoint::operator/(float divisor) const { C4DPoint r(*this); return r /= divisor; }

int C4DPoint::operator!=(const C4DPoint& other) const {
    if (m_count != other.m_count) return 1;
    for (int i = 0; i < m_count; ++i) {
        if (!(m_values[i] == other.m_values[i])) return 1;
    }
    return 0;
}

C4DPoint::operator unsigned int() const {
    unsigned int hash = 0;
    for (int i = 0; i < m_count; ++i) {
        unsigned int bits;
        std::memcpy(&bits, &m_values[i], sizeof bits);
        // Addition ignores order, so (1, 2) and (2, 1) share a hash: 0x3F800000 + 0x40000000 =
        // 0x7F800000 either way. A map must still compare the values with operator==.
        hash += bits;
    }
    return hash;
}

// ---------------------------------------------------------------- CPt

CPt::CPt(const CPt& other) : m_flags(other.m_flags) {
    // Each point owns its bag and deletes it in the destructor, so the copy needs a bag of its
    // own; sharing the pointer would delete it twice.
    if (other.m_pCustomData) m_pCustomData = new CCustomData(*other.m_pCustomData);
}

CPt::~CPt() {
    delete m_pCustomData;
}

void CPt::Serialize(CArchive& ar) {
    // Only the flags are archived here; the property bag is not part of the record.
    if (ar.IsStoring())
        ar << m_flags;
    else
        ar >> m_flags;
}

void CPt::CopyBase(const CPt& other) {
    // Self-assignment stops here, before the bag would be assigned to itself.
    if (this == &other) return;
    m_flags = other.m_flags;
    // Contents are assigned into this point's own bag, made first if it has none, so a pointer
    // obtained earlier from GetCustomData stays valid.
    if (other.m_pCustomData) *GetCustomData(1) = *other.m_pCustomData;
}

CPt& CPt::operator=(const CPt& other) {
    CopyBase(other);
    return *this;
}

CCustomData* CPt::GetCustomData(int create) {
    // The point keeps ownership of the returned bag, so callers must not delete it.
    if (!m_pCustomData && create) m_pCustomData = new CCustomData;
    return m_pCustomData;
}

// ---------------------------------------------------------------- C2DPoint

C2DPoint& C2DPoint::operator=(const C2DPoint& other) {
    CopyBase(other);
    x = other.x;
    y = other.y;
    return *this;
}

void C2DPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The order must match the load below; 4 bytes each for flags, x and y make up
        // kArchiveSize.
        ar << m_flags << x << y;
        return;
    }
    // Read whole before anything changes, so that a short record leaves the point as it was.
    UINT flags;
    float px, py;
    ar >> flags >> px >> py;
    m_flags = flags;
    x = px;
    y = py;
}

CPt& C2DPoint::operator=(const C4DPoint& values) {
    // Reads two values without checking the count, so the source must have both set. Flags and bag
    // stay as they are.
    x = values[0];
    y = values[1];
    return *this;
}

CPt& C2DPoint::operator=(const CPt& other) {
    // The source is expected to be a planar point; any other kind hands over what it
    // has through its generic values instead of being read as the wrong class.
    CopyBase(other);
    C4DPoint values;
    other.To4DPoint(values);
    // A component the source lacks keeps its present value: a source with one value changes x and
    // leaves y.
    if (values.GetCount() > 0) x = values[0];
    if (values.GetCount() > 1) y = values[1];
    return *this;
}

void C2DPoint::To4DPoint(C4DPoint& out) const {
    // SetCount clears nothing, so both values have to be written after it.
    out.SetCount(2);
    out[0] = x;
    out[1] = y;
}
