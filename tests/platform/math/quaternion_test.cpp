/*
 * Fixes the rotation conventions and the conversions between quaternions and Euler angles in
 * degrees. Rotations are mostly judged by what they do to vectors, because q and -q turn a vector
 * alike and several angle triples can describe one rotation. Exact comparison is kept for cases
 * where the formula itself, down to its rounding, is the contract. The later tests turn angles
 * into a quaternion and back, including at and around gimbal lock, where the angles are not
 * unique.
 */
#include "platform/math/quaternion.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/platform/math/math_printers.h"

namespace Engine {
namespace {

using MathTesting::IsExactly;
using MathTesting::IsNear;

constexpr float kVectorTolerance = 1e-6f;
// Looser than the vector tolerance because angles reach 360, where neighbouring floats are already
// about 3e-5 apart.
constexpr float kDegreeTolerance = 1e-3f;

// Applying the Euler angles to input should give expected, within kVectorTolerance.
struct RotationCase {
    const char* name;
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

// Left-handed, y up, z forward: yaw turns forward to the right, pitch turns
// forward down, roll turns right to up; Z applies first, then X, then Y.
TEST(QuaternionTest, EulerRotatesVectors) {
    // The combined rows separate the possible orders. In "y last", X takes up to forward and then
    // Y takes forward to right; with Y first, up would stay put and X would leave it at forward.
    const RotationCase cases[] = {
        {"yaw 90", {0.0f, 90.0f, 0.0f}, Vector3::Forward, Vector3::Right},
        {"pitch 90", {90.0f, 0.0f, 0.0f}, Vector3::Forward, Vector3::Down},
        {"roll 90", {0.0f, 0.0f, 90.0f}, Vector3::Right, Vector3::Up},
        {"roll 180", {0.0f, 0.0f, 180.0f}, {1.0f, 2.0f, 3.0f}, {-1.0f, -2.0f, 3.0f}},
        // Z first takes right to up, then X takes up to forward.
        {"z before x", {90.0f, 0.0f, 90.0f}, Vector3::Right, Vector3::Forward},
        // X first takes forward to down, then Y leaves down alone.
        {"x before y", {90.0f, 90.0f, 0.0f}, Vector3::Forward, Vector3::Down},
        {"y last", {90.0f, 90.0f, 0.0f}, Vector3::Up, Vector3::Right},
        {"negative yaw", {0.0f, -90.0f, 0.0f}, Vector3::Right, Vector3::Forward},
        {"identity", {0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(Quaternion::Euler(c.euler) * c.input, IsNear(c.expected, kVectorTolerance));
    }
}

TEST(QuaternionTest, EulerIsYTimesXTimesZ) {
    const Vector3 angles(30.0f, 45.0f, 60.0f);
    // The rightmost factor acts on a vector first, which gives the order Z, X, Y. The exact
    // comparison also fixes the grouping (Y * X) * Z, since float products can round differently
    // when grouped another way.
    Quaternion composed = Quaternion::AngleAxis(angles.y, Vector3::Up) *
                          Quaternion::AngleAxis(angles.x, Vector3::Right) *
                          Quaternion::AngleAxis(angles.z, Vector3::Forward);
    EXPECT_THAT(Quaternion::Euler(angles), IsExactly(composed));
    EXPECT_THAT(Quaternion::Euler(0.0f, 0.0f, 90.0f) * Vector3::Right, IsNear(Vector3::Up, kVectorTolerance));
}

TEST(QuaternionTest, ZRotationUsesTheFloatDegreeFactor) {
    // The half angle is formed in float and in this order. Using double or a differently rounded
    // factor could change the last bits of the sine and cosine.
    const float half = 30.0f * 0.017453292f * 0.5f;
    EXPECT_THAT(Quaternion::Euler(0.0f, 0.0f, 30.0f),
                IsExactly(Quaternion(0.0f, 0.0f, Mathf::Sin(half), Mathf::Cos(half))));
}

TEST(QuaternionTest, AngleAxis) {
    // The axis is normalized first.
    EXPECT_THAT(Quaternion::AngleAxis(90.0f, {0.0f, 0.0f, 2.0f}),
                IsExactly(Quaternion::AngleAxis(90.0f, Vector3::Forward)));
    // A turn of 120 degrees about the diagonal cycles the axes: right to up, up to forward,
    // forward to right.
    EXPECT_THAT(Quaternion::AngleAxis(120.0f, {1.0f, 1.0f, 1.0f}) * Vector3::Right,
                IsNear(Vector3::Up, kVectorTolerance));
    // A zero axis has no direction to normalize, so the result is no rotation at all, whatever the
    // angle.
    EXPECT_THAT(Quaternion::AngleAxis(45.0f, Vector3::Zero), IsExactly(Quaternion::Identity));
}

TEST(QuaternionTest, CompositionInverseAndIdentity) {
    const Quaternion a = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    const Quaternion b = Quaternion::Euler(-40.0f, 50.0f, 60.0f);
    const Vector3 v(1.0f, -2.0f, 3.0f);
    // The product applies b first and then a, the same reading order as for matrices.
    EXPECT_THAT((a * b) * v, IsNear(a * (b * v), 1e-5f));
    EXPECT_THAT(Quaternion::Inverse(a) * (a * v), IsNear(v, 1e-5f));
    EXPECT_TRUE(a * Quaternion::Inverse(a) == Quaternion::Identity);
    // Inverse only negates x, y and z, with no division by the squared length. It therefore undoes
    // a rotation only for unit quaternions.
    EXPECT_THAT(Quaternion::Inverse(a), IsExactly(Quaternion(-a.x, -a.y, -a.z, a.w)));
    EXPECT_THAT(Quaternion::Identity * v, IsExactly(v));
    // A default-constructed quaternion is the identity, not all zeros.
    EXPECT_THAT(Quaternion() * v, IsExactly(v));
}

TEST(QuaternionTest, EqualityUsesTheDotProduct) {
    const Quaternion q = Quaternion::Euler(10.0f, 20.0f, 30.0f);
    // The dot product is the cosine of half the angle between the rotations. A gap of 0.05 degrees
    // leaves it about 1e-7 below 1, which passes, while a gap of 1 degree leaves it about 4e-5
    // below, which does not.
    EXPECT_TRUE(q == Quaternion::Euler(10.0f, 20.0f, 30.05f));
    EXPECT_FALSE(q == Quaternion::Euler(10.0f, 20.0f, 31.0f));
    // -q is the same rotation but its dot product with q is -1.
    EXPECT_FALSE(q == Quaternion(-q.x, -q.y, -q.z, -q.w));
}

TEST(QuaternionTest, Normalize) {
    EXPECT_THAT(Quaternion(0.0f, 0.0f, 0.0f, 2.0f).normalized(), IsExactly(Quaternion::Identity));
    // The length is 5, so 3 and 4 become 0.6 and 0.8. A zero quaternion cannot be scaled to length
    // 1 and gives the identity.
    EXPECT_THAT(Quaternion(0.0f, 3.0f, 0.0f, 4.0f).normalized(), IsExactly(Quaternion(0.0f, 0.6f, 0.0f, 0.8f)));
    EXPECT_THAT(Quaternion(0.0f, 0.0f, 0.0f, 0.0f).normalized(), IsExactly(Quaternion::Identity));
}

// Input angles go into a quaternion, and expected holds the angles read back, which may be a
// different triple for the same rotation.
struct EulerAnglesCase {
    const char* name;
    Vector3 input;
    Vector3 expected;
};

TEST(QuaternionTest, EulerAnglesAreInZeroTo360) {
    const EulerAnglesCase cases[] = {
        {"plain", {30.0f, 45.0f, 60.0f}, {30.0f, 45.0f, 60.0f}},
        {"negative x wraps", {-30.0f, 0.0f, 0.0f}, {330.0f, 0.0f, 0.0f}},
        {"negative y wraps", {0.0f, -90.0f, 0.0f}, {0.0f, 270.0f, 0.0f}},
        {"large angles", {10.0f, 200.0f, 350.0f}, {10.0f, 200.0f, 350.0f}},
        {"over 360", {0.0f, 370.0f, 0.0f}, {0.0f, 10.0f, 0.0f}},
        // x beyond 90 is expressed with x in -90..90 and y, z turned half round.
        {"x past 90", {170.0f, 0.0f, 0.0f}, {10.0f, 180.0f, 180.0f}},
        {"zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const EulerAnglesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 angles = Quaternion::Euler(c.input).eulerAngles();
        EXPECT_THAT(angles, IsNear(c.expected, kDegreeTolerance));
        for (int axis = 0; axis < 3; ++axis) {
            // The range needs its own check, because the tolerance alone would accept -0.0005
            // where 0 is expected.
            EXPECT_GE(angles[axis], 0.0f);
            EXPECT_LT(angles[axis], 360.0f);
        }
    }
}

TEST(QuaternionTest, EulerAnglesAtGimbalLockPutTheFreeAngleInY) {
    // At x = 90, y and z turn about the same axis: only y - z is defined.
    const Quaternion q = Quaternion::Euler(90.0f, 30.0f, 40.0f);
    // The free angle is folded into y and z becomes 0: 30 - 40 = -10, reported as 350.
    Vector3 angles = q.eulerAngles();
    EXPECT_THAT(angles, IsNear(Vector3(90.0f, 350.0f, 0.0f), kDegreeTolerance));
    // The same rotation (y = 350 flips the quaternion's sign, so compare effects).
    for (const Vector3& v : {Vector3::Right, Vector3::Up, Vector3::Forward}) {
        EXPECT_THAT(Quaternion::Euler(angles) * v, IsNear(q * v, 1e-5f));
    }

    // At x = 270 the view points straight up, and y and z turn the same way, so here their sum is
    // what is defined. With z = 0 the input comes back unchanged.
    EXPECT_THAT(Quaternion::Euler(270.0f, 30.0f, 0.0f).eulerAngles(),
                IsNear(Vector3(270.0f, 30.0f, 0.0f), kDegreeTolerance));
    // Just off the lock, all three angles are still recovered.
    EXPECT_THAT(Quaternion::Euler(89.9f, 30.0f, 40.0f).eulerAngles(),
                IsNear(Vector3(89.9f, 30.0f, 40.0f), 0.01f));
}

TEST(QuaternionTest, EulerAnglesRebuildTheSameRotationEverywhere) {
    // Covers both locks, values just beside them, and x beyond 90, where the angles read back
    // differ from those put in.
    const float xs[] = {-90.0f, -89.99f, -60.0f, -5.0f, 0.0f, 33.0f, 89.99f, 90.0f, 135.0f, 260.0f};
    const float others[] = {-170.0f, -90.0f, -12.5f, 0.0f, 45.0f, 90.0f, 179.0f, 300.0f};
    for (float x : xs) {
        for (float y : others) {
            for (float z : others) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Quaternion rebuilt = Quaternion::Euler(q.eulerAngles());
                SCOPED_TRACE(::testing::Message() << "Euler(" << x << ", " << y << ", " << z << ")");
                for (const Vector3& v : {Vector3::Right, Vector3::Up, Vector3::Forward}) {
                    // Three axes fix a rotation completely, so comparing their images is enough
                    // and is not upset by a flipped sign or another triple.
                    EXPECT_THAT(rebuilt * v, IsNear(q * v, 1e-5f));
                }
            }
        }
    }
}

TEST(QuaternionTest, EulerAnglesSetterBuildsTheRotation) {
    Quaternion q;
    // The overload with an argument sets the rotation, while the one without reads the angles.
    q.eulerAngles({0.0f, 90.0f, 0.0f});
    EXPECT_THAT(q * Vector3::Forward, IsNear(Vector3::Right, kVectorTolerance));
}

}  // namespace
}  // namespace Engine
