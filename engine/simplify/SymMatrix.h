#pragma once
// Quadric error matrices. A CSymMatrix is the symmetric 4x4 matrix Q of a set of planes:
// for v = (x, y, z, 1), vᵀ·Q·v is the sum of the squared distances of v to those planes.
// It keeps the ten values of the upper triangle, row by row:
//
//     index:  0 (0,0)  1 (0,1)  2 (0,2)  3 (0,3)
//                      4 (1,1)  5 (1,2)  6 (1,3)
//                               7 (2,2)  8 (2,3)
//                                        9 (3,3)
//
// Row and column 3 are the homogeneous ones. Every point of the engine carries one inline,
// so the type is a plain value: no virtual table, trivially copyable, ten doubles.
// CPolMatrix is the full 4x4 matrix of doubles, row by row.
#include "3d/geometry/Plane.h"
#include "3d/geometry/Point3D.h"

class CSymMatrix {
public:
    // The values stay unset: callers Init before they accumulate.
    CSymMatrix() = default;
    // All ten values 0.0 when clear is non-zero, else unset.
    explicit CSymMatrix(int clear) {
        if (clear) Init();
    }
    CSymMatrix(const CSymMatrix& other) = default;
    CSymMatrix& operator=(const CSymMatrix& other) = default;

    void Init() {
        for (double& v : m_values) v = 0.0;
    }
    // The quadric p·pᵀ of the plane p = (a, b, c, d).
    void ComputeErrorQuadric(const C4DVector& plane);

    CSymMatrix& operator+=(const CSymMatrix& other);
    CSymMatrix& operator-=(const CSymMatrix& other);
    CSymMatrix& operator*=(double f);
    // 1 when all ten values are equal; a NaN never equals anything.
    int operator==(const CSymMatrix& other) const;
    int operator!=(const CSymMatrix& other) const { return !(*this == other); }

    // Element (row, col) of the full symmetric matrix; 0.0 outside 0..3.
    double operator()(int row, int col) const;
    // Value i of the upper triangle (index table above), unchecked.
    double operator[](int i) const { return m_values[i]; }
    double& operator[](int i) { return m_values[i]; }
    const double* GetValues() const { return m_values; }

    // Q·v, all four rows, in double.
    C4DVector operator*(const C4DVector& v) const;
    // Q·(x, y, z, 1), all four rows.
    C4DVector Mult(const double& x, const double& y, const double& z) const;
    // The projective product: v is first divided by its homogeneous row
    // w = (0,3)x + (1,3)y + (2,3)z + (3,3) when w is not 0.0 (w rounded to float, then the
    // vector divided as C3DVector / double), then rows 0 to 2 of Q·(v, 1), each in double
    // and stored as float. The best point on a segment depends on that division.
    C3DVector operator*(const C3DVector& v) const;

    // The error vᵀ·Q·v at (x, y, z, 1), summed left to right in this order:
    // (0,0)x² + 2(0,1)xy + 2(0,2)xz + 2(0,3)x + (1,1)y² + 2(1,2)yz + 2(1,3)y + (2,2)z²
    // + 2(2,3)z + (3,3). Every cost of the engine is this value rounded to float.
    double Evaluate(double x, double y, double z) const {
        const double* q = m_values;
        return q[0] * x * x + 2.0 * q[1] * x * y + 2.0 * q[2] * x * z + 2.0 * q[3] * x + q[4] * y * y +
               2.0 * q[5] * y * z + 2.0 * q[6] * y + q[7] * z * z + 2.0 * q[8] * z + q[9];
    }

private:
    double m_values[10];
};

class CPolMatrix {
public:
    CPolMatrix() = default;
    CPolMatrix(const CPolMatrix& other) = default;
    CPolMatrix& operator=(const CPolMatrix& other) = default;
    // Rows 0 to 2 become the full rows of the quadric; row 3 becomes (0, 0, 0, (3,3)).
    CPolMatrix& operator=(const CSymMatrix& q);

    // Element (row, col) at 4·row + col; callers index within 0..3.
    double& operator()(int row, int col) { return m_values[4 * row + col]; }
    double operator()(int row, int col) const { return m_values[4 * row + col]; }

private:
    double m_values[16];
};
