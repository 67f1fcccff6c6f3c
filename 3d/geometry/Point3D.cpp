// Mesh points and direction vectors.
#include "3d/geometry/Point3D.h"

#include <cmath>

#include "3d/geometry/Plane.h"
#include "3d/geometry/Quaternion.h"
#include "platform/core/Archive.h"

namespace {

// The record of a point or vector: flags, x, y, z. A load reads it whole before anything
// changes, so that a short record leaves the value as it was.
void serializeRecord(CArchive& ar, UINT& flags, float& x, float& y, float& z) {
    if (ar.IsStoring()) {
        // The same field order as the load below; four fields of 4 bytes give the 16 of
        // kArchiveSize.
        ar << flags << x << y << z;
        return;
    }
    UINT f;
    float px, py, pz;
    ar >> f >> px >> py >> pz;
    flags = f;
    x = px;
    y = py;
    z = pz;
}

// Takes up to three components from another kind of point through its generic values,
// so that a source of an unexpected class is never read as the wrong layout.
void takeXYZ(const CPt& other, float& x, float& y, float& z) {
    // Starts with count 0, and a component beyond the source's count is left alone: a planar point
    // (5, 7) taken into (1, 2, 3) gives (5, 7, 3).
    C4DPoint values;
    other.To4DPoint(values);
    const int n = values.GetCount();
    if (n > 0) x = values[0];
    if (n > 1) y = values[1];
    if (n > 2) z = values[2];
}

}  // namespace

// ---------------------------------------------------------------- C3DPoint

