/*
 * Follows the hand through one scripted press and release, checking that it goes to the pointer,
 * presses down with its shadow, then lifts and drops away.
 */
#include <gtest/gtest.h>

#include "game/HandController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

void ExpectNear(Tessel::Vector3 actual, Tessel::Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.05f);
    EXPECT_NEAR(actual.y, expected.y, 0.05f);
    EXPECT_NEAR(actual.z, expected.z, 0.05f);
}

TEST(GameHand, FollowsThePointerPressesWithItAndLeavesDownwardsAfterTheRelease) {
    LevelFixture level;
    HandController& hand = *Tessel::GameObject::Find("Hand")->GetComponent<HandController>();
    ExpectNear(hand.hand->localPosition(), hand.handUpPosition);

    level.input->PressAt(1, {300, 500});
    level.input->ReleaseAt(30, {300, 500});
    level.engine.Step(LevelFixture::frame);
    ExpectNear(hand.transform().position(), {300, 500, 0});  // the UI camera maps pixels to world units
    level.engine.StepFrames(20, LevelFixture::frame);
    ExpectNear(hand.hand->localPosition(), hand.handDownPosition);
    ExpectNear(hand.handShadow->localPosition(), hand.handShadowDownPosition);
    // Holding the pointer down is not yet a shot for the hand; that comes with the release.
    EXPECT_FALSE(hand.WasShot());

    // 1 + 20 + 9 steps reach frame 30, and the other 70 give the exit about 1.17 s.
    level.engine.StepFrames(9 + 70, LevelFixture::frame);  // released at frame 30, then over a second
    EXPECT_TRUE(hand.WasShot());
    ExpectNear(hand.hand->localPosition(), hand.handUpPosition);
    // It ends 1500 units under the release point, at y = -1000, with x unchanged.
    ExpectNear(hand.transform().position(), {300, 500 - 1500, 0});
}

}  // namespace
}  // namespace Game
