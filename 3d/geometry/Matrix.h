#pragma once
// C4x4Matrix: the transform of the system. Sixteen floats stored row by row, m[4·r + c]
// being row r, column c; points are column vectors, p' = M · (x, y, z, 1), so the
// translation is the last column (m3, m7, m11) and in A × B the transform B acts first.
// The fourth row is ignored when points and vectors are transformed (no division by w).
#include "3d/geometry/Plane.h"
#include "3d/geometry/Point3D.h"

class CArchive;
class CQuaternion;

class C4x4Matrix {
public:
    C4x4Matrix() {}  // values not initialised
    explicit C4x4Matrix(int identity);
    // Sixteen values row by row; transposed != 0 stores their transpose.
    C4x4Matrix(const float* values, int transposed);
    // The same for doubles with the opposite sense: flag != 0 copies them as they stand.
    C4x4Matrix(const double* values, int flag);
    explicit C4x4Matrix(const CQuaternion& q);
    C4x4Matrix(const C4x4Matrix& other);

    virtual void Serialize(CArchive& ar);
    virtual C4x4Matrix& operator=(const C4x4Matrix& other);
    C4x4Matrix& operator=(const CQuaternion& q);

    void Init();  // identity
    void LoadMatrix(const float* values);
    void LoadMatrix(const double* values);
    void SaveMatrix(float* values) const;
    void SaveMatrix(double* values) const;
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    int operator==(const C4x4Matrix& other) const;
    int operator!=(const C4x4Matrix& other) const { return !(*this == other); }
    // Every entry within 0.005 of the identity, translation and fourth row included.
    int IsIdentity() const;

    void Transpose();
    void Transpose(C4x4Matrix& out) const;
    // The arithmetic forms leave the fourth row as it is.
    C4x4Matrix& operator+=(const C4x4Matrix& other);
    C4x4Matrix& operator-=(const C4x4Matrix& other);
    C4x4Matrix& operator*=(float s);
    C4x4Matrix& operator*=(const C4x4Matrix& other);  // this = this × other
    C4x4Matrix operator*(const C4x4Matrix& other) const;
    C4DVector operator*(const C4DVector& v) const;     // all four rows, in double
    C4DVector Mult(float x, float y, float z) const;   // M · (x, y, z, 1), all four rows

    C3DVector GetRow(int r) const;
    void SetRow(int r, const C3DVector& v);

    void Translate(float x, float y, float z);  // applies after the matrix
    void Translate(const C3DVector& v) { Translate(v.x, v.y, v.z); }
    void InitTranslation(float x, float y, float z);
    void InitTranslation(const C3DVector& v) { InitTranslation(v.x, v.y, v.z); }
    void NoTranslation();
    void GetTranslation(C3DVector& out) const;

    void InitScale(float x, float y, float z);
    void InitScale(const C3DVector& v) { InitScale(v.x, v.y, v.z); }
    void Scale(float x, float y, float z);  // applies before the matrix
    void Scale(const C3DVector& v) { Scale(v.x, v.y, v.z); }
    void GetScale(C3DVector& out) const;    // lengths of the first three columns
    void NoScale();

    void InitRotation(float angle, float x, float y, float z);
    void Rotate(float angle, float x, float y, float z);  // this = this × rotation
    void SetHPBAngles(float h, float p, float b);
    void GetHPBAngles(float& h, float& p, float& b) const;

    // Axis swap and mirror of imported scenes: code AND 0x38 mirrors one axis (8 x, 16 y,
    // 32 z), code AND 7 exchanges two (1 x/y, 2 x/z, 4 y/z).
    void InitSwap(unsigned int code);

    // Affine inverse (the fourth row of this matrix is ignored): 1 and the inverse in out,
    // or 0 for a singular matrix, out untouched. out may be this matrix.
    int Inverse(C4x4Matrix& out) const;

    float m[16];
};

// Point and vector products, in single precision. The vector forms add the translation
// too: transform directions with a copy that had NoTranslation (and NoScale for normals).
C3DPoint& operator*=(C3DPoint& p, const C4x4Matrix& matrix);
C3DPoint operator*(const C3DPoint& p, const C4x4Matrix& matrix);
C3DVector& operator*=(C3DVector& v, const C4x4Matrix& matrix);
C3DVector operator*(const C3DVector& v, const C4x4Matrix& matrix);
