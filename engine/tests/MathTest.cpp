/*
 * Checks the vector, colour, quaternion and matrix types and the scalar functions of Mathf against
 * values worked out by hand, with the stress on edge cases such as zero lengths, clamped factors
 * and angles at a wrap or a pole. Floating-point results mostly go through small helpers that
 * return an AssertionResult, so a failure prints the values that differ. Rotations are compared by
 * their effect on the axes, Euler angles modulo a full turn, and matrix inverses by multiplying
 * back to the identity. The tests share no state and can run in any order.
 */
#include "engine/Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace Tessel {
namespace {

::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    // The tolerance applies to each component separately and is inclusive. A NaN component fails,
    // because a comparison with NaN is false.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

// Compares what the rotations do to the three axes, which is far more sensitive than the dot
// product of the quaternions and ignores the q / -q ambiguity.
::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected) {
    // Stops at the first axis that lands elsewhere and appends both quaternions to the message
    // from Near, whose default tolerance of 1e-4 applies.
    for (Vector3 axis : {Vector3::Right(), Vector3::Up(), Vector3::Forward()}) {
        auto result = Near(actual * axis, expected * axis);
        if (!result) return result << " (rotations " << actual << " and " << expected << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAngles(Vector3 actual, Vector3 expected) {
    const float tolerance = 1e-3f;
    // Going through DeltaAngle lets 359.9999 match 0, where a plain subtraction would see almost a
    // full turn.
    if (std::fabs(Mathf::DeltaAngle(actual.x, expected.x)) <= tolerance &&
        std::fabs(Mathf::DeltaAngle(actual.y, expected.y)) <= tolerance &&
        std::fabs(Mathf::DeltaAngle(actual.z, expected.z)) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "angles " << actual << " instead of " << expected;
}

::testing::AssertionResult IsIdentity(const Matrix4x4& m) {
    // The tolerance is absolute, and only the first element that is off, in row order, is
    // reported.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (std::fabs(m(row, col) - (row == col ? 1.0f : 0.0f)) > 1e-5f)
                return ::testing::AssertionFailure()
                       << "element (" << row << ", " << col << ") is " << m(row, col);
    return ::testing::AssertionSuccess();
}

// ---- Mathf ----

TEST(MathfAngles, DeltaAngleIsTheShortestSignedTurnInHalfOpenRange) {
    struct Case {
        float current, target, expected;
    };
    // Results lie in (-180, 180], so a half turn comes out as +180 whichever way it is written.
    // Whole turns drop out: from -725 to 725 is 1450 degrees, which is four turns of 360 and a
    // remainder of 10.
    for (Case c :
         {Case{0, 190, -170}, Case{350, 10, 20}, Case{10, 350, -20}, Case{0, 180, 180}, Case{0, -180, 180},
          Case{10, -170, 180}, Case{0, 540, 180}, Case{0, 720, 0}, Case{-725, 725, 10}}) {
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.expected)
            << c.current << " -> " << c.target;
    }
    // The result is not wrapped back into 0..360: the shortest turn is +20, so halfway is 350 + 10
    // = 360 and not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);  // through 0, not back through 180
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 2.0f), -10);  // t clamped
}

// Repeat maps onto the half-open range from 0 up to the length, so the length itself becomes 0.
// PingPong runs up to the length and back down, so both ends are reachable.
TEST(MathfWrapping, RepeatAndPingPongWrapEveryInput) {
    EXPECT_FLOAT_EQ(Mathf::Repeat(7, 3), 1);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1, 3), 2);  // never negative, unlike fmod
    EXPECT_FLOAT_EQ(Mathf::Repeat(3, 3), 0);
    EXPECT_EQ(Mathf::Repeat(5, 0), 0);  // no NaN for an empty range

    struct Case {
        float t, expected;
    };
    // With length 2 the pattern repeats every 4: 3 is on the way down and gives 4 - 3 = 1, 5.5 is
    // 1.5 into the second round, and -1 mirrors to 1.
    for (Case c :
         {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 1}, Case{4, 0}, Case{5.5f, 1.5f}, Case{-1, 1}}) {
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, 2), c.expected) << "t = " << c.t;
    }
}

