#pragma once
// The rigid-body simulation of the running engine. It advances one step of the engine's fixed delta
// time at each fixed step (50 Hz by default). Before a step, kinematic bodies, static colliders and
// bodies whose transform was moved by code take their pose from their transform; after it, dynamic
// bodies write their pose back. Bodies are in the world while their component is enabled and their
// object active. Layers: an object's layer (0-31) collides with the layers the collision matrix
// allows, all of them by default. After each step, every body that started touching another
// hears of it through Rigidbody::OnCollisionEnter. Main thread only.
//
// Cost of a step: Bullet's step over the awake bodies (a sleeping body or a static collider is
// neither simulated nor has its bounds refreshed), one read of each body's transform, and a write
// only to the transforms of bodies the step moved. Once its buffers have grown to the level's
// bodies and contacts, a step allocates nothing of its own.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Tessel {

class GameObject;
class PhysicsBody;

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The running engine's world, added on first use. Add systems while setting the engine up:
    // adding one from inside another system's hook is not safe.
    static PhysicsWorld& Get();
    // The running engine's world, or null when it has none.
    static PhysicsWorld* Find();

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 gravity);

    // Whether objects on layers a and b collide (symmetric).
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Bodies and static colliders currently simulated.
    int bodyCount() const { return static_cast<int>(bodies_.size()); }
    bool Contains(const PhysicsBody& body) const;

    void FixedStep(float dt) override;

    // Used by PhysicsBody.
    void Add(PhysicsBody& body);
    void Remove(PhysicsBody& body);
    void Refilter(PhysicsBody& body);  // after a layer or matrix change
    std::uint32_t CollisionMask(int layer) const { return layerMasks_[static_cast<std::size_t>(layer & 31)]; }

private:
    struct Bullet;
    using BodyPair = std::pair<const PhysicsBody*, const PhysicsBody*>;  // lower address first
    struct Contact {
        Ref<GameObject> a, b;
        float relativeSpeed;
    };
    // Finds the pairs that started touching in the last step and tells their rigidbodies.
    void RaiseNewContacts();

    std::unique_ptr<Bullet> bullet_;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, 32> layerMasks_;
    std::vector<PhysicsBody*> bodies_;
    std::vector<BodyPair> touching_;  // the pairs in contact after the last step, sorted
    // Reused by every step, so that a step allocates nothing once they have grown.
    std::vector<PhysicsBody*> stepBodies_;
    std::vector<BodyPair> touchingNow_;
    std::vector<Contact> started_;
};

}  // namespace Tessel
