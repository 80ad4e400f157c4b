// Cost of the frame loop per idle component, beside a plain loop of virtual calls over the same
// number of objects: the ratio is what the engine's bookkeeping adds per component per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/PlainObjects.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"

namespace {

class Idle : public Tessel::Component {
public:
    void Update() override { benchmark::ClobberMemory(); }
};

void BM_FrameLoop_IdleComponents(benchmark::State& state) {
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    engine.SetFixedDeltaTime(1000);  // no fixed steps: Update and LateUpdate passes only
    const auto count = state.range(0);
    for (std::int64_t i = 0; i < count; ++i) Tessel::GameObject::Create("idle").AddComponent<Idle>();
    engine.Step(1.0 / 60);  // runs Start once
    for (auto _ : state) engine.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameLoop_IdleComponents)->Arg(100)->Arg(1000)->Arg(10000);

// The reference: a virtual Update over as many objects, each allocated on its own, with nothing else.
void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainObjects::Behaviour>> objects;
    for (std::int64_t i = 0; i < state.range(0); ++i) objects.push_back(PlainObjects::MakeIdle());
    for (auto _ : state)
        for (auto& o : objects) o->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
