#pragma once
// Mesh points (C3DPoint) and directions (C3DVector): the same layout, three floats behind
// the point base, but different arithmetic. Results of arithmetic are fresh values (flags
// 0, no bag). Sums, differences, dot and cross products and lengths run in single
// precision; scaling, division by a double, Invert, Mult and plane values in double.
// Copy construction copies only the coordinates; assignment also copies flags and bag.
#include "3d/geometry/Point.h"

class C3DVector;
class C4DVector;
class CQuaternion;

class C3DPoint : public CPt {
public:
    C3DPoint() = default;
    C3DPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
    C3DPoint(double px, double py, double pz)
        : x(static_cast<float>(px)), y(static_cast<float>(py)), z(static_cast<float>(pz)) {}
    C3DPoint(const C3DPoint& other) : CPt(), x(other.x), y(other.y), z(other.z) {}
    C3DPoint& operator=(const C3DPoint& other);

    void Serialize(CArchive& ar) override;
    CPt& operator=(const C4DPoint& values) override;
    CPt& operator=(const CPt& other) override;
    void To4DPoint(C4DPoint& out) const override;
    // Coordinates only: flags and bag stay.
    virtual C3DPoint& operator=(const C3DVector& v);
    virtual int operator==(const C3DPoint& other) const;
    virtual int operator!=(const C3DPoint& other) const;

    void Init() { x = y = z = 0.0f; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    float* ValPtr() { return &x; }
    const float* ValPtr() const { return &x; }

    double operator*(const C4DVector& plane) const;  // signed plane value
    C3DPoint operator*(double s) const;
    C3DPoint operator/(double s) const;
    C3DPoint& operator/=(double s);
    double Mult(const double& a, const double& b, const double& c) const;
    C3DPoint operator+(const C3DVector& v) const;
    C3DPoint operator-(const C3DVector& v) const;
    C3DPoint operator+(const C3DPoint& q) const;
    C3DPoint operator-(const C3DPoint& q) const;
    C3DPoint& operator+=(const C3DPoint& q);
    C3DPoint operator+(const C4DVector& v) const;

    // Wave displacement (PointListSpatial.cpp): each axis whose direction component is not
    // 0 moves the next axis by |dir| * amplitude * sin(2 pi (offset * frequency / component +
    // phase)): x moves z, y moves x, z moves y.
    void NoisyWaveFunc(const C3DPoint& origin, const C3DVector& dir, double amplitude, double frequency,
                       double phase);
    // 1 when the point lies within the triangle's box and on the same side of its three
    // edges (sides compared by the sign pattern of the cross products).
    int IsInTriangle(const C3DPoint& a, const C3DPoint& b, const C3DPoint& c) const;

    // Bytes of one archived point: flags, x, y, z.
    static constexpr UINT kArchiveSize = 16;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class C3DVector : public CPt {
public:
    C3DVector() = default;
    C3DVector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
    C3DVector(double vx, double vy, double vz)
        : x(static_cast<float>(vx)), y(static_cast<float>(vy)), z(static_cast<float>(vz)) {}
    C3DVector(const C3DPoint& a, const C3DPoint& b) : x(b.x - a.x), y(b.y - a.y), z(b.z - a.z) {}
    explicit C3DVector(const C3DPoint& p) : x(p.x), y(p.y), z(p.z) {}
    explicit C3DVector(const CQuaternion& q);
    C3DVector(const C3DVector& other) : CPt(), x(other.x), y(other.y), z(other.z) {}
    C3DVector& operator=(const C3DVector& other);

    void Serialize(CArchive& ar) override;
    CPt& operator=(const C4DPoint& values) override;
    CPt& operator=(const CPt& other) override;
    void To4DPoint(C4DPoint& out) const override;

    void Init(float vx, float vy, float vz) { x = vx; y = vy; z = vz; }
    void Init(double vx, double vy, double vz);
    void InitFromPoint(const C3DPoint& p) { x = p.x; y = p.y; z = p.z; }
    void InitFromPoints(const C3DPoint& a, const C3DPoint& b);
    void GetValues3(double out[3]) const { out[0] = x; out[1] = y; out[2] = z; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    C3DVector Invert() const;  // (1/x, 1/y, 1/z), no zero check
    int operator==(const C3DVector& w) const;
    int operator!=(const C3DVector& w) const { return !(*this == w); }
    C3DVector operator^(const C3DVector& w) const;  // cross product
    double operator*(const C3DVector& w) const;     // dot product
    C3DVector operator+(const C3DVector& w) const;
    C3DVector operator-(const C3DVector& w) const;
    C3DVector& operator+=(const C3DVector& w);
    C3DVector operator-() const;
    C3DVector operator*(double s) const;
    C3DVector operator/(double s) const;
    C3DVector& operator/=(double s);

    double Length2() const;
    double Length() const;
    // this . w / sqrt(|this|^2 |w|^2), the cosine between the two; 0 when either is null.
    double NormalizedDot(const C3DVector& w) const;
    int IsNull() const { return x == 0.0f && y == 0.0f && z == 0.0f ? 1 : 0; }
    // A null vector stays null.
    void Normalize();

    static constexpr UINT kArchiveSize = 16;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
