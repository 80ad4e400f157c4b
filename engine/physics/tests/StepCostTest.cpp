// What a fixed step costs beyond Bullet's own work: no allocation once its buffers have grown, and
// no transform written for a body that did not move.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counts every allocation of this test program.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

using namespace Tessel;

namespace {

constexpr float kStep = 0.02f;

class PhysicsStepCost : public ::testing::Test {
protected:
    PhysicsStepCost() {
        GameObject::Create("Ground").AddComponent<BoxCollider>(Vector3{40, 1, 40}, Vector3{0, -0.5f, 0});
    }
    Rigidbody& Ball(Vector3 at) {
        GameObject& ball = GameObject::Create("Ball");
        ball.transform().SetPosition(at);
        ball.AddComponent<SphereCollider>(0.5f);
        return ball.AddComponent<Rigidbody>();
    }

    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
};

TEST_F(PhysicsStepCost, StepsAllocateNothingOnceTheirBuffersHaveGrown) {
    Rigidbody& rolling = Ball({0, 1, 0});
    Ball({0, 0.5f, 5});       // out of the rolling one's way
    engine.StepSeconds(4.0);  // both landed (a contact started and ended its growth) and asleep
    PhysicsWorld& world = PhysicsWorld::Get();
    rolling.SetVelocity({3, 0, 0});

    const long before = allocations.load();
    for (int i = 0; i < 100; ++i) world.FixedStep(kStep);  // rolling on the ground, then at rest
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(rolling.transform().position().x, 1.0f) << "it did roll";
}

TEST_F(PhysicsStepCost, ABodyAtRestLeavesItsTransformAloneAndACreepingOneMovesItExactly) {
    Rigidbody& resting = Ball({5, 0.5f, 0});
    Rigidbody& creeping = Ball({0, 3, 0});
    creeping.SetUseGravity(false);
    engine.StepSeconds(4.0);
    ASSERT_TRUE(resting.IsSleeping());

    // Far below the tolerance of Vector3's ==, and slow enough to fall asleep after two seconds.
    constexpr float speed = 1e-4f;
    creeping.SetVelocity({speed, 0, 0});
    const Transform& still = resting.transform();
    const Vector3 restingAt = still.position();  // the world pose is known: a write would drop it
    const std::uint32_t changes = still.worldPoseChanges();
    PhysicsWorld& world = PhysicsWorld::Get();
    for (int i = 0; i < 50; ++i) {
        world.FixedStep(kStep);
        EXPECT_EQ(still.position().x, restingAt.x);
    }
    EXPECT_EQ(still.worldPoseChanges(), changes) << "the resting body wrote its transform";
    EXPECT_NEAR(creeping.transform().position().x, speed * 50 * kStep, 1e-7f);
}

}  // namespace
