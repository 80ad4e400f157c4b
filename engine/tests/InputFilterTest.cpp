/*
 * Steps an engine frame by frame with scripted input and a filter that can take the frame away
 * from the game. A step hands the input to the filters in the order they were added, until one
 * takes it; what is left is what engine_.Input() shows. The tests flip the filter's flag between
 * steps and compare the presses it recorded with what the game sees.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

// Takes every frame while `up`, keeping the presses it saw.
class ViewOverTheGame : public InputFilter {
public:
    bool up = false;
    std::optional<Vector2> dismissAt;
    std::vector<Vector2> pressesSeen;

    // The press is recorded before the answer, so a filter that lets the frame through has still
    // seen it.
    bool Take(const InputState& input) override {
        if (input.pointerPressed()) pressesSeen.push_back(input.pointerPosition());
        return up;
    }
    bool TakesAllInput() const override { return up; }
    std::optional<Vector2> DismissPoint() const override { return dismissAt; }
};

class InputFilterTest : public ::testing::Test {
protected:
    Testing::TempFolder folder_;
    Engine engine_{Testing::OptionsIn(folder_)};
    std::shared_ptr<ViewOverTheGame> view_ = std::make_shared<ViewOverTheGame>();
};

TEST_F(InputFilterTest, AFilterStaysInFrontOfASourceSetAfterIt) {
    engine_.AddInputFilter(view_);
    auto source = std::make_shared<ScriptedInput>();
    source->ClickAt(1, {10, 20});
    source->PressAt(2, {30, 40});
    source->ReleaseAt(4, {30, 40});
    engine_.SetInputSource(source);  // set after the filter, as an autoplayer is

    engine_.Step(1.0 / 60);
    EXPECT_TRUE(engine_.Input().pointerPressed());  // not taken: the game sees it
    view_->up = true;
    EXPECT_EQ(engine_.InputTakenBy(), view_.get());
    // Frame 2 presses at 30, 40: the filter records it and the game sees neither the press nor the
    // hold.
    engine_.Step(1.0 / 60);
    EXPECT_FALSE(engine_.Input().pointerPressed());  // taken
    EXPECT_FALSE(engine_.Input().pointerHeld());
    EXPECT_EQ(view_->pressesSeen, (std::vector<Vector2>{{10, 20}, {30, 40}}));

    view_->up = false;
    EXPECT_EQ(engine_.InputTakenBy(), nullptr);
    engine_.Step(1.0 / 60);
    EXPECT_TRUE(engine_.Input().pointerHeld());  // the source's own state carried over the taken frame
    engine_.Step(1.0 / 60);
    EXPECT_TRUE(engine_.Input().pointerReleased());
}

TEST_F(InputFilterTest, OnceAFilterTakesTheFrameTheFiltersAfterItDoNotSeeIt) {
    auto behind = std::make_shared<ViewOverTheGame>();
    engine_.AddInputFilter(view_);
    engine_.AddInputFilter(behind);
    auto source = std::make_shared<ScriptedInput>();
    source->ClickAt(1, {1, 1});
    source->ClickAt(2, {2, 2});
    engine_.SetInputSource(source);
    engine_.Step(1.0 / 60);
    // The first click reaches both filters; from here the front one takes the frame, so the second
    // click stops there.
    view_->up = true;
    engine_.Step(1.0 / 60);
    EXPECT_EQ(view_->pressesSeen, (std::vector<Vector2>{{1, 1}, {2, 2}}));
    EXPECT_EQ(behind->pressesSeen, (std::vector<Vector2>{{1, 1}}));
}

}  // namespace
