#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/EndScreenController.h"
#include "game/NextLevelButtonController.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

int ActiveIndex() {
    return Tessel::SceneManager::GetActiveScene().buildIndex();
}

class GameLevelJump : public ::testing::TestWithParam<int> {};

TEST_P(GameLevelJump, NextLevelGoesOnAndWrapsAfterTheLastSceneLeavingTheTimeScale) {
    const int from = GetParam();
    LevelFixture level(from);
    const int count = level.engine.SceneCount();
    Tessel::Time::SetTimeScale(0.5f);
    EndScreenController::Instance()->NextLevel();
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(ActiveIndex(), from + 1 == count ? 0 : from + 1);
    EXPECT_FLOAT_EQ(Tessel::Time::timeScale(), 0.5f);
}

TEST_P(GameLevelJump, RestartReloadsTheSameSceneAtTimeScaleOne) {
    LevelFixture level(GetParam());
    Tessel::Time::SetTimeScale(0.25f);
    const Tessel::Ref<StateManager> before(StateManager::Instance());
    EndScreenController::Instance()->RestartLevel();
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(ActiveIndex(), GetParam());
    EXPECT_FLOAT_EQ(Tessel::Time::timeScale(), 1.0f);
    EXPECT_FALSE(before);
    EXPECT_EQ(level.Phase(), GameState::StartOfGame);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, GameLevelJump, ::testing::Values(0, 1, 2));

TEST(GameEndScreen, ScreensStartHiddenAndEachDelayedFinishShowsItsOwnOutcomeOnTime) {
    LevelFixture level;
    EndScreenController& end = *EndScreenController::Instance();
    EXPECT_FALSE(end.winScreen->activeSelf());
    EXPECT_FALSE(end.failScreen->activeSelf());

    end.FinishWithDelay(true, 1);
    end.FinishWithDelay(false, 2);
    level.engine.StepSeconds(0.95, LevelFixture::frame);
    EXPECT_FALSE(end.winScreen->activeSelf());
    level.engine.StepSeconds(0.1, LevelFixture::frame);
    EXPECT_TRUE(end.winScreen->activeSelf());
    EXPECT_FALSE(end.failScreen->activeSelf());
    EXPECT_EQ(level.Phase(), GameState::Scores);
    level.engine.StepSeconds(1.0, LevelFixture::frame);
    EXPECT_FALSE(end.winScreen->activeSelf());
    EXPECT_TRUE(end.failScreen->activeSelf());
}

TEST(GameEndScreen, WinSlidesTheDistanceReadOutToTheTopAndTheGaugeOutAfterItsDelay) {
    LevelFixture level;
    level.engine.StepSeconds(2.0, LevelFixture::frame);  // the gauge has slid in
    auto& readOut = *Tessel::GameObject::Find("Distance")->GetComponent<Tessel::UIRect>();
    auto& gauge = *Tessel::GameObject::Find("Gauge")->GetComponent<Tessel::UIRect>();
    ASSERT_LT(readOut.anchoredPosition().y, 0);
    ASSERT_FLOAT_EQ(gauge.anchoredPosition().y, 0);

    EndScreenController::Instance()->Finish(true);
    level.engine.StepSeconds(0.6, LevelFixture::frame);
    EXPECT_FLOAT_EQ(readOut.anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(gauge.anchoredPosition().y, 0);  // still waiting out its 1.5 s
    level.engine.StepSeconds(1.25, LevelFixture::frame);
    EXPECT_FLOAT_EQ(gauge.anchoredPosition().y, -gauge.size().y);
}

TEST(GameNextLevelButton, FindsItsButtonOrLogsThatThereIsNone) {
    TestEngine engine;
    Tessel::DebugLogCapture log;
    engine.AddScene("Screens", [](Tessel::Scene&) {
        auto& withButton = Tessel::GameObject::Create("NextLevelButton");
        withButton.AddComponent<Tessel::Button>();
        Tessel::GameObject::Create("Found").AddComponent<NextLevelButtonController>().nextLevelButtonObject =
            &withButton;
        auto& bare = Tessel::GameObject::Create("Bare");
        Tessel::GameObject::Create("Missing")
            .AddComponent<NextLevelButtonController>()
            .nextLevelButtonObject = &bare;
    });
    engine.LoadScene(0);
    EXPECT_NE(Tessel::GameObject::Find("Found")->GetComponent<NextLevelButtonController>()->NextLevelButton(),
              nullptr);
    EXPECT_EQ(
        Tessel::GameObject::Find("Missing")->GetComponent<NextLevelButtonController>()->NextLevelButton(),
        nullptr);
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "Button component not found on NextLevelButton"), 1);

    // Its jump is the end screen's: on the only scene of this build, back to scene 0.
    const Tessel::Ref<Tessel::GameObject> before(Tessel::GameObject::Find("Found"));
    before->GetComponent<NextLevelButtonController>()->LoadNextLevel();
    engine.Step(1.0 / 60);
    EXPECT_EQ(ActiveIndex(), 0);
    EXPECT_FALSE(before);  // reloaded: a new scene with new objects
}

}  // namespace
}  // namespace Game
