/*
 * Draws small scenes and canvases in a hidden window, reads the frame back and checks the colour
 * of chosen pixels. The fixture builds the engine, window, renderer and camera; a test adds
 * objects, calls Frame to step the engine once and capture the result, then compares pixels with
 * positions worked out by hand or by the camera's projection. Frame rows count from the bottom, as
 * screen points do. Tests that draw several variants in one engine switch off or destroy the
 * earlier objects, since those would otherwise still be in the next frame. The last two tests push
 * SDL events instead and look at what the engine made of them.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace Tessel {
namespace {

// Small enough to scan pixel by pixel; the screen's centre is (80, 60).
constexpr int kWidth = 160, kHeight = 120;
const Color kBackground{0, 0, 1, 1};

// An exact match works because the flat background is neither shaded nor blended.
bool IsBackground(Pixel p) {
    return p == Pixel{0, 0, 255, 255};
}
// A range rather than one value, since shading darkens the red by an amount the tests do not fix.
// White fails on its green and blue.
bool IsReddish(Pixel p) {
    return p.r > 120 && p.g < 30 && p.b < 30;
}
bool IsGreen(Pixel p) {
    return p == Pixel{0, 255, 0, 255};
}

// The base of the tests that share one scene. The members below are built before the constructor's
// body runs, so the body can already create objects and use the renderer.
class Render : public ::testing::Test {
protected:
    Render() {
        // Some tests put in levels of their own, so each starts again from this single one.
        QualitySettings::SetLevels({{"High"}}, 0);
        auto& cameraObject = GameObject::Create("Main Camera");
        cameraObject.SetTag("MainCamera");
        // From here the camera looks along +z: shapes around z = 0 are 10 units ahead of it, and
        // one at z = -20 is behind it.
        cameraObject.transform().SetPosition({0, 0, -10});
        camera = &cameraObject.AddComponent<Camera>();
        camera->SetBackgroundColor(kBackground);
        renderer.SetSkyGradient(0);  // a flat background, so that every pixel of it is known
    }

    ShapeRenderer& AddShape(PrimitiveShape shape, Vector3 position, Vector3 size, Color color) {
        auto& object = GameObject::Create("shape");
        object.transform().SetPosition(position);
        return object.AddComponent<ShapeRenderer>(shape, size, color);
    }

    // An overlay canvas with one child rect of `size` at `position` from the centre.
    GameObject& AddCanvasChild(Vector2 position, Vector2 size) {
        // The canvas is made on first use and shared by later children, so tests without UI draw
        // none.
        if (!canvas) {
            canvas = &GameObject::Create("Canvas");
            canvas->AddComponent<UIRect>();
            canvas->AddComponent<Canvas>();
        }
        auto& child = GameObject::Create("child", &canvas->transform());
        auto& rect = child.AddComponent<UIRect>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return child;
    }

    // Each call advances the engine by one step before reading back, so changes made since the
    // last call are in the picture.
    FrameCapture Frame() {
        engine.Step(1.0 / 60);
        return renderer.Capture();
    }

    // The order of these members matters: the engine needs the folder, and the renderer needs both
    // the engine and the window. Destruction runs the other way, so the engine is gone before its
    // folder.
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    // The fourth value hides the window. The render driver's name stays empty, which leaves the
    // choice to the environment variable or to SDL.
    std::shared_ptr<Window> window = std::make_shared<Window>(WindowOptions{"test", kWidth, kHeight, true});
    Renderer& renderer = engine.AddSystem<Renderer>(window);
    Camera* camera = nullptr;
    GameObject* canvas = nullptr;
};

TEST_F(Render, TheWindowSizeIsTheScreenSize) {
    EXPECT_EQ(Screen::width(), kWidth);
    EXPECT_EQ(Screen::height(), kHeight);
}

TEST_F(Render, ABoxShowsItsShadedColourWhereItProjectsAndTheBackgroundElsewhere) {
    AddShape(PrimitiveShape::Box, {1, 0.5f, 0}, {2, 2, 2}, Color::Red());
    const FrameCapture frame = Frame();
    ASSERT_EQ(frame.width, kWidth);
    // The expected pixel comes from the camera's own projection, so the test ties what is drawn to
    // what WorldToScreenPoint reports, without a hand-computed position.
    const Vector3 center = camera->WorldToScreenPoint({1, 0.5f, 0});
    EXPECT_TRUE(IsReddish(frame.At(static_cast<int>(center.x), static_cast<int>(center.y))));
    EXPECT_TRUE(IsBackground(frame.At(3, 3)));
    EXPECT_TRUE(IsBackground(frame.At(kWidth - 3, kHeight - 3)));
}

TEST_F(Render, EveryShapeIsDrawnAndOneBehindTheCameraIsNot) {
    for (PrimitiveShape shape : {PrimitiveShape::Sphere, PrimitiveShape::Capsule}) {
        auto& s = AddShape(shape, {0, 0, 0}, {2, 2, 2}, Color::Red());
        EXPECT_TRUE(IsReddish(Frame().At(kWidth / 2, kHeight / 2))) << static_cast<int>(shape);
        // Without this the sphere would still be drawn with the capsule, and either would cover
        // the centre that the last check expects to be empty.
        s.SetEnabled(false);
    }
    AddShape(PrimitiveShape::Box, {0, 0, -20}, {2, 2, 2}, Color::Red());
    EXPECT_TRUE(IsBackground(Frame().At(kWidth / 2, kHeight / 2)));
}

TEST_F(Render, AGroundPlaneReachingBehindTheCameraCoversTheLowerView) {
    // The plane is 100 deep around z = 0, so it runs from z = -50 to 50 and passes 40 units behind
    // the camera. Its triangles have corners that cannot be projected as they stand and must be
    // cut first.
    AddShape(PrimitiveShape::Plane, {0, -2, 0}, {100, 1, 100}, Color::Green());
    const FrameCapture frame = Frame();
    const Pixel ground = frame.At(kWidth / 2, 5);
    EXPECT_GT(ground.g, 120);
    EXPECT_LT(ground.b, 30);
    EXPECT_TRUE(IsBackground(frame.At(kWidth / 2, kHeight - 5)));
}

TEST_F(Render, TheNearerShapeCoversTheFartherWhateverTheOrderTheyWereAdded) {
    for (bool nearFirst : {true, false}) {
        // Kept so that both boxes can be switched off at the end of the round; otherwise the
        // second order would be judged with the first round's boxes still in view.
        std::vector<ShapeRenderer*> added;
        auto addNear = [&] {
            added.push_back(&AddShape(PrimitiveShape::Box, {0, 0, -4}, {1, 1, 1}, Color::Red()));
        };
        // This box is 6 wide and its front is at z = 1, so it too covers the centre pixel, behind
        // the near box whose front is at z = -4.5. Only depth can decide which one shows.
        auto addFar = [&] {
            added.push_back(&AddShape(PrimitiveShape::Box, {0, 0, 4}, {6, 6, 6}, Color::White()));
        };
        if (nearFirst)
            addNear(), addFar();
        else
            addFar(), addNear();
        EXPECT_TRUE(IsReddish(Frame().At(kWidth / 2, kHeight / 2))) << nearFirst;
        for (auto* s : added) s->SetEnabled(false);
    }
}

TEST_F(Render, AReducedRenderScaleKeepsTheSceneInPlace) {
    QualitySettings::SetLevels({{"Low", false, 1, 0.5f}}, 0);
    // Off the centre on purpose: a scene drawn at half size and not stretched back over the screen
    // would put this box somewhere else, while a centred one could hide the error.
    AddShape(PrimitiveShape::Box, {-2, -1, 0}, {2, 2, 2}, Color::Red());
    const FrameCapture frame = Frame();
    const Vector3 center = camera->WorldToScreenPoint({-2, -1, 0});
    EXPECT_TRUE(IsReddish(frame.At(static_cast<int>(center.x), static_cast<int>(center.y))));
    EXPECT_TRUE(IsBackground(frame.At(kWidth - 3, kHeight - 3)));
}

TEST_F(Render, TheQualityLevelDecidesWhetherShapesCastBlobShadows) {
    camera->transform().SetPosition({0, 5, -10});
    camera->transform().LookAt({0, 0, 0});
    AddShape(PrimitiveShape::Plane, {0, 0, 0}, {40, 1, 40}, Color::White());
    AddShape(PrimitiveShape::Sphere, {0, 1.5f, 0}, {2, 2, 2}, Color::Red());
    // On the ground below the sphere, moved 0.3 towards the camera. The sphere's bottom is at y =
    // 0.5, and the raised camera sees this point past it. The second point has the same z but lies
    // 3 to the side, outside the shadow of a sphere of radius 1.
    const Vector3 underneath = camera->WorldToScreenPoint({0, 0, -0.3f});
    const Vector3 aside = camera->WorldToScreenPoint({3, 0, -0.3f});
    // Green alone is compared: the white ground has plenty of it and the red sphere next to none.
    auto groundAt = [&](Vector3 p, const FrameCapture& frame) {
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y)).g;
    };
    QualitySettings::SetLevels({{"NoShadows", false}, {"Shadows", true}}, 0);
    const FrameCapture without = Frame();
    QualitySettings::SetQualityLevel(1);
    const FrameCapture with = Frame();
    // Without shadows both points must match, which shows that the ground's own shading does not
    // differ between them. With shadows the covered point must lose over a fifth of its green, and
    // the other must not change at all.
    EXPECT_EQ(groundAt(underneath, without), groundAt(aside, without));
    EXPECT_LT(groundAt(underneath, with), groundAt(aside, with) * 0.8);
    EXPECT_EQ(groundAt(aside, with), groundAt(aside, without));
}

TEST_F(Render, AnImageFillsItsRectOverTheScene) {
    // Large enough to lie behind the image and around it, so green shows that the image is drawn
    // over the scene and red just outside shows where it stops.
    AddShape(PrimitiveShape::Box, {0, 0, 0}, {20, 20, 2}, Color::Red());
    auto& child = AddCanvasChild({30, 20}, {40, 20});
    child.AddComponent<Image>().SetColor(Color::Green());
    const FrameCapture frame = Frame();
    const Rect r = child.GetComponent<UIRect>()->screenRect();
    // The centre is (110, 80), so the rect spans x 90 to 130 and y 70 to 90. The samples are (91,
    // 71) and (128, 88) inside it and (88, 68) outside.
    EXPECT_EQ(r.center(), (Vector2{kWidth / 2 + 30, kHeight / 2 + 20}));
    EXPECT_TRUE(IsGreen(frame.At(static_cast<int>(r.x) + 1, static_cast<int>(r.y) + 1)));
    EXPECT_TRUE(IsGreen(frame.At(static_cast<int>(r.xMax()) - 2, static_cast<int>(r.yMax()) - 2)));
    EXPECT_TRUE(IsReddish(frame.At(static_cast<int>(r.x) - 2, static_cast<int>(r.y) - 2)));
}

// A picture whose top half is red and bottom half green, on a rect 40 x 40 at the screen's centre:
// the rect shows it the right way up, and a change shows once the writer marks it updated.
TEST_F(Render, ARawImageShowsItsPictureUprightAndFollowsItsUpdates) {
    auto picture = std::make_shared<RenderTexture>(4, 4);
    // Fills the picture without marking it updated, so the test can separate writing pixels from
    // publishing them.
    auto paint = [&](std::uint8_t topRed, std::uint8_t bottomGreen) {
        auto pixels = picture->MutablePixels();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Four bytes to a pixel, rows from the top: x = 1, y = 2 starts at byte (2 * 4 +
                // 1) * 4 = 36. The fourth byte, alpha, is left alone.
                std::uint8_t* p = &pixels[static_cast<std::size_t>(y * 4 + x) * 4];
                p[0] = y < 2 ? topRed : 0;
                p[1] = y < 2 ? 0 : bottomGreen;
                p[2] = 0;
            }
    };
    paint(255, 255);
    picture->MarkUpdated();
    auto& child = AddCanvasChild({0, 0}, {40, 40});
    child.AddComponent<RawImage>().SetTexture(picture);
    // The rect spans y 40 to 80, so rows 75 and 45 are well inside its upper and lower halves,
    // away from the blended middle. The x + 25 used below is 5 pixels outside its right edge.
    const int top = kHeight / 2 + 15, bottom = kHeight / 2 - 15;

    FrameCapture frame = Frame();
    EXPECT_EQ(frame.At(kWidth / 2, top), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(frame.At(kWidth / 2, bottom), (Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(IsBackground(frame.At(kWidth / 2 + 25, top)));

    paint(100, 100);  // not marked: the upload of the frame before stands
    EXPECT_EQ(Frame().At(kWidth / 2, top), (Pixel{255, 0, 0, 255}));
    picture->MarkUpdated();
    frame = Frame();
    EXPECT_EQ(frame.At(kWidth / 2, top), (Pixel{100, 0, 0, 255}));
    EXPECT_EQ(frame.At(kWidth / 2, bottom), (Pixel{0, 100, 0, 255}));
}

TEST_F(Render, AHalfTransparentImageBlendsWithWhatIsBehind) {
    auto& child = AddCanvasChild({0, 0}, {40, 40});
    child.AddComponent<Image>().SetColor({1, 0, 0, 0.5f});
    const Pixel p = Frame().At(kWidth / 2, kHeight / 2);
    // Half red over full blue gives about 128 red and 127 blue; the tolerance of 2 allows for
    // rounding in whichever renderer draws.
    EXPECT_NEAR(p.r, 128, 2);
    EXPECT_NEAR(p.b, 127, 2);
}

// Which corners of a filled image show its colour: bottom left, top left, top right, bottom right.
struct FillCase {
    FillMethod method;
    float amount;
    bool corners[4];
    bool clockwise = true;
};
// Joins the fixture with a FillCase parameter, so each case gets a fresh engine and canvas.
class RenderFill : public Render, public ::testing::WithParamInterface<FillCase> {};

TEST_P(RenderFill, ShowsTheFilledShareOfTheImage) {
    auto& child = AddCanvasChild({0, 0}, {60, 60});
    auto& image = child.AddComponent<Image>();
    image.SetColor(Color::Green());
    image.SetFilled(true);
    image.SetFillMethod(GetParam().method);
    image.SetFillAmount(GetParam().amount);
    image.SetFillClockwise(GetParam().clockwise);
    const FrameCapture frame = Frame();
    const Rect r = child.GetComponent<UIRect>()->screenRect();
    const int inset = 4;
    // The two arrays list the corners in the order of FillCase::corners. The rect spans x 50 to
    // 110 and y 30 to 90, so the samples are (54, 34), (54, 86), (106, 86) and (106, 34), inset to
    // stay clear of the edges.
    const int xs[4] = {static_cast<int>(r.x) + inset, static_cast<int>(r.x) + inset,
                       static_cast<int>(r.xMax()) - inset, static_cast<int>(r.xMax()) - inset};
    const int ys[4] = {static_cast<int>(r.y) + inset, static_cast<int>(r.yMax()) - inset,
                       static_cast<int>(r.yMax()) - inset, static_cast<int>(r.y) + inset};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(IsGreen(frame.At(xs[i], ys[i])), GetParam().corners[i]) << "corner " << i;
}

// Every point of the rect, not only its corners: a radial fill covers exactly the points whose
// direction from the centre lies within the swept share, clockwise from the top.
TEST_F(Render, ARadialFillCoversExactlyItsSweptShare) {
    for (float amount : {0.1f, 0.4f, 0.6f, 0.93f}) {
        auto& child = AddCanvasChild({0, 0}, {80, 60});
        auto& image = child.AddComponent<Image>();
        image.SetColor(Color::Green());
        image.SetFilled(true);
        image.SetFillMethod(FillMethod::Radial360);
        image.SetFillAmount(amount);
        const FrameCapture frame = Frame();
        const Rect r = child.GetComponent<UIRect>()->screenRect();
        const Vector2 centre = r.center();
        int wrong = 0, checked = 0;
        for (int y = static_cast<int>(r.y) + 2; y < static_cast<int>(r.yMax()) - 2; ++y)
            for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.xMax()) - 2; ++x) {
                // The offset is taken from the pixel's middle, hence the added 0.5.
                const Vector2 d{x + 0.5f - centre.x, y + 0.5f - centre.y};
                // Close to the centre a pixel spans so wide an angle that it cannot be said to lie
                // on one side of the edge.
                if (d.Magnitude() < 3) continue;
                // The arguments are swapped from the usual y, x order, which puts zero at the top
                // and makes angles grow clockwise. The result lies between -pi and pi, so the left
                // half is shifted by a full turn to give 0 to 2 pi.
                double clockwiseFromTop = std::atan2(d.x, d.y);  // 0 up, growing to the right
                if (clockwiseFromTop < 0) clockwiseFromTop += 2 * std::numbers::pi;
                // An amount of 0.4 ends at 0.8 pi, or 144 degrees clockwise from the top.
                const double edge = amount * 2 * std::numbers::pi;
                // Leave out the pixels the boundary rays pass through.
                const double margin = 1.5 / d.Magnitude();
                // The margin is about 1.5 pixels expressed as an angle: 0.05 radians at 30 pixels
                // from the centre, more when nearer. The starting ray needs two tests because it
                // lies at both ends of the range, just above 0 and just below 2 pi.
                if (std::fabs(clockwiseFromTop - edge) < margin || clockwiseFromTop < margin ||
                    clockwiseFromTop > 2 * std::numbers::pi - margin)
                    continue;
                ++checked;
                // Counts errors both ways, a gap inside the sweep and colour outside it.
                wrong += IsGreen(frame.At(x, y)) != (clockwiseFromTop < edge);
            }
        // The loops visit 76 x 56 = 4256 pixels. This floor keeps the test from passing because
        // the exclusions left too few of them to judge.
        EXPECT_GT(checked, 3000) << amount;
        EXPECT_EQ(wrong, 0) << amount;
        // The next amount may be smaller or leave other gaps, and this image would show through
        // them.
        Destroy(child);
    }
}

// The radial cases can be checked by angle: a quarter of Radial360 sweeps 0 to 90 degrees and
// takes only the top right corner, or only the top left when anticlockwise. Three quarters
// clockwise leaves out just the top left. An amount of zero must draw nothing.
INSTANTIATE_TEST_SUITE_P(
    RenderFillMethods, RenderFill,
    ::testing::Values(FillCase{FillMethod::Horizontal, 0.5f, {true, true, false, false}},
                      FillCase{FillMethod::Vertical, 0.5f, {true, false, false, true}},
                      FillCase{FillMethod::Radial360, 0.25f, {false, false, true, false}},
                      FillCase{FillMethod::Radial360, 0.75f, {true, false, true, true}},
                      FillCase{FillMethod::Radial180, 0.5f, {true, true, false, false}},
                      FillCase{FillMethod::Radial90, 0.6f, {true, true, true, false}},
                      FillCase{FillMethod::Radial180, 0.3f, {false, false, false, true}, false},
                      FillCase{FillMethod::Radial360, 0.25f, {false, true, false, false}, false},
                      FillCase{FillMethod::Radial90, 0.6f, {true, false, true, true}, false},
                      FillCase{FillMethod::Horizontal, 0.0f, {false, false, false, false}}));

// Counts the pixels of a rect that satisfy a predicate. The edges are cut to whole pixels and the
// right and top ones are excluded, so neighbouring rects do not share a pixel.
int CountPixels(const FrameCapture& frame, Rect r, bool (*match)(Pixel)) {
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
            count += match(frame.At(x, y));
    return count;
}

// The low blue limit is what tells a coin from white text, and it also means no pixel can pass
// both this test and IsLit.
bool IsGold(Pixel p) {
    return p.r > 200 && p.g > 150 && p.b < 90;
}
bool IsLit(Pixel p) {
    return p.r > 128 && p.g > 128 && p.b > 128;
}

TEST_F(Render, TextIsDrawnWithItsSpriteTagsAsCoins) {
    // The two rects span y 70 to 110 and 10 to 50, so neither text can add to the other's count.
    // The untagged one is the control: it shows that plain digits yield no gold.
    auto& plain = AddCanvasChild({0, 30}, {150, 40});
    plain.AddComponent<Text>().SetText("12");
    auto& tagged = AddCanvasChild({0, -30}, {150, 40});
    tagged.AddComponent<Text>().SetText("<sprite=0> 12");
    const FrameCapture frame = Frame();
    const Rect plainRect = plain.GetComponent<UIRect>()->screenRect();
    const Rect taggedRect = tagged.GetComponent<UIRect>()->screenRect();
    EXPECT_GT(CountPixels(frame, plainRect, IsLit), 30);
    EXPECT_EQ(CountPixels(frame, plainRect, IsGold), 0);
    EXPECT_GT(CountPixels(frame, taggedRect, IsLit), 30);
    EXPECT_GT(CountPixels(frame, taggedRect, IsGold), 30);
}

TEST_F(Render, TheSkyLightensFromItsTopToTheHorizonWhereverTheCameraLooks) {
    renderer.SetSkyGradient(0.5f);  // blue at the top to (0.5, 0.5, 1) at the horizon
    for (float pitch : {0.0f, -12.0f, 15.0f}) {
        camera->transform().SetEulerAngles({pitch, 0, 0});
        const FrameCapture frame = Frame();
        const Vector3 eye = camera->transform().position();
        // A point 1000 units along world z at the eye's own height projects practically onto the
        // horizon, whatever the pitch. The direction is not turned with the camera, so the row
        // moves as the camera tilts.
        const int horizon = static_cast<int>(camera->WorldToScreenPoint(eye + Vector3{0, 0, 1000}).y);
        ASSERT_GT(horizon, 10) << pitch;
        ASSERT_LT(horizon, kHeight - 10) << pitch;
        const Pixel top = frame.At(kWidth / 2, kHeight - 1), below = frame.At(kWidth / 2, horizon - 3);
        const Pixel between = frame.At(kWidth / 2, (horizon + kHeight) / 2);
        // Red climbs by 128 from the top row to the horizon. The limit is ten rows' share of that
        // plus 8: with the horizon at row 60 it is 8 + 1280 / 60 = 29.
        EXPECT_LT(top.r, 8 + 128 * 10 / (kHeight - horizon)) << pitch;
        EXPECT_EQ(top.b, 255) << pitch;
        EXPECT_NEAR(below.r, 128, 2) << pitch;
        // Below the horizon the colour no longer changes, so a row just under it equals one near
        // the bottom.
        EXPECT_EQ(below, frame.At(kWidth / 2, 2)) << pitch;
        // Halfway up the sky the red should be half of 128.
        EXPECT_NEAR(between.r, 64, 6) << pitch;
        // No seam between its bands: each row down to the horizon is as light as the one above.
        for (int y = kHeight - 2; y > horizon + 1; --y)
            ASSERT_GE(frame.At(kWidth / 2, y).r, frame.At(kWidth / 2, y + 1).r) << pitch << ", row " << y;
    }
}

// A camera close above a long ground, looking down at it: the ground's triangles reach far behind
// the near plane, and their clipped corners project tens of thousands of pixels off a full-size
// screen. The ground must still fill the bottom of the picture.
TEST(RenderFullSize, AGroundSeenFromCloseAboveFillsTheBottomOfTheScreen) {
    QualitySettings::SetLevels({{"High"}}, 0);
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    Renderer& renderer =
        engine.AddSystem<Renderer>(std::make_shared<Window>(WindowOptions{"test", 1080, 1920, true}));
    renderer.SetSkyGradient(0);
    GameObject& eye = GameObject::Create("Main Camera");
    eye.SetTag("MainCamera");
    eye.AddComponent<Camera>().SetBackgroundColor(kBackground);
    GameObject& ground = GameObject::Create("Ground");
    ground.transform().SetPosition({0, 0, 34});
    ground.AddComponent<ShapeRenderer>(PrimitiveShape::Plane, Vector3{24, 1, 80}, Color::Green());
    // Where the camera stands and the point it looks at. The first pose looks down at about 63
    // degrees from 2 units up.
    struct Pose {
        Vector3 position, target;
    };
    for (const Pose& pose :
         {Pose{{0, 2, 0}, {0, 0, 1}}, Pose{{0, 2, 10}, {0, 0, 25}}, Pose{{0, 6, 0}, {0, 0, 5}},
          Pose{{0, 6, 10}, {0, 0, 25}}, Pose{{0, 10, 0}, {0, 0, 15}}}) {
        eye.transform().SetPosition(pose.position);
        eye.transform().LookAt(pose.target);
        engine.Step(1.0 / 60);
        const FrameCapture frame = renderer.Capture();
        // The far left, the middle and the far right of a row near the bottom: a triangle lost in
        // clipping may leave a hole at one of them only.
        for (int x : {2, 540, 1077})
            EXPECT_FALSE(IsBackground(frame.At(x, 2))) << "camera at " << pose.position.y << " m, "
                                                       << pose.position.z << " m along, bottom pixel " << x;
    }
}

TEST_F(Render, AHigherGroundPlaneStaysOnTopOfALowerOneHoweverFarAway) {
    AddShape(PrimitiveShape::Plane, {0, -5, 0}, {100, 1, 100}, Color::Green());
    // The strip lies 0.01 above the ground. Its centre is 40 units from the camera along z and the
    // ground's only 10, so drawing the planes from far to near by their centres would paint the
    // ground over it.
    AddShape(PrimitiveShape::Plane, {0, -4.99f, 30}, {100, 1, 20}, Color::Red());  // a line on the ground
    const FrameCapture frame = Frame();
    const Vector3 onLine = camera->WorldToScreenPoint({0, -4.99f, 30});
    const Vector3 onGround = camera->WorldToScreenPoint({0, -5, 5});
    EXPECT_TRUE(IsReddish(frame.At(static_cast<int>(onLine.x), static_cast<int>(onLine.y))));
    EXPECT_GT(frame.At(static_cast<int>(onGround.x), static_cast<int>(onGround.y)).g, 120);
}

// A 40 x 10 image at the centre of the screen, turned and scaled by its transform: which points
// (from the screen centre) it covers.
struct PoseCase {
    const char* name;
    float degrees;
    Vector3 scale;
    // Offsets in pixels, each chosen near an edge of the posed image so that a wrong turn or scale
    // swaps the results.
    Vector2 covered, uncovered;
};
class RenderPose : public Render, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(RenderPose, AnImageIsDrawnTurnedAndScaledAboutItsPivot) {
    auto& child = AddCanvasChild({0, 0}, {40, 10});
    child.AddComponent<Image>().SetColor(Color::Green());
    child.transform().SetLocalEulerAngles({0, 0, GetParam().degrees});
    child.transform().SetLocalScale(GetParam().scale);
    const FrameCapture frame = Frame();
    auto at = [&](Vector2 offset) {
        return frame.At(kWidth / 2 + static_cast<int>(offset.x), kHeight / 2 + static_cast<int>(offset.y));
    };
    EXPECT_TRUE(IsGreen(at(GetParam().covered)));
    EXPECT_TRUE(IsBackground(at(GetParam().uncovered)));
}

// The unturned image reaches 20 pixels sideways and 5 up. A quarter turn exchanges the two, so (0,
// 15) is covered and (15, 0) is not. At 45 degrees (10, 10) lies along the long axis, while (10,
// -10) is 14 pixels off it. Scaled by 2 it reaches 40, between 35 and 45; halved it reaches 10,
// between 8 and 12.
INSTANTIATE_TEST_SUITE_P(Poses, RenderPose,
                         ::testing::Values(PoseCase{"Unturned", 0, Vector3::One(), {15, 0}, {0, 8}},
                                           PoseCase{"QuarterTurn", 90, Vector3::One(), {0, 15}, {15, 0}},
                                           // Inside the turned rect's bounding box, but off the rect itself.
                                           PoseCase{"EighthTurn", 45, Vector3::One(), {10, 10}, {10, -10}},
                                           PoseCase{"Widened", 0, {2, 1, 1}, {35, 0}, {45, 0}},
                                           PoseCase{"Shrunk", 0, {0.5f, 0.5f, 1}, {8, 0}, {12, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Render, ARoundedImageLeavesItsCornersOut) {
    auto& child = AddCanvasChild({0, 0}, {60, 60});
    auto& image = child.AddComponent<Image>();
    image.SetColor(Color::Green());
    image.SetCornerRadius(20);
    const FrameCapture frame = Frame();
    // The image starts at (50, 30). The corner sample, 2 pixels in both ways, is about 25 pixels
    // from its arc's centre at (20, 20), beyond the radius of 20. The samples halfway along the
    // sides lie on straight edges and stay green.
    const int left = kWidth / 2 - 30, bottom = kHeight / 2 - 30;
    EXPECT_TRUE(IsBackground(frame.At(left + 2, bottom + 2)));
    EXPECT_TRUE(IsBackground(frame.At(left + 57, bottom + 57)));
    EXPECT_TRUE(IsGreen(frame.At(left + 2, bottom + 30)));
    EXPECT_TRUE(IsGreen(frame.At(left + 30, bottom + 57)));
}

// Blue has a looser limit than red and green, so black that lets a little of the blue background
// through still counts. The bare background fails with its 255.
bool IsDark(Pixel p) {
    return p.r < 40 && p.g < 40 && p.b < 90;
}

TEST_F(Render, ATextShadowOrOutlineDarkensAroundTheGlyphsOnly) {
    const struct {
        TextEffect effect;
        bool dark;
    } cases[] = {{TextEffect::None, false}, {TextEffect::Shadow, true}, {TextEffect::Outline, true}};
    for (const auto& c : cases) {
        auto& child = AddCanvasChild({0, 0}, {150, 40});
        auto& text = child.AddComponent<Text>();
        text.SetText("Hello");
        text.SetFontSize(28);
        text.SetEffect(c.effect, Color::Black(), 2);
        const FrameCapture frame = Frame();
        const Rect r = child.GetComponent<UIRect>()->screenRect();
        EXPECT_GT(CountPixels(frame, r, IsLit), 30) << static_cast<int>(c.effect);
        // Compares two truths, so the case without an effect must also stay at 20 dark pixels or
        // fewer. White glyph edges blended over blue keep their full blue and are not dark.
        EXPECT_EQ(CountPixels(frame, r, IsDark) > 20, c.dark) << static_cast<int>(c.effect);
        // Takes the text out of the next case's frame, where its effect would be counted too.
        child.SetActive(false);
    }
}

TEST_F(Render, TurnedTextRunsAlongItsRect) {
    auto& child = AddCanvasChild({0, 0}, {100, 24});
    auto& text = child.AddComponent<Text>();
    text.SetText("WWWWWW");
    text.SetFontSize(20);
    child.transform().SetLocalEulerAngles({0, 0, 90});
    const FrameCapture frame = Frame();
    const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
    // After the quarter turn the 100 x 24 rect covers x 68 to 92 and y 10 to 110, which is the
    // area counted here. The second area ends at x = 66, just left of that.
    EXPECT_GT(CountPixels(frame, {cx - 12, cy - 50, 24, 100}, IsLit), 100);
    EXPECT_EQ(CountPixels(frame, {cx - 50, cy - 10, 36, 20}, IsLit), 0);  // where it ran unturned
}

TEST(RenderScreenshot, TheLastFrameIsWrittenAsPngWhenTheRunEnds) {
    // Declared outside the inner block so that the folder, and the picture in it, outlive the
    // engine.
    Testing::TempFolder folder;
    const auto file = folder.path() / "last.png";
    {
        Engine engine(Testing::OptionsIn(folder));
        auto& renderer = engine.AddSystem<Renderer>(
            std::make_shared<Window>(WindowOptions{"test", kWidth, kHeight, true}));
        renderer.SaveLastFrameOnExit(file);
        auto& eye = GameObject::Create("camera");
        eye.transform().SetPosition({0, 0, -10});
        eye.AddComponent<Camera>().SetBackgroundColor(kBackground);
        auto& box = GameObject::Create("box").AddComponent<ShapeRenderer>(PrimitiveShape::Box,
                                                                          Vector3{2, 2, 2}, Color::Red());
        engine.Step(1.0 / 60);
        // A different colour for the second frame tells the two apart: had the first been saved,
        // the centre would be red with hardly any green.
        box.SetColor(Color::White());
        engine.Step(1.0 / 60);
    }  // the renderer goes with the engine

    int w = 0, h = 0, channels = 0;
    // The last argument makes stb_image return four channels whatever the file holds, which the
    // indexing by 4 below relies on. The buffer belongs to the caller until stbi_image_free.
    unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // The index is (60 * 160 + 80) * 4 = 38720, the first byte of the centre pixel; the byte after
    // it is green.
    const unsigned char* centre = pixels + ((kHeight / 2) * kWidth + kWidth / 2) * 4;
    EXPECT_GT(centre[1], 120);  // the white of the last frame, shaded
    EXPECT_EQ(pixels[2], 255);  // background
    stbi_image_free(pixels);
}

TEST_F(Render, WindowEventsBecomePointerKeysAndQuit) {
    auto input = std::make_shared<WindowInput>(window, engine);
    engine.SetInputSource(input);
    // SDL copies the event into its queue, so passing the address of the local parameter is
    // enough.
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 10;
    down.button.y = 20;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_g;

    // Press and release wait in the queue together, so one Poll sees both and takes the click
    // branch. The position checked is row 120 - 20 = 100 from the bottom.
    push(down);
    push(up);
    push(key);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(engine.Input().pointerPressed());
    EXPECT_TRUE(engine.Input().pointerReleased());
    EXPECT_EQ(engine.Input().pointerPosition(), (Vector2{10, kHeight - 20}));
    EXPECT_TRUE(engine.Input().keyPressed(KeyCode::G));

    // Now a step runs between press and release, so the pointer is seen held in one frame and let
    // go in the next.
    push(down);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(engine.Input().pointerHeld());
    push(up);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(engine.Input().pointerReleased());
    EXPECT_FALSE(engine.Input().pointerHeld());

    EXPECT_FALSE(engine.QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(Render, MinimisingTheWindowPausesTheApplicationOnceAndRestoringItResumes) {
    // Keeps each notice in order, so the test sees how many arrived as well as the final state.
    struct PauseRecorder : Component {
        std::vector<bool> pauses;
        void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    };
    auto& recorder = GameObject::Create("recorder").AddComponent<PauseRecorder>();
    engine.SetInputSource(std::make_shared<WindowInput>(window, engine));
    auto windowEvent = [](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        SDL_PushEvent(&e);
    };
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    // Poll calls SetPaused for each of these events, but the component must hear only of the
    // change. The four events therefore have to leave exactly two entries, true and then false.
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    engine.Step(1.0 / 60);
    EXPECT_TRUE(engine.Paused());
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);  // also sent when a maximised window is restored
    engine.Step(1.0 / 60);
    EXPECT_EQ(recorder.pauses, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace Tessel
