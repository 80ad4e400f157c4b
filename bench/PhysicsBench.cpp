// Cost of a fixed step with moving rigid bodies, beside the same frame over the same objects without
// bodies: the difference is what simulating the bodies and syncing their transforms costs per step.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

constexpr double kOneFixedStep = 0.02;

// Spheres on a grid, far enough apart never to touch, drifting so they never fall asleep.
void Populate(std::int64_t count, bool withBodies) {
    for (std::int64_t i = 0; i < count; ++i) {
        Tessel::GameObject& object = Tessel::GameObject::Create("ball");
        object.transform().SetPosition(
            {static_cast<float>(i % 32) * 3.0f, static_cast<float>(i / 32) * 3.0f, 0});
        if (!withBodies) continue;
        object.AddComponent<Tessel::SphereCollider>(0.5f);
        auto& body = object.AddComponent<Tessel::Rigidbody>();
        body.SetUseGravity(false);
        body.SetVelocity({0, 0, 1});
    }
}

void RunFrames(benchmark::State& state, bool withBodies) {
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    Tessel::PhysicsWorld::Get();
    Populate(state.range(0), withBodies);
    engine.Step(kOneFixedStep);
    for (auto _ : state) engine.Step(kOneFixedStep);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PhysicsStep_MovingBodies(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(BM_PhysicsStep_MovingBodies)->Arg(10)->Arg(100)->Arg(1000);

// The reference: the same frames over the same objects, with no bodies to simulate.
void BM_PhysicsStep_SameObjectsNoBodies(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(BM_PhysicsStep_SameObjectsNoBodies)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
