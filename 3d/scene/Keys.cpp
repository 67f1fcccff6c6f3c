// Animation keys: the factory by class id, assignment between keys of one class,
// interpolation and the key records.
#include "3d/scene/Keys.h"

#include <cmath>
#include <memory>
#include <utility>

#include "3d/geometry/Quaternion.h"
#include "3d/scene/TCBCurve.h"
#include "platform/core/Archive.h"
#include "platform/core/Exceptions.h"

namespace {

// The quaternion of a key's rotation. Its axis is normalised first, as InitRotation does
// for the key's own matrix: a quaternion from an axis of another length is no rotation,
// and the matrices between two keys would not join the matrices at the keys. A null axis
// gives the identity, as it does in InitRotation.
CQuaternion rotationQuaternion(const C3DVector& storedAxis, double angle) {
    // The work is done on a copy, so the key's own axis keeps the length it was stored with. Axes
    // (0, 0, 2) and (0, 0, 1) with one angle therefore give the same quaternion.
    C3DVector axis(storedAxis);
    axis.Normalize();
    if (axis.IsNull()) return CQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    CQuaternion q;
    q.SetAxisAngle(axis, angle);
    return q;
}

}  // namespace

// ---------------------------------------------------------------- C3DKeyframe

C3DKeyframe::~C3DKeyframe() {
    delete m_pCurve;
}

// Frees a curve that was read but never adopted, as when a later read throws. After AdoptCommon
// the pointer is null, so nothing is deleted twice.
C3DKeyframe::LoadedCommon::~LoadedCommon() {
    delete curve;
}

// The caller owns the key. An unknown key class returns before a curve is made, while an unknown
// curve class still gives a key, just without a curve.
C3DKeyframe* C3DKeyframe::CreateKey(UINT classID, UINT curveClassID) {
    C3DKeyframe* key = nullptr;
    switch (classID) {
    case KEY_CLASS_MATRIX: key = new C3DMatrixKey; break;
    case KEY_CLASS_ROTATION: key = new C3DRotateKey; break;
    case KEY_CLASS_SCALE: key = new C3DScaleKey; break;
    case KEY_CLASS_TRANSLATION: key = new C3DTranslateKey; break;
    case KEY_CLASS_PIVOT: key = new C3DPivotKey; break;
    default: return nullptr;
    }
    key->m_pCurve = C3DKeyCurve::CreateCurve(curveClassID);
    return key;
}

// The new key starts without a curve; the virtual assignment then runs the override of the key's
// real class, which brings over curve and values. If it returns 0 the unique_ptr deletes the
// half-made key. The caller owns the result.
C3DKeyframe* C3DKeyframe::Copy() const {
    std::unique_ptr<C3DKeyframe> copy(CreateKey(m_classID, KEY_CURVE_NONE));
    if (!copy || !(*copy = *this)) return nullptr;
    return copy.release();
}

void C3DKeyframe::SetKeyCurve(C3DKeyCurve* curve) {
    // Without this test, giving the key the curve it already holds would delete it and keep a
    // dangling pointer. Null is allowed and leaves the key without a curve.
    if (curve == m_pCurve) return;
    delete m_pCurve;
    m_pCurve = curve;
}

void C3DKeyframe::SetKeyCurve(const C3DKeyCurve& curve) {
    // Copied before the former curve goes: the one given may be it.
    C3DKeyCurve* copy = curve.Copy();
    delete m_pCurve;
    m_pCurve = copy;
}

// The key keeps ownership of the curve it returns; the pointer holds only until the curve is next
// replaced.
C3DKeyCurve* C3DKeyframe::CreateCurve(UINT curveClassID) {
    delete m_pCurve;
    m_pCurve = C3DKeyCurve::CreateCurve(curveClassID);
    return m_pCurve;
}

void C3DKeyframe::StoreCommon(CArchive& ar) {
    ar << m_classID;
    m_customData.Serialize(ar);
    // The curve class id is written even without a curve, because KEY_CURVE_NONE is what tells
    // LoadCommon that no curve record follows.
    const UINT curveClassID = m_pCurve ? m_pCurve->GetClassID() : KEY_CURVE_NONE;
    ar << curveClassID;
    if (m_pCurve) m_pCurve->Serialize(ar);
}

// Reads in the order StoreCommon writes and puts everything into loaded. It is const, so a throw
// at any point leaves the key as it was.
void C3DKeyframe::LoadCommon(CArchive& ar, LoadedCommon& loaded) const {
    UINT classID = 0;
    ar >> classID;
    // The key was made for the class named before its record; a record of another class
    // would leave a key whose class id does not tell its kind.
    if (classID != m_classID) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    loaded.customData.Serialize(ar);
    UINT curveClassID = 0;
    ar >> curveClassID;
    if (curveClassID == KEY_CURVE_NONE) return;
    // A curve record carries no length, so a curve of an unknown class cannot be skipped.
    loaded.curve = C3DKeyCurve::CreateCurve(curveClassID);
    if (!loaded.curve) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // The curve already belongs to loaded here, so it is freed if its own record fails to read.
    loaded.curve->Serialize(ar);
}

