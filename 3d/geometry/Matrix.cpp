// 4 × 4 transforms stored row by row and acting on column vectors, in single precision
// (products with a C4DVector in double).
#include "3d/geometry/Matrix.h"

#include <cmath>
#include <cstring>

#include "3d/geometry/Quaternion.h"
#include "platform/core/Archive.h"

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

void setIdentity(float* m) {
    // The diagonal of a row-by-row 4 × 4 array lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a × b; out may be neither a nor b.
void multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = a[4 * r] * b[c];
            for (int k = 1; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = sum;
        }
    }
}

// this = this × diag(sx, sy, sz, 1): column j times its factor, in every row.
void scaleColumns(float* m, float sx, float sy, float sz) {
    for (int r = 0; r < 4; ++r) {
        m[4 * r] *= sx;
        m[4 * r + 1] *= sy;
        m[4 * r + 2] *= sz;
    }
}

float columnLength(const float* m, int c) {
    // Squares lose the sign, so a mirrored axis measures the same as a plain one: column (-2, 0,
    // 0) gives 2.
    const float sum = m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c];
    return std::sqrt(sum);
}

// p = the upper three rows of m times (x, y, z, 1), for points and vectors alike.
template <typename XYZ>
XYZ& transformInPlace(XYZ& p, const float* m) {
    // The old coordinates are saved first because each result needs all three, and p.x is
    // overwritten before p.y is computed.
    const float x = p.x, y = p.y, z = p.z;
    p.x = m[0] * x + m[1] * y + m[2] * z + m[3];
    p.y = m[4] * x + m[5] * y + m[6] * z + m[7];
    p.z = m[8] * x + m[9] * y + m[10] * z + m[11];
    return p;
}

}  // namespace

C4x4Matrix::C4x4Matrix(int identity) {
    if (identity) setIdentity(m);
}

C4x4Matrix::C4x4Matrix(const float* values, int transposed) {
    // With transposed set, an array that keeps its translation at 12, 13 and 14 ends up with it in
    // m[3], m[7] and m[11], where this class expects it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = transposed ? values[4 * c + r] : values[4 * r + c];
}

C4x4Matrix::C4x4Matrix(const double* values, int flag) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] = static_cast<float>(flag ? values[4 * r + c] : values[4 * c + r]);
}

C4x4Matrix::C4x4Matrix(const CQuaternion& q) {
    *this = q;
}

C4x4Matrix::C4x4Matrix(const C4x4Matrix& other) {
    std::memcpy(m, other.m, sizeof m);
}

void C4x4Matrix::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        for (float value : m) ar << value;
        return;
    }
    // Read into a local array first, so the matrix keeps its old values if reading is cut short by
    // an exception.
    float loaded[16];
    for (float& value : loaded) ar >> value;
    std::memcpy(m, loaded, sizeof m);
}

C4x4Matrix& C4x4Matrix::operator=(const C4x4Matrix& other) {
    if (this != &other) std::memcpy(m, other.m, sizeof m);
    return *this;
}