TEST(MathfRounding, RoundToIntTakesHalvesToEvenAndSaturates) {
    struct Case {
        float value;
        int expected;
    };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. Adding 0.5 and taking the floor
    // would turn 2.5 into 3.
    for (Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{-0.5f, 0},
                   Case{-1.5f, -2}, Case{-2.5f, -2}, Case{2.4f, 2}, Case{2.6f, 3}, Case{-2.6f, -3}}) {
        EXPECT_EQ(Mathf::RoundToInt(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.0001f), 2);
    // Casting a float that is outside the range of int, or NaN, is undefined behaviour in C++, so
    // these inputs need defined results: the nearest limit of int, and 0 for NaN.
    EXPECT_EQ(Mathf::RoundToInt(1e20f), INT_MAX);
    EXPECT_EQ(Mathf::FloorToInt(-1e20f), INT_MIN);
    EXPECT_EQ(Mathf::RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(MathfInterpolation, LerpFamilyClampsAndHandlesEmptyRanges) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    // A descending range works too: (3.5 - 4) / (2 - 4) = 0.25.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(4, 2, 3.5f), 0.25f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 9), 1);
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 3), 0);  // a == b: 0, not NaN
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10, 20, 0.5f), 15);
    // The curve is t * t * (3 - 2t): for t = 0.25 that is 0.0625 * 2.5 = 0.15625. The midpoint
    // above would also pass with a plain Lerp; this value would not.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10, 20, 0.25f), 10 + 10 * 0.15625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(10, 20, -1), 10);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1, 2, 0.25f), 1.25f);
    // The step is given as a positive size, and the direction comes from the target.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1, 0, 0.25f), 0.75f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(1, 1.1f, 5), 1.1f);  // no overshoot
    // Zero counts as positive, so the result is never 0 for these inputs.
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(-0.001f), -1);
}

// The same relative gap gets the same answer at different sizes: 0.5 at one million is 5e-7 and
// passes, while 1e-8 at 0.001 is 1e-5 and fails. Next to zero a purely relative tolerance shrinks
// with the other operand, so even 1e-30 is not approximately 0.
TEST(MathfApproximately, ToleranceScalesWithMagnitude) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e-3f, 1.00001e-3f));  // relative, not an absolute 1e-6
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

// ---- Vectors and colours ----

TEST(MathVector, EqualityToleratesRoundingOnly) {
    // Vector equality accepts a difference of about 1e-6 but not 1e-4. The EXPECT_EQ checks on
    // vectors in the tests below rely on this tolerance and are not bitwise comparisons.
    EXPECT_EQ(Vector3(1, 2, 3), Vector3(1, 2, 3.000001f));
    EXPECT_NE(Vector3(1, 2, 3), Vector3(1, 2, 3.0001f));
    EXPECT_EQ(Vector2(1, 2), Vector2(1.000001f, 2));
    EXPECT_NE(Vector2(1, 2), Vector2(1.0001f, 2));
}

// The products follow the cycle right, up, forward. Swapping the operands of a cross product
// negates it, so a change of sign convention breaks all three lines.
TEST(MathVector, CrossFollowsTheLeftHandedAxes) {
    EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
    EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
    EXPECT_EQ(Vector3::Cross(Vector3::Forward(), Vector3::Right()), Vector3::Up());
}

TEST(MathVector, NormalizedMagnitudeAndAngle) {
    EXPECT_TRUE(Near(Vector3(3, 0, 4).Normalized(), {0.6f, 0, 0.8f}, 1e-6f));
    // A vector this short is treated as having no direction and gives zero, instead of being
    // scaled up to unit length.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).Normalized(), Vector3::Zero());
    EXPECT_EQ(Vector2(0, 1e-6f).Normalized(), Vector2::Zero());
    EXPECT_FLOAT_EQ(Vector2(3, 4).Magnitude(), 5);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45, 1e-4);
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-2, 0, 0}), 180, 1e-4);
    // The cosine of this angle differs from 1 by about 5e-9, which a float cannot hold, so an arc
    // cosine of a float dot product would return 0. The expected value is atan(1e-4) in degrees.
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 0.0057296, 1e-4);
    // A zero vector has no direction; the angle is defined as 0 and not NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0);
}

TEST(MathVector, ProjectionsSplitAVector) {
    const Vector3 v{2, 3, 4};
    const Vector3 normal{0, 5, 0};  // not unit length
    // The normal's length must cancel out: dot(v, normal) is 15, its squared length is 25, and 0.6
    // * (0, 5, 0) = (0, 3, 0). ProjectOnPlane returns what is left, so the two results add up to
    // v.
    EXPECT_EQ(Vector3::Project(v, normal), Vector3(0, 3, 0));
    EXPECT_EQ(Vector3::ProjectOnPlane(v, normal), Vector3(2, 0, 4));
    // Here the squared length is 0, and the result has to be zero instead of a division by it.
    EXPECT_EQ(Vector3::Project(v, Vector3::Zero()), Vector3::Zero());
    EXPECT_EQ(Vector3::ClampMagnitude({0, 0, 10}, 2), Vector3(0, 0, 2));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 1, 0}, 2), Vector3(0, 1, 0));
    // Min and Max work per component, so the result can mix both inputs and equal neither.
    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, 0, -1}), Vector3(1, 0, -2));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, 0, -1}), Vector3(3, 5, -1));
}

