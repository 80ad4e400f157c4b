// One level played headless by the autoplayer (a good press, the flight, the rest, the win screen),
// in simulated seconds per wall second. The reference steps an empty scene for the same number of
// frames: the difference is what the level's content (physics, UI, cameras, tweens, gameplay) costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "game/Autoplayer.h"
#include "game/Levels.h"

namespace {

constexpr std::int64_t framesOfOneLevel = 624;  // what BM_LevelPlayedHeadless runs: 10.4 s at 60 Hz

void BM_LevelPlayedHeadless(benchmark::State& state) {
    double simulated = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tessel::Testing::TempFolder folder;
        auto engine = std::make_unique<Tessel::Engine>(Tessel::Testing::OptionsIn(folder));
        Game::AddLevelScenes(*engine);
        engine->LoadScene(0);
        Game::AutoplayOptions options;
        options.plans = {Game::AutoplayPlan::Parse("quality:0.9")};
        options.levels = 1;
        state.ResumeTiming();

        benchmark::DoNotOptimize(Game::PlayLevels(*engine, options));

        state.PauseTiming();
        simulated += engine->unscaledTime();
        frames += engine->frameCount();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames_per_level"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelPlayedHeadless)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same frames of an empty scene on the same simulated clock.
void BM_EmptySceneSameFrames(benchmark::State& state) {
    double simulated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tessel::Testing::TempFolder folder;
        auto engine = std::make_unique<Tessel::Engine>(Tessel::Testing::OptionsIn(folder));
        engine->AddScene("Empty", [](Tessel::Scene&) {});
        engine->LoadScene(0);
        state.ResumeTiming();

        engine->Run({.frames = framesOfOneLevel, .simulated = true});

        state.PauseTiming();
        simulated += engine->unscaledTime();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["simulated_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptySceneSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