// Expects a unit quaternion: the result is scaled by the squared length, so (0, 0, 0, 2) gives 4
// on the first three diagonal entries. The turning sense matches InitRotation.
C4x4Matrix& C4x4Matrix::operator=(const CQuaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = x * x - y * y - z * z + w * w;
    m[1] = 2 * (x * y + z * w);
    m[2] = 2 * (x * z - y * w);
    m[4] = 2 * (x * y - z * w);
    m[5] = y * y - z * z - x * x + w * w;
    m[6] = 2 * (y * z + w * x);
    m[8] = 2 * (x * z + w * y);
    m[9] = 2 * (y * z - w * x);
    m[10] = z * z - y * y - x * x + w * w;
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

void C4x4Matrix::Init() {
    setIdentity(m);
}

void C4x4Matrix::LoadMatrix(const float* values) {
    std::memcpy(m, values, sizeof m);
}

void C4x4Matrix::LoadMatrix(const double* values) {
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(values[i]);
}

void C4x4Matrix::SaveMatrix(float* values) const {
    std::memcpy(values, m, sizeof m);
}

void C4x4Matrix::SaveMatrix(double* values) const {
    for (int i = 0; i < 16; ++i) values[i] = m[i];
}

int C4x4Matrix::operator==(const C4x4Matrix& other) const {
    for (int i = 0; i < 16; ++i) {
        // Exact comparison without tolerance. Written as a negated equality, so a matrix holding a
        // NaN differs even from itself.
        if (!(m[i] == other.m[i])) return 0;
    }
    return 1;
}

int C4x4Matrix::IsIdentity() const {
    for (int i = 0; i < 16; ++i) {
        const double expected = (i % 5 == 0) ? 1.0 : 0.0;
        const double value = m[i];
        // The negated range test makes a NaN count as not identity. A diagonal entry of 1.004
        // passes, 1.006 does not.
        if (!(value >= expected - 0.005 && value <= expected + 0.005)) return 0;
    }
    return 1;
}

void C4x4Matrix::Transpose() {
    for (int r = 0; r < 4; ++r) {
        // Starts right of the diagonal so that each pair is exchanged once; a full loop would swap
        // everything back.
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
    }
}

void C4x4Matrix::Transpose(C4x4Matrix& out) const {
    // Copying onto itself would read entries already overwritten, so this case uses the pairwise
    // swap.
    if (&out == this) {
        out.Transpose();
        return;
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[4 * r + c] = m[4 * c + r];
}

C4x4Matrix& C4x4Matrix::operator+=(const C4x4Matrix& other) {
    for (int i = 0; i < 12; ++i) m[i] += other.m[i];
    return *this;
}

C4x4Matrix& C4x4Matrix::operator-=(const C4x4Matrix& other) {
    for (int i = 0; i < 12; ++i) m[i] -= other.m[i];
    return *this;
}

C4x4Matrix& C4x4Matrix::operator*=(float s) {
    for (int i = 0; i < 12; ++i) m[i] *= s;
    return *this;
}

C4x4Matrix& C4x4Matrix::operator*=(const C4x4Matrix& other) {
    // multiply needs a separate output; the buffer also makes it valid to multiply a matrix by
    // itself.
    float product[16];
    multiply(m, other.m, product);
    std::memcpy(m, product, sizeof m);
    return *this;
}

C4x4Matrix C4x4Matrix::operator*(const C4x4Matrix& other) const {
    C4x4Matrix result;
    multiply(m, other.m, result.m);
    return result;
}

C4DVector C4x4Matrix::operator*(const C4DVector& v) const {
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m[4 * r] * v.a + m[4 * r + 1] * v.b + m[4 * r + 2] * v.c + m[4 * r + 3] * v.d;
    return C4DVector(out[0], out[1], out[2], out[3]);
}

C4DVector C4x4Matrix::Mult(float x, float y, float z) const {
    return *this * C4DVector(x, y, z, 1.0);
}

C3DVector C4x4Matrix::GetRow(int r) const {
    return C3DVector(m[4 * r], m[4 * r + 1], m[4 * r + 2]);
}

void C4x4Matrix::SetRow(int r, const C3DVector& v) {
    // Only the first three columns change; the row's translation entry stays.
    m[4 * r] = v.x;
    m[4 * r + 1] = v.y;
    m[4 * r + 2] = v.z;
}

// Adding to the last column equals multiplying by a translation on the left as long as the fourth
// row is (0, 0, 0, 1).
void C4x4Matrix::Translate(float x, float y, float z) {
    m[3] += x;
    m[7] += y;
    m[11] += z;
}

// Replaces only the translation; rotation and scale stay, so call Init first for a pure
// translation.
void C4x4Matrix::InitTranslation(float x, float y, float z) {
    m[3] = x;
    m[7] = y;
    m[11] = z;
    m[15] = 1.0f;
}

void C4x4Matrix::NoTranslation() {
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

void C4x4Matrix::GetTranslation(C3DVector& out) const {
    out.Init(m[3], m[7], m[11]);
}

// Sets the diagonal alone. On a rotated matrix the other entries remain, so the result is a pure
// scale only after Init.
void C4x4Matrix::InitScale(float x, float y, float z) {
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void C4x4Matrix::Scale(float x, float y, float z) {
    scaleColumns(m, x, y, z);
}

void C4x4Matrix::GetScale(C3DVector& out) const {
    out.Init(columnLength(m, 0), columnLength(m, 1), columnLength(m, 2));
}

// Divides each of the first three columns by its length, so none may be zero. Mirroring survives
// because lengths are positive: diag(-2, 1, 1) becomes diag(-1, 1, 1).
void C4x4Matrix::NoScale() {
    C3DVector s;
    GetScale(s);
    // Columns already of unit length are left alone, which keeps repeated calls from adding
    // rounding errors.
    if (std::fabs(s.x - 1.0f) < 1e-6f && std::fabs(s.y - 1.0f) < 1e-6f && std::fabs(s.z - 1.0f) < 1e-6f) return;
    scaleColumns(m, 1.0f / s.x, 1.0f / s.y, 1.0f / s.z);
}

void C4x4Matrix::InitRotation(float angle, float ax, float ay, float az) {
    // A zero axis has no direction and could not be normalised, so it means no rotation.
    if (ax == 0.0f && ay == 0.0f && az == 0.0f) {
        setIdentity(m);
        return;
    }
    // The axis may have any other length. Angles are in radians; with π/2 about z, m[1] is 1 and
    // m[4] is -1, so (1, 0, 0) turns to (0, -1, 0).
    const float length = std::sqrt(ax * ax + ay * ay + az * az);
    const float u = ax / length, v = ay / length, w = az / length;
    const float c = std::cos(angle), s = std::sin(angle);
    const float t = 1.0f - c;
    m[0] = u * u + (1.0f - u * u) * c;
    m[1] = u * v * t + w * s;
    m[2] = u * w * t - v * s;
    m[4] = u * v * t - w * s;
    m[5] = v * v + (1.0f - v * v) * c;
    m[6] = v * w * t + u * s;
    m[8] = u * w * t + v * s;
    m[9] = v * w * t - u * s;
    m[10] = w * w + (1.0f - w * w) * c;
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void C4x4Matrix::Rotate(float angle, float x, float y, float z) {
    C4x4Matrix rotation;
    rotation.InitRotation(angle, x, y, z);
    *this *= rotation;
}

// Multiplies onto the current matrix, so start from Init for a pure orientation. The product is H
// × P × B: a point is turned by b about z first, then by p about x, then by h about y.
void C4x4Matrix::SetHPBAngles(float h, float p, float b) {
    Rotate(h, 0.0f, 1.0f, 0.0f);
    Rotate(p, 1.0f, 0.0f, 0.0f);
    Rotate(b, 0.0f, 0.0f, 1.0f);
}

// Inverts the order used by SetHPBAngles. In that product m[6] is sin p, m[2] and m[10] are -sin h
// · cos p and cos h · cos p, and m[4] and m[5] are -cos p · sin b and cos p · cos b.
void C4x4Matrix::GetHPBAngles(float& h, float& p, float& b) const {
    C3DVector s;
    GetScale(s);
    C4x4Matrix n(*this);
    // Scale is removed from a copy, since asin and the 0.998 limits need unit columns; no column
    // may have zero length.
    scaleColumns(n.m, 1.0f / s.x, 1.0f / s.y, 1.0f / s.z);
    // Near p = ±90° cos p vanishes and h and b turn about the same axis, so only their sum or
    // difference is defined. It all goes into h and b becomes 0: h = 30° and b = 20° at p = 90°
    // come back as h = 50°.
    if (n.m[6] > 0.998f) {
        h = std::atan2(n.m[8], n.m[0]);
        p = kHalfPi;
        b = 0.0f;
    } else if (n.m[6] < -0.998f) {
        h = std::atan2(n.m[8], n.m[0]);
        p = -kHalfPi;
        b = 0.0f;
    } else {
        h = std::atan2(-n.m[2], n.m[10]);
        b = std::atan2(-n.m[4], n.m[5]);
        p = std::asin(n.m[6]);
    }
}

// Builds mirror × swap, so a point is swapped first and mirrored afterwards. Code 9 takes (1, 2,
// 3) to (2, 1, 3) and then to (-2, 1, 3).
void C4x4Matrix::InitSwap(unsigned int code) {
    setIdentity(m);
    if (code == 0) return;
    switch (code & 0x38) {
    case 0: break;
    case 8: m[0] = -1.0f; break;
    case 16: m[5] = -1.0f; break;
    case 32: m[10] = -1.0f; break;
    default: return;  // two mirrors at once: no swap either
    }
    int first, second;
    switch (code & 7) {
    case 1: first = 0; second = 1; break;
    case 2: first = 0; second = 2; break;
    case 4: first = 1; second = 2; break;
    // No swap bit, or more than one, leaves just the mirror chosen above.
    default: return;
    }
    C4x4Matrix swap(1);
    // Index 5 · k is diagonal entry k; moving the two ones off the diagonal exchanges the two
    // axes.
    swap.m[5 * first] = swap.m[5 * second] = 0.0f;
    swap.m[4 * first + second] = swap.m[4 * second + first] = 1.0f;
    *this *= swap;
}

int C4x4Matrix::Inverse(C4x4Matrix& out) const {
    // The products of the determinant are summed by sign, so that a determinant that is
    // tiny against the size of its terms counts as singular.
    const float terms[6] = {
        m[0] * m[5] * m[10], -(m[0] * m[6] * m[9]), -(m[1] * m[4] * m[10]),
        m[1] * m[6] * m[8],  m[2] * m[4] * m[9],    -(m[2] * m[5] * m[8]),
    };
    float positive = 0.0f, negative = 0.0f;
    for (float term : terms) {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    const float det = positive + negative;
    // The difference of the two sums is the total magnitude of the terms. Testing for zero first
    // also covers the case where every term is 0 and the ratio would be 0/0.
    if (det == 0.0f || std::fabs(det / (positive - negative)) < 1e-15f) return 0;

    // Built in a local array because out may be this matrix, whose entries are still needed below.
    float inv[16];
    inv[0] = (m[5] * m[10] - m[6] * m[9]) / det;
    inv[1] = -(m[1] * m[10] - m[2] * m[9]) / det;
    inv[2] = (m[1] * m[6] - m[2] * m[5]) / det;
    inv[4] = -(m[4] * m[10] - m[6] * m[8]) / det;
    inv[5] = (m[0] * m[10] - m[2] * m[8]) / det;
    inv[6] = -(m[0] * m[6] - m[2] * m[4]) / det;
    inv[8] = (m[4] * m[9] - m[5] * m[8]) / det;
    inv[9] = -(m[0] * m[9] - m[1] * m[8]) / det;
    inv[10] = (m[0] * m[5] - m[1] * m[4]) / det;
    for (int r = 0; r < 3; ++r)
        inv[4 * r + 3] = -(inv[4 * r] * m[3] + inv[4 * r + 1] * m[7] + inv[4 * r + 2] * m[11]);
    inv[12] = inv[13] = inv[14] = 0.0f;
    inv[15] = 1.0f;
    std::memcpy(out.m, inv, sizeof inv);
    return 1;
}

// ---------------------------------------------------------------- point products

C3DPoint& operator*=(C3DPoint& p, const C4x4Matrix& matrix) { return transformInPlace(p, matrix.m); }

C3DPoint operator*(const C3DPoint& p, const C4x4Matrix& matrix) {
    C3DPoint result(p);
    return result *= matrix;
}

C3DVector& operator*=(C3DVector& v, const C4x4Matrix& matrix) { return transformInPlace(v, matrix.m); }

C3DVector operator*(const C3DVector& v, const C4x4Matrix& matrix) {
    C3DVector result(v);
    return result *= matrix;
}