C3DPoint& C3DPoint::operator=(const C3DPoint& other) {
    CopyBase(other);
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

void C3DPoint::Serialize(CArchive& ar) {
    serializeRecord(ar, m_flags, x, y, z);
}

CPt& C3DPoint::operator=(const C4DPoint& values) {
    // The count is not checked here, unlike in takeXYZ, so the source must hold three set values.
    x = values[0];
    y = values[1];
    z = values[2];
    return *this;
}

CPt& C3DPoint::operator=(const CPt& other) {
    CopyBase(other);
    takeXYZ(other, x, y, z);
    return *this;
}

void C3DPoint::To4DPoint(C4DPoint& out) const {
    out.SetCount(3);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The static type of the source picks the overload: a C3DVector comes here and changes coordinates
// only, while the same vector passed as a CPt also hands over its flags and bag through CopyBase.
C3DPoint& C3DPoint::operator=(const C3DVector& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

int C3DPoint::operator==(const C3DPoint& other) const {
    // Exact comparison without tolerance; flags and bag play no part, and a point with a NaN
    // coordinate is unequal even to itself.
    return x == other.x && y == other.y && z == other.z ? 1 : 0;
}

int C3DPoint::operator!=(const C3DPoint& other) const {
    return *this == other ? 0 : 1;
}

double C3DPoint::operator*(const C4DVector& plane) const {
    // A distance only when the plane's normal has unit length; positive on the side the normal
    // points to. Plane (0, 0, 1, -2) and point (0, 0, 5) give 3.
    return plane.a * x + plane.b * y + plane.c * z + plane.d;
}

// s is a double, so each product is formed in double and rounded once by the double constructor.
C3DPoint C3DPoint::operator*(double s) const { return C3DPoint(x * s, y * s, z * s); }
C3DPoint C3DPoint::operator/(double s) const { return C3DPoint(x / s, y / s, z / s); }

C3DPoint& C3DPoint::operator/=(double s) {
    // No zero check: the caller must rule out s == 0, or the coordinates become infinite or NaN.
    x = static_cast<float>(x / s);
    y = static_cast<float>(y / s);
    z = static_cast<float>(z / s);
    return *this;
}

double C3DPoint::Mult(const double& a, const double& b, const double& c) const {
    // The plane value without its d term.
    return a * x + b * y + c * z;
}

C3DPoint C3DPoint::operator+(const C3DVector& v) const { return C3DPoint(x + v.x, y + v.y, z + v.z); }
C3DPoint C3DPoint::operator-(const C3DVector& v) const { return C3DPoint(x - v.x, y - v.y, z - v.z); }
C3DPoint C3DPoint::operator+(const C3DPoint& q) const { return C3DPoint(x + q.x, y + q.y, z + q.z); }
C3DPoint C3DPoint::operator-(const C3DPoint& q) const { return C3DPoint(x - q.x, y - q.y, z - q.z); }

C3DPoint& C3DPoint::operator+=(const C3DPoint& q) {
    x += q.x;
    y += q.y;
    z += q.z;
    return *this;
}

// The components of v are doubles, so unlike the sums above these are formed in double and then
// rounded; d takes no part.
C3DPoint C3DPoint::operator+(const C4DVector& v) const { return C3DPoint(x + v.a, y + v.b, z + v.c); }

// ---------------------------------------------------------------- C3DVector

C3DVector::C3DVector(const CQuaternion& q) : x(q.x), y(q.y), z(q.z) {}

C3DVector& C3DVector::operator=(const C3DVector& other) {
    CopyBase(other);
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

void C3DVector::Serialize(CArchive& ar) {
    serializeRecord(ar, m_flags, x, y, z);
}

CPt& C3DVector::operator=(const C4DPoint& values) {
    x = values[0];
    y = values[1];
    z = values[2];
    return *this;
}

CPt& C3DVector::operator=(const CPt& other) {
    CopyBase(other);
    takeXYZ(other, x, y, z);
    return *this;
}

void C3DVector::To4DPoint(C4DPoint& out) const {
    out.SetCount(3);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void C3DVector::Init(double vx, double vy, double vz) {
    x = static_cast<float>(vx);
    y = static_cast<float>(vy);
    z = static_cast<float>(vz);
}

void C3DVector::InitFromPoints(const C3DPoint& a, const C3DPoint& b) {
    // Points from a to b; swapping the arguments reverses the direction. Flags and bag stay.
    x = b.x - a.x;
    y = b.y - a.y;
    z = b.z - a.z;
}

// A zero component becomes an infinity carrying the sign of that zero, so callers must be ready
// for it; (2, 4, 0.5) gives (0.5, 0.25, 2).
C3DVector C3DVector::Invert() const { return C3DVector(1.0 / x, 1.0 / y, 1.0 / z); }

int C3DVector::operator==(const C3DVector& w) const {
    return x == w.x && y == w.y && z == w.z ? 1 : 0;
}

C3DVector C3DVector::operator^(const C3DVector& w) const {
    // Right-handed: (1, 0, 0) ^ (0, 1, 0) is (0, 0, 1), and swapping the operands negates the
    // result.
    return C3DVector(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
}

double C3DVector::operator*(const C3DVector& w) const {
    // Stored in a float first, so the returned double carries single precision only.
    const float dot = x * w.x + y * w.y + z * w.z;
    return dot;
}

C3DVector C3DVector::operator+(const C3DVector& w) const { return C3DVector(x + w.x, y + w.y, z + w.z); }
C3DVector C3DVector::operator-(const C3DVector& w) const { return C3DVector(x - w.x, y - w.y, z - w.z); }

C3DVector& C3DVector::operator+=(const C3DVector& w) {
    x += w.x;
    y += w.y;
    z += w.z;
    return *this;
}

C3DVector C3DVector::operator-() const { return C3DVector(-x, -y, -z); }
C3DVector C3DVector::operator*(double s) const { return C3DVector(x * s, y * s, z * s); }
C3DVector C3DVector::operator/(double s) const { return C3DVector(x / s, y / s, z / s); }

C3DVector& C3DVector::operator/=(double s) {
    x = static_cast<float>(x / s);
    y = static_cast<float>(y / s);
    z = static_cast<float>(z / s);
    return *this;
}

double C3DVector::Length2() const {
    // Squares are summed in float, so components around 1e20 overflow to infinity and components
    // around 1e-30 vanish to 0.
    const float sum = x * x + y * y + z * z;
    return sum;
}

double C3DVector::Length() const {
    const float sum = x * x + y * y + z * z;
    return std::sqrt(sum);  // float overload: the length stays single precision
}

double C3DVector::NormalizedDot(const C3DVector& w) const {
    // The squared lengths are multiplied in double, which leaves room for two large floats and
    // needs one square root instead of two. For (3, 0, 0) and (1, 1, 0) the product is 9 * 2 = 18,
    // and 3 / sqrt(18) is about 0.707.
    const double product = Length2() * w.Length2();
    return product != 0.0 ? (*this * w) / std::sqrt(product) : 0.0;
}

void C3DVector::Normalize() {
    const double length = Length();
    // The test keeps a null vector from being divided by 0. It also leaves unchanged a vector so
    // short that its squares underflow to 0. Otherwise (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8).
    if (length != 0.0) *this /= length;
}
