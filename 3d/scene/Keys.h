#pragma once
// Animation keys. A key is a value of one class (matrix, rotation, scale, translation,
// pivot) that turns into a 4 × 4 matrix; a node keeps them in a time-sorted key list
// (C3DKeyframable) and composes the matrices of the keys that hold at a time into its
// local transform. Keys are made from four-character class ids, both by the factory and
// by the archive, and a key's matrix always agrees with its value: every change of the
// value rebuilds it. Only the interpolation of a rotation key sets the matrix alone.
#include "3d/geometry/Matrix.h"
#include "3d/geometry/Point3D.h"
#include "3d/scene/TimeRange.h"
#include "platform/core/WinTypes.h"
#include "tools/foundation/CustomData.h"

class CArchive;
class C3DKeyCurve;
class CQuaternion;

// Key class ids.
enum _KEY_CLASS : UINT {
    KEY_CLASS_NONE = 0,
    KEY_CLASS_MATRIX = 'MATR',     // 0x4D415452
    KEY_CLASS_ROTATION = 'ROTA',   // 0x524F5441
    KEY_CLASS_SCALE = 'SCAL',      // 0x5343414C
    KEY_CLASS_TRANSLATION = 'POSI',// 0x504F5349
    KEY_CLASS_PIVOT = 'PIVO',      // 0x5049564F
};

class C3DKeyframe {
public:
    C3DKeyframe(const C3DKeyframe&) = delete;
    virtual ~C3DKeyframe();

    // A new key of the class the id names, with a new curve of the curve class (none for
    // 0); null for an id that names no key class.
    static C3DKeyframe* CreateKey(UINT classID, UINT curveClassID);
    // A new key of this key's class with its values and curve (not its custom data).
    C3DKeyframe* Copy() const;
    UINT GetClassID() const { return m_classID; }

    CCustomData& GetCustomData() { return m_customData; }
    const CCustomData& GetCustomData() const { return m_customData; }

    // Takes ownership; the former curve is deleted unless it is the one given.
    void SetKeyCurve(C3DKeyCurve* curve);
    // Stores a copy of the curve.
    void SetKeyCurve(const C3DKeyCurve& curve);
    const C3DKeyCurve* GetKeyCurve() const { return m_pCurve; }
    // Replaces the curve by a new one of that class (none for an unknown class) and
    // returns it.
    C3DKeyCurve* CreateCurve(UINT curveClassID);

    // The key record: class id, custom data, curve class id (0 without a curve) and the
    // curve's record; the classes append their values.
    virtual void Serialize(CArchive& ar);
    // Interpolates between two keys of this key's class into this key, for a time inside
    // the range; 0 and nothing changed otherwise. The base only checks.
    virtual int Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range);
    // Base: 1 when the class ids are equal.
    virtual bool operator==(const C3DKeyframe& other) const;
    // 0 between keys of different classes, this key unchanged. Else this key takes a copy
    // of the other's curve and the class copies its values; the custom data stays.
    virtual int operator=(const C3DKeyframe& other);

protected:
    explicit C3DKeyframe(UINT classID) : m_classID(classID) {}

    // The common part of a key record read before anything of the key changes, so that
    // a class can read its own values too before it takes the whole.
    struct LoadedCommon {
        CCustomData customData;
        C3DKeyCurve* curve = nullptr;
        LoadedCommon() = default;
        LoadedCommon(const LoadedCommon&) = delete;
        LoadedCommon& operator=(const LoadedCommon&) = delete;
        ~LoadedCommon();
    };
    void StoreCommon(CArchive& ar);
    void LoadCommon(CArchive& ar, LoadedCommon& loaded) const;
    void AdoptCommon(LoadedCommon& loaded);
    // Whether the time lies in the range and both keys are of this key's class.
    int CanEvaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) const;
    // The interpolation parameter of a time in the range, from 0 at its start to 1 at its end.
    static float RangeParameter(int time, const CTimeRange& range);

private:
    UINT m_classID;
    CCustomData m_customData;
    C3DKeyCurve* m_pCurve = nullptr;
};

class C3DMatrixKey : public C3DKeyframe {
public:
    C3DMatrixKey() : C3DMatrixKey(KEY_CLASS_MATRIX) {}
    explicit C3DMatrixKey(const C4x4Matrix& matrix) : C3DKeyframe(KEY_CLASS_MATRIX), m_matrix(matrix) {}
    C3DMatrixKey& operator=(const C3DMatrixKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }

    virtual const C4x4Matrix& ToMatrix() const { return m_matrix; }
    void SetMatrix(const C4x4Matrix& matrix) { m_matrix = matrix; }

