#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/PhysicsBody.h"

namespace Tessel {

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()) {
    layerMasks_.fill(0xFFFFFFFFu);
    bullet_->world.setGravity(ToBullet(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    for (PhysicsBody* body : std::vector<PhysicsBody*>(bodies_)) body->Leave();
}

PhysicsWorld& PhysicsWorld::Get() {
    Engine& engine = *Engine::Current();
    if (auto* world = engine.GetSystem<PhysicsWorld>()) return *world;
    return engine.AddSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    gravity_ = gravity;
    bullet_->world.setGravity(ToBullet(gravity));
    // Bodies copy the world's gravity when they are added.
    for (PhysicsBody* body : bodies_)
        if (!(body->body().getFlags() & BT_DISABLE_WORLD_GRAVITY)) body->body().setGravity(ToBullet(gravity));
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    const auto set = [this, ignore](int layer, int other) {
        auto& mask = layerMasks_[static_cast<std::size_t>(layer & 31)];
        const std::uint32_t bit = 1u << (other & 31);
        mask = ignore ? mask & ~bit : mask | bit;
    };
    set(a, b);
    set(b, a);
    for (PhysicsBody* body : std::vector<PhysicsBody*>(bodies_)) Refilter(*body);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    return (CollisionMask(a) >> (b & 31) & 1u) == 0;
}

bool PhysicsWorld::Contains(const PhysicsBody& body) const {
    return std::find(bodies_.begin(), bodies_.end(), &body) != bodies_.end();
}

void PhysicsWorld::Add(PhysicsBody& body) {
    const int layer = body.gameObject().layer() & 31;
    body.SetFilteredLayer(layer);
    bullet_->world.addRigidBody(&body.body(), static_cast<int>(1u << layer),
                                static_cast<int>(CollisionMask(layer)));
    bodies_.push_back(&body);
}

void PhysicsWorld::Remove(PhysicsBody& body) {
    bullet_->world.removeRigidBody(&body.body());
    std::erase(bodies_, &body);
}

void PhysicsWorld::Refilter(PhysicsBody& body) {
    Remove(body);
    Add(body);
}

void PhysicsWorld::FixedStep(float dt) {
    for (PhysicsBody* body : std::vector<PhysicsBody*>(bodies_)) {
        if (body->layer() != (body->gameObject().layer() & 31)) Refilter(*body);
        body->PullPoseFromTransform(body->kind() != PhysicsBody::Kind::Kinematic);
    }
    // One step of exactly dt: the engine already runs fixed steps.
    bullet_->world.stepSimulation(dt, 0);
    for (PhysicsBody* body : bodies_)
        if (body->kind() == PhysicsBody::Kind::Dynamic) body->PushPoseToTransform();
}

}  // namespace Tessel
