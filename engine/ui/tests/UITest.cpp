/*
 * Steps a real engine with scripted pointer input and checks the UI from outside: which button
 * takes a click, where rects land in screen pixels, when canvases rewrite their transforms, and
 * when an effect stops. The shared fixture owns the engine and the input source, and its helpers
 * build canvases and buttons whose pixel positions are known in advance. Input is scripted for a
 * numbered frame first and takes effect only when the engine is stepped. Geometry checks mostly
 * read the rects, the canvas or the hit test directly, with no step in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/UIInputSystem.h"
#include "engine/ui/UIRect.h"

using namespace Tessel;

namespace {

class UITest : public ::testing::Test {
protected:
    // The body runs after the member initialisers, so input already exists here although it is
    // declared below the engine.
    UITest() { engine.SetInputSource(input); }

    Canvas& MakeCanvas(const char* name, int sortingOrder = 0) {
        GameObject& object = GameObject::Create(name);
        object.AddComponent<UIRect>();
        Canvas& canvas = object.AddComponent<Canvas>();
        canvas.SetSortingOrder(sortingOrder);
        return canvas;
    }
    // A 200 x 100 button at the centre of its canvas (screen 1080 x 1920, so pixels 440-640, 910-1010).
    Button& MakeButton(Canvas& canvas, const char* name, int* clicks) {
        // Parented to the canvas, so each further button made on the same canvas is a later
        // sibling covering the same pixels.
        GameObject& object = GameObject::Create(name, &canvas.transform());
        UIRect& rect = object.AddComponent<UIRect>();
        // The rect keeps its default anchors and pivot of (0.5, 0.5). The anchors span nothing, so
        // sizeDelta is the whole size, and position (0, 0) is the canvas centre: 540 ± 100 by 960
        // ± 50.
        rect.SetSizeDelta({200, 100});
        rect.SetAnchoredPosition({0, 0});
        Button& button = object.AddComponent<Button>();
        // The listener holds the caller's pointer, so the counter must outlive every step that can
        // click this button.
        button.onClick().AddPersistentListener([clicks] { ++*clicks; });
        return button;
    }
    // Scripts a click for the next frame number and runs the one step that consumes it. The
    // counter matches the engine's frames only while a test steps through this helper alone; a
    // test that also steps the engine itself must number its input by hand.
    void ClickAt(Vector2 point) {
        input->ClickAt(++frame, point);
        engine.Step(1.0 / 60.0);
    }

    // Declaration order matters: the engine's options are made from the folder, so the folder must
    // be constructed first, and it is then destroyed after the engine.
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
    std::int64_t frame = 0;
};

struct ClickCase {
    const char* name;
    Vector2 point;
    bool interactable;
    int clicks;
};

class UIClicks : public UITest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(UIClicks, PointerClickPressesTheInteractableButtonUnderIt) {
    int clicks = 0;
    Canvas& canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Restart", &clicks).SetInteractable(GetParam().interactable);
    ClickAt(GetParam().point);
    EXPECT_EQ(clicks, GetParam().clicks);
}

// The button ends at x = 540 + 100 = 640 and y = 960 + 50 = 1010, so (640, 1010) is its exact
// corner and counts as inside, while x = 641 is one pixel past it. The last case repeats the
// centre point, so only the interactable flag can account for its zero.
INSTANTIATE_TEST_SUITE_P(UI, UIClicks,
                         ::testing::Values(ClickCase{"AtTheCentre", {540, 960}, true, 1},
                                           ClickCase{"OnTheEdge", {640, 1010}, true, 1},
                                           ClickCase{"JustOutside", {641, 960}, true, 0},
                                           ClickCase{"NotInteractable", {540, 960}, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UITest, TopMostButtonTakesTheClick) {
    int lower = 0, upper = 0, front = 0;
    Canvas& canvas = MakeCanvas("Canvas");
    MakeButton(canvas, "Lower", &lower);
    Button& upperButton = MakeButton(canvas, "Upper", &upper);  // later sibling, drawn above
    ClickAt({540, 960});
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1);

    // Sorting order 10 against the first canvas's 0 decides here, although all three buttons cover
    // the same pixels.
    MakeButton(MakeCanvas("Popup", 10), "Front", &front);
    ClickAt({540, 960});
    EXPECT_EQ(front, 1) << "a higher canvas sorting order is on top";

    upperButton.gameObject().SetActive(false);
    // Reset so that the next check counts the second click alone.
    front = 0;
    ClickAt({540, 960});
    EXPECT_EQ(front, 1);
}

TEST_F(UITest, ReleaseOutsideThePressedButtonDoesNotClick) {
    int clicks = 0;
    MakeButton(MakeCanvas("Canvas"), "Next", &clicks);
    // Press and release are scripted for frames 1 and 2 up front, then two steps play them. The
    // release at (900, 100) is well outside the button's 440-640 by 910-1010.
    input->PressAt(1, {540, 960});
    input->ReleaseAt(2, {900, 100});
    engine.StepFrames(2, 1.0 / 60.0);
    EXPECT_EQ(clicks, 0);
}

// Both render modes must give the same screen pixels for the same layout.
class UIRects : public UITest, public ::testing::WithParamInterface<CanvasRenderMode> {};

TEST_P(UIRects, CornerAnchoredRectLandsOnScreenThroughTheCanvasScale) {
    Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetReferenceResolution({540, 960});  // half the screen both ways: 2 pixels per unit
    if (GetParam() == CanvasRenderMode::ScreenSpaceCamera) {
        GameObject& eye = GameObject::Create("UICamera");
        eye.transform().SetPosition({100, 50, -30});
        canvas.SetRenderMode(CanvasRenderMode::ScreenSpaceCamera);
        canvas.SetWorldCamera(&eye.AddComponent<Camera>());
    }
    // No engine step runs in this test, so the canvas is placed explicitly before anything under
    // it is measured.
    canvas.Place();
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 2.0f);

    GameObject& badge = GameObject::Create("Badge", &canvas.transform());
    UIRect& rect = badge.AddComponent<UIRect>();
    rect.SetAnchorMin({1, 1});
    rect.SetAnchorMax({1, 1});
    rect.SetPivot({1, 1});
    rect.SetSizeDelta({100, 50});
    rect.SetAnchoredPosition({-10, -10});

    // The canvas is 540 x 960 units at 2 pixels each. Its top right corner is pixel (1080, 1920),
    // and the offset of -10 units moves the badge's corner to (1060, 1900). The size of 100 x 50
    // units is 200 x 100 pixels, which puts the opposite corner at (860, 1800).
    const Rect screen = rect.screenRect();
    EXPECT_NEAR(screen.xMin(), 860, 0.05f);
    EXPECT_NEAR(screen.xMax(), 1060, 0.05f);
    EXPECT_NEAR(screen.yMin(), 1800, 0.05f);
    EXPECT_NEAR(screen.yMax(), 1900, 0.05f);
    EXPECT_EQ(rect.anchoredPosition(), (Vector2{-10, -10}));
}

INSTANTIATE_TEST_SUITE_P(
    UI, UIRects, ::testing::Values(CanvasRenderMode::ScreenSpaceOverlay, CanvasRenderMode::ScreenSpaceCamera),
    [](const auto& info) {
        return std::string(info.param == CanvasRenderMode::ScreenSpaceOverlay ? "Overlay" : "CameraSpace");
    });

TEST_F(UITest, ACanvasAndARectPlacedAgainLeaveTheTreeAloneUntilSomethingMoves) {
    Canvas& overlay = MakeCanvas("Overlay");
    overlay.SetReferenceResolution({540, 960});
    Canvas& inCamera = MakeCanvas("InCamera");
    GameObject& eye = GameObject::Create("UICamera");
    inCamera.SetRenderMode(CanvasRenderMode::ScreenSpaceCamera);
    inCamera.SetWorldCamera(&eye.AddComponent<Camera>());
    GameObject& panel = GameObject::Create("Panel", &overlay.transform());
    UIRect& panelRect = panel.AddComponent<UIRect>();
    panelRect.SetAnchoredPosition({10, 20});
    const Transform& overlayChild = panel.transform();
    const Transform& cameraChild = GameObject::Create("Panel", &inCamera.transform()).transform();
    // The first step lets both canvases settle, so the counts below start from a placed tree.
    engine.Step(0.02);
    // Reading a world pose keeps it known, so that a rewrite of the canvas above would drop it.
    const auto changesAfterAFrame = [&](const Transform& child) {
        child.localToWorldMatrix();
        const std::uint32_t before = child.worldPoseChanges();
        engine.Step(0.02);
        return child.worldPoseChanges() - before;
    };
    EXPECT_EQ(changesAfterAFrame(overlayChild), 0u);
    EXPECT_EQ(changesAfterAFrame(cameraChild), 0u);
    const std::uint32_t placed = overlayChild.worldPoseChanges();
    panelRect.SetAnchoredPosition({10, 20});  // again, as code that follows something on screen does
    EXPECT_EQ(overlayChild.worldPoseChanges(), placed);

    // The camera moves before the helper takes its count, so the one change counted comes from the
    // canvas following it during the step.
    eye.transform().SetPosition({0, 0, -40});
    EXPECT_EQ(changesAfterAFrame(cameraChild), 1u);
    // The camera is not rotated, so the canvas lies straight ahead of it, planeDistance further
    // along z.
    EXPECT_EQ(inCamera.transform().position(), (Vector3{0, 0, -40 + inCamera.planeDistance()}));
    // The screen now equals the overlay's reference resolution, so its scale drops from 2 to 1 and
    // its centre moves to (270, 480).
    Screen::SetResolution(540, 960);
    EXPECT_EQ(changesAfterAFrame(overlayChild), 1u);
    EXPECT_EQ(overlay.transform().localScale(), Vector3::One());
    EXPECT_EQ(overlay.transform().position(), (Vector3{270, 480, 0}));
}

// The scale a 1080 x 1920 reference layout gets on screens of other shapes.
TEST_F(UITest, ACanvasScalesByWidthHeightOrTheSmallerOfTheTwo) {
    struct Case {
        int width, height;
        ScreenMatchMode mode;
        float match, scale;
    };
    const Case cases[] = {
        {540, 960, ScreenMatchMode::MatchWidthOrHeight, 0, 0.5f},           // the same shape, half the size
        {900, 700, ScreenMatchMode::MatchWidthOrHeight, 0, 900.0f / 1080},  // landscape, by width
        {900, 700, ScreenMatchMode::MatchWidthOrHeight, 1, 700.0f / 1920},  // by height
        {900, 700, ScreenMatchMode::Expand, 0, 700.0f / 1920},              // landscape: the height limits
        {540, 1200, ScreenMatchMode::Expand, 0, 0.5f},                      // a tall phone: the width limits
    };
    // One canvas serves every row, so each row sets the resolution, match and mode again and
    // nothing carries over from the row before.
    Canvas& canvas = MakeCanvas("Canvas");
    for (const Case& c : cases) {
        Screen::SetResolution(c.width, c.height);
        canvas.SetReferenceResolution({1080, 1920}, c.match);
        canvas.SetScreenMatchMode(c.mode);
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-5f) << c.width << " x " << c.height;
        if (c.mode == ScreenMatchMode::Expand) {  // the whole reference layout fits
            // At 900 x 700 the scale is 700 / 1920, so the layout takes about 394 x 700 pixels.
            // The small allowance absorbs float rounding on the side that fits exactly.
            EXPECT_LE(1080 * canvas.scaleFactor(), c.width + 1e-3f);
            EXPECT_LE(1920 * canvas.scaleFactor(), c.height + 1e-3f);
        }
    }
}

TEST_F(UITest, StretchedRectFollowsItsParent) {
    Canvas& canvas = MakeCanvas("Canvas");
    GameObject& panel = GameObject::Create("Panel", &canvas.transform());
    UIRect& rect = panel.AddComponent<UIRect>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 0.5f});
    rect.SetSizeDelta({-40, 0});  // 20 pixels in from each side
    rect.SetAnchoredPosition({0, 0});
    // The anchors span the full width and the lower half: 1080 - 40 = 1040 by 1920 / 2 + 0 = 960.
    // The pivot sits at the centre of that span, (540, 480), so the left edge is 540 - 520 = 20
    // and the bottom is 0.
    EXPECT_EQ(rect.size(), (Vector2{1040, 960}));
    EXPECT_EQ(rect.screenRect(), (Rect{20, 0, 1040, 960}));
}

// The 200 x 100 button turned and scaled by its transform: which points (from its centre) hit it.
struct PoseCase {
    const char* name;
    float degrees;
    Vector3 scale;
    Vector2 hit, miss;
};
class UIPoses : public UITest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(UIPoses, AButtonIsHitWhereItIsDrawnTurnedAndScaled) {
    int clicks = 0;
    Button& button = MakeButton(MakeCanvas("Canvas"), "Button", &clicks);
    button.transform().SetLocalEulerAngles({0, 0, GetParam().degrees});
    button.transform().SetLocalScale(GetParam().scale);
    const Vector2 centre{540, 960};
    // The hit test is asked directly, so neither scripted input nor a step is needed and clicks
    // stays unused by the checks.
    EXPECT_EQ(UIInputSystem::ButtonAt(centre + GetParam().hit), &button);
    EXPECT_EQ(UIInputSystem::ButtonAt(centre + GetParam().miss), nullptr);
}

// At 45 degrees, (60, 60) lies about 85 along the button's long axis, within its half width of
// 100. (50, -50) lies about 71 along the short axis, past the half height of 50, yet the bounding
// box reaches about 106 each way. Doubling gives half extents of 200 x 100, so x = 190 hits and
// 210 misses.
INSTANTIATE_TEST_SUITE_P(UI, UIPoses,
                         ::testing::Values(PoseCase{"Unturned", 0, Vector3::One(), {95, 45}, {0, 55}},
                                           PoseCase{"QuarterTurn", 90, Vector3::One(), {0, 95}, {95, 0}},
                                           // Inside the turned rect's bounding box, but off the rect itself.
                                           PoseCase{"EighthTurn", 45, Vector3::One(), {60, 60}, {50, -50}},
                                           PoseCase{"Doubled", 0, {2, 2, 1}, {190, 90}, {210, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UITest, ParticleEffectStopsAfterItsDurationUnlessItLoops) {
    GameObject& object = GameObject::Create("Confetti");
    ParticleEffect& once = object.AddComponent<ParticleEffect>(0.5f);
    // Both effects sit on one object with the same duration, so only the loop flag separates them.
    ParticleEffect& looping = object.AddComponent<ParticleEffect>(0.5f, true);
    once.Play();
    looping.Play();
    engine.StepSeconds(0.25);
    EXPECT_TRUE(once.isPlaying());
    // The total is now 0.75 seconds, past the 0.5 second duration; the check before it was at
    // 0.25.
    engine.StepSeconds(0.5);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_TRUE(looping.isPlaying());
    // Stopping takes effect at once, with no step before the check.
    looping.Stop();
    EXPECT_FALSE(looping.isPlaying());
}

}  // namespace
