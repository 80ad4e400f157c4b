/*
 * Checks the end of a level: the jumps to the next or the same scene, the win and fail screens
 * with their delays, the slides that make room for them, and a layout that fits several portrait
 * screens. Scene changes are requested through EndScreenController and take effect in a following
 * engine step, so the tests step before they look at the active scene. Objects of the old scene
 * are held in Refs, which turn empty once their object is destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIRect.h"
#include "game/EndScreenController.h"
#include "game/GaugeController.h"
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
    // A value other than 1 shows that going on to the next level does not touch the time scale,
    // whereas the restart below must set it back to 1.
    Tessel::Time::SetTimeScale(0.5f);
    EndScreenController::Instance()->NextLevel();
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(ActiveIndex(), from + 1 == count ? 0 : from + 1);
    EXPECT_FLOAT_EQ(Tessel::Time::timeScale(), 0.5f);
}

TEST_P(GameLevelJump, RestartReloadsTheSameSceneAtTimeScaleOne) {
    LevelFixture level(GetParam());
    Tessel::Time::SetTimeScale(0.25f);
    // The scene index is the same before and after a restart, so it cannot prove a reload. This
    // reference to the old scene's manager can: it must be empty afterwards.
    const Tessel::Ref<StateManager> before(StateManager::Instance());
    EndScreenController::Instance()->RestartLevel();
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(ActiveIndex(), GetParam());
    EXPECT_FLOAT_EQ(Tessel::Time::timeScale(), 1.0f);
    EXPECT_FALSE(before);
    EXPECT_EQ(level.Phase(), GameState::StartOfGame);
}

// The indices are listed by hand, so a further level is covered only once its own is added.
INSTANTIATE_TEST_SUITE_P(EveryLevel, GameLevelJump, ::testing::Values(0, 1, 2));

TEST(GameEndScreen, ScreensStartHiddenAndEachDelayedFinishShowsItsOwnOutcomeOnTime) {
    LevelFixture level;
    EndScreenController& end = *EndScreenController::Instance();
    EXPECT_FALSE(end.winScreen->activeSelf());
    EXPECT_FALSE(end.failScreen->activeSelf());

    // Both finishes are pending at once, with opposite outcomes. Nothing shows at 0.95 s, the win
    // screen is up at 1.05 s, and at 2.05 s the fail screen has replaced it, so neither call
    // overwrites the other's outcome or time.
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

TEST(GameEndScreen, WinSlidesTheDistanceReadOutToTheTopAndTheGaugeOutAsTheScreenComesUp) {
    LevelFixture level;
    level.engine.StepSeconds(2.0, LevelFixture::frame);  // the gauge has slid in
    auto& readOut = *Tessel::GameObject::Find("Distance")->GetComponent<Tessel::UIRect>();
    auto& gauge = *Tessel::GameObject::Find("Gauge")->GetComponent<Tessel::UIRect>();
    // The slide to y = 0 is only proved if the read-out starts below it; likewise the gauge must
    // start at 0 to be seen leaving.
    ASSERT_LT(readOut.anchoredPosition().y, 0);
    ASSERT_FLOAT_EQ(gauge.anchoredPosition().y, 0);

    EndScreenController::Instance()->Finish(true);
    level.engine.StepSeconds(0.1, LevelFixture::frame);
    EXPECT_LT(gauge.anchoredPosition().y, 0);  // on its way out, clear of the screen's panel
    // At 0.6 s in all, both slides have ended: the gauge rests lower by exactly its own height.
    level.engine.StepSeconds(0.5, LevelFixture::frame);
    EXPECT_FLOAT_EQ(readOut.anchoredPosition().y, 0);
    EXPECT_FLOAT_EQ(gauge.anchoredPosition().y, -gauge.size().y);
}

TEST(GameNextLevelButton, FindsItsButtonOrLogsThatThereIsNone) {
    TestEngine engine;
    // Has to exist before the scene loads, since the message is expected from that load.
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
    // Exactly one message: the controller whose object has a button must stay silent.
    EXPECT_EQ(log.Count(Tessel::LogType::Info, "Button component not found on NextLevelButton"), 1);

    // Its jump is the end screen's: on the only scene of this build, back to scene 0.
    const Tessel::Ref<Tessel::GameObject> before(Tessel::GameObject::Find("Found"));
    // The button goes through the same jump as the end screen. With one scene in the build, the
    // next index 1 equals the count and wraps to 0.
    before->GetComponent<NextLevelButtonController>()->LoadNextLevel();
    engine.Step(1.0 / 60);
    EXPECT_EQ(ActiveIndex(), 0);
    EXPECT_FALSE(before);  // reloaded: a new scene with new objects
}

// Every shown rect of the level's UI lies on the screen, except the hand, which follows the pointer,
// and the gauge once it has slid out below the screen at the end.
void ExpectOnScreen(const Tessel::GameObject& object, Tessel::Vector2 screen, const std::string& path) {
    // Returning here skips the children too, so nothing below a hidden object or the hand is
    // checked.
    if (!object.activeInHierarchy() || object.name() == "Hand") return;
    // Both conditions are needed: the gauge must have stopped taking presses and its top edge must
    // be at or below the screen's bottom, give or take half a pixel. A gauge still in use or
    // partly in view is checked like the rest.
    if (object.name() == "Gauge" && !GaugeController::Instance()->AcceptsPress() &&
        object.GetComponent<Tessel::UIRect>()->screenRect().yMax() <= 0.5f)
        return;
    // The path of names grows with each level of the walk, so a failure tells which object sticks
    // out.
    const std::string here = path + "/" + object.name();
    if (const auto* rect = object.GetComponent<Tessel::UIRect>()) {
        const Tessel::Rect r = rect->screenRect();
        constexpr float slack = 0.5f;  // rounding of the scale
        EXPECT_TRUE(r.x >= -slack && r.y >= -slack && r.xMax() <= screen.x + slack &&
                    r.yMax() <= screen.y + slack)
            << here << " at " << r.x << ", " << r.y << " size " << r.width << " x " << r.height;
    }
    for (const auto& child : object.Children()) ExpectOnScreen(*child, screen, here);
}

class GameLevelLayout : public ::testing::TestWithParam<Tessel::Vector2> {};

TEST_P(GameLevelLayout, FitsPortraitScreensWhileAimingAndOnTheEndScreenFromTheFrameOfAResize) {
    LevelFixture level;
    const Tessel::Vector2 screen = GetParam();
    level.engine.StepSeconds(2.0, LevelFixture::frame);  // the gauge has slid in
    // The window is resized in the middle of the level: the next frame is laid out for it.
    Tessel::Screen::SetResolution(static_cast<int>(screen.x), static_cast<int>(screen.y));
    // A single frame only: a layout that caught up one frame after the resize would fail here.
    level.engine.Step(LevelFixture::frame);
    const Tessel::GameObject& canvas = *Tessel::GameObject::Find("Canvas");
    ExpectOnScreen(canvas, screen, "");

    EndScreenController::Instance()->Finish(true);
    level.engine.StepSeconds(0.6, LevelFixture::frame);  // the distance read-out has slid up
    // Makes sure that the win screen is really up; hidden objects are skipped, so the check below
    // could otherwise pass without looking at it.
    ASSERT_TRUE(Tessel::GameObject::Find("NextLevelButton")->activeInHierarchy());
    ExpectOnScreen(canvas, screen, "");
}

// The sizes differ in shape as well as scale: 1080 by 1920 and 648 by 1152 are both 9:16, 480 by
// 1000 is narrower and 768 by 1024 wider.
INSTANTIATE_TEST_SUITE_P(Screens, GameLevelLayout,
                         ::testing::Values(Tessel::Vector2{1080, 1920}, Tessel::Vector2{648, 1152},
                                           Tessel::Vector2{480, 1000}, Tessel::Vector2{768, 1024}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sizes are cut to whole numbers and joined by an x, as in 480x1000.
                             return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                    std::to_string(static_cast<int>(info.param.y));
                         });

}  // namespace
}  // namespace Game
