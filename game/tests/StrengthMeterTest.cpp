/*
 * Plays a strength meter frame by frame and compares its progress and its lamps with the expected
 * ones. Build puts a state manager and a meter in a scene, loads it and sets the BeforeShot state;
 * it has to run first in a test, because the later reads go through the meter_ pointer it fills
 * in. The tests then step the engine by a fixed time and cover the full run up and down, another
 * game state, and halves with one segment or none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "game/StateManager.h"
#include "game/StrengthPart.h"
#include "game/StrengthUIController.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

// A meter with `segmentsPerHalf` lamps a side, filling at 1 per second, stepped in eighths of a
// second so that the levels are exact.
class GameStrengthMeter : public ::testing::Test {
protected:
    static constexpr double step = 0.125;

    void Build(int segmentsPerHalf) {
        engine_.AddScene("Meter", [segmentsPerHalf](Tessel::Scene&) {
            Tessel::GameObject::Create("State").AddComponent<StateManager>();
            auto& meter = Tessel::GameObject::Create("Meter");
            for (int i = 0; i < 2 * segmentsPerHalf; ++i) {
                auto& segment = Tessel::GameObject::Create("Segment" + std::to_string(i), &meter.transform());
                auto& lit = Tessel::GameObject::Create("Lit", &segment.transform());
                // The lamp is a child object of its own, so the segment stays active whether it is
                // lit or dark, and Lamps reads the child's flag.
                segment.AddComponent<StrengthPart>().enabledPart = &lit;
            }
            auto& controller = meter.AddComponent<StrengthUIController>();
            controller.loadingTime = 1;
        });
        engine_.LoadScene(0);
        // The meter and the state manager exist only once the scene is loaded, so both lookups
        // have to follow LoadScene.
        meter_ = Tessel::GameObject::Find("Meter")->GetComponent<StrengthUIController>();
        StateManager::Instance()->SetActualGameState(GameState::BeforeShot);
    }

    // Lit flags of the left half, then the right half, in list order.
    std::string Lamps() const {
        std::string lamps;
        for (const auto& part : meter_->LeftParts()) lamps += part->enabledPart->activeSelf() ? '#' : '.';
        lamps += '|';
        for (const auto& part : meter_->RightParts()) lamps += part->enabledPart->activeSelf() ? '#' : '.';
        return lamps;
    }

    TestEngine engine_;
    StrengthUIController* meter_ = nullptr;
};

TEST_F(GameStrengthMeter, FillsOnceEmptiesOnceThenStaysFinishedSwitchingTheLampsOnTheWay) {
    Build(3);
    EXPECT_EQ(Lamps(), "...|...");
    // Right half: the outermost child first.
    EXPECT_EQ(meter_->RightParts().front()->gameObject().name(), "Segment5");

    struct Frame {
        float progress;
        const char* lamps;
    };
    // One row per frame: 8 up to 1, then 9 down to -0.125. With three segments a half the lamps
    // change where twice the progress passes a whole number: at 0.5 and 1 going up, and just below
    // 1 and 0.5 coming down.
    const std::vector<Frame> expected{
        {0.125f, "...|..."},
        {0.25f, "...|..."},
        {0.375f, "...|..."},
        {0.5f, "##.|##."},  // k 0 → 1 lights both
        {0.625f, "##.|##."},
        {0.75f, "##.|##."},
        {0.875f, "##.|##."},
        {1.0f, "###|###"},
        {0.875f, "#..|#.."},  // emptying: k 2 → 1 darkens the segment left and the new
                              // current one
        {0.75f, "#..|#.."},
        {0.625f, "#..|#.."},
        {0.5f, "#..|#.."},
        {0.375f, "...|..."},
        {0.25f, "...|..."},
        {0.125f, "...|..."},
        {0.0f, "...|..."},
        {-0.125f, "...|..."},
    };
    for (const Frame& frame : expected) {
        engine_.Step(step);
        EXPECT_FLOAT_EQ(meter_->Progress(), frame.progress);
        EXPECT_EQ(Lamps(), frame.lamps) << "at progress " << frame.progress;
    }
    EXPECT_FALSE(meter_->IsFinished());
    engine_.Step(step);  // below 0: back to 0 and finished; this frame's step still runs
    EXPECT_TRUE(meter_->IsFinished());
    // Put back to 0 and then lowered by one step of 0.125; without the reset it would read -0.25.
    EXPECT_FLOAT_EQ(meter_->Progress(), -0.125f);
    engine_.Step(step);
    EXPECT_FLOAT_EQ(meter_->Progress(), -0.125f);
    EXPECT_EQ(Lamps(), "...|...");
}

TEST_F(GameStrengthMeter, RunsOnlyWhileAiming) {
    Build(3);
    StateManager::Instance()->SetActualGameState(GameState::AfterShot);
    engine_.Step(step);
    EXPECT_FLOAT_EQ(meter_->Progress(), 0);
}

TEST_F(GameStrengthMeter, OneSegmentPerHalfNeverChangesItsLamps) {
    Build(1);
    // Filling and emptying take 17 frames and the 18th finishes, so 20 frames cover the whole run.
    for (int i = 0; i < 20; ++i) {
        engine_.Step(step);
        EXPECT_EQ(Lamps(), ".|.");
    }
}

TEST_F(GameStrengthMeter, NoSegmentsStillFillsWithoutLamps) {
    Build(0);
    // Eight frames reach 1 and four more come down to 0.5, so this passes the turn as well.
    engine_.StepFrames(12, step);
    EXPECT_FLOAT_EQ(meter_->Progress(), 0.5f);
}

}  // namespace
}  // namespace Game