    // Record: the common part, then the matrix (16 f32, row by row).
    void Serialize(CArchive& ar) override;
    // Between two matrix keys this key holds the earlier one's matrix until the later key
    // is reached: a matrix has no interpolation that keeps it a transform of the same kind.
    int Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) override;
    // 1 when the class ids and the matrices are equal.
    bool operator==(const C3DKeyframe& other) const override;
    int operator=(const C3DKeyframe& other) override;

protected:
    explicit C3DMatrixKey(UINT classID) : C3DKeyframe(classID), m_matrix(1) {}

    C4x4Matrix m_matrix;
};

class C3DRotateKey : public C3DMatrixKey {
public:
    C3DRotateKey() : C3DMatrixKey(KEY_CLASS_ROTATION) {}
    // Angle in radians about the axis.
    C3DRotateKey(float angle, const C3DVector& axis);
    C3DRotateKey& operator=(const C3DRotateKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }

    // Stores the angle and the axis (flags, bag and coordinates) and rebuilds the matrix.
    void SetRotation(float angle, const C3DVector& axis);
    // Axis and angle of the quaternion; the matrix is the quaternion's.
    void SetQuaternion(const CQuaternion& q);
    // The axis (coordinates only) and the angle.
    C3DVector GetRotation(float& angle) const;
    double GetAngle() const { return m_angle; }

    // Carries the rotation into the axis convention of InitSwap (mode): bits 0 to 2 swap
    // two axes (1 x/y, 2 x/z, 4 y/z), bits 3 to 5 mirror one (8 x, 16 y, 32 z). A swap
    // turns the angle round and exchanges the axis coordinates, a mirror negates the two
    // coordinates it does not name; the matrix is rebuilt, so that it equals the old one
    // conjugated by the swap matrix. Where InitSwap gives the identity (two mirrors at
    // once), the key stays as it is too.
    void SwapCoordinates(UINT mode);

    // Record: the common part, then the angle (f64) and the axis (u32 flags, f32 x, y, z);
    // the matrix is rebuilt from them.
    void Serialize(CArchive& ar) override;
    // Spherical interpolation of the two rotations; sets the matrix alone.
    int Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) override;
    using C3DMatrixKey::operator==;
    int operator=(const C3DKeyframe& other) override;

private:
    void UpdateMatrix();

    double m_angle = 0.0;
    C3DVector m_axis;
};

// A key whose value is one vector, turned into the matrix by its class.
class C3DVectorKey : public C3DMatrixKey {
public:
    C3DVectorKey& operator=(const C3DVectorKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }

    // Stores the value (flags, bag and coordinates) and rebuilds the matrix.
    void SetVector(const C3DVector& value);
    // The value's coordinates.
    C3DVector GetVector() const { return m_value; }
    // The three coordinates in place; whoever writes them calls UpdateMatrix.
    float* GetVectorPtr() { return &m_value.x; }
    virtual void UpdateMatrix() = 0;

    // Record: the common part, then the value (u32 flags, f32 x, y, z); the matrix is
    // rebuilt from it.
    void Serialize(CArchive& ar) override;
    // Linear interpolation of the values.
    int Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) override;
    using C3DMatrixKey::operator==;
    int operator=(const C3DKeyframe& other) override;

protected:
    C3DVectorKey(UINT classID, const C3DVector& value) : C3DMatrixKey(classID), m_value(value) {}

    C3DVector m_value;
};

class C3DScaleKey : public C3DVectorKey {
public:
    C3DScaleKey() : C3DVectorKey(KEY_CLASS_SCALE, C3DVector(1.0f, 1.0f, 1.0f)) {}
    C3DScaleKey& operator=(const C3DScaleKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }
    using C3DVectorKey::operator=;
    // The value is the matrix's scale (its diagonal).
    void UpdateMatrix() override;
};

class C3DTranslateKey : public C3DVectorKey {
public:
    C3DTranslateKey() : C3DVectorKey(KEY_CLASS_TRANSLATION, C3DVector(0.0f, 0.0f, 0.0f)) {}
    C3DTranslateKey& operator=(const C3DTranslateKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }
    using C3DVectorKey::operator=;
    // The value is the matrix's translation column.
    void UpdateMatrix() override;
};

class C3DPivotKey : public C3DVectorKey {
public:
    C3DPivotKey() : C3DVectorKey(KEY_CLASS_PIVOT, C3DVector(0.0f, 0.0f, 0.0f)) {}
    C3DPivotKey& operator=(const C3DPivotKey& other) {
        operator=(static_cast<const C3DKeyframe&>(other));
        return *this;
    }
    using C3DVectorKey::operator=;
    // As a translation key: the value is the matrix's translation column.
    void UpdateMatrix() override;
};
