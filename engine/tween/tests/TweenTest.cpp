/*
 * Runs tweens end to end: each test starts them through Tween's static functions, steps a real
 * engine in fixed frames and reads back the transform, graphic or variable they drive. Tweens move
 * on only when the engine steps, so a change made between starting a tween and the first step
 * comes before its first frame. Within a test the checks follow in time order, since each step
 * carries on from the last.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

using namespace Tessel;

namespace {

constexpr double kFrame = 1.0 / 16.0;  // exact in binary, so frame times add up exactly

// Members are built in this order and destroyed in reverse: the engine takes its options from the
// folder, and the object is created once the engine exists.
class TweenTest : public ::testing::Test {
protected:
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    GameObject& object = GameObject::Create("Tweened");
    Transform& transform = object.transform();
};

struct EaseCase {
    const char* name;
    Ease ease;
    float atHalf;  // eased fraction at half time
};

class TweenEases : public TweenTest, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(TweenEases, ReachesTheEndValueAtItsDurationThroughTheEase) {
    int completions = 0;
    Tween tween = Tween::LocalMove(transform, {10, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    // Left unset for OutQuad, so that case fails if a tween's default ease changes.
    if (GetParam().ease != Ease::OutQuad) tween.SetEase(GetParam().ease);  // OutQuad is the default
    engine.StepSeconds(0.5, kFrame);
    EXPECT_NEAR(transform.localPosition().x, 10.0f * GetParam().atHalf, 1e-4f);
    EXPECT_TRUE(tween.IsActive());
    engine.StepSeconds(0.5, kFrame);
    EXPECT_EQ(transform.localPosition(), (Vector3{10, 0, 0}));
    EXPECT_FALSE(tween.IsActive());
    // Stepping on past the end shows that completion is reported once.
    engine.StepSeconds(0.5, kFrame);
    EXPECT_EQ(completions, 1);
}

// With half the time gone, OutQuad gives 1 - 0.5 * 0.5 = 0.75, InQuad 0.25 and InCubic 0.125. The
// case names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Tween, TweenEases,
                         ::testing::Values(EaseCase{"DefaultOutQuad", Ease::OutQuad, 0.75f},
                                           EaseCase{"Linear", Ease::Linear, 0.5f},
                                           EaseCase{"InQuad", Ease::InQuad, 0.25f},
                                           EaseCase{"InOutQuad", Ease::InOutQuad, 0.5f},
                                           EaseCase{"InCubic", Ease::InCubic, 0.125f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoopCase {
    const char* name;
    LoopType type;
    int cycles;
    float at075;  // scale after 0.75 s of 0.5 s cycles from 1 to 2, linear
    float atEnd;  // after 2 s
    bool activeAtEnd;
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, CyclesRunAsTheLoopTypeSays) {
    Tween tween = Tween::Scale(transform, 2.0f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(GetParam().cycles, GetParam().type);
    engine.StepSeconds(0.75, kFrame);
    EXPECT_NEAR(transform.localScale().x, GetParam().at075, 1e-4f);
    engine.StepSeconds(1.25, kFrame);
    EXPECT_NEAR(transform.localScale().x, GetParam().atEnd, 1e-4f);
    EXPECT_EQ(tween.IsActive(), GetParam().activeAtEnd);
}

// 0.75 s is one and a half cycles: Yoyo is half way back from 2 to 1 and Restart half way up
// again, so both are at 1.5. The two-cycle tweens finish at 1 s and hold 1 or 2; the endless one
// has done four cycles by 2 s, so it is back at 1 and still active.
INSTANTIATE_TEST_SUITE_P(Tween, TweenLoops,
                         ::testing::Values(LoopCase{"PingPongThereAndBack", LoopType::Yoyo, 2, 1.5f, 1.0f,
                                                    false},
                                           LoopCase{"Restart", LoopType::Restart, 2, 1.5f, 2.0f, false},
                                           LoopCase{"PingPongForever", LoopType::Yoyo, -1, 1.5f, 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A start read at creation would end the relative move at 0 - 1500 = -1500; read after the delay
// it is 100, which gives 100 - 1500 = -1400.
TEST_F(TweenTest, StartValueIsReadAfterTheDelay) {
    Tween::LocalMove(transform, {0, -1500, 0}, 1.0f).SetRelative().SetDelay(0.5f).SetEase(Ease::Linear);
    transform.SetLocalPosition({0, 100, 0});  // moved while the tween waits
    engine.StepSeconds(0.5, kFrame);
    EXPECT_EQ(transform.localPosition(), (Vector3{0, 100, 0}));
    engine.StepSeconds(1.0, kFrame);
    EXPECT_EQ(transform.localPosition(), (Vector3{0, -1400, 0}));
}

TEST_F(TweenTest, KillOnAnObjectStopsItsTweensWithoutCompletingUnlessAsked) {
    Image& image = object.AddComponent<Image>();
    int completions = 0;
    Tween::LocalMove(transform, {10, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
    Tween::Fade(image, 0.0f, 1.0f).OnComplete([&] { ++completions; });
    Tween other = Tween::LocalMove(GameObject::Create("Other").transform(), {5, 0, 0}, 1.0f);
    engine.StepSeconds(0.25, kFrame);
    const Vector3 stoppedAt = transform.localPosition();

    // Killing by object catches the tween on its transform as well as the one on its Image, since
    // the system matches a tween's target or its target object.
    EXPECT_EQ(Tween::Kill(object), 2);
    engine.StepSeconds(1.0, kFrame);
    EXPECT_EQ(transform.localPosition(), stoppedAt);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(other.IsActive()) << "the other object's tween ran to its end";

    // Killing by component this time: completing jumps to the end value and runs the callback
    // without a frame in between.
    Tween::Scale(transform, 3.0f, 1.0f).OnComplete([&] { ++completions; });
    EXPECT_EQ(Tween::Kill(transform, /*complete=*/true), 1);
    EXPECT_EQ(transform.localScale(), Vector3::One() * 3.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensWhileTheFrameAdvancesThem) {
    // The first tween's callback kills the one after it and starts a new one, in the same frame.
    int laterSteps = 0, startedSteps = 0;
    // Declared first so that the callback can capture it, but assigned after the first tween is
    // started, which puts it later in the system's list.
    Tween later;
    Tween first = Tween::To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
    first.OnUpdate([&] {
        // The callback runs again in later frames; without this guard it would start another tween
        // each time.
        if (!later.IsActive()) return;
        later.Kill();
        Tween::To([] { return 0.0f; }, [&](float) { ++startedSteps; }, 1.0f, 1.0f);
    });
    later = Tween::To([] { return 0.0f; }, [&](float) { ++laterSteps; }, 1.0f, 1.0f);
    engine.Step(kFrame);
    EXPECT_EQ(laterSteps, 0) << "killed before its turn in the frame";
    EXPECT_EQ(startedSteps, 0) << "a tween started in a callback waits for the next frame";
    EXPECT_EQ(TweenSystem::Get().activeCount(), 2);
    engine.Step(kFrame);
    EXPECT_EQ(laterSteps, 0);
    EXPECT_EQ(startedSteps, 1);
}