// Emptying loaded.curve hands the ownership over, otherwise the destructor of loaded would delete
// the curve the key now uses. A record without a curve gives null here, which removes the key's
// former curve.
void C3DKeyframe::AdoptCommon(LoadedCommon& loaded) {
    m_customData = std::move(loaded.customData);
    SetKeyCurve(std::exchange(loaded.curve, nullptr));
}

void C3DKeyframe::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreCommon(ar);
        return;
    }
    LoadedCommon loaded;
    LoadCommon(ar, loaded);
    AdoptCommon(loaded);
}

// Compares class ids, not C++ types, which is why the overrides still check their dynamic_cast
// before they read a value.
int C3DKeyframe::CanEvaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time,
                             const CTimeRange& range) const {
    return range.IsInInterval(time) && earlier.m_classID == m_classID && later.m_classID == m_classID ? 1 : 0;
}

float C3DKeyframe::RangeParameter(int time, const CTimeRange& range) {
    // Widened before the subtraction: a start of -2000000000 and a time of 2000000000 lie
    // 4000000000 apart, more than an int holds. With start 100 and length 100, time 125 gives
    // 0.25.
    const long long offset = static_cast<long long>(time) - range.GetStart();
    return static_cast<float>(offset) / static_cast<float>(range.GetLength());
}

int C3DKeyframe::Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) {
    return CanEvaluate(earlier, later, time, range);
}

bool C3DKeyframe::operator==(const C3DKeyframe& other) const {
    return m_classID == other.m_classID;
}

// The class test comes before any change, so a return of 0 leaves the curve alone. The curve goes
// through the copying overload of SetKeyCurve, so that two keys never own the same one.
int C3DKeyframe::operator=(const C3DKeyframe& other) {
    if (m_classID != other.m_classID) return 0;
    if (this == &other) return 1;
    if (other.m_pCurve)
        SetKeyCurve(*other.m_pCurve);
    else
        SetKeyCurve(nullptr);
    return 1;
}

// ---------------------------------------------------------------- C3DMatrixKey

void C3DMatrixKey::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreCommon(ar);
        m_matrix.Serialize(ar);
        return;
    }
    LoadedCommon loaded;
    LoadCommon(ar, loaded);
    C4x4Matrix matrix(1);
    matrix.Serialize(ar);
    // The reads are over at this point. A failure before it leaves the key with its old curve,
    // custom data and matrix together.
    AdoptCommon(loaded);
    m_matrix = matrix;
}

// The later key is only checked for its class; its matrix is not read, and where the time lies
// within the range makes no difference.
int C3DMatrixKey::Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) {
    if (!CanEvaluate(earlier, later, time, range)) return 0;
    const auto* from = dynamic_cast<const C3DMatrixKey*>(&earlier);
    if (!from) return 0;
    m_matrix = from->m_matrix;
    return 1;
}

// The rotation and vector keys inherit this test, so their angle, axis or vector counts only
// through the matrix. Curves and custom data are not compared.
bool C3DMatrixKey::operator==(const C3DKeyframe& other) const {
    if (!C3DKeyframe::operator==(other)) return false;
    const auto* matrixKey = dynamic_cast<const C3DMatrixKey*>(&other);
    return matrixKey && m_matrix == matrixKey->m_matrix;
}

int C3DMatrixKey::operator=(const C3DKeyframe& other) {
    // The cast is tested before the base assignment runs, since that one already replaces the
    // curve.
    const auto* matrixKey = dynamic_cast<const C3DMatrixKey*>(&other);
    if (!matrixKey || !C3DKeyframe::operator=(other)) return 0;
    m_matrix = matrixKey->m_matrix;
    return 1;
}

// ---------------------------------------------------------------- C3DRotateKey

C3DRotateKey::C3DRotateKey(float angle, const C3DVector& axis) : C3DMatrixKey(KEY_CLASS_ROTATION) {
    SetRotation(angle, axis);
}

// The angle is kept as a double and narrowed only for this call.
void C3DRotateKey::UpdateMatrix() {
    m_matrix.InitRotation(static_cast<float>(m_angle), m_axis.x, m_axis.y, m_axis.z);
}

void C3DRotateKey::SetRotation(float angle, const C3DVector& axis) {
    m_angle = angle;
    m_axis = axis;
    UpdateMatrix();
}

void C3DRotateKey::SetQuaternion(const CQuaternion& q) {
    C3DVector axis;
    double angle = 0.0;
    q.GetAxisAngle(axis, angle);
    m_axis.Init(axis.x, axis.y, axis.z);
    m_angle = angle;
    // Taken from q directly, not through UpdateMatrix. Axis and angle are still needed, as
    // SwapCoordinates rebuilds the matrix from them.
    m_matrix = q;
}

C3DVector C3DRotateKey::GetRotation(float& angle) const {
    angle = static_cast<float>(m_angle);
    return m_axis;
}

