/*
 * Checks the distance read-out: which decimal separator a locale gives, and how the flown distance
 * is measured, written and finally frozen. The level test runs under a German locale, so the comma
 * has to travel from the device setting through DistanceController into the text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Graphic.h"
#include "game/DecimalSeparator.h"
#include "game/DistanceController.h"
#include "game/ThrowingController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

struct SeparatorCase {
    const char* locale;
    const char* separator;
};

class GameDecimalSeparator : public ::testing::TestWithParam<SeparatorCase> {};

// The third decimal is there to exercise rounding as well: 12.345 with two digits must end in 35,
// whatever the separator.
TEST_P(GameDecimalSeparator, ComesFromTheLocale) {
    EXPECT_EQ(DecimalSeparator(GetParam().locale), GetParam().separator);
    EXPECT_EQ(FormatFixed(12.345, 2, DecimalSeparator(GetParam().locale)),
              std::string("12") + GetParam().separator + "35");
}

INSTANTIATE_TEST_SUITE_P(Locales, GameDecimalSeparator,
                         ::testing::Values(SeparatorCase{"en-US", "."}, SeparatorCase{"de-DE", ","},
                                           SeparatorCase{"fr-FR", ","}, SeparatorCase{"ja-JP", "."},
                                           SeparatorCase{"not a locale", "."}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(GameDistance, CountsHorizontallyBeyondTheLineOnlyInFlightWithTheDeviceSeparator) {
    LevelFixture level(0, "de-DE");
    DistanceController& distance = *DistanceController::Instance();
    EXPECT_FLOAT_EQ(distance.distanceText->alpha(), 0);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 1));
    // Quality 0.9 releases the body 2 + 3 × 0.9 = 4.7 s into the wind-up, hence the 8 s allowed
    // for passing the line.
    ThrowingController::Instance()->Shoot(0.9f);
    ASSERT_TRUE(level.StepUntil([&] { return distance.distance > 1; }, 8));

    const Tessel::Vector3 zero = distance.pointZero->position();
    const Tessel::Vector3 body = distance.projectile->position();
    const float expected = Tessel::Vector3::Distance(zero, {body.x, zero.y, body.z}) -
                           Tessel::Vector3::Distance(zero, distance.pointZeroLine->position());
    EXPECT_NEAR(distance.distance, expected, 1e-3f);
    EXPECT_EQ(distance.distanceText->text(), "Distance:\n" + FormatFixed(distance.distance, 2, ","));
    level.engine.StepSeconds(0.6, LevelFixture::frame);
    EXPECT_FLOAT_EQ(distance.distanceText->alpha(), 1);

    // Frozen once the flight phase is over.
    level.State().SetActualGameState(GameState::Scores);
    const float frozen = distance.distance;
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    EXPECT_FLOAT_EQ(distance.distance, frozen);
}

}  // namespace
}  // namespace Game
