/*
 * Checks what the player hears and sees around a throw: sounds, coins, the aim hint, the caption,
 * the sound setting, quitting and the frame rate read-out. Each test runs its own LevelFixture and
 * looks scene objects up by name, so renaming one in a level breaks its test. The tests of a won
 * level and of the landing call Shoot directly once aiming has begun, which skips the gauge; the
 * hint test goes through the gauge with a key. Some keys are scripted by absolute frame number, so
 * adding steps ahead of them shifts what the checks see.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/CoinsPanel.h"
#include "game/DistanceController.h"
#include "game/GaugeController.h"
#include "game/KeyValueKeys.h"
#include "game/SoundManager.h"
#include "game/ThrowingController.h"
#include "game/UIWorldPositioner.h"
#include "game/tests/LevelFixture.h"

namespace Game {
namespace {

TEST(GameLevelFeedback, AWonLevelPlaysItsSoundsAndPaysTheDistanceInCoinsOverTheBody) {
    LevelFixture level;
    SoundManager& sound = *SoundManager::Instance();
    EXPECT_TRUE(sound.MusicAs().isPlaying());
    EXPECT_EQ(sound.MusicAs().clip(), sound.sounds->backgroundClips[0]);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 1));
    // The engine clip is checked one frame after the phase change, which leaves the sound a step
    // to follow it.
    level.engine.Step(LevelFixture::frame);
    EXPECT_EQ(sound.EngineAS().clip(), sound.sounds->engine);

    ThrowingController::Instance()->Shoot(0.9f);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::Scores; }, 30));
    level.engine.Step(LevelFixture::frame);
    // The cast drops the fraction, so a distance of 12.7 pays 12 coins; the panel and the label
    // must both show that whole number.
    const int distance = static_cast<int>(DistanceController::Instance()->distance);
    ASSERT_GT(distance, 0);
    EXPECT_EQ(CoinsPanel::Instance()->Coins(), distance);

    // The canvas may hold several positioned labels, so only those that were shown are counted,
    // and exactly one must have been.
    int labels = 0;
    for (const auto& child : Tessel::GameObject::Find("Canvas")->Children())
        if (auto* label = child->GetComponent<UIWorldPositioner>(); label && label->WasShown()) {
            ++labels;
            EXPECT_EQ(label->text->text(), "<sprite=0>" + std::to_string(distance));
        }
    EXPECT_EQ(labels, 1);
    EXPECT_TRUE(sound.EngineAS().isPlaying());  // a win keeps the loops
}

TEST(GameLevelFeedback, TheLandingSoundPlaysWhenTheThrownBodyFirstTouchesTheGround) {
    LevelFixture level;
    SoundManager& sound = *SoundManager::Instance();
    // Looks through all the gameplay sources for either landing clip, so the test depends neither
    // on which source plays it nor on which of the two clips is picked.
    const auto landingPlays = [&] {
        for (int i = 0; i < SoundManager::gameplaySourceCount; ++i) {
            const Tessel::AudioSource& source = sound.GameplayAS(i);
            if (source.isPlaying() &&
                (source.clip() == sound.sounds->carLanding || source.clip() == sound.sounds->carLanding2))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 1));
    ThrowingController::Instance()->Shoot(0.9f);
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::AfterShot; }, 10));
    EXPECT_FALSE(landingPlays()) << "not while the body is in the hand or in the air";

    // Stepping stops on the first frame the sound is found playing, so the phase and height below
    // are those of the touch itself.
    ASSERT_TRUE(level.StepUntil(landingPlays, 10));
    EXPECT_EQ(level.Phase(), GameState::AfterShot) << "on the touch, not at the end of the level";
    EXPECT_LT(ThrowingController::Instance()->bag->transform().position().y, 0.5f);
}

TEST(GameLevelFeedback, TheAimHintShowsWithTheGaugeUntilTheSpaceKeyPressesLikeThePointer) {
    LevelFixture level;
    Tessel::GameObject& hint = *Tessel::GameObject::Find("AimHint");
    // A step is run after the start and after each awaited change, so that the hint has had a
    // frame to react before it is checked.
    level.engine.Step(LevelFixture::frame);
    EXPECT_FALSE(hint.activeSelf()) << "not before aiming";
    ASSERT_TRUE(level.StepUntil([&] { return level.Phase() == GameState::BeforeShot; }, 1));
    level.engine.Step(LevelFixture::frame);
    EXPECT_FALSE(hint.activeSelf()) << "not before the gauge is on screen";
    ASSERT_TRUE(level.StepUntil([&] { return GaugeController::Instance()->AcceptsPress(); }, 2));
    level.engine.Step(LevelFixture::frame);
    EXPECT_TRUE(hint.activeSelf());

    // frameCount() + 1 is the next frame to run; a key set for a frame already past would not be
    // seen by the steps below.
    level.input->KeyAt(Tessel::Time::frameCount() + 1, Tessel::KeyCode::Space);
    level.engine.StepFrames(2, LevelFixture::frame);
    EXPECT_TRUE(GaugeController::Instance()->WasShot());
    level.engine.Step(LevelFixture::frame);
    EXPECT_FALSE(hint.activeSelf());
    ASSERT_TRUE(ThrowingController::Instance()->ShotQuality());
    // The stopped needle keeps its angle, so its progress still gives the quality of the shot a
    // few frames later.
    EXPECT_NEAR(*ThrowingController::Instance()->ShotQuality(),
                GaugeController::QualityAt(GaugeController::Instance()->Progress()), 1e-4f);
}

TEST(GameLevelFeedback, TheVideoCaptionFadesInAndOutWithItsKey) {
    LevelFixture level;
    auto* caption = Tessel::GameObject::Find("TextForVideo")->GetComponent<Tessel::Text>();
    EXPECT_EQ(caption->alpha(), 0.0f);
    // The checks fall at frames 50 and 100, 40 frames after each key press, so a fade must finish
    // within about 0.67 s.
    level.input->KeyAt(10, Tessel::KeyCode::V);
    level.input->KeyAt(60, Tessel::KeyCode::V);
    level.engine.StepFrames(50, LevelFixture::frame);
    EXPECT_FLOAT_EQ(caption->alpha(), 1.0f);
    level.engine.StepFrames(50, LevelFixture::frame);
    EXPECT_FLOAT_EQ(caption->alpha(), 0.0f);
}

TEST(GameLevelFeedback, TheSoundButtonSwitchesTheStoredSettingAndItsImagesAcrossAReload) {
    LevelFixture level;
    auto* button = Tessel::GameObject::Find("SoundButton")->GetComponent<Tessel::Button>();
    Tessel::GameObject* onImage = Tessel::GameObject::Find("SoundOn");
    // Clicks the component directly, with no pointer position involved; the result is asserted
    // because the checks below mean nothing unless the click was taken.
    ASSERT_TRUE(button->Click());
    EXPECT_EQ(level.engine.Store().GetInt(KeyValueKeys::IsSoundEnabled), 0);
    EXPECT_FALSE(onImage->activeSelf());

    level.engine.LoadScene(0);  // the next level shows the stored state
    EXPECT_TRUE(Tessel::GameObject::Find("SoundOff")->activeInHierarchy());
    EXPECT_FALSE(SoundManager::Instance()->IsSoundEnabled());
}

TEST(GameLevelFeedback, EscapeQuitsTheGame) {
    LevelFixture level;
    level.engine.StepFrames(5, LevelFixture::frame);
    EXPECT_FALSE(level.engine.QuitRequested());
    // Five frames have run, so the key falls on the very next step and the quit request must
    // appear in that same frame.
    level.input->KeyAt(6, Tessel::KeyCode::Escape);
    level.engine.Step(LevelFixture::frame);
    EXPECT_TRUE(level.engine.QuitRequested());
}

TEST(GameLevelFeedback, TheFrameRateReadOutAppearsWithItsKey) {
    LevelFixture level;
    auto* readOut = Tessel::GameObject::Find("FPSCounter")->GetComponent<Tessel::Text>();
    level.engine.StepFrames(40, LevelFixture::frame);
    EXPECT_FALSE(readOut->enabled());
    // The text is kept up to date while the read-out is hidden, so it is already right when the
    // key shows it. Steps of 1/60 s make it exactly 60.00.
    EXPECT_EQ(readOut->text(), "60.00 FPS");
    level.input->KeyAt(41, Tessel::KeyCode::F);
    level.engine.Step(LevelFixture::frame);
    EXPECT_TRUE(readOut->enabled());
    // The colour is checked at the steady 60 frames per second of the fixture.
    EXPECT_EQ(readOut->color(), Tessel::Color::Green());
}

}  // namespace
}  // namespace Game