void C3DRotateKey::SwapCoordinates(UINT mode) {
    const UINT mirror = mode & 56;
    // Two mirrors at once, such as mode 24, must return before the swap below, which already
    // changes m_angle.
    if (mirror != 0 && mirror != 8 && mirror != 16 && mirror != 32) return;
    float x = m_axis.x, y = m_axis.y, z = m_axis.z;
    switch (mode & 7) {
    case 1: m_angle = -m_angle; std::swap(x, y); break;
    case 2: m_angle = -m_angle; std::swap(x, z); break;
    case 4: m_angle = -m_angle; std::swap(y, z); break;
    default: break;
    }
    // The mirror works on the swapped coordinates, so the order matters. Mode 9 with axis (1, 2,
    // 3) and angle 0.5 first gives (2, 1, 3) and -0.5, then (2, -1, -3); mirroring first would end
    // at (-2, 1, -3).
    switch (mirror) {
    case 8: y = -y; z = -z; break;
    case 16: x = -x; z = -z; break;
    case 32: x = -x; y = -y; break;
    default: break;
    }
    m_axis.Init(x, y, z);
    UpdateMatrix();
}

void C3DRotateKey::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreCommon(ar);
        ar << m_angle;
        m_axis.Serialize(ar);
        return;
    }
    LoadedCommon loaded;
    LoadCommon(ar, loaded);
    double angle = 0.0;
    ar >> angle;
    C3DVector axis;
    axis.Serialize(ar);
    AdoptCommon(loaded);
    m_angle = angle;
    m_axis = axis;
    UpdateMatrix();
}

// m_angle and m_axis keep their former values, so after this call only ToMatrix tells the
// interpolated rotation, not GetRotation or GetAngle.
int C3DRotateKey::Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) {
    if (!CanEvaluate(earlier, later, time, range)) return 0;
    const auto* from = dynamic_cast<const C3DRotateKey*>(&earlier);
    const auto* to = dynamic_cast<const C3DRotateKey*>(&later);
    if (!from || !to) return 0;
    const CQuaternion q1 = rotationQuaternion(from->m_axis, from->m_angle);
    const CQuaternion q2 = rotationQuaternion(to->m_axis, to->m_angle);
    m_matrix = CQuaternion::Slerp(q1, q2, RangeParameter(time, range));
    return 1;
}

int C3DRotateKey::operator=(const C3DKeyframe& other) {
    const auto* rotateKey = dynamic_cast<const C3DRotateKey*>(&other);
    if (!rotateKey || !C3DKeyframe::operator=(other)) return 0;
    // Copied, not rebuilt: after Evaluate the source's matrix may differ from its axis and angle,
    // and the copy has to carry that matrix.
    m_matrix = rotateKey->m_matrix;
    m_angle = rotateKey->m_angle;
    m_axis = rotateKey->m_axis;
    return 1;
}

// ---------------------------------------------------------------- vector keys

void C3DVectorKey::SetVector(const C3DVector& value) {
    m_value = value;
    UpdateMatrix();
}

void C3DVectorKey::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreCommon(ar);
        m_value.Serialize(ar);
        return;
    }
    LoadedCommon loaded;
    LoadCommon(ar, loaded);
    C3DVector value;
    value.Serialize(ar);
    AdoptCommon(loaded);
    m_value = value;
    // The record holds no matrix; the virtual call builds the one that fits the class, a scale or
    // a translation.
    UpdateMatrix();
}

int C3DVectorKey::Evaluate(const C3DKeyframe& earlier, const C3DKeyframe& later, int time, const CTimeRange& range) {
    if (!CanEvaluate(earlier, later, time, range)) return 0;
    const auto* from = dynamic_cast<const C3DVectorKey*>(&earlier);
    const auto* to = dynamic_cast<const C3DVectorKey*>(&later);
    if (!from || !to) return 0;
    const float u = RangeParameter(time, range);
    const float v = 1.0f - u;
    // From 2 to 6 at u = 0.25 this gives 2 * 0.75 + 6 * 0.25 = 3. Each coordinate reads only its
    // own counterpart, so this key may itself be one of the two. Unlike a rotation key, the value
    // changes along with the matrix.
    m_value.x = from->m_value.x * v + to->m_value.x * u;
    m_value.y = from->m_value.y * v + to->m_value.y * u;
    m_value.z = from->m_value.z * v + to->m_value.z * u;
    UpdateMatrix();
    return 1;
}

int C3DVectorKey::operator=(const C3DKeyframe& other) {
    const auto* vectorKey = dynamic_cast<const C3DVectorKey*>(&other);
    if (!vectorKey || !C3DKeyframe::operator=(other)) return 0;
    m_matrix = vectorKey->m_matrix;
    m_value = vectorKey->m_value;
    // Replaces the matrix just copied by one made from the value. The two can differ when the
    // source was written through GetVectorPtr without a call of UpdateMatrix.
    UpdateMatrix();
    return 1;
}

void C3DScaleKey::UpdateMatrix() {
    m_matrix.InitScale(m_value);
}

void C3DTranslateKey::UpdateMatrix() {
    m_matrix.InitTranslation(m_value);
}

// Builds the same matrix as a translation key of that value; the class id is what tells the two
// apart.
void C3DPivotKey::UpdateMatrix() {
    m_matrix.InitTranslation(m_value);
}
