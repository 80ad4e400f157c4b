// Cost of a fixed step with moving rigid bodies, beside the same frame over the same objects without
// bodies: the difference is what simulating the bodies and syncing their transforms costs per step.
// And a level at rest (the ground, static crates on it, a body asleep on it), as most of a level's
// steps are, beside bare Bullet stepping the same bodies: the difference is what the engine adds.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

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

// The resting level: a ground slab, `count` static crates standing on it in two rows beside the
// course, and a ball that has come to rest on it.
constexpr float kCrateSpacing = 4.0f;

void BM_PhysicsStep_LevelAtRest(benchmark::State& state) {
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    Tessel::PhysicsWorld& world = Tessel::PhysicsWorld::Get();
    Tessel::GameObject::Create("Ground").AddComponent<Tessel::BoxCollider>(Tessel::Vector3{24, 1, 400},
                                                                           Tessel::Vector3{0, -0.5f, 0});
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        Tessel::GameObject& crate = Tessel::GameObject::Create("Crate");
        crate.transform().SetPosition(
            {i % 2 ? 9.0f : -9.0f, 0.5f, static_cast<float>(i / 2) * kCrateSpacing});
        crate.AddComponent<Tessel::BoxCollider>();
    }
    Tessel::GameObject& ball = Tessel::GameObject::Create("Ball");
    ball.transform().SetPosition({0, 0.5f, 0});
    ball.AddComponent<Tessel::SphereCollider>(0.5f);
    auto& body = ball.AddComponent<Tessel::Rigidbody>();
    while (!body.IsSleeping()) world.FixedStep(static_cast<float>(kOneFixedStep));
    for (auto _ : state) world.FixedStep(static_cast<float>(kOneFixedStep));
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 2));
}
BENCHMARK(BM_PhysicsStep_LevelAtRest)->Arg(8)->Arg(64);

// The reference: bare Bullet with the same bodies (the ground offset in a compound shape, as the
// engine builds a collider with a center), stepped by exactly one fixed step, nothing synced.
void BM_PhysicsStep_LevelAtRestBareBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, -9.81f, 0));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const auto add = [&](btCollisionShape* shape, btVector3 at, float mass) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
        return bodies.back().get();
    };
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(12, 0.5f, 200)));
    auto ground = std::make_unique<btCompoundShape>();
    btTransform offset = btTransform::getIdentity();
    offset.setOrigin(btVector3(0, -0.5f, 0));
    ground->addChildShape(offset, shapes.back().get());
    add(ground.get(), btVector3(0, 0, 0), 0);
    shapes.push_back(std::move(ground));
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    for (std::int64_t i = 0; i < state.range(0); ++i)
        add(shapes.back().get(),
            btVector3(i % 2 ? 9.0f : -9.0f, 0.5f, static_cast<float>(i / 2) * kCrateSpacing), 0);
    shapes.push_back(std::make_unique<btSphereShape>(0.5f));
    btRigidBody* ball = add(shapes.back().get(), btVector3(0, 0.5f, 0), 1);
    ball->setSleepingThresholds(0.2f, 0.2f);
    while (ball->getActivationState() != ISLAND_SLEEPING) world.stepSimulation(kOneFixedStep, 0);
    for (auto _ : state) world.stepSimulation(kOneFixedStep, 0);
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 2));
    for (auto& body : bodies) world.removeRigidBody(body.get());
}
BENCHMARK(BM_PhysicsStep_LevelAtRestBareBullet)->Arg(8)->Arg(64);

}  // namespace
