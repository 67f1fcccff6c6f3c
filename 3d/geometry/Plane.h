#pragma once
// C4DVector: four doubles (a, b, c, d), used as a plane equation (normal (a, b, c), signed
// plane value a·x + b·y + c·z + d) and as a homogeneous vector (d is w). Every
// computation runs in double precision.
#include "3d/geometry/Point3D.h"

class CArchive;

class C4DVector {
public:
    C4DVector() {}  // components not set
    C4DVector(double va, double vb, double vc) : a(va), b(vb), c(vc), d(1.0) {}
    C4DVector(double va, double vb, double vc, double vd) : a(va), b(vb), c(vc), d(vd) {}
    C4DVector(const C3DPoint& p, const C3DPoint& q) { InitFromPoints(p, q); }
    C4DVector(const C4DVector& other) = default;
    C4DVector& operator=(const C4DVector& other) = default;
    C4DVector& operator=(const C3DVector& v);

    virtual void Serialize(CArchive& ar);

    void InitFromPoint(const C3DPoint& p);
    void InitFromPoints(const C3DPoint& p, const C3DPoint& q);  // (q − p, 1)

    double Length() const;  // of (a, b, c); d is not counted
    void Normalize();       // (a, b, c) divided by Length unless it is 0
    // (a, b, c) = cross product of the first three components of u and v; d untouched.
    void Normal(const C4DVector& u, const C4DVector& v);
    double operator*(const C4DVector& v) const;  // four-component dot product
    // Plane through three points, oriented by the right-hand rule on their order; three
    // points on one line give (0, 0, 0, 0).
    void GetPlaneVector(const C3DPoint& p0, const C3DPoint& p1, const C3DPoint& p2);

    double a;
    double b;
    double c;
    double d;
};
