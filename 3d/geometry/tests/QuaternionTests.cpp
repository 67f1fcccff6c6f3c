// Quaternions: agreement with the matrix convention, matrix round trips, heading-pitch-bank
// angles, spherical interpolation and the axis-angle edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/geometry/Matrix.h"
#include "3d/geometry/Quaternion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void expectMatrixNear(const C4x4Matrix& a, const C4x4Matrix& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "entry " << i;
}

// Equal as rotations: q and -q describe the same one.
void expectSameRotation(const CQuaternion& a, const CQuaternion& b, float tolerance = 1e-5f) {
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], sign * b[i], tolerance) << "component " << i;
}

TEST(Quaternion, MatrixEqualsTheRotationAboutTheSameAxis) {
    struct Case { float angle, x, y, z; };
    const Case cases[] = {{1.5707964f, 0, 0, 1}, {0.7f, 1, 2, 3}, {-2.0f, 0, 1, 0}, {3.0f, 1, -1, 0.5f}};
    for (const Case& c : cases) {
        C3DVector axis(c.x, c.y, c.z);
        axis.Normalize();
        C4x4Matrix expected;
        expected.InitRotation(c.angle, c.x, c.y, c.z);
        expectMatrixNear(C4x4Matrix(CQuaternion(axis, c.angle)), expected);
    }
}

TEST(Quaternion, MatrixRoundTripOnEveryBranch) {
    // Rotations whose trace is positive, and half turns about each axis that take the
    // branches of the largest diagonal value.
    struct Case { double angle; float x, y, z; };
    const Case cases[] = {{0.3, 1, 2, 3}, {kPi, 1, 0, 0}, {kPi, 0, 1, 0}, {kPi, 0, 0, 1},
                          {2.9, 1, 1, 0}, {3.0, 0, 1, 1}, {2.8, 1, 0.2f, 0.1f}};
    for (const Case& c : cases) {
        C3DVector axis(c.x, c.y, c.z);
        axis.Normalize();
        CQuaternion q;
        q.SetAxisAngle(axis, c.angle);
        CQuaternion back;
        back = C4x4Matrix(q);
        expectSameRotation(back, q);
    }
}

TEST(Quaternion, HeadingPitchBankMatchesTheMatrixAndComesBack) {
    struct Case { double h, p, b; };
    const Case cases[] = {{0.3, 0.2, 0.1}, {-2.5, 1.0, 3.0}, {1.2, -1.3, -0.4}};
    for (const Case& c : cases) {
        const CQuaternion q(c.h, c.p, c.b);
        C4x4Matrix expected(1);
        expected.SetHPBAngles(static_cast<float>(c.h), static_cast<float>(c.p), static_cast<float>(c.b));
        expectMatrixNear(C4x4Matrix(q), expected);
        double h, p, b;
        q.GetHPBAngles(h, p, b);
        EXPECT_NEAR(h, c.h, 1e-5);
        EXPECT_NEAR(p, c.p, 1e-5);
        EXPECT_NEAR(b, c.b, 1e-5);
    }
    double h, p, b;
    CQuaternion(0.5, kPi / 2, 0.0).GetHPBAngles(h, p, b);
    EXPECT_DOUBLE_EQ(p, kPi / 2);
    EXPECT_EQ(b, 0.0);
}

TEST(Quaternion, HamiltonProductComposesRotations) {
    const CQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    const CQuaternion ij = i * j;
    EXPECT_EQ(ij.z, 1.0f);
    EXPECT_EQ(ij.w, 0.0f);
    const CQuaternion ji = j * i;
    EXPECT_EQ(ji.z, -1.0f);
    EXPECT_EQ((k * k).w, -1.0f);

    // Rotate pre-multiplies.
    CQuaternion q = i;
    q.Rotate(j);
    EXPECT_EQ(q.z, -1.0f);
    CQuaternion r(0, 0, 0, 1);
    r.Rotate(C3DVector(0.0f, 0.0f, 1.0f), kPi / 2);
    expectSameRotation(r, CQuaternion(C3DVector(0.0f, 0.0f, 1.0f), static_cast<float>(kPi / 2)));
}

TEST(Quaternion, SlerpEndsShortArcAndNearlyEqualRotations) {
    const CQuaternion a(C3DVector(0.0f, 0.0f, 1.0f), 0.2f);
    const CQuaternion b(C3DVector(0.0f, 0.0f, 1.0f), 1.4f);
    expectSameRotation(CQuaternion::Slerp(a, b, 0.0f), a, 1e-6f);
    const CQuaternion end = CQuaternion::Slerp(a, b, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(end[i], b[i], 1e-6f);
    // Halfway along the arc: the rotation of the mean angle, still of unit length.
    const CQuaternion mid = CQuaternion::Slerp(a, b, 0.5f);
    expectSameRotation(mid, CQuaternion(C3DVector(0.0f, 0.0f, 1.0f), 0.8f));

    // With a·b < 0 the end point is -b: the shorter way round.
    const CQuaternion minusB = b * -1.0;
    const CQuaternion far = CQuaternion::Slerp(a, minusB, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(far[i], b[i], 1e-6f);

    // Equal rotations blend linearly and give the rotation back.
    const CQuaternion same = CQuaternion::Slerp(a, a, 0.3f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(same[i], a[i], 1e-6f);
}

TEST(Quaternion, AxisAngleEdgeCases) {
    struct Case {
        CQuaternion q;
        float ax, ay, az;
        double angle;
        int result;
    };
    CQuaternion quarter;
    quarter.SetAxisAngle(C3DVector(0.0f, 0.0f, 1.0f), kPi / 2);
    CQuaternion longAxis;
    longAxis.SetAxisAngle(C3DVector(0.0f, 2.0f, 0.0f), 1.0);  // not normalised on the way in
    const Case cases[] = {
        {CQuaternion(0, 0, 0, 1), 1, 0, 0, 0.0, 0},   // identity: no axis
        {quarter, 0, 0, 1, kPi / 2, 1},
        {longAxis, 0, 2, 0, 1.0, 1},                   // comes back with length 2
        {CQuaternion(1, 0, 0, 0), 1, 0, 0, kPi, 1},    // half turn
        {CQuaternion(0, 0, 0, -1), 0, 0, 0, 2 * kPi, 0},  // full turn: a null axis
    };
    for (const Case& c : cases) {
        C3DVector axis(9.0f, 9.0f, 9.0f);
        double angle = -1.0;
        EXPECT_EQ(c.q.GetAxisAngle(axis, angle), c.result) << c.q.x << "," << c.q.y << "," << c.q.z << "," << c.q.w;
        EXPECT_NEAR(axis.x, c.ax, 1e-5f);
        EXPECT_NEAR(axis.y, c.ay, 1e-5f);
        EXPECT_NEAR(axis.z, c.az, 1e-5f);
        EXPECT_NEAR(angle, c.angle, 1e-6);
        EXPECT_EQ(c.q.IsValid(), c.result);
    }
}

TEST(Quaternion, VectorAndScalarForms) {
    CQuaternion q;
    q = C3DVector(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(q.w, 0.0f);
    const C3DVector back(q);
    EXPECT_EQ(back, C3DVector(1.0f, 2.0f, 3.0f));
    const float values[4] = {1, 2, 3, 4};
    const CQuaternion sum = CQuaternion(values) + CQuaternion(values) / 2.0;
    EXPECT_EQ(sum.w, 6.0f);
    EXPECT_EQ(sum.x, 1.5f);
}

}  // namespace
