/*
 * Builds short clips from a recipe and writes clips out as 16-bit PCM WAV. Synthesis runs sample
 * by sample: an oscillator value is multiplied by the volume, a linear attack and an exponential
 * fade, and the finished buffer goes to AudioClip::FromMono. Saving reads a clip's interleaved
 * samples, resamples them linearly and sends header and data through the little-endian helpers.
 * The two paths share no state, and a recipe's seed makes its noise repeatable.
 */
#include "engine/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

namespace Tessel {

std::shared_ptr<AudioClip> Synthesize(const SoundRecipe& recipe) {
    const int count = static_cast<int>(recipe.seconds * AudioClip::kFrequency);
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::mt19937 random(recipe.seed);
    std::uniform_real_distribution<float> noise(-1, 1);
    const float endFrequency = recipe.endFrequency.value_or(recipe.startFrequency);
    double phase = 0;  // in cycles, accumulated so that a chirp glides without clicks
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / AudioClip::kFrequency;
        // Runs from 0 to just under 1, because i stops at count - 1; a chirp approaches
        // endFrequency without quite reaching it.
        const float progress = static_cast<float>(i) / static_cast<float>(count);
        phase += (recipe.startFrequency + (endFrequency - recipe.startFrequency) * progress) /
                 AudioClip::kFrequency;
        const double cycle = phase - std::floor(phase);
        float wave = 0;
        switch (recipe.waveform) {
            case Waveform::Sine:
                wave = static_cast<float>(std::sin(2 * std::numbers::pi * cycle));
                break;
            case Waveform::Square:
                wave = cycle < 0.5 ? 1.0f : -1.0f;
                break;
            case Waveform::Triangle:
                // Starts at its peak: cycle 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
                wave = static_cast<float>(4 * std::abs(cycle - 0.5) - 1);
                break;
            case Waveform::Noise:
                // One draw per sample, so the frequencies have no effect on noise.
                wave = noise(random);
                break;
        }
        // The test for zero avoids a division by zero and means full level from the first sample.
        // At 48 kHz the default 0.005 s ramps over 240 frames.
        const float attack = recipe.attackSeconds > 0 ? std::min(1.0f, t / recipe.attackSeconds) : 1.0f;
        // Fades by progress and not by seconds, so decay 4 ends near 0.018 of the level whatever
        // the clip's length.
        const float fade = std::exp(-recipe.decay * progress);
        samples[static_cast<std::size_t>(i)] = wave * recipe.volume * attack * fade;
    }
    return AudioClip::FromMono(recipe.name, samples);
}

namespace {

// Writes the low byte first by shifting, so the file is little-endian on any host.
void Put16(std::ofstream& out, std::uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xffff));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

// Channel c is read at offset c within a clip frame, so channels must not exceed
// AudioClip::kChannels, and frequency must be positive.
bool SaveWav(const AudioClip& clip, const std::filesystem::path& path, int frequency, int channels) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Linear resampling from the mixer rate to the file's rate.
    const double step = static_cast<double>(AudioClip::kFrequency) / frequency;
    const auto frames = static_cast<std::uint32_t>(clip.frames() / step);
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // data.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<std::uint16_t>(channels));
    Put32(out, static_cast<std::uint32_t>(frequency));
    Put32(out, static_cast<std::uint32_t>(frequency * channels * 2));
    Put16(out, static_cast<std::uint16_t>(channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    const auto& samples = clip.samples();
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double position = f * step;
        const auto index = static_cast<std::size_t>(position);
        // Held at the last frame, so that interpolation at the clip's end does not read past the
        // samples.
        const auto next = std::min<std::size_t>(index + 1, static_cast<std::size_t>(clip.frames() - 1));
        const float weight = static_cast<float>(position - static_cast<double>(index));
        for (int c = 0; c < channels; ++c) {
            const float a = samples[index * AudioClip::kChannels + static_cast<std::size_t>(c)];
            const float b = samples[next * AudioClip::kChannels + static_cast<std::size_t>(c)];
            const float value = std::clamp(a + (b - a) * weight, -1.0f, 1.0f);
            // The signed cast comes first so that negative samples keep their two's complement
            // bits when written as unsigned.
            Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
        }
    }
    return static_cast<bool>(out);
}

}  // namespace Tessel