TEST(MathVector, MoveTowardsAndLerpStopAtTheTarget) {
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 3), Vector3(0, 0, 3));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 30), Vector3(0, 0, 10));
    // The distance is 5, so a step of 2.5 covers half of it. The step measures length along the
    // line, not a change per component.
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), Vector2(1.5f, 2));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 7), Vector2(3, 4));
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 2), Vector3(2, 4, 6));
    // A negative factor extrapolates to the far side of the start, which the clamped Lerp does not
    // do.
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, -0.5f), Vector3(-1, -2, -3));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 0.25f), Vector2(0.5f, 1));
    EXPECT_EQ(Vector2::Scale({2, 3}, {4, 5}), Vector2(8, 15));
}

TEST(MathVector, Vector2AndVector3ConvertImplicitly) {
    // Widening sets z to 0 and narrowing drops z without any cast, so passing a Vector3 where a
    // Vector2 is expected compiles and loses the depth.
    const Vector3 widened = Vector2(1, 2);
    EXPECT_EQ(widened, Vector3(1, 2, 0));
    const Vector2 narrowed = Vector3(1, 2, 3);
    EXPECT_EQ(narrowed, Vector2(1, 2));
    Vector3 v{1, 1, 1};
    v += Vector3{1, 2, 3};
    v *= 2;
    EXPECT_EQ(v, Vector3(4, 6, 8));
    EXPECT_EQ(-v / 2 + 0.5f * v, Vector3(0, 0, 0));
}

TEST(MathColor, LerpAndChannelOperations) {
    EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color::Gray());
    EXPECT_EQ(Color::Lerp(Color::Clear(), Color::Red(), 3), Color::Red());  // t clamped, alpha too
    // Alpha is interpolated like the other channels, from 0 in Clear to 1 in Red.
    EXPECT_EQ(Color::Lerp(Color::Clear(), Color::Red(), 0.5f), Color(0.5f, 0, 0, 0.5f));
    EXPECT_EQ(Color::Red() * Color::Gray(), Color(0.5f, 0, 0, 1));
    // Sums are not clamped: the two opaque alphas add up to 2.
    EXPECT_EQ(Color::Red() + Color::Green(), Color(1, 1, 0, 2));
    EXPECT_NE(Color::Yellow(), Color::White());
}

// ---- Quaternions ----

TEST(MathQuaternion, EulerRotatesAboutZThenXThenY) {
    // The first three lines fix the sign of a positive turn about each axis alone; the mixed cases
    // after them depend on the order of the turns.
    EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down()));
    EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up()));
    // x before y: forward turns down first, and a turn about y leaves down alone.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::Forward(), Vector3::Down()));
    // z before x: right turns up first, then x turns up into forward.
    EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 90) * Vector3::Right(), Vector3::Forward()));

    // In a product the rightmost factor acts first, so this turns about z, then x, then y. Euler
    // takes its arguments as x, y, z, which is not the order in which they are applied.
    const Quaternion composed = Quaternion::AngleAxis(-120, Vector3::Up()) *
                                Quaternion::AngleAxis(35, Vector3::Right()) *
                                Quaternion::AngleAxis(70, Vector3::Forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(35, -120, 70), composed));
    EXPECT_TRUE(SameRotation(Quaternion::Euler(Vector3{35, -120, 70}), composed));
}

TEST(MathQuaternion, AngleAxisTakesAnyAxisLength) {
    EXPECT_TRUE(Near(Quaternion::AngleAxis(90, {0, 5, 0}) * Vector3::Forward(), Vector3::Right()));
    EXPECT_TRUE(Near(Quaternion::AngleAxis(-90, Vector3::Forward()) * Vector3::Up(), Vector3::Right()));
    // A third of a turn about the diagonal cycles the axes: right to up, up to forward, forward to
    // right.
    EXPECT_TRUE(Near(Quaternion::AngleAxis(120, {1, 1, 1}) * Vector3::Right(), Vector3::Up()));
    // Without an axis there is nothing to turn about, so the angle is ignored.
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(45, Vector3::Zero()), Quaternion::Identity()));
}