TEST_F(TweenTest, TweenOnADestroyedObjectStopsByItself) {
    bool completed = false;
    Tween tween = Tween::LocalMove(transform, {10, 0, 0}, 1.0f).OnComplete([&] { completed = true; });
    bool valueTweenRan = false;
    // A value tween has no object of its own, so SetTarget ties its life to one.
    Tween tied =
        Tween::To([] { return 0.0f; }, [&](float) { valueTweenRan = true; }, 1.0f, 1.0f).SetTarget(object);
    Destroy(object);
    engine.Step(kFrame);  // the object goes at the end of this frame
    // The tween may still have run in the frame of the destruction, so only the steps after it are
    // judged.
    valueTweenRan = false;
    engine.StepSeconds(2.0, kFrame);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(tied.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_FALSE(valueTweenRan);
    EXPECT_EQ(TweenSystem::Get().activeCount(), 0);
}

TEST_F(TweenTest, UnscaledTweensRunWhileGameTimeStands) {
    float scaled = 0, unscaled = 0;
    Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUnscaledTime();
    // Scaled delta time becomes zero while unscaled time goes on, so 8 frames of 1/16 s take only
    // the second tween to 0.5.
    engine.SetTimeScale(0);
    engine.StepSeconds(0.5, kFrame);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-5f);
}

TEST_F(TweenTest, AnchoredPositionAndAlphaFollowTheirTweens) {
    GameObject& canvas = GameObject::Create("Canvas");
    canvas.AddComponent<UIRect>();
    GameObject& label = GameObject::Create("Label", &canvas.transform());
    UIRect& rect = label.AddComponent<UIRect>();
    Text& text = label.AddComponent<Text>();
    rect.SetAnchoredPosition({0, -200});
    Tween::AnchorPos(rect, {0, 0}, 0.5f).SetEase(Ease::Linear);
    Tween::Fade(text, 0.0f, 0.5f).SetEase(Ease::Linear);
    engine.StepSeconds(0.25, kFrame);
    EXPECT_EQ(rect.anchoredPosition(), (Vector2{0, -100}));
    EXPECT_NEAR(text.color().a, 0.5f, 1e-5f);
    EXPECT_EQ(text.color().r, 1.0f) << "a fade leaves the colour";
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndEndsWhereItStarted) {
    transform.SetLocalPosition({1, 2, 3});
    const Vector3 strength{0.5f, 0.5f, 0};
    Tween::ShakePosition(transform, 1.0f, strength, 10, 90);
    bool moved = false;
    // 15 frames are 0.9375 s, which stops just short of the shake's end at 1 s.
    for (int frame = 0; frame < 15; ++frame) {
        engine.Step(kFrame);
        const Vector3 offset = transform.localPosition() - Vector3{1, 2, 3};
        moved = moved || offset.SqrMagnitude() > 1e-4f;
        EXPECT_LE(std::fabs(offset.x), strength.x + 1e-5f);
        EXPECT_LE(std::fabs(offset.y), strength.y + 1e-5f);
        EXPECT_EQ(offset.z, 0.0f);
    }
    EXPECT_TRUE(moved);
    engine.StepSeconds(0.2, kFrame);
    EXPECT_EQ(transform.localPosition(), (Vector3{1, 2, 3}));
}

}  // namespace
