// Plane equations and homogeneous vectors.
#include "3d/geometry/Plane.h"

#include <cmath>

#include "platform/core/Archive.h"

// Builds double-precision vectors and plane equations from points. A plane comes from two edge
// vectors that share a start point: their cross product is scaled to unit length, and d is solved
// last from that scaled normal.
C4DVector& C4DVector::operator=(const C3DVector& v) {
    a = v.x;
    b = v.y;
    c = v.z;
    d = 1.0;
    return *this;
}

void C4DVector::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << a << b << c << d;
        return;
    }
    double va, vb, vc, vd;
    ar >> va >> vb >> vc >> vd;
    a = va;
    b = vb;
    c = vc;
    d = vd;
}

void C4DVector::InitFromPoint(const C3DPoint& p) {
    a = p.x;
    b = p.y;
    c = p.z;
    d = 1.0;
}

void C4DVector::InitFromPoints(const C3DPoint& p, const C3DPoint& q) {
    a = static_cast<double>(q.x) - p.x;
    b = static_cast<double>(q.y) - p.y;
    c = static_cast<double>(q.z) - p.z;
    d = 1.0;
}

double C4DVector::Length() const {
    return std::sqrt(a * a + b * b + c * c);
}

void C4DVector::Normalize() {
    const double length = Length();
    if (length != 0.0) {
        a /= length;
        b /= length;
        c /= length;
    }
}

void C4DVector::Normal(const C4DVector& u, const C4DVector& v) {
    // Neither operand may be this object: a is overwritten before b and c read the operands.
    a = u.b * v.c - u.c * v.b;
    b = u.c * v.a - u.a * v.c;
    c = u.a * v.b - u.b * v.a;
}

double C4DVector::operator*(const C4DVector& v) const {
    return a * v.a + b * v.b + c * v.c + d * v.d;
}

void C4DVector::GetPlaneVector(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2) {
    const C4DVector e1(p0, p1);
    const C4DVector e2(p0, p2);
    Normal(e1, e2);
    Normalize();
    // Solved so that p0 evaluates to 0: points (0, 0, 2), (1, 0, 2), (0, 1, 2) give normal (0, 0,
    // 1) and d = -2.
    d = -(a * p0.x + b * p0.y + c * p0.z);
}
