// The software mixer: one second of output with ten looping sources, each beside the plain loop that
// does its arithmetic into one reused output buffer. The argument is the sources' pitch: 0 plays
// every clip at its own rate (beside BM_SumTenBuffers: each source scaled and added), 1 at pitches
// 0.9 to 1.17 (beside BM_InterpolateTenBuffers: each source also resampled). Every source has
// a clip of its own, so the mix reads as much memory as the reference does. "budget" is the share
// of real time the mix takes: the same share of each 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundSynth.h"

namespace {

using namespace Tessel;

constexpr int kSources = 10;
constexpr std::size_t kSecondOfSamples = AudioClip::kFrequency * AudioClip::kChannels;

// Wall time per iteration against the one second of sound an iteration makes.
template <class Body>
void MeasureSeconds(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["budget"] = elapsed.count() / static_cast<double>(state.iterations());
}

void BM_MixTenSources(benchmark::State& state) {
    const bool resampled = state.range(0) == 1;
    Testing::TempFolder folder;
    Engine engine(Testing::OptionsIn(folder));
    auto& audio = engine.AddSystem<AudioSystem>(AudioOutput::Manual);
    for (int i = 0; i < kSources; ++i) {
        auto& source = GameObject::Create("source").AddComponent<AudioSource>();
        source.SetClip(Synthesize({.name = "tone",
                                   .waveform = Waveform::Triangle,
                                   .startFrequency = 220.0f + 55.0f * static_cast<float>(i),
                                   .seconds = 1.0f}));
        source.SetLoop(true);
        if (resampled) source.SetPitch(0.9f + 0.03f * static_cast<float>(i));
        source.SetVolume(0.1f);
        source.Play();
    }
    audio.Mix(AudioClip::kFrequency);  // the output buffer grows once, before the measurement
    MeasureSeconds(state, [&] { benchmark::DoNotOptimize(audio.Mix(AudioClip::kFrequency).data()); });
    state.SetLabel(resampled ? "resampled" : "own rate");
}

void BM_SumTenBuffers(benchmark::State& state) {
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < kSources; ++i) inputs.emplace_back(kSecondOfSamples, 0.01f * static_cast<float>(i));
    std::vector<float> out(kSecondOfSamples);
    MeasureSeconds(state, [&] {
        std::fill(out.begin(), out.end(), 0.0f);
        for (const auto& in : inputs)
            for (std::size_t i = 0; i < out.size(); ++i) out[i] += in[i] * 0.1f;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

// The floor of the resampled mix: the same ten buffers read at the resampled case's pitches, each
// output frame interpolated linearly between its two neighbouring input frames, wrapping at the end.
void BM_InterpolateTenBuffers(benchmark::State& state) {
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < kSources; ++i) inputs.emplace_back(kSecondOfSamples, 0.01f * static_cast<float>(i));
    std::vector<double> positions(kSources, 0.0);
    std::vector<float> out(kSecondOfSamples);
    constexpr std::size_t kFrames = AudioClip::kFrequency;
    MeasureSeconds(state, [&] {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < kSources; ++s) {
            const float* in = inputs[static_cast<std::size_t>(s)].data();
            const double pitch = 0.9 + 0.03 * s;
            double position = positions[static_cast<std::size_t>(s)];
            for (std::size_t f = 0; f < kFrames; ++f, position += pitch) {
                if (position >= kFrames) position -= kFrames;
                const auto index = static_cast<std::size_t>(position);
                const std::size_t next = index + 1 < kFrames ? index + 1 : 0;
                const auto weight = static_cast<float>(position - static_cast<double>(index));
                for (std::size_t c = 0; c < 2; ++c) {
                    const float a = in[2 * index + c], b = in[2 * next + c];
                    out[2 * f + c] += (a + (b - a) * weight) * 0.1f;
                }
            }
            positions[static_cast<std::size_t>(s)] = position;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

// A clip's first use: the WAV file read, checked and converted to the mixer's format (the game's
// clips are 16-bit mono), by the rate the file is stored at: 22,050 Hz (resampled) or the mixer's
// own 48,000 Hz (only widened to float and to stereo). Beside it, the file's bytes read into memory.
constexpr float kClipSeconds = 0.5f;

std::filesystem::path WriteClipFile(const Testing::TempFolder& folder, int frequency) {
    const auto clip = Synthesize({.name = "effect", .seconds = kClipSeconds});
    const auto path = folder.path() / ("effect-" + std::to_string(frequency) + ".wav");
    if (!SaveWav(*clip, path, frequency, 1)) throw std::runtime_error("cannot write " + path.string());
    return path;
}

void BM_LoadAndConvertWav(benchmark::State& state) {
    const Testing::TempFolder folder;
    const auto path = WriteClipFile(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto clip = AudioClip::LoadWav(path);
        benchmark::DoNotOptimize(clip->samples().data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " Hz mono, 16-bit");
}

void BM_ReadWavBytes(benchmark::State& state) {
    const Testing::TempFolder folder;
    const auto path = WriteClipFile(folder, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " Hz mono, 16-bit");
}

BENCHMARK(BM_MixTenSources)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndConvertWav)->Arg(22050)->Arg(AudioClip::kFrequency)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWavBytes)->Arg(22050)->Arg(AudioClip::kFrequency)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SumTenBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateTenBuffers)->Unit(benchmark::kMillisecond);

}  // namespace
