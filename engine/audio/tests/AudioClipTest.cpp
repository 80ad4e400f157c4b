/*
 * Checks clips against files and against the synthesizer. The file tests send a synthesized chirp
 * through SaveWav and AudioClip::LoadWav, then feed the loader a missing file and a header without
 * data. The synthesis test measures pitch, peak and fade directly on the samples, which are
 * interleaved left and right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/DebugLog.h"
#include "engine/TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSynth.h"

namespace Tessel {
namespace {

TEST(AudioClip, WavFilesComeBackInTheMixerFormat) {
    Testing::TempFolder folder;
    const auto chirp =
        Synthesize({.name = "chirp", .startFrequency = 300, .endFrequency = 900, .seconds = 0.1f});
    ASSERT_EQ(chirp->frames(), AudioClip::kFrequency / 10);

    // At the mixer's rate the file keeps every sample to 16-bit precision.
    ASSERT_TRUE(SaveWav(*chirp, folder.path() / "full.wav", AudioClip::kFrequency, 2));
    const auto full = AudioClip::LoadWav(folder.path() / "full.wav");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name(), "full");
    ASSERT_EQ(full->frames(), chirp->frames());
    // The odd stride of 97 makes the checks alternate between left and right samples. The
    // tolerance is about two 16-bit steps.
    for (std::size_t i = 0; i < chirp->samples().size(); i += 97)
        EXPECT_NEAR(full->samples()[i], chirp->samples()[i], 1.0f / 16000) << i;

    // A mono file at another rate is converted: same length, both channels alike.
    ASSERT_TRUE(SaveWav(*chirp, folder.path() / "small.wav", 22050, 1));
    const auto small = AudioClip::LoadWav(folder.path() / "small.wav");
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->length(), 0.1f, 0.002f);
    // Samples 2000 and 2001 are the left and right of frame 1000.
    EXPECT_FLOAT_EQ(small->samples()[2001], small->samples()[2000]);
}

TEST(AudioClip, AFileThatIsNoWavGivesNoClipAndNamesTheFile) {
    Testing::TempFolder folder;
    // A well-formed 16-bit stereo header whose data chunk holds no bytes.
    std::string emptyData = "RIFF";
    // Appends the low bytes of a value, lowest first, as WAV fields are stored.
    const auto le = [&emptyData](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) emptyData += static_cast<char>(value >> (8 * i));
    };
    le(36, 4);
    emptyData += "WAVEfmt ";
    le(16, 4), le(1, 2), le(2, 2), le(48000, 4), le(48000 * 4, 4), le(4, 2), le(16, 2);
    emptyData += "data";
    le(0, 4);
    std::ofstream(folder.path() / "empty.wav", std::ios::binary) << emptyData;
    for (const char* name : {"missing.wav", "empty.wav"}) {
        // A fresh capture per file, so that exactly one entry can be demanded for each.
        DebugLogCapture log;
        EXPECT_FALSE(AudioClip::LoadWav(folder.path() / name)) << name;
        ASSERT_EQ(log.Entries().size(), 1u) << name;
        EXPECT_NE(log.Entries()[0].message.find(name), std::string::npos) << log.Entries()[0].message;
    }
}

TEST(AudioSynth, ToneHasItsPitchPeakAndFade) {
    const auto tone =
        Synthesize({.name = "a", .startFrequency = 480, .seconds = 0.5f, .volume = 0.8f, .decay = 0});
    // 480 Hz at 48 kHz: one cycle per 100 frames, so rising zero crossings every 100 frames.
    int crossings = 0;
    float peak = 0;
    for (int f = 1; f < tone->frames(); ++f) {
        const float a = tone->samples()[static_cast<std::size_t>(f - 1) * 2],
                    b = tone->samples()[static_cast<std::size_t>(f) * 2];
        if (a < 0 && b >= 0) ++crossings;
        peak = std::max(peak, std::abs(b));
    }
    // Half a second is 24000 frames, or 240 cycles of 100 frames; one crossing may fall outside at
    // the ends.
    EXPECT_NEAR(crossings, 240, 1);
    EXPECT_NEAR(peak, 0.8f, 0.01f);

    const auto fading = Synthesize({.name = "b", .waveform = Waveform::Noise, .seconds = 0.5f, .decay = 5});
    // Sums magnitudes over 2400 frames, a tenth of the clip, so that single noise samples hardly
    // matter.
    auto energy = [&](int from) {
        float sum = 0;
        for (int f = from; f < from + 2400; ++f)
            sum += std::abs(fading->samples()[static_cast<std::size_t>(f) * 2]);
        return sum;
    };
    // The windows lie 0.9 of the clip apart, so decay 5 lowers the level by e^-4.5, about 90
    // times; a factor of ten leaves ample margin.
    EXPECT_GT(energy(0), 10 * energy(fading->frames() - 2400));
}

}  // namespace
}  // namespace Tessel