// Input may hold negative angles or an x beyond a quarter turn, while expected holds the one
// reported form, with each angle in [0, 360).
struct EulerCase {
    Vector3 input;
    Vector3 expected;  // what EulerAngles reports for Euler(input)
};

class MathEulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

// Several triples describe one rotation, so the test asks two things: the reported triple is the
// expected one, and feeding it back to Euler gives the same rotation.
TEST_P(MathEulerRoundTrip, EulerAnglesRebuildTheSameRotation) {
    const Quaternion q = Quaternion::Euler(GetParam().input);
    const Vector3 angles = q.EulerAngles();
    // The upper bound is strict, and rounding can break it: a tiny negative angle plus 360 rounds
    // to exactly 360 in a float.
    for (float a : {angles.x, angles.y, angles.z}) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
    }
    EXPECT_TRUE(SameAngles(angles, GetParam().expected));
    EXPECT_TRUE(SameRotation(Quaternion::Euler(angles), q));
}

// Worked values: x = 120 folds to 180 - 120 = 60. At x = 90 with y = 30 and z = 45, y becomes 30 -
// 45 = -15, reported as 345, and z becomes 0. The cases at 89 and 271 sit one degree from a pole,
// where y and z must still come out separately.
INSTANTIATE_TEST_SUITE_P(
    Angles, MathEulerRoundTrip,
    ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{10, 20, 30}, {10, 20, 30}},
                      EulerCase{{45, 300, 200}, {45, 300, 200}}, EulerCase{{330, 200, 315}, {330, 200, 315}},
                      EulerCase{{-30, -90, -45}, {330, 270, 315}}, EulerCase{{0, 359.5f, 0}, {0, 359.5f, 0}},
                      EulerCase{{89, 10, 20}, {89, 10, 20}}, EulerCase{{271, 350, 5}, {271, 350, 5}},
                      // x beyond ±90 is reported with x folded back and y, z turned half round.
                      EulerCase{{120, 0, 0}, {60, 180, 180}}, EulerCase{{180, 0, 0}, {0, 180, 180}},
                      // At the poles z folds into y: x = 90 subtracts z from y, x = -90 adds it.
                      EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{90, 30, 45}, {90, 345, 0}},
                      EulerCase{{90, 0, 90}, {90, 270, 0}}, EulerCase{{-90, 10, 20}, {270, 30, 0}},
                      EulerCase{{270, 0, 0}, {270, 0, 0}}));

TEST(MathQuaternion, LookRotationPointsForwardAndKeepsUpInPlane) {
    const Vector3 direction{1, 2, -3};
    const Quaternion q = Quaternion::LookRotation(direction);
    EXPECT_TRUE(Near(q * Vector3::Forward(), direction.Normalized()));
    const Vector3 up = q * Vector3::Up();
    EXPECT_NEAR(Vector3::Dot(up, direction), 0, 1e-5);                        // perpendicular
    EXPECT_NEAR(Vector3::Dot(q * Vector3::Right(), Vector3::Up()), 0, 1e-5);  // right stays level
    // An upside-down result would also pass the two perpendicularity checks; only the sign of up.y
    // rules it out.
    EXPECT_GT(up.y, 0);

    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Right()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Back()), Quaternion::Euler(0, 180, 0)));
    // Rolled: looking forward with up pointing left is a +90 turn about z.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Forward(), Vector3::Left()),
                             Quaternion::Euler(0, 0, 90)));
    // A zero direction gives the identity instead of NaN.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity()));
    // Up parallel to the view direction still looks the right way.
    EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up()));
    EXPECT_TRUE(Near(Quaternion::LookRotation({0, -4, 0}, {0, 2, 0}) * Vector3::Forward(), Vector3::Down()));
}

TEST(MathQuaternion, FromToRotationTurnsOneDirectionIntoAnother) {
    struct Case {
        Vector3 from, to;
    };
    // The lengths differ on purpose, since only directions count. Two of the pairs are exactly
    // opposite, where the cross product vanishes and any perpendicular axis would do, so the test
    // checks only where the vector lands. In the last pair nothing has to turn.
    for (Case c : {Case{{1, 0, 0}, {0, 0, 3}}, Case{{1, 2, 3}, {-2, 0.5f, 1}}, Case{{0, 0, 1}, {0, 0, -2}},
                   Case{{1, 0, 0}, {-1, 0, 0}}, Case{{0, 1, 0}, {0, 1, 0}}}) {
        // Rotation keeps length, so both sides are normalized before they are compared.
        EXPECT_TRUE(Near(Quaternion::FromToRotation(c.from, c.to) * c.from.Normalized(), c.to.Normalized()))
            << c.from << " -> " << c.to;
    }
    // Many rotations take forward to right; this one pins the result to the shortest, with no
    // added roll.
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::Forward(), Vector3::Right()),
                             Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(
        SameRotation(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Right()), Quaternion::Identity()));
}

