#pragma once
// CQuaternion: rotations for keyframe interpolation, with conversions to and from
// matrices, axis-angle pairs and heading-pitch-bank angles. Vector part first, scalar
// last; the rotation of angle θ about a unit axis u is (u·sin(θ/2), cos(θ/2)).
#include "3d/geometry/Point3D.h"

class C4x4Matrix;

class CQuaternion {
public:
    CQuaternion() {}  // values not initialised
    explicit CQuaternion(const float* values) : x(values[0]), y(values[1]), z(values[2]), w(values[3]) {}
    CQuaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}
    CQuaternion(const C3DVector& axis, float angle) { SetAxisAngle(axis, angle); }
    // Heading about y, pitch about x, bank about z: Q(b, z) · Q(p, x) · Q(h, y).
    CQuaternion(double h, double p, double b);
    CQuaternion(const CQuaternion& other) = default;

    CQuaternion& operator=(const CQuaternion& other) = default;
    CQuaternion& operator=(const C3DVector& v);       // (v.x, v.y, v.z, 0)
    CQuaternion& operator=(const C4x4Matrix& matrix);  // from the upper 3 × 3 part

    // The axis is not normalised.
    void SetAxisAngle(const C3DVector& axis, double angle);

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    CQuaternion operator*(double s) const;
    CQuaternion operator/(double s) const;
    CQuaternion operator+(const CQuaternion& b) const;
    CQuaternion operator*(const CQuaternion& b) const;  // Hamilton product this · b
    CQuaternion& operator*=(const CQuaternion& b);
    void Rotate(const CQuaternion& r);                   // this = r · this
    void Rotate(const C3DVector& axis, double angle);

    // Spherical interpolation along the shorter arc; nearly equal rotations blend linearly.
    static CQuaternion Slerp(const CQuaternion& a, const CQuaternion& b, float t);

    // 1 and the axis and angle of the rotation; 0 when it has no axis (axis (1, 0, 0)
    // for the identity).
    int GetAxisAngle(C3DVector& axis, double& angle) const;
    int IsValid() const;
    void GetHPBAngles(double& h, double& p, double& b) const;

    float x;
    float y;
    float z;
    float w;
};
