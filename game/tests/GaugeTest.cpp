#include <gtest/gtest.h>

#include <string>

#include "engine/Time.h"
#include "game/GaugeController.h"
#include "game/ThrowingController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

struct NeedleCase {
    float angle;  // needle's local z rotation, degrees (negative: the right-hand side)
    float quality;
};

class GameGaugeQuality : public ::testing::TestWithParam<NeedleCase> {};

TEST_P(GameGaugeQuality, FollowsTheNeedleAngle) {
    LevelFixture level;
    GaugeController& gauge = *GaugeController::Instance();
    gauge.arrow->SetLocalEulerAngles({0, 0, GetParam().angle});
    EXPECT_NEAR(gauge.GetResultAndStopArrowMovement(), GetParam().quality, 1e-4f);
}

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

    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() >= 1; }, 1));
    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() <= -1; }, 1));
    const double leftEnd = Tessel::Time::time();
    ASSERT_TRUE(level.StepUntil([&] { return gauge.Progress() >= 1; }, 1));
    EXPECT_NEAR(Tessel::Time::time() - leftEnd, 0.5, LevelFixture::frame);
    EXPECT_FLOAT_EQ(gauge.arrow->localEulerAngles().z, 360 - GaugeController::borderAngle);
}

TEST(GameGauge, HoldBegunBeforeAimingShootsOnTheFirstAimingFrameJustBelowFullQuality) {
    LevelFixture level;
    level.input->PressAt(1);
    ASSERT_TRUE(level.StepUntil([&] { return GaugeController::Instance()->WasShot(); }, 2));
    GaugeController& gauge = *GaugeController::Instance();
    const float oneStep = static_cast<float>(LevelFixture::frame) * GaugeController::speed;
    EXPECT_FLOAT_EQ(gauge.Progress(), oneStep);
    const float expected = (GaugeController::redZoneAngle - oneStep * GaugeController::borderAngle) /
                           GaugeController::redZoneAngle;
    EXPECT_NEAR(gauge.GetResultAndStopArrowMovement(), expected, 1e-4f);
    EXPECT_NEAR(ThrowingController::Instance()->FinishTime(), 2 + 3 * expected, 1e-3f);

    // The needle holds its angle from then on.
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    EXPECT_FLOAT_EQ(gauge.Progress(), oneStep);
}

TEST(GameGauge, StartsBelowItsPlaceAndSlidesInAtOneAndAHalfSeconds) {
    LevelFixture level;
    auto& rect = *Tessel::GameObject::Find("Gauge")->GetComponent<Tessel::UIRect>();
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, -rect.size().y);
    level.engine.StepSeconds(1.45, LevelFixture::frame);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, -rect.size().y);
    level.engine.StepSeconds(0.4, LevelFixture::frame);
    EXPECT_FLOAT_EQ(rect.anchoredPosition().y, 0);
}

}  // namespace
}  // namespace Game