TEST(MathQuaternion, SlerpHitsEndpointsMidpointAndTakesTheShortArc) {
    const Quaternion a = Quaternion::Euler(0, 0, 0);
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // This point tells Slerp from a normalized Lerp: both give 45 degrees at the midpoint, but at
    // a quarter the normalized Lerp reaches only about 21.6 degrees instead of 22.5.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 7), b));  // clamped
    // 270 degrees one way is 90 the other: the midpoint is -45, not 135.
    EXPECT_TRUE(
        SameRotation(Quaternion::Slerp(a, Quaternion::Euler(0, 270, 0), 0.5f), Quaternion::Euler(0, -45, 0)));
    EXPECT_TRUE(
        SameRotation(Quaternion::Lerp(a, Quaternion::Euler(0, 270, 0), 0.5f), Quaternion::Euler(0, -45, 0)));
    // Lerp has to normalize its result: the raw halfway blend of these two has a squared length of
    // about 0.854.
    const Quaternion nlerp = Quaternion::Lerp(a, b, 0.5f);
    EXPECT_NEAR(Quaternion::Dot(nlerp, nlerp), 1, 1e-6);
    // Nearly equal rotations take the straight-line path without dividing by a vanishing sine.
    const Quaternion c = Quaternion::Euler(0, 0.01f, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, c, 0.5f), Quaternion::Euler(0, 0.005f, 0)));
}

TEST(MathQuaternion, AngleRotateTowardsAndInverse) {
    const Quaternion a = Quaternion::Euler(0, 0, 0);
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90, 1e-3);
    // Angle reports the smaller way round, so it does not exceed 180: 270 counts as 90.
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Euler(0, 270, 0)), 90, 1e-3);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0)));
    // The limit is in degrees, and a limit larger than the remaining angle stops at the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 200), b));

    const Quaternion q = Quaternion::Euler(25, -60, 140);
    const Vector3 v{1, -2, 3};
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity()));
    EXPECT_TRUE(Near(Quaternion::Inverse(q) * (q * v), v));
}

TEST(MathQuaternion, EqualityMeansTheSameRotation) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // Negating all four components leaves the rotation unchanged, so equality must ignore the
    // common sign.
    EXPECT_EQ(q, Quaternion(-q.x, -q.y, -q.z, -q.w));
    // Equality is loose: 0.05 degrees apart still counts as equal, one degree does not.
    EXPECT_EQ(q, Quaternion::Euler(10, 20, 30.05f));
    EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
    // The zero quaternion is no rotation and cannot be scaled to unit length, so Normalized falls
    // back to the identity.
    EXPECT_TRUE(SameRotation(Quaternion(0, 0, 0, 0).Normalized(), Quaternion::Identity()));
}

// ---- Matrices ----

TEST(MathMatrix, TrsTimesInverseIsIdentity) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
    };
    // Besides the trivial case these cover uneven scale, a quarter turn with scales from 0.1 to
    // 10, and a mirror with negative scale, which makes the determinant negative.
    for (Case c :
         {Case{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, Case{{1, 2, 3}, {10, 20, 30}, {2, 3, 4}},
          Case{{-50, 0.5f, 8}, {90, 45, -10}, {0.1f, 10, 1}}, Case{{0, 0, 0}, {0, 180, 0}, {-1, 1, 1}}}) {
        const Matrix4x4 m = Matrix4x4::TRS(c.position, Quaternion::Euler(c.euler), c.scale);
        EXPECT_TRUE(IsIdentity(m * m.Inverse())) << "TRS " << c.position << c.euler << c.scale;
        EXPECT_TRUE(IsIdentity(m.Inverse() * m)) << "TRS " << c.position << c.euler << c.scale;
    }
    // The last row of a projection is not (0, 0, 0, 1), so this fails if Inverse takes a shortcut
    // that holds only for TRS matrices.
    const Matrix4x4 projection = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_TRUE(IsIdentity(projection * projection.Inverse()));
}

