/*
 * Checks the sound manager with the game's clips and a mixer, by reading the state of its sources
 * and mixer parameters. Gameplay sounds share a pool of sources picked by priority, hits on a
 * source owned by the caller pass through a throttle, and the shredding and engine loops have
 * sources of their own whose volume changes from frame to frame. The on/off switch is kept in the
 * store and in one mixer parameter, the ad mute in another. A test calls Load first and then moves
 * game time with Step, on which fades and throttles depend.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/tween/TweenSystem.h"
#include "game/KeyValueKeys.h"
#include "game/SoundManager.h"
#include "game/tests/TestEngine.h"

namespace Game {
namespace {

using Tessel::AudioSource;

// The game's clips, a mixer whose "Game" group carries the switch ("Volume") under a Master that
// carries the ad mute ("volume"), and a scene with the manager and the switch's two images. Nothing
// mixes the sources, so a started clip keeps playing until it is stopped.
class GameSoundManager : public ::testing::Test {
protected:
    GameSoundManager() {
        // The two parameter names differ in nothing but the case of the first letter, so a slip in
        // a test reads the ad mute instead of the switch, or the reverse.
        mixer.ExposeVolume("Volume", game);
        mixer.ExposeVolume("volume", mixer.Master());
        engine.AddSystem<Tessel::AudioSystem>(Tessel::AudioOutput::Manual);
        Tessel::TweenSystem::Get();
    }
    SoundManager& Load(std::optional<int> storedSwitch = {}) {
        // Must come before LoadScene: the manager reads the stored switch when it is created, so a
        // value written later would not be applied.
        if (storedSwitch) engine.Store().SetInt(KeyValueKeys::IsSoundEnabled, *storedSwitch);
        engine.AddScene("Sound", [this](Tessel::Scene&) {
            auto& object = Tessel::GameObject::Create("SoundManager");
            auto& manager = object.AddComponent<SoundManager>();
            manager.mixer = &mixer;
            manager.mixerGroup = &game;
            manager.sounds = sounds;
            manager.soundOnImg = &Tessel::GameObject::Create("SoundOn");
            manager.soundOffImg = &Tessel::GameObject::Create("SoundOff");
        });
        engine.LoadScene(0);
        engine.Step(1);  // past the throttles' first interval
        return *SoundManager::Instance();
    }
    float Decibels(const char* parameter) const {
        // Starts at 1, a level that no test expects, so a parameter that could not be read is not
        // mistaken for 0 dB.
        float decibels = 1;
        EXPECT_TRUE(mixer.GetFloat(parameter, decibels));
        return decibels;
    }
    int StoredSwitch() { return engine.Store().GetInt(KeyValueKeys::IsSoundEnabled, -1); }

    std::shared_ptr<const Sounds> sounds =
        std::make_shared<Sounds>(Sounds::Load(TOSSLINE_CONTENT_DIR "/Audio"));
    // Members are destroyed in reverse order, so the engine, declared last, goes first, while the
    // mixer and group that the manager holds by pointer still exist. `game` is a reference into
    // `mixer` and has to follow it.
    Tessel::AudioMixer mixer{"GameMixer"};
    Tessel::AudioMixerGroup& game = mixer.AddGroup("Game");
    TestEngine engine;
};

TEST_F(GameSoundManager, LoadsEveryNamedClipOfTheGame) {
    for (const auto* clip : {&sounds->engine, &sounds->shredding, &sounds->click, &sounds->carLanding2,
                             &sounds->fanfare, &sounds->hitingCrate, &sounds->carCrash3})
        EXPECT_TRUE(*clip);
    EXPECT_EQ(sounds->backgroundClips.size(), 6u);
}

TEST_F(GameSoundManager, PoolUsesAnIdleSourceFirstThenStealsTheLeastImportantOrRefuses) {
    SoundManager& manager = Load();
    // The largest number, 5, stands at indices 1, 3 and 7. That gives the steals below a tie to
    // resolve, and the single 0 at index 5 is the most important sound.
    const int priorities[] = {1, 5, 3, 5, 1, 0, 2, 5, 4, 1};
    std::vector<AudioSource*> played;
    for (int priority : priorities)
        played.push_back(manager.PlayGameplaySound(sounds->coinCollected, 1, 1, priority, false));
    for (int i = 0; i < SoundManager::gameplaySourceCount; ++i) {
        EXPECT_EQ(played[static_cast<std::size_t>(i)], &manager.GameplayAS(i))
            << "an idle source, in index order";
        EXPECT_EQ(manager.GameplayAS(i).outputAudioMixerGroup(), &game);
    }

    // All ten busy: the largest priority number (5) wins, the lowest index of the tie.
    AudioSource* eleventh = manager.PlayGameplaySound(sounds->jet, 0.4f, 1.2f, 2, true);
    ASSERT_EQ(eleventh, &manager.GameplayAS(1));
    EXPECT_EQ(eleventh->clip(), sounds->jet);
    EXPECT_FLOAT_EQ(eleventh->volume(), 0.4f);
    EXPECT_FLOAT_EQ(eleventh->pitch(), 1.2f);
    EXPECT_EQ(eleventh->priority(), 2);
    EXPECT_TRUE(eleventh->loop());
    EXPECT_FALSE(eleventh->playOnAwake());
    EXPECT_TRUE(eleventh->isPlaying());
    // Index 1 now has priority 2, so the remaining fives are at 3 and 7 and the lower index is
    // taken.
    EXPECT_EQ(manager.PlayGameplaySound(sounds->jet, 1, 1, 2, false), &manager.GameplayAS(3));

    // Every busy source more important (0) than the new sound (1): refused, nothing changes.
    for (int i = 0; i < SoundManager::gameplaySourceCount; ++i)
        manager.PlayGameplaySound(sounds->click, 1, 1, 0, false);
    // Nine sources were above 0 before the loop, so nine steals bring the whole pool to 0. The
    // clips are recorded and not assumed to be the click, since index 5 was at 0 already and may
    // have kept its first clip.
    std::vector<Sounds::Clip> before;
    for (int i = 0; i < SoundManager::gameplaySourceCount; ++i) {
        EXPECT_EQ(manager.GameplayAS(i).priority(), 0);
        before.push_back(manager.GameplayAS(i).clip());
    }
    EXPECT_EQ(manager.PlayGameplaySound(sounds->coinCollected, 1, 1, 1, false), nullptr);
    for (int i = 0; i < SoundManager::gameplaySourceCount; ++i)
        EXPECT_EQ(manager.GameplayAS(i).clip(), before[static_cast<std::size_t>(i)]);

    // A single idle source is enough for the same call that was just refused, as priorities are
    // compared only when all are busy.
    manager.GameplayAS(6).Stop();
    EXPECT_EQ(manager.PlayGameplaySound(sounds->coinCollected, 1, 1, 1, false), &manager.GameplayAS(6));
}

// Hit sounds are throttled in game time: a second hit inside the interval leaves the source as it was.
struct ThrottleCase {
    const char* name;
    // A plain function pointer lets both hit methods share one table although their parameters
    // differ; CrateHit fills in the extra 0.5.
    void (*hit)(SoundManager&, AudioSource&);
    double secondHitAfter;
    bool secondPlays;
};

class GameSoundThrottle : public GameSoundManager, public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(GameSoundThrottle, PlaysASecondHitOnlyAfterTheInterval) {
    SoundManager& manager = Load();
    AudioSource& source = Tessel::GameObject::Create("Crate").AddComponent<AudioSource>();
    GetParam().hit(manager, source);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_GE(source.pitch(), 0.95f);
    source.Stop();
    // No longer playing and at pitch 2, the source carries a mark: a hit that plays sets a pitch
    // of its own, while a throttled one must leave both as they are.
    source.SetPitch(2);

    engine.Step(GetParam().secondHitAfter);
    GetParam().hit(manager, source);
    EXPECT_EQ(source.isPlaying(), GetParam().secondPlays);
    EXPECT_EQ(source.pitch() != 2, GetParam().secondPlays);
}

void CrateHit(SoundManager& manager, AudioSource& source) {
    manager.PlayCrateSound(source, 0.5f);
}
void CharacterHit(SoundManager& manager, AudioSource& source) {
    manager.PlayCharacterHitSound(source);
}

// The crate interval lies between 0.05 and 0.15 s and the character one between 0.15 and 0.25 s.
// The shared 0.15 s gives opposite results, which shows that the two intervals differ.
INSTANTIATE_TEST_SUITE_P(Hits, GameSoundThrottle,
                         ::testing::Values(ThrottleCase{"CrateAfter50ms", CrateHit, 0.05, false},
                                           ThrottleCase{"CrateAfter150ms", CrateHit, 0.15, true},
                                           ThrottleCase{"CharacterAfter150ms", CharacterHit, 0.15, false},
                                           ThrottleCase{"CharacterAfter250ms", CharacterHit, 0.25, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameSoundManager, TheSwitchAlternatesBetweenTenAndZeroAndShowsItsImage) {
    SoundManager& manager = Load();
    EXPECT_EQ(StoredSwitch(), 10);  // absent means on; applied when the manager is created
    EXPECT_FLOAT_EQ(Decibels("Volume"), 0);

    // A stored 0 means off and goes with -80 dB, while 0 dB goes with a stored 10, so the two
    // zeros here have opposite meanings.
    const struct {
        int stored;
        float decibels;
        bool on;
    } expected[] = {{0, -80, false}, {10, 0, true}};
    for (const auto& step : expected) {
        manager.OnOffSound();
        EXPECT_EQ(StoredSwitch(), step.stored);
        EXPECT_FLOAT_EQ(Decibels("Volume"), step.decibels);
        EXPECT_EQ(manager.IsSoundEnabled(), step.on);
        EXPECT_EQ(manager.soundOnImg->activeSelf(), step.on);
        EXPECT_EQ(manager.soundOffImg->activeSelf(), !step.on);
    }
}

TEST_F(GameSoundManager, AStoredOffIsAppliedWhenCreatedAndAdMutingLeavesItAlone) {
    SoundManager& manager = Load(0);
    EXPECT_FLOAT_EQ(Decibels("Volume"), -80);
    // With the switch off, muting for an ad leaves the master parameter at 0 dB. After OnOffSound
    // has turned the sound on, the same call lowers it to -80.
    manager.MuteSoundForAd(true);
    EXPECT_FLOAT_EQ(Decibels("volume"), 0);

    manager.OnOffSound();
    manager.MuteSoundForAd(true);
    EXPECT_FLOAT_EQ(Decibels("volume"), -80);
    EXPECT_FLOAT_EQ(Decibels("Volume"), 0);  // the switch is a parameter of its own
    manager.MuteSoundForAd(false);
    EXPECT_FLOAT_EQ(Decibels("volume"), 0);
}

TEST_F(GameSoundManager, ShreddingLoopFadesInHoldsAndFadesOutAroundTheCaughtSound) {
    SoundManager& manager = Load();
    AudioSource& shredding = manager.ShreddingAS();
    EXPECT_TRUE(shredding.isPlaying());  // referred to once by the first frame
    EXPECT_EQ(shredding.clip(), sounds->shredding);
    EXPECT_FLOAT_EQ(shredding.volume(), 0);

    manager.PlayShreddingSound(true);
    EXPECT_EQ(manager.GameplayAS(0).clip(), sounds->carCached);
    EXPECT_FLOAT_EQ(manager.GameplayAS(0).volume(), 0.75f);
    constexpr double frame = 0.02;  // a step of 0.5 × 0.02 / 0.1 = 0.1 per frame
    std::vector<float> volumes;
    for (int i = 0; i < 6; ++i) {
        engine.Step(frame);
        volumes.push_back(shredding.volume());
    }
    const std::vector<float> fadeIn{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.5f};
    for (std::size_t i = 0; i < fadeIn.size(); ++i) EXPECT_NEAR(volumes[i], fadeIn[i], 1e-4f) << i;

    // Six frames have passed, so this adds 2.1 - 0.14 = 1.96 s to 0.12 s and ends at 2.08 s, one
    // frame before the hold is over.
    engine.StepSeconds(2.1 - 7 * frame, frame);  // held until 2.1 s after the start
    EXPECT_NEAR(shredding.volume(), 0.5f, 1e-4f);
    engine.StepFrames(2, frame);
    EXPECT_LT(shredding.volume(), 0.5f);
    EXPECT_GT(shredding.volume(), 0);
    engine.StepFrames(5, frame);
    EXPECT_FLOAT_EQ(shredding.volume(), 0);

    manager.PlayShreddingSound(false);
    EXPECT_EQ(manager.GameplayAS(1).clip(), sounds->wrongCarCached);
    engine.Step(frame);
    // The loss comes one frame into a new fade-in, while the loop is still getting louder, so this
    // also shows that a running fade does not keep it alive or start it again.
    manager.SetupEndGameSounds(false);
    engine.StepFrames(10, frame);
    EXPECT_FALSE(shredding.isPlaying());  // a loss stops it for good
}

TEST_F(GameSoundManager, LoopsFadeInAndOutOverTheirDurations) {
    SoundManager& manager = Load();
    manager.PlayCarSound(GameState::AfterShot, GameState::BeforeShot);
    EXPECT_FALSE(manager.EngineAS().isPlaying());
    manager.PlayCarSound(GameState::BeforeShot, GameState::StartOfGame);
    AudioSource& engineLoop = manager.EngineAS();
    EXPECT_TRUE(engineLoop.isPlaying());
    EXPECT_TRUE(engineLoop.loop());
    EXPECT_FLOAT_EQ(engineLoop.volume(), 0);
    engine.StepSeconds(2.05, 0.05);
    EXPECT_FLOAT_EQ(engineLoop.volume(), 0.1f);
    EXPECT_FLOAT_EQ(engineLoop.pitch(), 1.1f);

    AudioSource* jet = manager.PlayJetEngineSound();
    ASSERT_NE(jet, nullptr);
    EXPECT_FLOAT_EQ(jet->volume(), 0.4f);
    manager.EndJetEngineSound(*jet);
    // Halfway through, the jet must be both audible and playing; the source is stopped when the
    // fade has reached zero, not when the end is requested.
    engine.StepSeconds(1.0, 0.05);
    EXPECT_GT(jet->volume(), 0);
    EXPECT_TRUE(jet->isPlaying());
    engine.StepSeconds(1.1, 0.05);
    EXPECT_FLOAT_EQ(jet->volume(), 0);
    EXPECT_FALSE(jet->isPlaying());

    manager.PlayMoneyCountSound();
    EXPECT_TRUE(manager.OtherAs().isPlaying());
    EXPECT_TRUE(manager.OtherAs().loop());
    manager.StopMoneyCountSound();
    EXPECT_FALSE(manager.OtherAs().isPlaying());
    EXPECT_EQ(manager.OtherAs().clip(), nullptr);
    EXPECT_FLOAT_EQ(manager.MusicAs().volume(), 0.5f);
}

}  // namespace
}  // namespace Game
