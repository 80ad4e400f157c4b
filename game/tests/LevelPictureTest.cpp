// The first level as the player sees it: the game's level scenes drawn by the renderer on a hidden
// window, with scripted input, stepped at 60 frames per second. What is looked for is found by
// component and placed through the same Camera and UIRect API the game uses, so the checks hold
// while the level's layout changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/TestSupport.h"
#include "engine/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"
#include "game/Autoplayer.h"
#include "game/EndScreenController.h"
#include "game/GaugeController.h"
#include "game/Levels.h"
#include "game/StateManager.h"
#include "game/ThrowingController.h"

namespace Game {
namespace {

using namespace Tessel;

constexpr double kFrame = 1.0 / 60;

class RenderLevel : public ::testing::Test {
protected:
    RenderLevel() {
        QualitySettings::SetLevels({{"High"}}, 0);
        AddLevelScenes(engine);
        engine.SetInputSource(input);
        engine.LoadScene(0);
    }

    template <class Predicate>
    bool StepUntil(Predicate done, double seconds) {
        for (double waited = 0; !done(); waited += kFrame) {
            if (waited > seconds) return false;
            engine.Step(kFrame);
        }
        return true;
    }
    // Steps into the aiming phase with the gauge slid fully in.
    void StepToAiming() {
        ASSERT_TRUE(StepUntil(
            [] {
                const GaugeController* gauge = GaugeController::Instance();
                return StateManager::Instance()->ActualGameState() == GameState::BeforeShot &&
                       gauge->GetComponent<UIRect>()->anchoredPosition().y >= 0;
            },
            10));
    }
    Pixel At(const FrameCapture& frame, Vector2 screen) const {
        return frame.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    bool OnScreen(Vector2 p) const {
        return p.x >= 2 && p.y >= 2 && p.x < static_cast<float>(Screen::width()) - 2 &&
               p.y < static_cast<float>(Screen::height()) - 2;
    }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
    Renderer& renderer =
        engine.AddSystem<Renderer>(std::make_shared<Window>(WindowOptions{"level", 540, 960, true}));
};

// Whether a pixel shows `color` under some amount of light (flat shading or a blob shadow).
bool IsLitShadeOf(Pixel p, Color color) {
    const float c[3] = {color.r * 255, color.g * 255, color.b * 255};
    const float v[3] = {static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b)};
    const float light = (v[0] * c[0] + v[1] * c[1] + v[2] * c[2]) / (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (light < 0.3f || light > 1.05f) return false;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i] - light * c[i]) > 12) return false;
    return true;
}

bool InsideAnyVisibleUI(Vector2 point) {
    for (Scene* scene : Scene::Loaded())
        for (const auto& root : scene->Roots()) {
            std::vector<const GameObject*> open{root.get()};
            while (!open.empty()) {
                const GameObject* object = open.back();
                open.pop_back();
                if (!object->activeInHierarchy()) continue;
                const UIRect* rect = object->GetComponent<UIRect>();
                const bool drawn = object->GetComponent<Image>() || object->GetComponent<Text>();
                if (rect && drawn && rect->screenRect().Contains(point)) return true;
                for (const auto& child : object->Children()) open.push_back(child.get());
            }
        }
    return false;
}

TEST_F(RenderLevel, TheGroundLiesWhereTheMainCameraProjectsIt) {
    StepToAiming();
    const ShapeRenderer* ground = nullptr;
    auto area = [](const ShapeRenderer& s) { return s.size().x * s.size().z; };
    for (const ShapeRenderer* shape : ShapeRenderer::All())
        if (shape->shape() == PrimitiveShape::Plane && (!ground || area(*shape) > area(*ground)))
            ground = shape;
    ASSERT_NE(ground, nullptr);
    const Camera& camera = *Camera::main();
    const FrameCapture frame = renderer.Capture();

    // A grid over the ground; the points the camera shows clear of the UI mostly show the ground
    // (props, lines and the thrower cover the rest).
    const Matrix4x4 toWorld = ground->transform().localToWorldMatrix();
    int seen = 0, groundShaded = 0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const Vector3 local = Vector3::Scale({i / 20.0f - 0.5f, 0, j / 20.0f - 0.5f}, ground->size());
            const Vector3 screen = camera.WorldToScreenPoint(toWorld.MultiplyPoint3x4(local));
            if (screen.z <= camera.nearClipPlane() || !OnScreen(screen) || InsideAnyVisibleUI(screen))
                continue;
            ++seen;
            groundShaded += IsLitShadeOf(At(frame, screen), ground->color());
        }
    ASSERT_GE(seen, 10);
    EXPECT_GE(groundShaded, seen * 3 / 4) << groundShaded << " of " << seen;
}