TEST(MathMatrix, SingularMatrixHasZeroInverse) {
    // A scale of 0 on y makes the determinant 0. The result is then all zeros, which callers can
    // detect, instead of infinities.
    const Matrix4x4 flat = Matrix4x4::TRS({1, 2, 3}, Quaternion::Identity(), {1, 0, 1});
    for (float f : flat.Inverse().m) EXPECT_EQ(f, 0.0f);
}

TEST(MathMatrix, TransformsPointsAndVectors) {
    const Quaternion rotation = Quaternion::Euler(0, 90, 0);
    const Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, rotation, {2, 2, 2});
    // Elements are stored column by column: row 0, column 3 is at index 0 + 3 * 4 = 12.
    EXPECT_FLOAT_EQ(m(0, 3), 10);  // translation in the last column, m[12]
    EXPECT_FLOAT_EQ(m.m[12], 10);
    // Scale, then rotate forward into right, then move.
    EXPECT_TRUE(Near(m.MultiplyPoint3x4({0, 0, 1}), {12, 0, 0}));
    // For (0, 0, 1) the steps give (0, 0, 2), then (2, 0, 0), then (12, 0, 0). The vector version
    // on the next line leaves out the move and stays at (2, 0, 0).
    EXPECT_TRUE(Near(m.MultiplyPoint({0, 0, 1}), {12, 0, 0}));
    EXPECT_TRUE(Near(m.MultiplyVector({0, 0, 1}), {2, 0, 0}));
    // With w = 0 the translation column is multiplied by 0, so the result is a direction and w
    // stays 0.
    const Vector4 h = m * Vector4{0, 1, 0, 0};
    EXPECT_TRUE(Near({h.x, h.y, h.z}, {0, 2, 0}));
    EXPECT_FLOAT_EQ(h.w, 0);

    // A * B applies B first.
    const Matrix4x4 move = Matrix4x4::TRS({0, 5, 0}, Quaternion::Identity(), Vector3::One());
    const Vector3 p{1, 2, 3};
    EXPECT_TRUE(Near((move * m).MultiplyPoint(p), move.MultiplyPoint(m.MultiplyPoint(p))));
    // Order matters because m scales by 2: moving last gives y = 2 * 2 + 5 = 9, moving first gives
    // (2 + 5) * 2 = 14.
    EXPECT_FALSE(Near((m * move).MultiplyPoint(p), (move * m).MultiplyPoint(p)));
}

TEST(MathMatrix, PerspectiveMapsTheFrustumOntoTheClipCube) {
    const float fov = 60, aspect = 2, zNear = 0.5f, zFar = 100;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
    // The field of view is vertical and in degrees. This is the half height of the view at
    // distance 1; multiplied by a depth it gives the top edge there, and by the aspect as well,
    // the right edge.
    const float halfHeight = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, zNear}), {0, 0, -1}, 1e-5f));
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, zFar}), {0, 0, 1}, 1e-5f));
    // Depth is not linear: (100.5 - 100 / 10) / 99.5 = 905 / 995, so a point at a tenth of the far
    // distance is already at about 0.91.
    EXPECT_TRUE(Near(p.MultiplyPoint({0, 0, 10}), {0, 0, 905.0f / 995.0f}, 1e-5f));
    EXPECT_TRUE(
        Near(p.MultiplyPoint({aspect * halfHeight * zNear, halfHeight * zNear, zNear}), {1, 1, -1}, 1e-5f));
    EXPECT_TRUE(
        Near(p.MultiplyPoint({-aspect * halfHeight * zFar, -halfHeight * zFar, zFar}), {-1, -1, 1}, 1e-4f));
    EXPECT_FLOAT_EQ((p * Vector4{0, 0, 7, 1}).w, 7);  // w carries the view depth
}

TEST(MathMatrix, OrthographicMapsTheBoxOntoTheClipCube) {
    // The arguments are left, right, bottom, top, near and far. Unlike the perspective case depth
    // is linear here, so the centre of the box, (-1, 1, 5.25), maps to the origin.
    const Matrix4x4 o = Matrix4x4::Orthographic(-4, 2, -1, 3, 0.5f, 10);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -1, 0.5f}), {-1, -1, -1}, 1e-6f));
    EXPECT_TRUE(Near(o.MultiplyPoint({2, 3, 10}), {1, 1, 1}, 1e-6f));
    EXPECT_TRUE(Near(o.MultiplyPoint({-1, 1, 5.25f}), {0, 0, 0}, 1e-6f));
}

}  // namespace
}  // namespace Tessel
