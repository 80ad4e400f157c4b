/*
 * Checks what reaches the output when audio sources are mixed. Most tests use a fixture with
 * manual output: they add sources, pull frames with Mix and compare them with clips whose sample
 * values reveal the position being played. Playback carries on from one Mix call to the next, so
 * the frame counts and the order of calls within a test determine the expected values. Later tests
 * cover mixer groups and their exposed parameters, playback on a device driven by engine steps,
 * and loading mixer assets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

namespace Tessel {
namespace {

// A clip whose sample n is n / 1000, so every output frame tells which clip frame it came from.
std::shared_ptr<AudioClip> Ramp(int frames) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
    return AudioClip::FromMono("ramp", samples);
}

std::shared_ptr<AudioClip> Constant(int frames, float value) {
    return AudioClip::FromMono("constant", std::vector<float>(static_cast<std::size_t>(frames), value));
}

// The mix is interleaved, so frame f holds its left sample at 2f and its right one at 2f + 1.
float Left(const std::vector<float>& mix, int frame) {
    return mix[static_cast<std::size_t>(frame) * 2];
}
float Right(const std::vector<float>& mix, int frame) {
    return mix[static_cast<std::size_t>(frame) * 2 + 1];
}

// The members depend on their order: the engine takes its options from the folder and the audio
// system is added to the engine, so each must be declared after what it uses.
class AudioMix : public ::testing::Test {
protected:
    AudioSource& AddSource(std::shared_ptr<AudioClip> clip, bool play = true) {
        auto& source = GameObject::Create("source").AddComponent<AudioSource>();
        // Turned off so that the play argument alone decides whether the source starts.
        source.SetPlayOnAwake(false);
        source.SetClip(std::move(clip));
        if (play) source.Play();
        return source;
    }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    // With manual output the test itself asks for frames, so positions advance by exact frame
    // counts.
    AudioSystem& audio = engine.AddSystem<AudioSystem>(AudioOutput::Manual);
};

TEST_F(AudioMix, OneSourceGivesItsSamplesOnBothChannelsScaledByVolume) {
    AudioSource& source = AddSource(Ramp(100));
    source.SetVolume(0.5f);
    const auto mix = audio.Mix(60);
    for (int f : {0, 1, 37, 59}) {
        EXPECT_FLOAT_EQ(Left(mix, f), f / 1000.0f * 0.5f) << f;
        EXPECT_FLOAT_EQ(Right(mix, f), Left(mix, f)) << f;
    }
    // The position is reported in seconds: 60 frames at 48 kHz are 0.00125 s.
    EXPECT_NEAR(source.time(), 60.0f / AudioClip::kFrequency, 1e-7);
}

TEST_F(AudioMix, TwoSourcesAreSummed) {
    AddSource(Constant(50, 0.25f));
    AddSource(Constant(50, 0.125f)).SetVolume(0.5f);
    const auto mix = audio.Mix(10);
    EXPECT_FLOAT_EQ(Left(mix, 5), 0.25f + 0.0625f);
}

TEST_F(AudioMix, AClipWithoutLoopEndsAndOneWithLoopWraps) {
    AudioSource& once = AddSource(Ramp(100));
    // Asks for 50 frames more than the clip has; the surplus must be silent and the position must
    // return to the start.
    auto mix = audio.Mix(150);
    EXPECT_FLOAT_EQ(Left(mix, 99), 0.099f);
    EXPECT_FLOAT_EQ(Left(mix, 100), 0.0f);
    EXPECT_FALSE(once.isPlaying());
    EXPECT_FLOAT_EQ(once.time(), 0.0f);
    once.SetEnabled(false);

    AudioSource& looped = AddSource(Ramp(100));
    looped.SetLoop(true);
    mix = audio.Mix(250);
    EXPECT_FLOAT_EQ(Left(mix, 100), 0.0f);
    // Frame 249 is in the third pass over 100 frames: 249 - 200 = 49, hence 0.049.
    EXPECT_FLOAT_EQ(Left(mix, 249), 0.049f);
    EXPECT_TRUE(looped.isPlaying());
}

TEST_F(AudioMix, PitchTwoPlaysEveryOtherFrameInHalfTheTime) {
    AudioSource& source = AddSource(Ramp(1000));
    source.SetPitch(2);
    // After 499 frames at double pitch the position is 998, still inside the clip. The single
    // frame mixed below takes it to 1000, the end.
    auto mix = audio.Mix(499);
    EXPECT_FLOAT_EQ(Left(mix, 10), 0.020f);
    EXPECT_FLOAT_EQ(Left(mix, 498), 0.996f);
    EXPECT_TRUE(source.isPlaying());
    audio.Mix(1);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioMix, HalfPitchInterpolatesBetweenFrames) {
    AudioSource& source = AddSource(Ramp(100));
    source.SetPitch(0.5f);
    const auto mix = audio.Mix(4);
    // Output frame 1 lies at clip frame 0.5, halfway between 0 and 0.001.
    EXPECT_FLOAT_EQ(Left(mix, 1), 0.0005f);
    EXPECT_FLOAT_EQ(Left(mix, 3), 0.0015f);
}

// At the clip's own rate from a whole frame each output sample is the clip's sample times the gain,
// exactly, across a loop's wrap; from between two frames it is still interpolated.
TEST_F(AudioMix, OwnRateIsTheExactScaledSampleAndAPositionBetweenFramesInterpolates) {
    AudioSource& looped = AddSource(Ramp(1000));
    looped.SetLoop(true);
    looped.SetVolume(0.3f);
    // Leaves the position at frame 990, so that the loop wraps at frame 10 of the next mix; frames
    // 9, 10 and 11 straddle it.
    audio.Mix(990);
    const auto mix = audio.Mix(300);
    for (int f : {0, 9, 10, 11, 299}) {
        const float sample = static_cast<float>((990 + f) % 1000) / 1000.0f;
        // Compared without a tolerance, since even a rounding difference from interpolation would
        // break the promise of an exact sample.
        EXPECT_EQ(Left(mix, f), sample * 0.3f) << f;
        EXPECT_EQ(Right(mix, f), sample * 0.3f) << f;
    }
    looped.SetEnabled(false);

    AudioSource& between = AddSource(Ramp(1000));
    // Starts halfway between frames 10 and 11, so output frame 1 lies at 11.5 and reads 0.0115.
    between.SetTime(10.5f / AudioClip::kFrequency);
    EXPECT_NEAR(Left(audio.Mix(2), 1), 0.0115f, 1e-6f);
}

TEST_F(AudioMix, StopSilencesAndPauseKeepsThePosition) {
    AudioSource& source = AddSource(Ramp(1000));
    // Moves to frame 10. The five frames mixed during the pause must not advance it, so resuming
    // reads 0.010.
    audio.Mix(10);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(Left(audio.Mix(5), 0), 0.0f);
    source.Play();  // resumes where it paused
    EXPECT_FLOAT_EQ(Left(audio.Mix(1), 0), 0.010f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FLOAT_EQ(Left(audio.Mix(5), 2), 0.0f);
    source.Play();  // from the start after a stop
    // Frame 1 is checked because frame 0 of the ramp is 0, which could not be told from silence.
    EXPECT_FLOAT_EQ(Left(audio.Mix(2), 1), 0.001f);
}

TEST_F(AudioMix, OneShotsLayerOverTheClipAndLeaveItInPlace) {
    AudioSource& source = AddSource(Constant(100, 0.25f));
    const auto shot = Constant(10, 0.5f);
    source.PlayOneShot(shot, 0.5f);
    source.PlayOneShot(shot);
    auto mix = audio.Mix(20);
    // The clip gives 0.25, the first shot 0.5 * 0.5 and the second 0.5 at full volume. The sum is
    // exactly 1, so clipping cannot hide an error.
    EXPECT_FLOAT_EQ(Left(mix, 0), 0.25f + 0.25f + 0.5f);
    // Both shots are 10 frames long, so from frame 10 only the clip is left.
    EXPECT_FLOAT_EQ(Left(mix, 10), 0.25f);
    EXPECT_EQ(source.clip()->name(), "constant");

    source.Stop();
    source.PlayOneShot(shot);
    EXPECT_TRUE(source.isPlaying());  // a sounding one-shot counts as playing
    // Uses up all 10 frames of the shot; with the clip stopped, nothing is left playing.
    audio.Mix(10);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioMix, MuteSilencesWhileTimeGoesOn) {
    AudioSource& source = AddSource(Ramp(100));
    source.SetMute(true);
    EXPECT_FLOAT_EQ(Left(audio.Mix(10), 9), 0.0f);
    source.SetMute(false);
    // The ten muted frames still counted, so the first audible one is frame 10.
    EXPECT_FLOAT_EQ(Left(audio.Mix(1), 0), 0.010f);
}

TEST_F(AudioMix, PlayOnAwakeStartsWhenEnabledAndDisablingStops) {
    auto& object = GameObject::Create("music");
    {
        // The source gets its clip inside the build scope. Once the scope has closed it must be
        // playing without a call to Play.
        Engine::BuildScope build(engine);
        auto& source = object.AddComponent<AudioSource>();
        source.SetClip(Constant(100, 0.5f));
    }
    auto* source = object.GetComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    object.SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(Left(audio.Mix(1), 0), 0.0f);  // a disabled source is not mixed
    object.SetActive(true);
    EXPECT_FLOAT_EQ(Left(audio.Mix(1), 0), 0.5f);
}

TEST_F(AudioMix, TheMixIsClippedToFullScale) {
    AddSource(Constant(10, 0.75f));
    AddSource(Constant(10, 0.75f));
    // Were this disabled source mixed, the sum would be 0.5; without it, 1.5 is clipped to 1.
    AddSource(Constant(10, -1.0f)).SetEnabled(false);
    EXPECT_FLOAT_EQ(Left(audio.Mix(1), 0), 1.0f);
}

// The output group's gain applies, following the exposed parameter in decibels.
struct DecibelCase {
    float decibels;
    float gain;
};
// Joins the AudioMix fixture with a parameter, so each decibel case runs on a new engine.
class AudioMixerVolume : public AudioMix, public ::testing::WithParamInterface<DecibelCase> {};

TEST_P(AudioMixerVolume, ScalesTheGroupsSourcesByTheExposedParameter) {
    AudioMixer mixer("Main");
    AudioMixerGroup& effects = mixer.AddGroup("Effects");
    mixer.ExposeVolume("Volume", mixer.Master());
    ASSERT_TRUE(mixer.SetFloat("Volume", GetParam().decibels));
    effects.SetVolumeDecibels(-6.0206f);  // half, on top of the master's gain

    AudioSource& source = AddSource(Constant(10, 0.8f));
    source.SetOutputAudioMixerGroup(&effects);
    // Source volume, group gain and master gain multiply: at -20 dB the result is 0.8 * 0.5 * 0.1
    // = 0.04. Even the +6 dB case gives only 0.8, below the clipping level.
    EXPECT_NEAR(Left(audio.Mix(1), 0), 0.8f * 0.5f * GetParam().gain, 1e-5f);
    // Starts at a value that no case uses, so a read that stores nothing is noticed.
    float read = 1;
    EXPECT_TRUE(mixer.GetFloat("Volume", read));
    EXPECT_FLOAT_EQ(read, GetParam().decibels);
}

// Gains follow 10^(dB / 20), except that -80 dB must be fully silent. The formula would give
// 0.0001 there and a sample of 0.00004, which the tolerance of 0.00001 would reject. The -100 case
// also shows that the parameter reads back as it was set.
INSTANTIATE_TEST_SUITE_P(AudioDecibels, AudioMixerVolume,
                         ::testing::Values(DecibelCase{0, 1}, DecibelCase{-6.0206f, 0.5f},
                                           DecibelCase{-20, 0.1f}, DecibelCase{6.0206f, 2},
                                           DecibelCase{-80, 0}, DecibelCase{-100, 0}));

TEST(AudioMixer, ParametersAreOnlyThoseExposedWithTheirExactNames) {
    AudioMixer mixer("Main");
    mixer.ExposeVolume("Volume", mixer.Master());
    // Must survive the failed read, which shows that GetFloat leaves its output alone for an
    // unknown name.
    float value = 42;
    EXPECT_FALSE(mixer.SetFloat("volume", -80));
    EXPECT_FALSE(mixer.GetFloat("volume", value));
    EXPECT_FLOAT_EQ(value, 42);
    EXPECT_FLOAT_EQ(mixer.Master().volumeDecibels(), 0);
}

TEST(AudioDevice, SourcesFollowTheEngineClockOnTheDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // ctest's environment loses it (see cmake/Module.cmake)
    Testing::TempFolder folder;
    Engine engine(Testing::OptionsIn(folder));
    auto& audio = engine.AddSystem<AudioSystem>(AudioOutput::Device);
    EXPECT_TRUE(audio.hasDevice());  // SDL's dummy driver in tests
    auto& source = GameObject::Create("source").AddComponent<AudioSource>();
    source.SetClip(Constant(AudioClip::kFrequency / 10, 0.1f));  // 0.1 s
    source.Play();
    // Five steps are about 0.083 s, short of the clip's 0.1 s. The two further steps reach about
    // 0.117 s, past the end and clear of the exact boundary at six.
    engine.StepFrames(5, 1.0 / 60.0);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 5.0 / 60.0, 1e-4);
    engine.StepFrames(2, 1.0 / 60.0);
    EXPECT_FALSE(source.isPlaying());
}

}  // namespace
}  // namespace Tessel

namespace Tessel {
namespace {

TEST(AudioMixer, TheShippedAssetSilencesTheGameByVolumeAndEverythingByTheLowerCaseVolume) {
    const auto mixer =
        AudioMixer::Load(std::filesystem::path(TOSSLINE_CONTENT_DIR) / "Audio" / "MainMixer.json");
    AudioMixerGroup* game = mixer->FindGroup("Game");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->parent(), &mixer->Master());
    EXPECT_TRUE(mixer->SetFloat("Volume", -80));
    EXPECT_EQ(game->Gain(), 0.0f);
    EXPECT_EQ(mixer->Master().Gain(), 1.0f);
    // Back to 0 dB, so that the game group's later silence can come only from its parent.
    EXPECT_TRUE(mixer->SetFloat("Volume", 0));
    EXPECT_TRUE(mixer->SetFloat("volume", -80));
    EXPECT_EQ(mixer->Master().Gain(), 0.0f);
    EXPECT_EQ(game->Gain(), 0.0f);  // a group's gain includes its parents'
}

TEST(AudioMixer, AnAssetNamingAnUnknownGroupIsRefusedWithTheFileAndTheGroup) {
    Testing::TempFolder folder;
    const auto file = folder.path() / "Broken.json";
    // Exposes a parameter for a group that the file does not declare.
    std::ofstream(file) << R"({"exposed": {"Volume": "Sfx"}})";
    try {
        AudioMixer::Load(file);
        // Reached only if loading succeeds; FAIL returns from the test and throws nothing for the
        // handler below.
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"Sfx\""), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace Tessel
