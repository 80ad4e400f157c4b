#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/quality/QualitySettings.h"
#include "game/QualityController.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

// Three quality levels, the project's start-up level 2, and a scene with the controller; `storedQuality`
// (when not -1) is what an earlier run left in the store.
class GameQuality : public ::testing::Test {
protected:
    void Load(int storedQuality = -1) {
        Tessel::QualitySettings::SetLevels({{"Low"}, {"Medium"}, {"High"}}, 2);
        if (storedQuality >= 0) engine.Store().SetInt("QualityID", storedQuality);
        engine.AddScene("Quality", [](Tessel::Scene&) {
            Tessel::GameObject::Create("Quality").AddComponent<QualityController>();
        });
        engine.LoadScene(0);
        controller = Tessel::FindFirstObjectOfType<QualityController>();
    }
    // Frames of `realFrameTime` until `gameSeconds` of game time have passed.
    void PlayFor(double gameSeconds, double realFrameTime) {
        const double end = Tessel::Time::time() + gameSeconds;
        while (Tessel::Time::time() < end - 1e-9) engine.Step(realFrameTime);
    }
    int StoredQuality() { return engine.Store().GetInt("QualityID", -1); }

    Tessel::DebugLogCapture log;
    TestEngine engine;
    QualityController* controller = nullptr;
};

TEST_F(GameQuality, AFastDeviceSettlesAtTwoInTheFirstWindowAfterThreeSeconds) {
    Load();
    PlayFor(3.0, 1.0 / 60);
    EXPECT_FALSE(controller->QualitySet());  // every window so far closed inside the first 3 s
    EXPECT_EQ(StoredQuality(), -1);
    PlayFor(0.5, 1.0 / 60);
    EXPECT_TRUE(controller->QualitySet());
    EXPECT_EQ(StoredQuality(), 2);
    EXPECT_EQ(Tessel::QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "Quality set to:"), 0);  // nothing was switched

    const int checked = controller->IntervalsChecked();
    PlayFor(2.0, 1.0 / 60);
    EXPECT_EQ(controller->IntervalsChecked(), checked);  // sampling has stopped
}

TEST_F(GameQuality, ASlowDeviceStepsDownOneLevelPerWindowAndStoresZeroEvenIfStillSlow) {
    Load();
    PlayFor(3.0, 1.0 / 20);
    std::vector<int> levels;
    while (!controller->QualitySet() && levels.size() < 5) {
        PlayFor(0.5, 1.0 / 20);
        levels.push_back(Tessel::QualitySettings::GetQualityLevel());
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(StoredQuality(), 0);
    EXPECT_EQ(log.Messages(Tessel::LogType::Info),
              (std::vector<std::string>{"Quality set to: 1", "Quality set to: 0"}));
}

TEST_F(GameQuality, AStoredLevelIsAppliedAtOnceAndNothingIsMeasured) {
    Load(0);
    EXPECT_EQ(Tessel::QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "Quality set to: 0"), 1);
    EXPECT_TRUE(controller->QualitySet());
    PlayFor(5.0, 1.0 / 60);
    EXPECT_EQ(controller->IntervalsChecked(), 0);
    EXPECT_EQ(controller->Quality(), 0);
    EXPECT_EQ(StoredQuality(), 0);
}

// The rate of a frame is the time scale over its (scaled) frame time: the real frame rate, whatever
// the time scale. Counting only real frames, 40 fps is fast enough and 20 fps is not.
struct TimeScaleCase {
    float timeScale;
    double realFrameRate;
    int settledQuality;
};

class GameQualityTimeScale : public GameQuality, public ::testing::WithParamInterface<TimeScaleCase> {};

TEST_P(GameQualityTimeScale, MeasuresTheRealFrameRate) {
    Load();
    Tessel::Time::SetTimeScale(GetParam().timeScale);
    PlayFor(6.0, 1.0 / GetParam().realFrameRate);
    EXPECT_TRUE(controller->QualitySet());
    EXPECT_EQ(StoredQuality(), GetParam().settledQuality);
}

INSTANTIATE_TEST_SUITE_P(Scales, GameQualityTimeScale,
                         ::testing::Values(TimeScaleCase{2.0f, 40, 2}, TimeScaleCase{0.5f, 40, 2},
                                           TimeScaleCase{2.0f, 20, 0}, TimeScaleCase{0.5f, 20, 0}),
                         [](const auto& info) {
                             return "Scale" + std::to_string(static_cast<int>(info.param.timeScale * 10)) +
                                    "At" + std::to_string(static_cast<int>(info.param.realFrameRate)) + "Fps";
                         });

TEST_F(GameQuality, FramesWithTheGameStoppedDoNotSettleTheLevel) {
    Load();
    PlayFor(3.2, 1.0 / 20);
    EXPECT_EQ(Tessel::QualitySettings::GetQualityLevel(), 1);
    Tessel::Time::SetTimeScale(0);  // a paused game: frames without game time, in the middle of a window
    engine.StepFrames(10, 1.0 / 20);
    Tessel::Time::SetTimeScale(1);
    PlayFor(0.5, 1.0 / 20);
    EXPECT_FALSE(controller->QualitySet());  // the window still measured 20 fps
    EXPECT_EQ(Tessel::QualitySettings::GetQualityLevel(), 0);
}

}  // namespace
}  // namespace Game
