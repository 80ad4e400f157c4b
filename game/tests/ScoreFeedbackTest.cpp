/*
 * Checks what the player sees when points are scored, and a caption that a key shows and hides.
 * The fixture's scene wires the parts by hand: CameraChanger names the world camera, GUIController
 * holds the label template and CoinsPanel shows the total. PlayPointsFx adds the points to the
 * panel and makes a copy of the template, whose rectangle follows the world point from frame to
 * frame while its child label is animated on its own. Expectations are tied to frame counts at 60
 * per second, so an extra step in a test shifts the checks after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/animation/Animator.h"
#include "engine/graphics/Camera.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "game/CameraChanger.h"
#include "game/CoinsPanel.h"
#include "game/GUIController.h"
#include "game/StateManager.h"
#include "game/TextForVideoController.h"
#include "game/UIWorldPositioner.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

constexpr double frame = 1.0 / 60;

// A world camera (orthographic, 5 units above and below its centre) that CameraChanger names, an
// overlay canvas of 1080 x 1920 with the coin panel, and an inactive label template whose label is
// a child of the followed rectangle.
class GameScoreFeedback : public ::testing::Test {
protected:
    GameScoreFeedback() {
        Tessel::TweenSystem::Get();
        engine.AddScene("Feedback", [](Tessel::Scene&) {
            auto& root = Tessel::GameObject::Create("GameController");
            root.AddComponent<StateManager>().canChangeState = false;  // the level stays in its intro
            auto& changer = root.AddComponent<CameraChanger>();
            auto& camera = Tessel::GameObject::Create("Main Camera").AddComponent<Tessel::Camera>();
            camera.SetOrthographic(true);
            changer.camera = &camera;
            auto& uiCamera = Tessel::GameObject::Create("UI Camera").AddComponent<Tessel::Camera>();
            uiCamera.SetEnabled(false);

            auto& canvas = Tessel::GameObject::Create("Canvas");
            auto& canvasRect = canvas.AddComponent<Tessel::UIRect>();
            canvas.AddComponent<Tessel::Canvas>();
            auto& panel = Tessel::GameObject::Create("Coins", &canvas.transform());
            panel.AddComponent<Tessel::UIRect>();
            auto& coins = panel.AddComponent<CoinsPanel>();
            coins.coinsText = &panel.AddComponent<Tessel::Text>();

            auto& label = Tessel::GameObject::Create("PointsText", &canvas.transform());
            label.SetActive(false);
            auto& positioner = label.AddComponent<UIWorldPositioner>();
            positioner.rectTrans = &label.AddComponent<Tessel::UIRect>();
            positioner.uiCam = &uiCamera;
            positioner.canvasTrans = &canvasRect;
            auto& text = Tessel::GameObject::Create("Label", &label.transform());
            text.AddComponent<Tessel::UIRect>();
            positioner.text = &text.AddComponent<Tessel::Text>();
            positioner.text->SetFontSize(50);
            root.AddComponent<GUIController>().pointsTextPrefab = &positioner;
        });
        engine.LoadScene(0);
    }

    TestEngine engine;
};

TEST_F(GameScoreFeedback, ASecondAddWithinTheFirstPulseRestartsItFromScaleOneAndCountsBoth) {
    CoinsPanel& panel = *CoinsPanel::Instance();
    Tessel::Transform& label = panel.coinsText->transform();
    panel.AddCoins(5);
    // Three frames are half of the six-frame rise to 1.1, so the label is well above 1 when the
    // second add arrives and a reset to 1 can be told from a label that never moved.
    engine.StepFrames(3, frame);
    EXPECT_GT(label.localScale().x, 1.02f);

    panel.AddCoins(7);
    EXPECT_FLOAT_EQ(label.localScale().x, 1);
    EXPECT_EQ(panel.Coins(), 12);
    EXPECT_EQ(panel.coinsText->text(), "<sprite=0> 12");
    engine.StepFrames(6, frame);  // the top of the new pulse; the old one would be on its way back
    EXPECT_NEAR(label.localScale().x, 1.1f, 1e-3f);
    // Six frames up and six down make a pulse of 12 / 60 = 0.2 s. The count of zero tweens below
    // also shows that the interrupted pulse was not left running beside the new one.
    engine.StepFrames(6, frame);
    EXPECT_NEAR(label.localScale().x, 1, 1e-5f);
    EXPECT_EQ(Tessel::TweenSystem::Get().activeCount(), 0);
}

TEST_F(GameScoreFeedback, APointsLabelFollowsItsWorldPointAndStaysTransparentAtTheEnd) {
    Tessel::Camera& camera = *CameraChanger::Instance()->camera;
    auto& template_ = *GUIController::Instance()->pointsTextPrefab;
    GUIController::Instance()->PlayPointsFx(7, Tessel::Vector3{0, 2.5f, 10});  // 3/4 up the view
    EXPECT_EQ(CoinsPanel::Instance()->Coins(), 7);

    // The copy is placed beside the template under the same canvas, so the search has to skip the
    // template itself to find the new label.
    UIWorldPositioner* label = nullptr;
    for (const auto& child : Tessel::GameObject::Find("Canvas")->Children())
        if (auto* positioner = child->GetComponent<UIWorldPositioner>();
            positioner && positioner != &template_)
            label = positioner;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->transform().parent(), template_.transform().parent());
    EXPECT_EQ(label->text->text(), "<sprite=0>7");
    // The points are written to the copy. The template must keep its empty text and its not-shown
    // state, as later labels are made from it too.
    EXPECT_EQ(template_.text->text(), "");
    EXPECT_FALSE(template_.WasShown());

    const Tessel::Vector2 canvas{1080, 1920};
    engine.Step(frame);
    EXPECT_NEAR(label->rectTrans->anchoredPosition().x, 0, 1e-2f);
    // The view is 10 units high, so a point 2.5 above its centre lies at (2.5 + 5) / 10 = 0.75 of
    // the height. Measured from the canvas centre that is 0.75 - 0.5 = 0.25 of 1920, or 480.
    EXPECT_NEAR(label->rectTrans->anchoredPosition().y, canvas.y * 0.25f, 1e-2f);

    camera.transform().SetPosition({0, 2.5f, 0});  // the camera rises to the point
    engine.Step(frame);
    EXPECT_NEAR(label->rectTrans->anchoredPosition().y, 0, 1e-2f);
    label->uiCam->SetRect({0, 0, 0.5f, 1});  // a UI camera showing the left half of the screen
    engine.Step(frame);
    // The point is at the middle of the world camera's view, and the middle of the left half is at
    // 0.25 of the screen width. From the canvas centre that gives (0.25 - 0.5) × 1080 = -270.
    EXPECT_NEAR(label->rectTrans->anchoredPosition().x, -canvas.x * 0.25f, 1e-2f);

    // Three frames have already been stepped since the label appeared, so they are taken off to
    // land at 0.25 s of its animation. A further step added above needs the same correction here.
    engine.StepSeconds(0.25 - 3 * frame, frame);
    EXPECT_GT(label->text->transform().localScale().x, 1.4f);  // swollen at the shake's height
    engine.StepSeconds(0.25, frame);
    EXPECT_GT(label->text->alpha(), 0.9f);
    engine.StepSeconds(3, frame);
    EXPECT_FLOAT_EQ(label->text->alpha(), 0);
    EXPECT_NEAR(label->text->transform().localScale().x, 1, 1e-4f);  // and back at rest
    // The rise of 100 is read from the child label's local position. The parent rectangle is the
    // one that follows the world point, so the two movements add up without overwriting each
    // other.
    const Tessel::Vector3 risen = label->text->transform().localPosition();
    EXPECT_NEAR(risen.x, 0, 1e-4f);
    EXPECT_NEAR(risen.y, 100, 1e-4f);
    EXPECT_TRUE(label->gameObject().activeInHierarchy());  // nothing removes it
}

TEST(GameTextForVideo, EachPressOfItsKeyShowsThenHidesTheCaption) {
    TestEngine engine;
    auto input = std::make_shared<Tessel::ScriptedInput>();
    engine.SetInputSource(input);
    engine.AddScene("Caption", [](Tessel::Scene&) {
        auto& caption = Tessel::GameObject::Create("Caption");
        caption.AddComponent<Tessel::Animator>();
        caption.AddComponent<TextForVideoController>().key = Tessel::KeyCode::V;
        Tessel::GameObject::Create("Without animator").AddComponent<TextForVideoController>().key =
            Tessel::KeyCode::V;
    });
    engine.LoadScene(0);
    // Three presses, on frames 2, 4 and 6, take the caption through show, hide and show. The B
    // press on frame 8 must add nothing to the history.
    for (std::int64_t at : {2, 4, 6}) input->KeyAt(at, Tessel::KeyCode::V);
    input->KeyAt(8, Tessel::KeyCode::B);
    engine.StepFrames(10, frame);

    auto& animator = *Tessel::GameObject::Find("Caption")->GetComponent<Tessel::Animator>();
    std::vector<std::string> fired;
    for (const auto& change : animator.history()) fired.push_back(change.name);
    EXPECT_EQ(fired, (std::vector<std::string>{"showTrigger", "hideTrigger", "showTrigger"}));
    // Without an Animator there is no trigger to look at, but the flag still flips on each press,
    // so an odd number of presses leaves it true.
    EXPECT_TRUE(
        Tessel::GameObject::Find("Without animator")->GetComponent<TextForVideoController>()->ShowAnim());
}

}  // namespace
}  // namespace Game
