/*
 * Checks the aiming gauge inside a real level: how the needle's angle becomes a throw quality,
 * when the needle swings, and which presses stop it. Each test builds its own LevelFixture first,
 * because the controllers read through Instance() belong to the scene it loads. Presses are
 * scripted for a coming frame number and take effect when the engine is stepped onto that frame.
 * An accepted press stops the needle, and its quality can then be read from both the gauge and
 * ThrowingController.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/Time.h"
#include "engine/ui/UIRect.h"
#include "game/GaugeController.h"
#include "game/KeyValueKeys.h"
#include "game/SoundManager.h"
#include "game/ThrowingController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

struct NeedleCase {
    float angle;  // needle's local z rotation, degrees (negative: the right-hand side)
    // 1 with the needle upright, 0 at 61.75 degrees to either side, negative beyond that.
    float quality;
};

class GameGaugeQuality : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(GameGaugeQuality, FollowsTheNeedleAngle) {
    LevelFixture level;
    GaugeController& gauge = *GaugeController::Instance();
    // The angle is set by hand and no frame is stepped, so the swing cannot move the needle before
    // it is read.
    gauge.arrow->SetLocalEulerAngles({0, 0, GetParam().angle});
    EXPECT_NEAR(gauge.GetResultAndStopArrowMovement(), GetParam().quality, 1e-4f);
}

// Quality falls in a straight line, 1 - |angle| / 61.75: 30.875 gives 0.5, and 87 gives -25.25 /
// 61.75, about -0.41. Mirrored angles must score the same. Cases are named by index because a
// gtest name cannot hold a minus sign or a decimal point.
INSTANTIATE_TEST_SUITE_P(Needle, GameGaugeQuality,
                         ::testing::Values(NeedleCase{0, 1}, NeedleCase{61.75f, 0}, NeedleCase{-61.75f, 0},
                                           NeedleCase{87, (61.75f - 87) / 61.75f},
                                           NeedleCase{-87, (61.75f - 87) / 61.75f},
                                           NeedleCase{30.875f, 0.5f}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(GameGauge, SwingsOnlyWhileAimingFromEndToEndInHalfASecond) {
    LevelFixture level;
    GaugeController& gauge = *GaugeController::Instance();
    level.engine.StepSeconds(0.4, LevelFixture::frame);
    EXPECT_EQ(level.Phase(), GameState::StartOfGame);
    EXPECT_FLOAT_EQ(gauge.Progress(), 0);

    // The first sweep starts from the middle, so it is run out to one end and back to the other
    // before timing a full sweep from -1 to 1.
    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() >= 1; }, 1));
    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() <= -1; }, 1));
    const double leftEnd = Tessel::Time::time();
    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() >= 1; }, 1));
    EXPECT_NEAR(Tessel::Time::time() - leftEnd, 0.5, LevelFixture::frame);
    // Progress 1 is the right-hand end: a negative local angle, which reads back as 360 minus its
    // size.
    EXPECT_FLOAT_EQ(gauge.arrow->localEulerAngles().z, 360 - GaugeController::borderAngle);
}

// Steps until the gauge takes a press: aiming, and slid fully on screen.
void StepUntilTheGaugeTakesAPress(LevelFixture& level) {
    // Three seconds is ample, as the gauge has slid in by 1.85 s.
    ASSERT_TRUE(level.StepUntil([] { return GaugeController::Instance()->AcceptsPress(); }, 3));
}

TEST(GameGauge, ATapPressedAndReleasedWithinOneFrameStopsTheNeedleAtItsAngle) {
    LevelFixture level;
    StepUntilTheGaugeTakesAPress(level);
    GaugeController& gauge = *GaugeController::Instance();
    level.input->ClickAt(Tessel::Time::frameCount() + 1, {100, 900});
    level.engine.Step(LevelFixture::frame);
    ASSERT_TRUE(gauge.WasShot());
    const float stoppedAt = gauge.Progress();
    // Worked out from the stopped needle, so the gauge's result and the thrower's stored quality
    // are both held to what the player sees.
    const float quality = GaugeController::QualityAt(stoppedAt);
    EXPECT_NEAR(gauge.GetResultAndStopArrowMovement(), quality, 1e-4f);
    ASSERT_TRUE(ThrowingController::Instance()->ShotQuality());
    EXPECT_NEAR(*ThrowingController::Instance()->ShotQuality(), quality, 1e-4f);

    // The needle holds its angle from then on.
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    EXPECT_FLOAT_EQ(gauge.Progress(), stoppedAt);
}

TEST(GameGauge, PressesBeforeTheGaugeIsOnScreenAreIgnoredEvenWhenStillHeld) {
    LevelFixture level;
    level.input->ClickAt(5);
    level.input->PressAt(40);  // during the intro, held on past the gauge's arrival
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 2));
    level.input->ClickAt(Tessel::Time::frameCount() + 1);  // aiming, the gauge still below the screen
    StepUntilTheGaugeTakesAPress(level);
    // The pointer is still down from the earlier press while the gauge now accepts presses;
    // holding alone must not shoot.
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    GaugeController& gauge = *GaugeController::Instance();
    EXPECT_FALSE(gauge.WasShot());
    EXPECT_FALSE(ThrowingController::Instance()->ShotQuality());

    // The release has to come a frame earlier, since a pointer already down cannot start a new
    // press.
    level.input->ReleaseAt(Tessel::Time::frameCount() + 1);
    level.input->PressAt(Tessel::Time::frameCount() + 2);
    level.engine.StepFrames(2, LevelFixture::frame);
    EXPECT_TRUE(gauge.WasShot()) << "a fresh press counts";
}

TEST(GameGauge, APressOnAButtonBelongsToTheButtonAndDoesNotShoot) {
    LevelFixture level;
    StepUntilTheGaugeTakesAPress(level);
    const Tessel::Vector2 soundButton =
        Tessel::GameObject::Find("SoundButton")->GetComponent<Tessel::UIRect>()->screenRect().center();
    const bool soundWasOn = SoundManager::Instance()->IsSoundEnabled();
    // One press lasts a single frame, the other 20; 25 steps cover the longer one including its
    // release.
    for (bool tap : {true, false}) {
        const std::int64_t next = Tessel::Time::frameCount() + 1;
        if (tap) {
            level.input->ClickAt(next, soundButton);
        } else {
            level.input->PressAt(next, soundButton);  // held down on it for a while
            level.input->ReleaseAt(next + 20, soundButton);
        }
        level.engine.StepFrames(25, LevelFixture::frame);
    }
    EXPECT_FALSE(GaugeController::Instance()->WasShot());
    EXPECT_EQ(SoundManager::Instance()->IsSoundEnabled(), soundWasOn) << "switched twice by the two presses";
    EXPECT_EQ(level.engine.Store().GetInt(KeyValueKeys::IsSoundEnabled, 1) > 0, soundWasOn);
}

TEST(GameGauge, StartsBelowItsPlaceAndSlidesInAtOneAndAHalfSeconds) {
    LevelFixture level;
    auto& rect = *Tessel::GameObject::Find("Gauge")->GetComponent<Tessel::UIRect>();
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, -rect.size().y);
    // Still fully lowered at 1.45 s and in place at 1.85 s, so the whole slide must fit between
    // the two.
    level.engine.StepSeconds(1.45, LevelFixture::frame);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, -rect.size().y);
    level.engine.StepSeconds(0.4, LevelFixture::frame);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, 0);
}

}  // namespace
}  // namespace Game
