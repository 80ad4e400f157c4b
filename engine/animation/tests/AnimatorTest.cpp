/*
 * Runs the animator on a real engine stepped in fixed frames, so frame numbers, clip times and
 * poses can be worked out in advance. The first fixture covers parameters, history and bound
 * triggers; the derived one adds two states that move a child transform, and its tests set
 * parameters, step and read x. Parameter changes reach the state machine only on a step, so poses
 * are checked after one. The last two tests sample clips directly, without an animator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/animation/Animator.h"

using namespace Tessel;

namespace {

// Members are built in this order and destroyed in reverse, so the folder outlives the engine and
// the game object is created while the engine runs.
class AnimatorTest : public ::testing::Test {
protected:
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    Animator& animator = GameObject::Create("Thrower").AddComponent<Animator>();
};

TEST_F(AnimatorTest, ParametersKeepTheLastValueSetAndUnsetOnesReadAsZero) {
    EXPECT_FALSE(animator.GetBool("win"));
    EXPECT_EQ(animator.GetFloat("slowThrowSpeed"), 0.0f);
    animator.SetBool("win", true);
    animator.SetFloat("slowThrowSpeed", 0.5f);
    animator.SetFloat("slowThrowSpeed", 1.25f);
    animator.SetInteger("dress", 16777217);  // not representable as a float
    animator.SetTrigger("jump");
    EXPECT_TRUE(animator.GetBool("win"));
    EXPECT_EQ(animator.GetFloat("slowThrowSpeed"), 1.25f);
    // 2^24 + 1 would come back as 16777216 if it passed through a float anywhere on the way.
    EXPECT_EQ(animator.GetInteger("dress"), 16777217);
    EXPECT_TRUE(animator.GetTrigger("jump"));
    animator.ResetTrigger("jump");
    EXPECT_FALSE(animator.GetTrigger("jump"));
}

TEST_F(AnimatorTest, HistoryRecordsEverySetWithItsFrameAndTime) {
    engine.StepFrames(3, 0.5);
    animator.SetFloat("strongThrowSpeed", 0.9f);
    engine.Step(0.5);
    animator.SetBool("finishThrow", true);
    animator.SetFloat("strongThrowSpeed", 1.0f);

    ASSERT_EQ(animator.history().size(), 3u);
    const AnimatorParameterChange& first = animator.history()[0];
    EXPECT_EQ(first.name, "strongThrowSpeed");
    EXPECT_EQ(first.kind, AnimatorParameterKind::Float);
    // 0.9f widened to double differs from 0.9, so the value is cast back; 1.0 is exact in both
    // types and needs no cast below.
    EXPECT_FLOAT_EQ(static_cast<float>(first.value), 0.9f);
    // Three steps of 0.5 s came before this set: frame 3, time 1.5.
    EXPECT_EQ(first.frame, 3);
    EXPECT_DOUBLE_EQ(first.time, 1.5);
    EXPECT_EQ(animator.history()[1].kind, AnimatorParameterKind::Bool);
    EXPECT_EQ(animator.history()[1].frame, 4);

    const auto speeds = animator.HistoryOf("strongThrowSpeed");
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[1].value, 1.0);
}

TEST_F(AnimatorTest, BoundTriggerRunsItsActionEachTimeItFiresAndIsConsumed) {
    std::vector<std::string> played;
    animator.OnTrigger("showTrigger", [&] { played.push_back("show"); });
    animator.OnTrigger("hideTrigger", [&] { played.push_back("hide (old)"); });
    animator.OnTrigger("hideTrigger", [&] { played.push_back("hide"); });

    animator.SetTrigger("showTrigger");
    animator.SetTrigger("hideTrigger");
    animator.SetTrigger("showTrigger");
    animator.SetTrigger("jump");  // unbound: stays set
    EXPECT_EQ(played, (std::vector<std::string>{"show", "hide", "show"}));
    EXPECT_FALSE(animator.GetTrigger("showTrigger"));
    EXPECT_TRUE(animator.GetTrigger("jump"));
    const auto shows = animator.HistoryOf("showTrigger");
    // Two firings give 1, 0, 1, 0: each set is followed by its own reset.
    ASSERT_EQ(shows.size(), 4u);
    EXPECT_EQ(shows[0].value, 1.0);
    EXPECT_EQ(shows[1].value, 0.0) << "consumed right after it fired";

    // A switched-off controller plays nothing; the trigger waits like an unbound one.
    animator.SetEnabled(false);
    animator.SetTrigger("showTrigger");
    EXPECT_EQ(played.size(), 3u);
    EXPECT_TRUE(animator.GetTrigger("showTrigger"));
}

// A two-state machine on one transform: "Idle" holds x at 0, "Swing" runs x from 0 to 10 over 1 s
// and loops, at a speed the float "swingSpeed" multiplies.
class AnimatorStateMachineTest : public AnimatorTest {
protected:
    // arm is declared below but initialised before this body runs, so the clips can be bound to
    // it. swingSpeed is left unset and reads as 0, so Swing stands still until a test sets it.
    AnimatorStateMachineTest() {
        auto idle = std::make_shared<AnimationClip>("Idle");
        idle->Key(arm, AnimatedProperty::LocalPosition, {{0, {0, 0, 0}}});
        auto swing = std::make_shared<AnimationClip>("Swing", true);
        swing->Key(arm, AnimatedProperty::LocalPosition, {{0, {0, 0, 0}}, {1, {10, 0, 0}}});
        animator.AddState({.name = "Idle", .clip = idle});
        animator.AddState({.name = "Swing", .clip = swing, .speedParameter = "swingSpeed"});
    }
    float X() const { return arm.localPosition().x; }

    Transform& arm = GameObject::Create("Arm", &animator.transform()).transform();
};

TEST_F(AnimatorStateMachineTest, TransitionsWhenItsConditionsHoldAndPlaysAtTheParameterSpeed) {
    animator.AddTransition({.from = "Idle",
                            .to = "Swing",
                            .conditions = {{"go", AnimatorCondition::Mode::IsTrue},
                                           {"swingSpeed", AnimatorCondition::Mode::Greater, 0}},
                            .blend = 0});
    engine.StepFrames(10, 0.1);
    EXPECT_EQ(animator.currentState(), "Idle");
    animator.SetBool("go", true);  // one condition of two
    engine.StepFrames(3, 0.1);
    EXPECT_EQ(animator.currentState(), "Idle");

    animator.SetFloat("swingSpeed", 0.5f);
    engine.Step(0.1);
    EXPECT_EQ(animator.currentState(), "Swing");
    EXPECT_FLOAT_EQ(X(), 0);  // the state's first frame shows its first pose
    const auto smoothStep = [](float t) { return t * t * (3 - 2 * t); };
    // Each step adds 0.1 × 0.5 = 0.05 s, so after five steps, counting the one that entered Swing,
    // stateTime is 0.25. The pose was taken before the last advance, at 0.2: x = 10 × 0.04 × 2.6 =
    // 1.04.
    engine.StepFrames(4, 0.1);
    EXPECT_NEAR(animator.stateTime(), 0.25f, 1e-5f);  // half speed
    EXPECT_NEAR(X(), 10 * smoothStep(0.2f), 1e-4f);   // each frame shows the time it began at

    animator.SetFloat("swingSpeed", 2);
    engine.StepFrames(6, 0.1);  // shows clip time 0.25 + 5 × 0.2 = 1.25: wrapped to 0.25
    EXPECT_NEAR(X(), 10 * smoothStep(0.25f), 1e-4f);
}

TEST_F(AnimatorStateMachineTest, TriggerStartsAnAnyStateTransitionOnceAndIsConsumed) {
    animator.SetFloat("swingSpeed", 1);
    animator.AddTransition({.to = "Swing", .conditions = {{"kick"}}, .blend = 0});
    animator.AddTransition({.from = "Swing", .to = "Idle", .conditions = {{"rest"}}, .blend = 0});
    animator.SetTrigger("kick");
    engine.StepFrames(5, 0.1);
    EXPECT_EQ(animator.currentState(), "Swing");
    EXPECT_FALSE(animator.GetTrigger("kick"));
    // Five steps at speed 1 give 0.5; re-entering Swing on every step would leave 0.1.
    EXPECT_NEAR(animator.stateTime(), 0.5f, 1e-5f) << "entered once, not again each frame";

    animator.SetBool("rest", true);
    engine.Step(0.1);
    EXPECT_EQ(animator.currentState(), "Idle");
    EXPECT_TRUE(animator.GetBool("rest")) << "a bool is not consumed";
}

TEST_F(AnimatorStateMachineTest, BlendReachesTheNewPoseLinearlyOverItsTime) {
    animator.SetFloat("swingSpeed", 1);
    // The blend starts from wherever the arm is, here a position no clip set. Each step covers a
    // quarter of the original 8, so x goes 6, 4, 2, 0; a quarter of what remains would give 4.5 on
    // the second step.
    arm.SetLocalPosition({8, 0, 0});
    animator.Play("Idle", 0.4f);
    engine.Step(0.1);
    EXPECT_NEAR(X(), 6, 1e-4f);  // a quarter of the way from 8 to 0
    engine.Step(0.1);
    EXPECT_NEAR(X(), 4, 1e-4f);
    engine.StepFrames(2, 0.1);
    EXPECT_NEAR(X(), 0, 1e-5f);
    // One step past the blend, x has to stay on the Idle pose.
    engine.Step(0.1);
    EXPECT_NEAR(X(), 0, 1e-5f);
}

TEST_F(AnimatorStateMachineTest, RejectsUnknownAndDuplicateStatesAndKeysOutOfOrder) {
    EXPECT_THROW(animator.AddState({.name = "Idle"}), std::invalid_argument);
    EXPECT_THROW(animator.AddTransition({.from = "Idle", .to = "Throw"}), std::invalid_argument);
    EXPECT_THROW(animator.Play("Throw"), std::invalid_argument);
    AnimationClip clip("Backwards");
    EXPECT_THROW(clip.Key(arm, AnimatedProperty::LocalPosition, {{1, {}}, {0.5f, {}}}),
                 std::invalid_argument);
}

TEST(AnimationClip, RotationTracksTurnTheTransformAndNonLoopingClipsHoldTheirLastKey) {
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    Transform& arm = GameObject::Create("Arm").transform();
    AnimationClip raise("Raise");
    raise.Key(arm, AnimatedProperty::LocalEulerAngles, {{0, {0, 0, 0}}, {0.5f, {-90, 0, 0}}});
    EXPECT_FLOAT_EQ(raise.length(), 0.5f);
    // 2 s is past the 0.5 s length, so the last key, -90 degrees, is held.
    raise.Sample(2);
    // Turned -90 degrees about x, a downward arm points forward.
    const Vector3 pointing = arm.localRotation() * Vector3{0, -1, 0};
    // z = -1 × sin(-90°) = 1 and y = -1 × cos(-90°) = 0.
    EXPECT_NEAR(pointing.z, 1, 1e-5f);
    EXPECT_NEAR(pointing.y, 0, 1e-5f);
    // At half the time the easing also gives 0.5, so the angle is half of -90.
    EXPECT_NEAR(raise.Evaluate(0, 0.25f).x, -45, 1e-4f);
}

// A rotation track writes exactly the rotation of the value at each time it is sampled, in any order,
// through holds and moves.
TEST(AnimationClip, RotationTracksWriteTheRotationOfTheValueAtEachTime) {
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    Transform& arm = GameObject::Create("Arm").transform();
    AnimationClip swing("Swing");
    swing.Key(arm, AnimatedProperty::LocalEulerAngles,
              {{0, {10, 0, 0}}, {1, {10, 0, 0}}, {2, {-80, 20, 5}}, {3, {-80, 20, 5}}});
    // The times jump backwards after 2.9 and end past the last key, so a result that depended on
    // the previous sample would show.
    for (const float time : {0.0f, 0.5f, 0.9f, 1.5f, 1.6f, 2.5f, 2.9f, 0.2f, 1.7f, 4.0f}) {
        swing.Sample(time);
        // Compared without tolerance: even a rounding difference in the last bit fails.
        EXPECT_TRUE(SameBits(arm.localRotation(), Quaternion::Euler(swing.Evaluate(0, time)).Normalized()))
            << "at " << time << " s";
    }
}

}  // namespace
