// Quadric error matrices: plane quadrics, sums, element access and the products the pair
// cost needs (full, affine and projective).
#include "engine/simplify/SymMatrix.h"

namespace {

// Index in the upper triangle of element (row, col), either order.
constexpr int kTriangleIndex[4][4] = {{0, 1, 2, 3}, {1, 4, 5, 6}, {2, 5, 7, 8}, {3, 6, 8, 9}};

}  // namespace

void CSymMatrix::ComputeErrorQuadric(const C4DVector& p) {
    // The values are overwritten, not accumulated. The plane z = 2, given as (0, 0, 1, -2), sets
    // value 7 to 1, value 8 to -2 and value 9 to 4; a point at z = 5 then has the error 25 - 20 +
    // 4 = 9, the square of its distance 3. This holds only for a normal of unit length.
    m_values[0] = p.a * p.a;
    m_values[1] = p.a * p.b;
    m_values[2] = p.a * p.c;
    m_values[3] = p.a * p.d;
    m_values[4] = p.b * p.b;
    m_values[5] = p.b * p.c;
    m_values[6] = p.b * p.d;
    m_values[7] = p.c * p.c;
    m_values[8] = p.c * p.d;
    m_values[9] = p.d * p.d;
}

CSymMatrix& CSymMatrix::operator+=(const CSymMatrix& other) {
    for (int i = 0; i < 10; ++i) m_values[i] += other.m_values[i];
    return *this;
}

CSymMatrix& CSymMatrix::operator-=(const CSymMatrix& other) {
    // Because of rounding, taking away a quadric that was added earlier may leave a small
    // remainder instead of the exact former values.
    for (int i = 0; i < 10; ++i) m_values[i] -= other.m_values[i];
    return *this;
}

CSymMatrix& CSymMatrix::operator*=(double f) {
    for (double& v : m_values) v *= f;
    return *this;
}

int CSymMatrix::operator==(const CSymMatrix& other) const {
    for (int i = 0; i < 10; ++i) {
        if (!(m_values[i] == other.m_values[i])) return 0;
    }
    return 1;
}

double CSymMatrix::operator()(int row, int col) const {
    // The test keeps the table lookup in bounds. Elements (1, 2) and (2, 1) both lead to index 5.
    if (row < 0 || row > 3 || col < 0 || col > 3) return 0.0;
    return m_values[kTriangleIndex[row][col]];
}

C4DVector CSymMatrix::operator*(const C4DVector& v) const {
    const double* q = m_values;
    return C4DVector(q[0] * v.a + q[1] * v.b + q[2] * v.c + q[3] * v.d,
                     q[1] * v.a + q[4] * v.b + q[5] * v.c + q[6] * v.d,
                     q[2] * v.a + q[5] * v.b + q[7] * v.c + q[8] * v.d,
                     q[3] * v.a + q[6] * v.b + q[8] * v.c + q[9] * v.d);
}

C4DVector CSymMatrix::Mult(const double& x, const double& y, const double& z) const {
    const double* q = m_values;
    // These are the rows of the product above with a fourth coordinate of 1, so the last column is
    // added without a multiplication.
    return C4DVector(q[0] * x + q[1] * y + q[2] * z + q[3],
                     q[1] * x + q[4] * y + q[5] * z + q[6],
                     q[2] * x + q[5] * y + q[7] * z + q[8],
                     q[3] * x + q[6] * y + q[8] * z + q[9]);
}

C3DVector CSymMatrix::operator*(const C3DVector& v) const {
    const double* q = m_values;
    const double w = q[3] * double(v.x) + q[6] * double(v.y) + q[8] * double(v.z) + q[9];
    C3DVector u(v);
    // With a w of 0.0 the vector stays undivided. If only value 0 = 1 and value 9 = 2 are set, (4,
    // 2, 6) gives w = 2, becomes (2, 1, 3) and yields (2, 0, 0).
    if (w != 0.0) u = v / double(static_cast<float>(w));
    const double x = u.x;
    const double y = u.y;
    const double z = u.z;
    return C3DVector(q[0] * x + q[1] * y + q[2] * z + q[3],
                     q[1] * x + q[4] * y + q[5] * z + q[6],
                     q[2] * x + q[5] * y + q[7] * z + q[8]);
}

CPolMatrix& CPolMatrix::operator=(const CSymMatrix& q) {
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) m_values[4 * row + col] = q(row, col);
    }
    // Column 3 of the upper rows keeps its values while row 3 is cleared, so the result is in
    // general no longer symmetric.
    m_values[12] = 0.0;
    m_values[13] = 0.0;
    m_values[14] = 0.0;
    m_values[15] = q(3, 3);
    return *this;
}
