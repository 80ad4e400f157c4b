/*
 * Plays whole levels in the engine and checks how a throw is wound up, released, won or failed.
 * The GameThrow tests start from a level already stepped into aiming and call Shoot themselves,
 * then step to just before and just after a deadline to pin down when the phase, the animator's
 * parameters and the end screens change. The tuning, animation state and short-throw tests leave
 * the pressing to an autoplayer and judge its report or the states the animator went through. The
 * helpers read the singletons of the loaded level, so a level has to be loaded before they are
 * called.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/animation/Animator.h"
#include "engine/cameras/CameraBrain.h"
#include "engine/physics/Rigidbody.h"
#include "game/Autoplayer.h"
#include "game/CameraChanger.h"
#include "game/DistanceController.h"
#include "game/EndScreenController.h"
#include "game/ThrowingController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

// Looked up anew on each call, so it follows the thrower of whichever level is loaded now.
Tessel::Animator& Animator() {
    return *ThrowingController::Instance()->playerAnimator;
}
bool FailScreenUp() {
    return EndScreenController::Instance()->failScreen->activeSelf();
}
bool WinScreenUp() {
    return EndScreenController::Instance()->winScreen->activeSelf();
}

// A level stepped into aiming, with the wind-up clock's start remembered.
class GameThrow : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a level
    // that never reached aiming.
    void SetUp() override {
        ASSERT_TRUE(level_.StepUntil([&] { return level_.Phase() == GameState::BeforeShot; }, 1));
        aimingStart_ = Tessel::Time::time();
    }
    double WindUp() const { return Tessel::Time::time() - aimingStart_; }
    // `seconds` counts from the start of aiming, not from the call: going to 4.9 after 3.5 runs
    // another 1.4 s. It stops on a frame, so it can land slightly past the mark.
    void StepWindUpTo(double seconds) {
        level_.StepUntil([&] { return WindUp() >= seconds; });
    }

    LevelFixture level_;
    double aimingStart_ = 0;
};

// GameThrow already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class GameThrowRelease : public GameThrow, public ::testing::WithParamInterface<float> {};

TEST_P(GameThrowRelease, ComesAtTwoPlusThreeTimesQualityAtStrengthTimesHalfPlusHalfQuality) {
    const float quality = GetParam();
    StepWindUpTo(0.5);
    ThrowingController& thrower = *ThrowingController::Instance();
    // Shoot only settles when and how hard to throw. Quality 0.5 gives a finish time of 3.5 s and
    // a force of 0.75; the bag leaves in a later frame.
    thrower.Shoot(quality);
    EXPECT_FLOAT_EQ(thrower.FinishTime(), 2 + 3 * quality);
    EXPECT_FLOAT_EQ(thrower.ThrowForce(), 0.5f + 0.5f * quality);

    std::optional<double> releasedAt;
    Tessel::Vector3 launch;
    // The launch velocity is read inside the state change itself, since the steps after it would
    // already have altered the bag's flight.
    level_.State().OnGameStateChange.AddListener([&](GameState now, GameState) {
        if (now != GameState::AfterShot) return;
        releasedAt = WindUp();
        launch = thrower.bag->velocity();
    });
    // The latest release, at quality 1, comes shortly after 5 s of wind-up, so a limit of 6 leaves
    // room for all three qualities.
    ASSERT_TRUE(level_.StepUntil([&] { return releasedAt.has_value(); }, 6));
    // Triggered on the first frame past finishTime, thrown 0.03 s (two frames) later.
    EXPECT_GT(*releasedAt, 2 + 3 * quality + ThrowingController::releaseDelay);
    // The upper bound allows three frames, because both the trigger and the delayed throw can only
    // happen on a frame.
    EXPECT_LT(*releasedAt, 2 + 3 * quality + ThrowingController::releaseDelay + 3 * LevelFixture::frame);
    const Tessel::Vector3 expected =
        thrower.throwingDirection->forward() * thrower.strength * (0.5f + 0.5f * quality);
    EXPECT_NEAR(launch.x, expected.x, 1e-3f);
    EXPECT_NEAR(launch.y, expected.y, 1e-3f);
    EXPECT_NEAR(launch.z, expected.z, 1e-3f);
    EXPECT_TRUE(Animator().GetBool("finishThrow"));
    // The bag of the animation has to vanish as the physical one appears, or two would be seen at
    // once.
    EXPECT_FALSE(thrower.animatedBag->activeSelf());
    EXPECT_TRUE(thrower.bag->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Qualities, GameThrowRelease, ::testing::Values(1.0f, 0.5f, 0.1f),
                         [](const auto& info) {
                             return "Quality" + std::to_string(static_cast<int>(info.param * 100));
                         });

TEST_F(GameThrow, WindUpSpeedsUpAndSignalsTheHarderThrowOnceAtTwoSeconds) {
    StepWindUpTo(1.0);
    // One second in, the expected speed is 0.5 + 0.75 * 0.5 = 0.875.
    EXPECT_NEAR(Animator().GetFloat("slowThrowSpeed"), 0.5f + 0.75f * 0.5f, 0.01f);
    EXPECT_FALSE(Animator().GetBool("harderThrow"));
    StepWindUpTo(2.5);
    // Half a second of frames has run since the two second mark, yet the history holds a single
    // entry.
    EXPECT_EQ(Animator().HistoryOf("harderThrow").size(), 1u);
    // The strong fraction runs from the clock's start: at 2.5 s it is 0.5 of the way over 5 s.
    EXPECT_NEAR(Animator().GetFloat("strongThrowSpeed"), 1.0f, 0.01f);
}

TEST_F(GameThrow, QualityZeroFailsWithoutCameraChangeAndTheScreenComesTwoSecondsLater) {
    StepWindUpTo(1.0);
    const int priority = CameraChanger::Instance()->CurrentPriority();
    ThrowingController::Instance()->Shoot(0);
    EXPECT_TRUE(Animator().GetBool("failThrow"));
    // 1.9 s and then another 0.15 s put the two second delay between the checks. The wind-up is
    // only at about 3.05 s by then, so the five second limit cannot be what ended the level.
    level_.engine.StepSeconds(1.9, LevelFixture::frame);
    EXPECT_EQ(level_.Phase(), GameState::BeforeShot);
    EXPECT_FALSE(FailScreenUp());
    level_.engine.StepSeconds(0.15, LevelFixture::frame);
    EXPECT_EQ(level_.Phase(), GameState::Scores);
    EXPECT_TRUE(FailScreenUp());
    EXPECT_EQ(CameraChanger::Instance()->CurrentPriority(), priority);
    EXPECT_FALSE(ThrowingController::Instance()->WasThrown());
}

TEST_F(GameThrow, FailedShotLateInTheWindUpAlsoRunsIntoTheNotThrownFailure) {
    StepWindUpTo(3.5);
    // The delayed failure of this shot would come at about 5.5 s, so the five second limit gets
    // there first. That is why both animator flags are set at the end.
    ThrowingController::Instance()->Shoot(-0.3f);
    StepWindUpTo(4.9);
    EXPECT_EQ(level_.Phase(), GameState::BeforeShot);
    StepWindUpTo(5.05);
    EXPECT_EQ(level_.Phase(), GameState::Scores);
    EXPECT_TRUE(Animator().GetBool("notThrownFail"));
    EXPECT_TRUE(Animator().GetBool("failThrow"));
}

TEST_F(GameThrow, NothingThrownByFiveSecondsFailsAtOnceOnTheFailCamera) {
    StepWindUpTo(4.95);
    EXPECT_EQ(level_.Phase(), GameState::BeforeShot);
    StepWindUpTo(5.02);
    // Unlike a shot of quality 0, which keeps the phase for two seconds, running out of time
    // changes it at once and only the screen waits.
    EXPECT_EQ(level_.Phase(), GameState::Scores);
    EXPECT_TRUE(Animator().GetBool("notThrownFail"));
    CameraChanger& cameras = *CameraChanger::Instance();
    EXPECT_EQ(cameras.failCamera->priority(), cameras.CurrentPriority());
    EXPECT_FLOAT_EQ(cameras.camera->GetComponent<Tessel::CameraBrain>()->defaultBlend().time,
                    cameras.failCameraEaseTime);
    EXPECT_FALSE(FailScreenUp());
    level_.engine.StepSeconds(2.05, LevelFixture::frame);
    EXPECT_TRUE(FailScreenUp());
}

TEST_F(GameThrow, WinsOnceTheBodyRestsBeyondTheLine) {
    ThrowingController& thrower = *ThrowingController::Instance();
    thrower.Shoot(0.9f);
    // At quality 0.9 the bag leaves at about 4.7 s, and the rest of the limit is for its flight
    // and for coming to rest.
    ASSERT_TRUE(level_.StepUntil([&] { return Animator().GetBool("win"); }, 15));
    EXPECT_EQ(level_.Phase(), GameState::AfterShot);
    // The limit is on the squared speed, so the bag may still creep at about 0.03 units per
    // second.
    EXPECT_LE(thrower.bag->velocity().SqrMagnitude(), 0.001f);
    EXPECT_GT(DistanceController::Instance()->distance, 0);
    for (const auto& effect : thrower.winThrowFX) EXPECT_TRUE(effect->isPlaying());
    CameraChanger& cameras = *CameraChanger::Instance();
    // A win is shown on failCamera too, so this check is the same as the one for running out of
    // time.
    EXPECT_EQ(cameras.failCamera->priority(), cameras.CurrentPriority());

    EXPECT_FALSE(WinScreenUp());
    level_.engine.StepSeconds(2.05, LevelFixture::frame);
    EXPECT_TRUE(WinScreenUp());
    EXPECT_EQ(level_.Phase(), GameState::Scores);
    // The body has been at rest for two more seconds of frames, and the win must not be signalled
    // again in them.
    EXPECT_EQ(Animator().HistoryOf("win").size(), 1u);
}

TEST(GameThrowRestartKey, RReloadsTheLevelAtTimeScaleOne) {
    LevelFixture level;
    level.engine.Step(LevelFixture::frame);
    // Set away from 1 first, so that the 1 read at the end can only come from the restart.
    Tessel::Time::SetTimeScale(0.5f);
    const Tessel::Ref<StateManager> before(StateManager::Instance());
    level.input->KeyAt(2, Tessel::KeyCode::R);
    level.engine.Step(LevelFixture::frame);
    // A Ref turns empty when its object is destroyed, so this shows that the old level is really
    // gone.
    EXPECT_FALSE(before);
    EXPECT_FLOAT_EQ(Tessel::Time::timeScale(), 1.0f);
}

TEST(GameThrowDress, ShowsTheStoredOutfitOnlyAndNoneBeyondTheList) {
    LevelFixture level;
    ThrowingController& thrower = *ThrowingController::Instance();
    // The order matters: 1 leaves an outfit on, which the index 7 beyond the list then has to
    // switch off.
    for (int stored : {1, 7}) {
        Tessel::Store().SetInt("CurrentDress", stored);
        thrower.ChooseDress();
        for (int i = 0; i < static_cast<int>(thrower.dresses.size()); ++i)
            EXPECT_EQ(thrower.dresses[i]->activeSelf(), i == stored)
                << "stored " << stored << ", outfit " << i;
    }
}

// Each level over presses from weak to perfect: the weakest come down short of the line and fail,
// the distance grows with the quality, and every run ends on its end screen within its time.
class GameLevelTuning : public ::testing::TestWithParam<int> {};

TEST_P(GameLevelTuning, DistanceRisesWithQualityAndWeakPressesFail) {
    const float qualities[] = {0.05f, 0.15f, 0.25f, 0.35f, 0.5f, 0.65f, 0.8f, 0.9f, 1.0f};
    float lastDistance = 0;
    for (float quality : qualities) {
        // A fresh engine for each quality, so nothing left by one throw can affect the next.
        TestEngine engine;
        AddLevelScenes(engine);
        engine.LoadScene(GetParam());
        AutoplayOptions options;
        options.plans = {AutoplayPlan{AutoplayPlan::Mode::Quality, quality}};
        options.levels = 1;
        const auto reports = PlayLevels(engine, options);
        ASSERT_EQ(reports.size(), 1u);
        const LevelReport& report = reports[0];
        SCOPED_TRACE(FormatLine(report));
        ASSERT_NE(report.outcome, LevelOutcome::Unfinished);
        // Rest, then the end screen 2 s later: no level waits for a restart.
        EXPECT_LT(report.levelTime, 15);
        if (quality <= 0.05f) {
            EXPECT_EQ(report.outcome, LevelOutcome::Fail);
        }
        // Between 0.05 and 0.5 either outcome is allowed, since the levels may differ there; the
        // next check still ties a win to a distance above 0.
        if (quality >= 0.5f) {
            EXPECT_EQ(report.outcome, LevelOutcome::Win);
        }
        EXPECT_EQ(report.outcome == LevelOutcome::Win, report.distance > 0);
        // Throws that fall short take no part in this comparison. Two that pass the line must lie
        // more than 0.3 apart, so a level where stronger presses barely gain anything fails.
        if (report.distance > 0 && lastDistance > 0) {
            EXPECT_GT(report.distance, lastDistance + 0.3f);
        }
        lastDistance = std::max(lastDistance, report.distance);
    }
    EXPECT_GT(lastDistance, 8) << "a perfect press goes well beyond the line";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameLevelTuning, ::testing::Values(0, 1, 2));

// The thrower's animation states through a level, for each way a level goes: the states the
// animator passes through, in order, from the level's start until its end screen is up. Every
// release comes after 2 s of wind-up, so a throw always follows the harder wind-up.
struct ThrowerStatesCase {
    // Becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* plan;
    std::vector<std::string> states;
};

class GameThrowerStates : public ::testing::TestWithParam<ThrowerStatesCase> {};

TEST_P(GameThrowerStates, FollowTheThrowersParameters) {
    LevelFixture level;
    AutoplayOptions options;
    options.plans = {AutoplayPlan::Parse(GetParam().plan)};
    // Far longer than the run below, so the autoplayer stays on the end screen instead of starting
    // a level whose states would join the list.
    options.endScreenPause = 1000;
    level.engine.SetInputSource(std::make_shared<Autoplayer>(options));
    std::vector<std::string> seen;
    ASSERT_TRUE(level.StepUntil(
        [&] {
            const std::string& state = Animator().currentState();
            // The state is sampled over and over, and only a change from the last one is added, so
            // the list holds each stay once however many frames it lasted.
            if (seen.empty() || seen.back() != state) seen.push_back(state);
            return (WinScreenUp() || FailScreenUp()) && level.Phase() == GameState::Scores;
        },
        20));
    // The end screen can come up while the animator is still on its way to the last state; one
    // more second lets it arrive.
    level.engine.StepSeconds(1, LevelFixture::frame);
    if (seen.back() != Animator().currentState()) seen.push_back(Animator().currentState());
    EXPECT_EQ(seen, GetParam().states);
}

// InTheRed has no HardWindUp because a quality below 0 fails straight from the first wind-up,
// while even 0.05 is released only after 2.15 s.
INSTANTIATE_TEST_SUITE_P(
    Level, GameThrowerStates,
    ::testing::Values(
        ThrowerStatesCase{"Win", "quality:0.9", {"Idle", "WindUp", "HardWindUp", "Throw", "Win"}},
        ThrowerStatesCase{
            "ShortOfTheLine", "quality:0.05", {"Idle", "WindUp", "HardWindUp", "Throw", "FailThrow"}},
        ThrowerStatesCase{"InTheRed", "quality:-0.2", {"Idle", "WindUp", "FailThrow"}},
        ThrowerStatesCase{"NoPress", "never", {"Idle", "WindUp", "HardWindUp", "NotThrownFail"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameThrowShort, BodyRestingShortOfTheLineFailsTheLevelWithoutARestart) {
    TestEngine engine;
    AddLevelScenes(engine);
    engine.LoadScene(0);
    // Has to come after LoadScene, which creates the controller, and before the level is played. A
    // press of 0.9 wins on the line's usual place, so only the moved line can make it fail.
    DistanceController::Instance()->pointZeroLine->SetPosition({0, 0, 500});  // out of reach
    AutoplayOptions options;
    options.plans = {AutoplayPlan::Parse("quality:0.9")};
    options.levels = 1;
    options.levelTimeout = 15;
    const auto reports = PlayLevels(engine, options);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, LevelOutcome::Fail);
    EXPECT_FLOAT_EQ(reports[0].distance, 0);
    EXPECT_EQ(reports[0].phases.back().state, GameState::Scores);
    EXPECT_FALSE(Animator().GetBool("win"));
    EXPECT_TRUE(Animator().GetBool("failThrow"));
    EXPECT_TRUE(EndScreenController::Instance()->failScreen->activeSelf());
}

}  // namespace
}  // namespace Game
