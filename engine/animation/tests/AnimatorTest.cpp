#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/animation/Animator.h"

using namespace Tessel;

namespace {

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
    EXPECT_FLOAT_EQ(static_cast<float>(first.value), 0.9f);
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
    ASSERT_EQ(shows.size(), 4u);
    EXPECT_EQ(shows[0].value, 1.0);
    EXPECT_EQ(shows[1].value, 0.0) << "consumed right after it fired";

    // A switched-off controller plays nothing; the trigger waits like an unbound one.
    animator.SetEnabled(false);
    animator.SetTrigger("showTrigger");
    EXPECT_EQ(played.size(), 3u);
    EXPECT_TRUE(animator.GetTrigger("showTrigger"));
}

}  // namespace
