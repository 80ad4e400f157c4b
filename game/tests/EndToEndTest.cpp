#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Input.h"

#include "game/Autoplayer.h"
#include "game/Levels.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

std::vector<GameState> Phases(const LevelReport& report) {
    std::vector<GameState> phases;
    for (const PhaseChange& change : report.phases) phases.push_back(change.state);
    return phases;
}

// A full-screen view up when play starts that can be dismissed from its 60th frame on, by a press at
// one point; it keeps every press it was shown.
class ViewAtTheStart : public Tessel::InputFilter {
public:
    static constexpr Tessel::Vector2 closeAt{5, 7};
    bool up = true;
    int frames = 0;
    std::vector<Tessel::Vector2> presses;

    bool Take(const Tessel::InputState& input) override {
        ++frames;
        if (input.pointerPressed()) {
            presses.push_back(input.pointerPosition());
            if (DismissPoint() && input.pointerPosition() == closeAt) up = false;
        }
        return up;
    }
    bool TakesAllInput() const override { return up; }
    std::optional<Tessel::Vector2> DismissPoint() const override {
        return up && frames >= 60 ? std::optional(closeAt) : std::nullopt;
    }
};

TEST(GameEndToEnd, DismissesAFullScreenViewOnlyWhenItMayAndPassesAPersonsPressesOn) {
    TestEngine engine;
    AddLevelScenes(engine);
    auto view = std::make_shared<ViewAtTheStart>();
    engine.AddInputFilter(view);
    auto person = std::make_shared<Tessel::ScriptedInput>();
    person->ClickAt(20, {100, 100});  // the window's click, on the view
    engine.SetInputSource(person);
    engine.LoadScene(0);
    AutoplayOptions options;
    options.plans = {AutoplayPlan::Parse("quality:0.9")};
    options.levels = 1;
    const std::vector<LevelReport> reports = PlayLevels(engine, options);

    // While the view was up nothing but the person's click and the one dismissing press came.
    ASSERT_GE(view->presses.size(), 2u);
    EXPECT_EQ(std::vector(view->presses.begin(), view->presses.begin() + 2),
              (std::vector<Tessel::Vector2>{{100, 100}, ViewAtTheStart::closeAt}));
    EXPECT_FALSE(view->up);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, LevelOutcome::Win);
    ASSERT_TRUE(reports[0].quality);
    EXPECT_NEAR(*reports[0].quality, 0.9f, 0.05f);
}

TEST(GameEndToEnd, PlaysAWinAFailByBadAimAndAFailByNotThrowingLeavingEachScreenThroughItsButton) {
    TestEngine engine;
    AddLevelScenes(engine);
    engine.LoadScene(0);
    AutoplayOptions options;
    options.plans = AutoplayPlan::ParseList("quality:0.9,quality:-0.2,never");
    options.levels = 3;
    const std::vector<LevelReport> reports = PlayLevels(engine, options);
    ASSERT_EQ(reports.size(), 3u);
    std::string lines;
    for (const LevelReport& report : reports) lines += FormatLine(report) + '\n';
    SCOPED_TRACE(lines);

    using enum GameState;
    const LevelReport& win = reports[0];
    EXPECT_EQ(win.levelIndex, 0);
    EXPECT_EQ(win.outcome, LevelOutcome::Win);
    EXPECT_EQ(Phases(win), (std::vector<GameState>{StartOfGame, BeforeShot, AfterShot, Scores}));
    ASSERT_TRUE(win.quality && win.releaseTime);
    EXPECT_NEAR(*win.quality, 0.9f, 0.05f);
    EXPECT_NEAR(*win.releaseTime, 2 + 3 * *win.quality, 0.07);  // plus the 0.03 s hand-off, within frames
    EXPECT_GT(win.distance, 0);
    EXPECT_NEAR(win.phases[1].time, 0.5, 0.02);  // the intro camera's half second

    // The win's button went on to the next level; the fail's restart stays on it.
    const LevelReport& badAim = reports[1];
    EXPECT_EQ(badAim.levelIndex, 1);
    EXPECT_EQ(badAim.outcome, LevelOutcome::Fail);
    EXPECT_EQ(Phases(badAim), (std::vector<GameState>{StartOfGame, BeforeShot, Scores}));
    ASSERT_TRUE(badAim.quality);
    EXPECT_LE(*badAim.quality, 0);
    EXPECT_FALSE(badAim.releaseTime);

    const LevelReport& notThrown = reports[2];
    EXPECT_EQ(notThrown.levelIndex, 1);
    EXPECT_EQ(notThrown.outcome, LevelOutcome::Fail);
    EXPECT_EQ(Phases(notThrown), (std::vector<GameState>{StartOfGame, BeforeShot, Scores}));
    EXPECT_FALSE(notThrown.quality);
    // Scores at once when the wind-up passes 5 s, the screen 2 s later.
    EXPECT_NEAR(notThrown.phases[2].time - notThrown.phases[1].time, 5, 0.02);
    EXPECT_NEAR(notThrown.levelTime, 0.5 + 5 + 2, 0.05);
}

TEST(GameAutoplayPlan, ParsesTheThreeKindsAndNamesWhatIsWrong) {
    EXPECT_EQ(AutoplayPlan::Parse("quality:0.95").mode, AutoplayPlan::Mode::Quality);
    EXPECT_FLOAT_EQ(AutoplayPlan::Parse("time:1.2").value, 1.2f);
    EXPECT_EQ(AutoplayPlan::Parse("never").mode, AutoplayPlan::Mode::Never);
    EXPECT_EQ(AutoplayPlan::ParseList("never,time:2").size(), 2u);
    EXPECT_FLOAT_EQ(AutoplayPlan::Parse("quality:-0.4").value, -0.4f);  // near either end of the swing
    // -0.5: below what the needle can show at its ends, so it would never be pressed.
    for (const char* bad :
         {"quality:", "quality:1.5", "quality:-0.5", "time:-1", "time:soon", "always", "quality:0.5x"})
        EXPECT_THROW(AutoplayPlan::Parse(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace Game
