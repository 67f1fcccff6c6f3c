// Quaternions: Hamilton products, conversions and spherical interpolation.
#include "3d/geometry/Quaternion.h"

#include <cmath>

#include "3d/geometry/Matrix.h"

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

}  // namespace

// GetHPBAngles inverts exactly this product, in which y·z + x·w comes to sin(p)/2; changing the
// order of the factors means deriving its formulas again.
CQuaternion::CQuaternion(double h, double p, double b) {
    const CQuaternion bank(C3DVector(0.0f, 0.0f, 1.0f), static_cast<float>(b));
    const CQuaternion pitch(C3DVector(1.0f, 0.0f, 0.0f), static_cast<float>(p));
    const CQuaternion heading(C3DVector(0.0f, 1.0f, 0.0f), static_cast<float>(h));
    *this = bank * pitch * heading;
}

CQuaternion& CQuaternion::operator=(const C3DVector& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    w = 0.0f;
    return *this;
}

CQuaternion& CQuaternion::operator=(const C4x4Matrix& matrix) {
    const float* m = matrix.m;
    const float trace = m[0] + m[5] + m[10];
    // For a rotation matrix trace + 1 is 4w², so s starts as 2w and then becomes 1/(4w), the
    // factor that turns off-diagonal differences into x, y and z. The identity has trace 3: s = 2,
    // w = 1 and the rest 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        s = 0.5f / s;
        x = (m[6] - m[9]) * s;
        y = (m[8] - m[2]) * s;
        z = (m[1] - m[4]) * s;
        return *this;
    }
    static const int next[3] = {1, 2, 0};
    // With w small, dividing by it would lose precision, so the largest diagonal element picks the
    // largest vector component as divisor. A half turn about x has diagonal (1, -1, -1): i = 0, s
    // = 2, q[0] = 1, w = 0.
    int i = 0;
    if (m[5] > m[0]) i = 1;
    if (m[10] > m[5 * i]) i = 2;
    // The cyclic order i, j, k keeps the sign of w right for each choice of i.
    const int j = next[i];
    const int k = next[j];
    float s = std::sqrt(m[5 * i] - (m[5 * j] + m[5 * k]) + 1.0f);
    float q[3];
    q[i] = s / 2.0f;
    s = s != 0.0f ? 0.5f / s : 0.0f;
    q[j] = (m[4 * i + j] + m[4 * j + i]) * s;
    q[k] = (m[4 * k + i] + m[4 * i + k]) * s;
    w = (m[4 * j + k] - m[4 * k + j]) * s;
    x = q[0];
    y = q[1];
    z = q[2];
    return *this;
}

// The axis length scales only the vector part, so the result is a unit quaternion only for a unit
// axis.
void CQuaternion::SetAxisAngle(const C3DVector& axis, double angle) {
    const double s = std::sin(angle / 2.0);
    x = static_cast<float>(axis.x * s);
    y = static_cast<float>(axis.y * s);
    z = static_cast<float>(axis.z * s);
    w = static_cast<float>(std::cos(angle / 2.0));
}

CQuaternion CQuaternion::operator*(double s) const {
    return CQuaternion(static_cast<float>(x * s), static_cast<float>(y * s), static_cast<float>(z * s),
                       static_cast<float>(w * s));
}

CQuaternion CQuaternion::operator/(double s) const {
    return CQuaternion(static_cast<float>(x / s), static_cast<float>(y / s), static_cast<float>(z / s),
                       static_cast<float>(w / s));
}

CQuaternion CQuaternion::operator+(const CQuaternion& b) const {
    return CQuaternion(x + b.x, y + b.y, z + b.z, w + b.w);
}

CQuaternion CQuaternion::operator*(const CQuaternion& b) const {
    return CQuaternion(w * b.x + x * b.w + y * b.z - z * b.y,
                       w * b.y - x * b.z + y * b.w + z * b.x,
                       w * b.z + x * b.y - y * b.x + z * b.w,
                       w * b.w - x * b.x - y * b.y - z * b.z);
}

