// The software mixer: one second of output with ten sources playing (looping clips at different
// pitches and volumes), beside a plain sum of ten one-second buffers as the arithmetic floor.
// "budget" is the share of real time the mix takes: the same share of each 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundSynth.h"

namespace {

using namespace Tessel;

constexpr int kSources = 10;

// Wall time per iteration against the one second of sound an iteration makes.
template <class Body>
void MeasureSeconds(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["budget"] = elapsed.count() / static_cast<double>(state.iterations());
}

void BM_MixTenSources(benchmark::State& state) {
    Testing::TempFolder folder;
    Engine engine(Testing::OptionsIn(folder));
    auto& audio = engine.AddSystem<AudioSystem>(AudioOutput::Manual);
    const auto clip = Synthesize({.name = "tone", .waveform = Waveform::Triangle, .seconds = 0.7f});
    for (int i = 0; i < kSources; ++i) {
        auto& source = GameObject::Create("source").AddComponent<AudioSource>();
        source.SetClip(clip);
        source.SetLoop(true);
        source.SetPitch(0.9f + 0.03f * static_cast<float>(i));
        source.SetVolume(0.1f);
        source.Play();
    }
    MeasureSeconds(state, [&] { benchmark::DoNotOptimize(audio.Mix(AudioClip::kFrequency).data()); });
}

void BM_SumTenBuffers(benchmark::State& state) {
    const std::vector<std::vector<float>> inputs(kSources,
                                                 std::vector<float>(AudioClip::kFrequency * 2, 0.01f));
    MeasureSeconds(state, [&] {
        std::vector<float> out(AudioClip::kFrequency * 2, 0.0f);
        for (const auto& in : inputs)
            for (std::size_t i = 0; i < out.size(); ++i) out[i] += in[i] * 0.1f;
        benchmark::DoNotOptimize(out.data());
    });
}

BENCHMARK(BM_MixTenSources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumTenBuffers)->Unit(benchmark::kMillisecond);

}  // namespace
