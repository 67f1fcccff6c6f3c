// Keys and key curves: the factory, assignment between keys of one class, interpolation
// between two keys, the axis swap of rotation keys and the key records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "3d/geometry/Quaternion.h"
#include "3d/scene/Keys.h"
#include "3d/scene/TCBCurve.h"
#include "3d/scene/tests/KeyRecordBytes.h"

namespace {

using namespace key_test;

// Takes ownership of what the factory returns. An unknown class gives an empty pointer, which the
// factory test relies on.
std::unique_ptr<C3DKeyframe> makeKey(UINT classID, UINT curveClassID = KEY_CURVE_NONE) {
    return std::unique_ptr<C3DKeyframe>(C3DKeyframe::CreateKey(classID, curveClassID));
}

// Returns a pointer that owns its key, so in an expression such as *translateKey(1, 2, 3) the key
// lives until the end of the full expression.
std::unique_ptr<C3DTranslateKey> translateKey(float x, float y, float z) {
    auto key = std::make_unique<C3DTranslateKey>();
    key->SetVector(C3DVector(x, y, z));
    return key;
}

// Each new key must stand for no change: scale starts at 1 and translation and pivot at 0, so all
// their matrices are the identity. No curve is attached unless one is asked for.
TEST(Keys, FactoryMakesEachClassWithItsValueAtConstruction) {
    C4x4Matrix identity(1);
    struct Case { UINT classID; C3DVector value; };
    const Case vectorCases[] = {{KEY_CLASS_SCALE, C3DVector(1.0f, 1.0f, 1.0f)},
                                {KEY_CLASS_TRANSLATION, C3DVector(0.0f, 0.0f, 0.0f)},
                                {KEY_CLASS_PIVOT, C3DVector(0.0f, 0.0f, 0.0f)}};
    for (const Case& c : vectorCases) {
        auto key = makeKey(c.classID);
        ASSERT_NE(key, nullptr) << c.classID;
        EXPECT_EQ(key->GetClassID(), c.classID);
        auto* vectorKey = dynamic_cast<C3DVectorKey*>(key.get());
        ASSERT_NE(vectorKey, nullptr);
        EXPECT_EQ(vectorKey->GetVector(), c.value);
        EXPECT_EQ(vectorKey->ToMatrix(), identity);
        EXPECT_EQ(key->GetKeyCurve(), nullptr);
    }

    auto matrixKey = makeKey(KEY_CLASS_MATRIX);
    ASSERT_NE(dynamic_cast<C3DMatrixKey*>(matrixKey.get()), nullptr);
    EXPECT_EQ(dynamic_cast<C3DMatrixKey&>(*matrixKey).ToMatrix(), identity);

    auto rotateKey = makeKey(KEY_CLASS_ROTATION);
    auto* rotation = dynamic_cast<C3DRotateKey*>(rotateKey.get());
    ASSERT_NE(rotation, nullptr);
    // Starts at 1 so that the 0 seen afterwards must have been written by GetRotation. A new
    // rotation key has a zero axis, and its matrix is still the identity.
    float angle = 1.0f;
    EXPECT_EQ(rotation->GetRotation(angle), C3DVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(rotation->ToMatrix(), identity);

    // None of these names a key: 0 is no class, the second is one above the matrix id, and the
    // last is the id of a curve, which the key factory must not accept.
    for (UINT unknown : {0u, 0x4D415453u, static_cast<UINT>('TCB ')}) EXPECT_EQ(makeKey(unknown), nullptr) << unknown;
}

// These numbers are written into the key records, so changing one would make existing records
// unreadable. The hand-written records in the tests use the same values.
TEST(Keys, ClassIdsAreTheFourCharacterCodes) {
    EXPECT_EQ(static_cast<UINT>(KEY_CLASS_MATRIX), 0x4D415452u);
    EXPECT_EQ(static_cast<UINT>(KEY_CLASS_ROTATION), 0x524F5441u);
    EXPECT_EQ(static_cast<UINT>(KEY_CLASS_SCALE), 0x5343414Cu);
    EXPECT_EQ(static_cast<UINT>(KEY_CLASS_TRANSLATION), 0x504F5349u);
    EXPECT_EQ(static_cast<UINT>(KEY_CLASS_PIVOT), 0x5049564Fu);
    EXPECT_EQ(static_cast<UINT>(KEY_CURVE_TCB), 0x54434220u);
}

// SetVector rebuilds the matrix at once, as a scale for the scale key and as a translation for the
// pivot key.
TEST(Keys, VectorKeysKeepTheirMatrixInStepWithTheValue) {
    C3DScaleKey scale;
    scale.SetVector(C3DVector(2.0f, 3.0f, 4.0f));
    C4x4Matrix expected(1);
    expected.InitScale(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(scale.ToMatrix(), expected);

    C3DPivotKey pivot;
    pivot.SetVector(C3DVector(1.0f, -2.0f, 5.0f));
    // The expected matrix still holds the scale from the check above and has to be reset before
    // the translation goes in.
    expected.Init();
    expected.InitTranslation(1.0f, -2.0f, 5.0f);
    EXPECT_EQ(pivot.ToMatrix(), expected);

    // Written in place, the value reaches the matrix at the next UpdateMatrix.
    pivot.GetVectorPtr()[2] = 7.0f;
    // A write through the pointer bypasses SetVector, so the matrix keeps the old z of 5 until
    // this call.
    pivot.UpdateMatrix();
    EXPECT_FLOAT_EQ(pivot.ToMatrix().m[11], 7.0f);
}

// The axis (1, 2, 2) has length 3, so the key must cope with an axis that is not of unit length.
// Going through a quaternion involves trigonometric functions, which is why angle and axis are
// compared with a tolerance.
TEST(Keys, RotationKeyBuildsItsMatrixFromAngleAndAxis) {
    const C3DRotateKey key(0.5f, C3DVector(1.0f, 2.0f, 2.0f));
    expectMatrixNear(key.ToMatrix(), rotation(0.5f, 1.0f, 2.0f, 2.0f));

    C3DRotateKey fromQuaternion;
    C3DVector axis(0.0f, 1.0f, 0.0f);
    fromQuaternion.SetQuaternion(CQuaternion(axis, 1.2f));
    float angle = 0.0f;
    const C3DVector back = fromQuaternion.GetRotation(angle);
    EXPECT_NEAR(angle, 1.2f, 1e-5f);
    EXPECT_NEAR(back.y, 1.0f, 1e-5f);
    expectMatrixNear(fromQuaternion.ToMatrix(), rotation(1.2f, 0.0f, 1.0f, 0.0f));
}

// Assignment copies the value, the matrix and the curve, but leaves the custom data alone on both
// sides. It works only between keys of the same class.
TEST(Keys, AssignmentCopiesValuesAndCurveOfTheSameClassOnly) {
    auto translateKeyHeld = translateKey(1.0f, 2.0f, 3.0f);
    C3DTranslateKey& source = *translateKeyHeld;
    C3DTCBCurve* curve = static_cast<C3DTCBCurve*>(source.CreateCurve(KEY_CURVE_TCB));
    curve->SetTension(0.5f);
    source.GetCustomData().SetUInt('TEST', 9);

    C3DTranslateKey target;
    target.GetCustomData().SetUInt('MINE', 1);
    target = source;
    EXPECT_EQ(target.GetVector(), C3DVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(target.ToMatrix(), source.ToMatrix());
    ASSERT_NE(target.GetKeyCurve(), nullptr);
    // The target must have a curve of its own. Sharing the pointer would leave two keys owning one
    // curve.
    EXPECT_NE(target.GetKeyCurve(), source.GetKeyCurve());
    EXPECT_FLOAT_EQ(static_cast<const C3DTCBCurve*>(target.GetKeyCurve())->GetTension(), 0.5f);
    // The custom data is the key's own.
    EXPECT_TRUE(target.GetCustomData().HasData('MINE'));
    EXPECT_FALSE(target.GetCustomData().HasData('TEST'));

    // Across classes nothing moves.
    C3DPivotKey pivot;
    pivot.SetVector(C3DVector(9.0f, 9.0f, 9.0f));
    // The reference to the base class selects the assignment that takes any key. It compares the
    // classes at run time and returns 0 when they differ, before the value or the curve is
    // touched.
    C3DKeyframe& asKey = pivot;
    EXPECT_EQ(asKey = source, 0);
    EXPECT_EQ(pivot.GetVector(), C3DVector(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(pivot.GetKeyCurve(), nullptr);

    // A source without a curve takes the target's away.
    C3DTranslateKey plain;
    // The target still has the curve copied from source, so this shows that assignment also
    // removes one and does not merely skip a missing one.
    target = plain;
    EXPECT_EQ(target.GetKeyCurve(), nullptr);
}

TEST(Keys, CopyHasTheClassValuesAndAnEqualCurve) {
    C3DRotateKey source(0.75f, C3DVector(0.0f, 0.0f, 1.0f));
    auto* curve = static_cast<C3DTCBCurve*>(source.CreateCurve(KEY_CURVE_TCB));
    curve->SetBias(-0.3f);
    curve->SetEaseOut(10.0f);
    // Copy hands a new key to the caller, who must delete it.
    std::unique_ptr<C3DKeyframe> copy(source.Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassID(), static_cast<UINT>(KEY_CLASS_ROTATION));
    // Equality looks at class and matrix only, so the angle and the curve are checked separately
    // below.
    EXPECT_TRUE(*copy == source);
    auto* copied = dynamic_cast<C3DRotateKey*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_DOUBLE_EQ(copied->GetAngle(), source.GetAngle());
    const auto* copiedCurve = dynamic_cast<const C3DTCBCurve*>(copy->GetKeyCurve());
    ASSERT_NE(copiedCurve, nullptr);
    EXPECT_TRUE(*copiedCurve == *curve);
    EXPECT_FLOAT_EQ(copiedCurve->GetBias(), -0.3f);
    EXPECT_FLOAT_EQ(copiedCurve->GetEaseOut(), 10.0f);
}

// The pivot at (1, 2, 3) has the same matrix as the translation, so only the class check can tell
// them apart.
TEST(Keys, EqualityComparesClassAndMatrix) {
    EXPECT_TRUE(*translateKey(1, 2, 3) == *translateKey(1, 2, 3));
    EXPECT_FALSE(*translateKey(1, 2, 3) == *translateKey(1, 2, 4));
    C3DPivotKey pivot;
    pivot.SetVector(C3DVector(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(*translateKey(1, 2, 3) == pivot);  // same matrix, other class
}

TEST(Keys, KeyCurveOwnershipAndCopies) {
    C3DScaleKey key;
    // An unknown curve class returns null and leaves the key without a curve.
    EXPECT_EQ(key.CreateCurve(0x12345678), nullptr);
    EXPECT_EQ(key.GetKeyCurve(), nullptr);

    C3DKeyCurve* own = key.CreateCurve(KEY_CURVE_TCB);
    ASSERT_NE(own, nullptr);
    const auto* tcb = static_cast<const C3DTCBCurve*>(own);
    EXPECT_EQ(tcb->GetClassID(), static_cast<UINT>(KEY_CURVE_TCB));
    // A new TCB curve has 0 for tension, continuity and bias, and 25 for both eases.
    const float defaults[] = {tcb->GetTension(), tcb->GetContinuity(), tcb->GetBias(), tcb->GetEaseIn(), tcb->GetEaseOut()};
    const float expected[] = {0.0f, 0.0f, 0.0f, 25.0f, 25.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(defaults[i], expected[i]) << i;

    // Setting the curve the key already holds keeps it; storing a copy of it is safe too.
    key.SetKeyCurve(own);
    EXPECT_EQ(key.GetKeyCurve(), own);
    static_cast<C3DTCBCurve*>(own)->SetContinuity(0.25f);
    // The reference overload stores a copy of a curve that the key itself owns, so the copy has to
    // be made before the old curve goes. From here on own must not be used, and the curve is
    // fetched again through GetKeyCurve.
    key.SetKeyCurve(*own);
    ASSERT_NE(key.GetKeyCurve(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<const C3DTCBCurve*>(key.GetKeyCurve())->GetContinuity(), 0.25f);

    std::unique_ptr<C3DKeyCurve> made(C3DKeyCurve::CreateCurve(KEY_CURVE_TCB));
    std::unique_ptr<C3DKeyCurve> copy(made->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == *made);
    EXPECT_EQ(C3DKeyCurve::CreateCurve(0), nullptr);
    // Without the trailing space the literal has three characters and a different value, so it
    // names no curve.
    EXPECT_EQ(C3DKeyCurve::CreateCurve('TCB'), nullptr);
}

// Evaluate takes the two keys, a time and the range between them. Time 5 in 0 to 10 gives the
// parameter 0.5, and so half of (10, -4, 2).
TEST(KeyInterpolation, VectorKeysBlendLinearlyInsideTheRange) {
    const auto heldA = translateKey(0.0f, 0.0f, 0.0f);
    const auto heldB = translateKey(10.0f, -4.0f, 2.0f);
    const C3DTranslateKey& a = *heldA;
    const C3DTranslateKey& b = *heldB;
    C3DTranslateKey into;
    ASSERT_EQ(into.Evaluate(a, b, 5, CTimeRange(0, 10)), 1);
    EXPECT_EQ(into.GetVector(), C3DVector(5.0f, -2.0f, 1.0f));
    EXPECT_FLOAT_EQ(into.ToMatrix().m[3], 5.0f);
    // The matrix must follow the blended value, with x in entry 3 and y in entry 7.
    EXPECT_FLOAT_EQ(into.ToMatrix().m[7], -2.0f);

    // Outside the range or across classes: 0 and nothing changes.
    into.SetVector(C3DVector(7.0f, 7.0f, 7.0f));
    EXPECT_EQ(into.Evaluate(a, b, 11, CTimeRange(0, 10)), 0);
    EXPECT_EQ(into.Evaluate(a, b, -1, CTimeRange(0, 10)), 0);
    C3DPivotKey pivot;
    EXPECT_EQ(into.Evaluate(a, pivot, 5, CTimeRange(0, 10)), 0);
    EXPECT_EQ(into.GetVector(), C3DVector(7.0f, 7.0f, 7.0f));

    // Negative ticks: the parameter comes from the signed offset into the range.
    ASSERT_EQ(into.Evaluate(a, b, -15, CTimeRange(-20, -10)), 1);
    EXPECT_EQ(into.GetVector(), C3DVector(5.0f, -2.0f, 1.0f));
}

// The result goes into the matrix alone. The key keeps its angle 0.1 and its x axis, so
// GetRotation does not return the interpolated turn.
TEST(KeyInterpolation, RotationKeysTurnAlongTheShorterArcAndKeepTheirOwnValues) {
    const C3DRotateKey a(0.0f, C3DVector(0.0f, 0.0f, 1.0f));
    const C3DRotateKey b(static_cast<float>(kPi / 2), C3DVector(0.0f, 0.0f, 1.0f));
    C3DRotateKey into(0.1f, C3DVector(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(into.Evaluate(a, b, 5, CTimeRange(0, 10)), 1);
    expectMatrixNear(into.ToMatrix(), rotation(static_cast<float>(kPi / 4), 0.0f, 0.0f, 1.0f));
    float angle = 0.0f;
    EXPECT_EQ(into.GetRotation(angle), C3DVector(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(angle, 0.1f);

    // An axis of another length turns the same way as at the keys themselves.
    const C3DRotateKey c(static_cast<float>(kPi / 2), C3DVector(0.0f, 0.0f, 2.0f));
    ASSERT_EQ(into.Evaluate(a, c, 5, CTimeRange(0, 10)), 1);
    expectMatrixNear(into.ToMatrix(), rotation(static_cast<float>(kPi / 4), 0.0f, 0.0f, 1.0f));

    // Keys without an axis are the identity, as their matrices are.
    const C3DRotateKey none(1.0f, C3DVector(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(into.Evaluate(none, none, 5, CTimeRange(0, 10)), 1);
    expectMatrixNear(into.ToMatrix(), C4x4Matrix(1));
}

// At 9 of 10 the first matrix still holds unchanged. A time beyond the range returns 0, as for the
// other key classes.
TEST(KeyInterpolation, MatrixKeysHoldTheEarlierMatrixUntilTheLaterKey) {
    C4x4Matrix first(1), second(1);
    first.InitTranslation(1.0f, 0.0f, 0.0f);
    second.InitScale(3.0f, 3.0f, 3.0f);
    const C3DMatrixKey a(first), b(second);
    C3DMatrixKey into;
    ASSERT_EQ(into.Evaluate(a, b, 9, CTimeRange(0, 10)), 1);
    EXPECT_EQ(into.ToMatrix(), first);
    EXPECT_EQ(into.Evaluate(a, b, 12, CTimeRange(0, 10)), 0);
}

// Bits 1, 2 and 4 swap x with y, x with z, and y with z. Bits 8, 16 and 32 mirror x, y and z. A
// swap turns the handedness round, so the angle changes sign; a mirror is expressed by negating
// the two other axis components and keeping the angle.
TEST(RotationKeySwap, AxisAndAngleFollowTheSwapAndMirror) {
    struct Case { UINT mode; double angle; float x, y, z; };
    const float x = 0.2f, y = 0.3f, z = 0.9f;
    const double a = 0.7;
    const Case cases[] = {
        {0, a, x, y, z},
        {4, -a, x, z, y},
        {4 | 32, -a, -x, -z, y},
        {1, -a, y, x, z},
        {2, -a, z, y, x},
        {8, a, x, -y, -z},
        {16, a, -x, y, -z},
        {32, a, -x, -y, z},
        {1 | 16, -a, -y, x, -z},
        {3, a, x, y, z},             // two swaps at once: no swap
        {4 | 8 | 16, a, x, y, z},    // two mirrors at once: the swap matrix is the identity
    };
    for (const Case& c : cases) {
        C3DRotateKey key(static_cast<float>(a), C3DVector(x, y, z));
        key.SwapCoordinates(c.mode);
        float angle = 0.0f;
        const C3DVector axis = key.GetRotation(angle);
        EXPECT_FLOAT_EQ(angle, static_cast<float>(c.angle)) << "mode " << c.mode;
        EXPECT_EQ(axis, C3DVector(c.x, c.y, c.z)) << "mode " << c.mode;
    }
}

// Goes through all 64 combinations of the six bits, including those with several swaps or mirrors,
// and compares with the matrix product instead of a table.
TEST(RotationKeySwap, MatrixIsTheOldOneSeenThroughTheSwapMatrix) {
    // Geometry swapped by S keeps its place under the swapped key when the key's matrix
    // becomes S · R · S⁻¹ (S is a signed permutation: its inverse is its transpose).
    for (UINT mode = 0; mode < 64; ++mode) {
        // The axis has unit length, and its components differ in size and sign, so a wrong swap or
        // a lost sign changes the matrix.
        C3DRotateKey key(1.1f, C3DVector(0.48f, -0.6f, 0.64f));
        const C4x4Matrix before = key.ToMatrix();
        key.SwapCoordinates(mode);
        C4x4Matrix swap;
        swap.InitSwap(mode);
        C4x4Matrix inverse(swap);
        inverse.Transpose();
        expectMatrixNear(key.ToMatrix(), swap * before * inverse);
        // The matrix comparison does not end the test by itself. Stopping at the first failing
        // mode names it once and avoids a flood of entries from the later ones.
        if (HasFailure()) {
            ADD_FAILURE() << "mode " << mode;
            return;
        }
    }
}

// ---------------------------------------------------------------- key records

// A scale key (2, 3, 4) with flags 5 on its value and a TCB curve.
Bytes scaleKeyRecord() {
    // The layout is class id, property bag, curve class with its five values, then the vector with
    // its flags. The curve values all differ, so two fields in the wrong order would be noticed.
    Bytes b;
    b.u32(0x5343414C);
    emptyBag(b);
    b.u32(0x54434220).f32(0.5f).f32(-0.25f).f32(1.0f).f32(25.0f).f32(30.0f);
    vector3(b, 5, 2.0f, 3.0f, 4.0f);
    return b;
}

Bytes rotateKeyRecord(double angle, std::uint32_t axisFlags, float x, float y, float z) {
    // The curve class is 0, so no curve values follow, and the angle comes next. It is a double,
    // while the axis components are floats.
    Bytes b;
    b.u32(0x524F5441);
    emptyBag(b);
    b.u32(0);
    b.f64(angle);
    vector3(b, axisFlags, x, y, z);
    return b;
}

Bytes matrixKeyRecord(const C4x4Matrix& m) {
    Bytes b;
    b.u32(0x4D415452);
    emptyBag(b);
    b.u32(0);
    // The 16 entries are written in storage order, without flags or a count.
    for (float value : m.m) b.f32(value);
    return b;
}

// Built the same way on each call, so a key and the record expected from it hold identical values
// and can be compared without a tolerance.
C4x4Matrix sampleMatrix() {
    C4x4Matrix m(1);
    m.Rotate(0.3f, 1.0f, 1.0f, 0.0f);
    m.InitTranslation(4.0f, 5.0f, 6.0f);
    return m;
}

TEST(KeyRecord, EachClassWritesItsFieldsAfterTheCommonPart) {
    C3DScaleKey scale;
    C3DVector value(2.0f, 3.0f, 4.0f);
    // The flags belong to the vector and must pass through SetVector into the record, where they
    // stand before x.
    value.SetFlags(5, 1);
    scale.SetVector(value);
    auto* curve = static_cast<C3DTCBCurve*>(scale.CreateCurve(KEY_CURVE_TCB));
    curve->SetTension(0.5f);
    curve->SetContinuity(-0.25f);
    curve->SetBias(1.0f);
    curve->SetEaseOut(30.0f);
    EXPECT_EQ(storeBytes([&](CArchive& ar) { scale.Serialize(ar); }), scaleKeyRecord().vec());

    // Kept as a float because the key's constructor takes one. The same float, widened to double,
    // goes into the expected record and so gives the same bytes.
    const float angle = static_cast<float>(kPi / 3);
    C3DRotateKey rotate(angle, C3DVector(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(storeBytes([&](CArchive& ar) { rotate.Serialize(ar); }),
              rotateKeyRecord(angle, 0, 0.0f, 1.0f, 0.0f).vec());

    C3DMatrixKey matrix(sampleMatrix());
    EXPECT_EQ(storeBytes([&](CArchive& ar) { matrix.Serialize(ar); }), matrixKeyRecord(sampleMatrix()).vec());
}

// Scale and rotation records hold no matrix, so it has to be rebuilt after reading. A matrix key's
// record is the matrix itself.
TEST(KeyRecord, ReadingRebuildsMatricesFromTheValues) {
    C3DScaleKey scale;
    loadBytes(scaleKeyRecord().vec(), [&](CArchive& ar) { scale.Serialize(ar); });
    EXPECT_EQ(scale.GetVector(), C3DVector(2.0f, 3.0f, 4.0f));
    C4x4Matrix expected(1);
    expected.InitScale(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(scale.ToMatrix(), expected);
    const auto* curve = dynamic_cast<const C3DTCBCurve*>(scale.GetKeyCurve());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetClassID(), static_cast<UINT>(KEY_CURVE_TCB));
    const float values[] = {curve->GetTension(), curve->GetContinuity(), curve->GetBias(), curve->GetEaseIn(), curve->GetEaseOut()};
    const float written[] = {0.5f, -0.25f, 1.0f, 25.0f, 30.0f};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], written[i]) << i;

    // The angle is kept in double precision.
    C3DRotateKey rotate;
    // The record holds the full double, not a widened float. Passing the value through a float
    // while reading would fail the double comparison below.
    loadBytes(rotateKeyRecord(kPi / 3, 0, 0.0f, 1.0f, 0.0f).vec(), [&](CArchive& ar) { rotate.Serialize(ar); });
    EXPECT_DOUBLE_EQ(rotate.GetAngle(), kPi / 3);
    expectMatrixNear(rotate.ToMatrix(), rotation(static_cast<float>(kPi / 3), 0.0f, 1.0f, 0.0f));

    C3DMatrixKey matrix;
    loadBytes(matrixKeyRecord(sampleMatrix()).vec(), [&](CArchive& ar) { matrix.Serialize(ar); });
    EXPECT_EQ(matrix.ToMatrix(), sampleMatrix());
}

// The property bag is part of the record, whereas assignment between keys leaves it out. The start
// value 0 of note is also the default passed to GetUInt, so 77 can only come from the bag that was
// read.
TEST(KeyRecord, CustomDataTravelsWithTheKey) {
    auto held = translateKey(1.0f, 2.0f, 3.0f);
    C3DTranslateKey& key = *held;
    key.GetCustomData().SetUInt('NOTE', 77);
    const std::vector<BYTE> bytes = storeBytes([&](CArchive& ar) { key.Serialize(ar); });
    C3DTranslateKey back;
    loadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    UINT note = 0;
    EXPECT_EQ(back.GetCustomData().GetUInt('NOTE', note, 0), 1);
    EXPECT_EQ(note, 77u);
    EXPECT_EQ(back.GetVector(), C3DVector(1.0f, 2.0f, 3.0f));
}

// The key must read its whole record before it changes anything. With only the last byte missing,
// the curve has been read completely, and yet the key must end up with its old value and no curve.
TEST(KeyRecord, ATruncatedRecordRaisesAndLeavesTheKeyAsItWas) {
    const Bytes record = scaleKeyRecord();
    for (size_t cut = 1; cut <= record.vec().size(); ++cut) {
        C3DScaleKey key;
        key.SetVector(C3DVector(8.0f, 8.0f, 8.0f));
        const LoadOutcome outcome = loadOutcome(record.cut(cut), [&](CArchive& ar) { key.Serialize(ar); });
        ASSERT_TRUE(outcome.Threw()) << "cut " << cut;
        // Only the bag's own header answers with its file exception.
        if (!outcome.fileError) {
            EXPECT_EQ(outcome.archiveCause, CArchiveException::endOfFile) << "cut " << cut;
        }
        EXPECT_EQ(key.GetVector(), C3DVector(8.0f, 8.0f, 8.0f)) << "cut " << cut;
        EXPECT_EQ(key.GetKeyCurve(), nullptr) << "cut " << cut;
    }
}

TEST(KeyRecord, ARecordOfAnotherClassOrAnUnknownCurveIsRefused) {
    C3DTranslateKey translate;
    // A scale record read by a translation key.
    EXPECT_EQ(loadOutcome(scaleKeyRecord().vec(), [&](CArchive& ar) { translate.Serialize(ar); }).archiveCause,
              CArchiveException::badClass);

    // A curve of a class this build does not know has no length by which to skip it.
    Bytes b;
    b.u32(0x5343414C);
    emptyBag(b);
    // An unknown curve class. The vector behind it is complete, so the error comes from the id and
    // not from a lack of bytes.
    b.u32(0x42455A49);
    vector3(b, 0, 1.0f, 1.0f, 1.0f);
    C3DScaleKey scale;
    EXPECT_EQ(loadOutcome(b.vec(), [&](CArchive& ar) { scale.Serialize(ar); }).archiveCause,
              CArchiveException::badIndex);
    EXPECT_EQ(scale.GetKeyCurve(), nullptr);
}

// Mode 36 swaps y with z and mirrors z, turning (0, 1, 0) into (-0, -0, 1) and negating the angle.
// The flag 0x40 stays on the axis.
TEST(RotationKeySwap, AxisKeepsItsFlags) {
    C3DVector axis(0.0f, 1.0f, 0.0f);
    axis.SetFlags(0x40, 1);
    C3DRotateKey key(0.4f, axis);
    key.SwapCoordinates(4 | 32);
    // The records are compared byte by byte, so the signs of the zeros count: -0 and 0 are equal
    // as numbers but are stored differently. The angle is the float 0.4 widened to double, then
    // negated.
    EXPECT_EQ(storeBytes([&](CArchive& ar) { key.Serialize(ar); }),
              rotateKeyRecord(-static_cast<double>(0.4f), 0x40, -0.0f, -0.0f, 1.0f).vec());
}

}  // namespace