CQuaternion& CQuaternion::operator*=(const CQuaternion& b) {
    *this = *this * b;
    return *this;
}

// Multiplies on the left, whereas operator*= multiplies on the right; the two differ because the
// product does not commute.
void CQuaternion::Rotate(const CQuaternion& r) {
    *this = r * *this;
}

void CQuaternion::Rotate(const C3DVector& axis, double angle) {
    CQuaternion r;
    r.SetAxisAngle(axis, angle);
    Rotate(r);
}

CQuaternion CQuaternion::Slerp(const CQuaternion& a, const CQuaternion& b, float t) {
    const float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const double absCosine = std::fabs(cosine);
    double k0, k1;
    // Also keeps acos within its domain when rounding lifts the cosine above 1, and avoids
    // dividing by a sine near 0. The linear blend is not normalised afterwards.
    if (1.0 - absCosine > 1e-6) {
        const double theta = std::acos(absCosine);
        const double sine = std::sin(theta);
        k0 = std::sin((1.0 - t) * theta) / sine;
        k1 = std::sin(t * theta) / sine;
    } else {
        k0 = 1.0 - t;
        k1 = t;
    }
    // b and -b are the same rotation; negating b's weight takes the shorter arc, so at t = 1 the
    // result is -b.
    if (cosine < 0.0f) k1 = -k1;
    return CQuaternion(static_cast<float>(k0 * a.x + k1 * b.x), static_cast<float>(k0 * a.y + k1 * b.y),
                       static_cast<float>(k0 * a.z + k1 * b.z), static_cast<float>(k0 * a.w + k1 * b.w));
}

// Expects a unit quaternion, since acos needs w within -1..1. The angle lies in 0..2π.
int CQuaternion::GetAxisAngle(C3DVector& axis, double& angle) const {
    const double half = std::acos(static_cast<double>(w));
    const double s = std::sin(half);
    if (s == 0.0) {
        axis.Init(1.0f, 0.0f, 0.0f);
        angle = half;
        return 0;
    }
    axis.Init(x / s, y / s, z / s);
    angle = 2.0 * half;
    // For w = -1 the computed sine is tiny but not 0, so the test above misses it; the zero vector
    // part is caught here.
    return axis.IsNull() ? 0 : 1;
}

// The identity has no axis and therefore gives 0.
int CQuaternion::IsValid() const {
    C3DVector axis;
    double angle;
    return GetAxisAngle(axis, angle);
}

void CQuaternion::GetHPBAngles(double& h, double& p, double& b) const {
    const double qx = x, qy = y, qz = z, qw = w;
    const double sx = qx * qx, sy = qy * qy, sz = qz * qz, sw = qw * qw;
    const double unit = sx + sy + sz + sw;
    const double test = qy * qz + qx * qw;
    // test / unit is sin(p)/2, so this branch starts at sin(p) = 0.998, about 86.4 degrees. Near
    // the pole heading and bank turn about the same axis: h takes their sum, b becomes 0 and p
    // snaps to a right angle.
    if (test > 0.499 * unit) {
        h = 2.0 * std::atan2(qz, qw);
        p = kHalfPi;
        b = 0.0;
    } else if (test < -0.499 * unit) {
        // At the lower pole only heading minus bank is determined, and h receives it.
        h = -2.0 * std::atan2(qz, qw);
        p = -kHalfPi;
        b = 0.0;
    } else {
        h = std::atan2(2.0 * qy * qw - 2.0 * qz * qx, sz - sy - sx + sw);
        // Dividing by the squared length lets quaternions that are not unit length give the same
        // angles.
        p = std::asin(2.0 * test / unit);
        b = std::atan2(2.0 * qz * qw - 2.0 * qy * qx, sy - sz - sx + sw);
    }
}