TEST_F(RenderLevel, TheGaugeAndItsTurnedNeedleAreDrawnWhereTheirRectsAre) {
    StepToAiming();
    GaugeController& gauge = *GaugeController::Instance();
    const Rect box = GameObject::Find("GaugePanel")->GetComponent<UIRect>()->screenRect();
    ASSERT_GT(box.width, 50);
    ASSERT_GT(box.height, 50);
    const FrameCapture shown = renderer.Capture();
    gauge.gameObject().SetActive(false);
    const FrameCapture hidden = renderer.Capture();
    gauge.gameObject().SetActive(true);

    int inside = 0, changed = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            const Vector2 p{box.x + box.width * i / 10, box.y + box.height * j / 10};
            if (!OnScreen(p)) continue;
            ++inside;
            changed += At(shown, p) != At(hidden, p);
        }
    ASSERT_GT(inside, 40);
    EXPECT_EQ(changed, inside);
    for (Vector2 outside : {Vector2{box.x - 6, box.center().y}, Vector2{box.xMax() + 6, box.center().y},
                            Vector2{box.center().x, box.yMax() + 6}}) {
        if (OnScreen(outside)) {
            EXPECT_EQ(At(shown, outside), At(hidden, outside));
        }
    }

    // The needle, turned: its tip shows where its turned corners put it, and nothing of it shows
    // in the far corner of the box around it.
    Transform& arrow = *gauge.arrow;
    arrow.SetLocalEulerAngles({0, 0, 50});
    Vector2 c[4];
    arrow.gameObject().GetComponent<UIRect>()->GetScreenCorners(c);
    const Vector2 base = (c[0] + c[3]) * 0.5f, end = (c[1] + c[2]) * 0.5f;
    ASSERT_GT(std::fabs(end.x - base.x), 40);
    const Vector2 tip = Vector2::Lerp(end, base, 0.1f);
    const Vector2 offNeedle{base.x + (end.x - base.x) * 0.9f, base.y + (end.y - base.y) * 0.1f};
    const FrameCapture withNeedle = renderer.Capture();
    arrow.gameObject().SetActive(false);
    const FrameCapture withoutNeedle = renderer.Capture();
    EXPECT_NE(At(withNeedle, tip), At(withoutNeedle, tip));
    EXPECT_EQ(At(withNeedle, offNeedle), At(withoutNeedle, offNeedle));
}

TEST_F(RenderLevel, AClickAtTheCentreOfTheWinScreensButtonLoadsTheNextLevel) {
    StepToAiming();
    EndScreenController& end = *EndScreenController::Instance();
    end.Finish(true);
    ASSERT_TRUE(StepUntil([&] { return end.winScreen->activeInHierarchy(); }, 5));
    engine.StepSeconds(1.0, kFrame);  // whatever slides in has arrived
    const Button* button = end.winScreen->GetComponentInChildren<Button>();
    ASSERT_NE(button, nullptr);
    const Rect rect = button->GetComponent<UIRect>()->screenRect();
    ASSERT_TRUE(OnScreen(rect.center()));

    // Its face shows beside the label, in the button's own colour when that is opaque.
    if (const Image* face = button->GetComponent<Image>(); face && face->color().a >= 1) {
        const Pixel p = At(renderer.Capture(), {rect.x + rect.width * 0.1f, rect.center().y});
        const Color c = face->color();
        EXPECT_NEAR(p.r, c.r * 255, 3);
        EXPECT_NEAR(p.g, c.g * 255, 3);
        EXPECT_NEAR(p.b, c.b * 255, 3);
    }
    input->ClickAt(Time::frameCount() + 1, rect.center());
    EXPECT_TRUE(StepUntil([] { return SceneManager::GetActiveScene().buildIndex() == 1; }, 1));
}

