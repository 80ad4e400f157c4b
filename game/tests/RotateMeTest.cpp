/*
 * Puts a spinning object in front of a camera and then behind it, and checks that its component is
 * enabled while the camera sees it and that the playing flag is kept separately. The scene is
 * built for both values of `playAtStart`, and Play() then brings both runs to the same state.
 * Visibility is settled by a frame's render, so each change of position needs a step before it can
 * be checked.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/graphics/VisibilitySystem.h"
#include "game/RotateMe.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

// A spinning sign in front of a camera; `playAtStart` as given.
class GameRotateMe : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Tessel::VisibilitySystem::Get();
        engine_.AddScene("Sign", [playAtStart = GetParam()](Tessel::Scene&) {
            Tessel::GameObject::Create("Camera").AddComponent<Tessel::Camera>();
            auto& sign = Tessel::GameObject::Create("Sign");
            sign.transform().SetPosition({0, 0, 10});
            sign.AddComponent<Tessel::ShapeRenderer>();
            sign.AddComponent<RotateMe>().playAtStart = playAtStart;
        });
        engine_.LoadScene(0);
        sign_ = Tessel::GameObject::Find("Sign");
    }
    float Angle() const { return sign_->transform().localEulerAngles().z; }

    TestEngine engine_;
    Tessel::GameObject* sign_ = nullptr;
};

TEST_P(GameRotateMe, SpinsWhileSeenAndPlayingOnly) {
    RotateMe& rotate = *sign_->GetComponent<RotateMe>();
    EXPECT_FALSE(rotate.enabled());
    engine_.Step(0.1);  // first seen in this frame's render
    EXPECT_TRUE(rotate.enabled());
    EXPECT_EQ(rotate.IsPlaying(), GetParam());
    rotate.Play();
    const float before = Angle();
    engine_.Step(0.1);
    // DeltaAngle takes the shorter way round, so going from 0 to 345 degrees counts as -15. Over a
    // 0.1 s frame that is 150 degrees per second.
    EXPECT_NEAR(Tessel::Mathf::DeltaAngle(before, Angle()), -15, 1e-3f);

    sign_->transform().SetPosition({0, 0, -10});  // behind the camera
    engine_.Step(0.1);
    EXPECT_FALSE(rotate.enabled());
    EXPECT_TRUE(rotate.IsPlaying());
    // Read after the frame that hid the sign, because that frame may still have turned it before
    // its render.
    const float hidden = Angle();
    engine_.Step(0.1);
    EXPECT_FLOAT_EQ(Angle(), hidden);
}

INSTANTIATE_TEST_SUITE_P(PlayAtStart, GameRotateMe, ::testing::Bool());

}  // namespace
}  // namespace Game