// The screen box around every shape of the thrower's figure, as the main camera shows it.
Rect FigureOnScreen() {
    const Transform& root = ThrowingController::Instance()->transform();
    const Camera& camera = *Camera::main();
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
    for (const ShapeRenderer* shape : ShapeRenderer::All()) {
        const Transform* t = &shape->transform();
        while (t && t != &root) t = t->parent();
        if (!t) continue;
        const float r = shape->boundsRadius();
        for (const Vector3 offset :
             {Vector3{-r, -r, 0}, Vector3{r, r, 0}, Vector3{-r, r, 0}, Vector3{r, -r, 0}}) {
            const Vector3 p = camera.WorldToScreenPoint(shape->boundsCenter() + offset);
            left = std::min(left, p.x), right = std::max(right, p.x);
            bottom = std::min(bottom, p.y), top = std::max(top, p.y);
        }
    }
    return {left, bottom, right - left, top - bottom};
}

// A level played through by the autoplayer, with the pictures a player sees at its moments kept in
// the test's folder (level-pictures/), for people to look at: the wind-up, the release, the flight
// and the end screen. The thrower's pose must change from the wind-up to the release.
class LevelPictures : public RenderLevel {
protected:
    void Play(const char* plan) {
        AutoplayOptions options;
        options.plans = {AutoplayPlan::Parse(plan)};
        options.endScreenPause = 1000;  // stays on the end screen
        engine.SetInputSource(std::make_shared<Autoplayer>(options));
    }
    FrameCapture Keep(const std::string& name) {
        FrameCapture frame = renderer.Capture();
        const auto folder = std::filesystem::current_path() / "level-pictures";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(frame.SavePng(folder / (name + ".png"))) << name;
        return frame;
    }
    const std::string& State() { return ThrowingController::Instance()->playerAnimator->currentState(); }
};

TEST_F(LevelPictures, TheThrowerWindsUpThrowsAndTheLevelEndsOnItsScreen) {
    Play("quality:0.9");
    // Past the intro's camera blend, in the harder wind-up that follows the first 2 s of winding.
    ASSERT_TRUE(StepUntil([&] { return Time::time() > 3 && State() == "HardWindUp"; }, 5));
    const Rect figure = FigureOnScreen();
    ASSERT_GT(figure.width, 20);
    ASSERT_GT(figure.height, 60);
    const FrameCapture windUp = Keep("wind-up");
    ASSERT_TRUE(StepUntil([&] { return State() == "Throw"; }, 5));
    const FrameCapture release = Keep("release");

    int inside = 0, changed = 0;
    for (int x = static_cast<int>(figure.x); x < static_cast<int>(figure.xMax()); x += 2)
        for (int y = static_cast<int>(figure.y); y < static_cast<int>(figure.yMax()); y += 2) {
            if (!OnScreen({static_cast<float>(x), static_cast<float>(y)})) continue;
            ++inside;
            changed += windUp.At(x, y) != release.At(x, y);
        }
    ASSERT_GT(inside, 100);
    EXPECT_GT(changed, inside / 10) << changed << " of " << inside << " pixels of the figure changed";

    ASSERT_TRUE(StepUntil([] { return ThrowingController::Instance()->IsFlying(); }, 1));
    engine.StepSeconds(0.4, kFrame);
    Keep("flight");
    EndScreenController& end = *EndScreenController::Instance();
    ASSERT_TRUE(StepUntil([&] { return end.winScreen->activeInHierarchy(); }, 15));
    engine.StepSeconds(0.6, kFrame);  // the read-out has slid up, the gauge down
    Keep("win");
}

TEST_F(LevelPictures, AWeakPressEndsOnTheFailScreen) {
    Play("quality:0.05");
    EndScreenController& end = *EndScreenController::Instance();
    ASSERT_TRUE(StepUntil([&] { return end.failScreen->activeInHierarchy(); }, 15));
    EXPECT_EQ(State(), "FailThrow");
    engine.StepSeconds(0.6, kFrame);
    Keep("fail");
}

}  // namespace
}  // namespace Game
