#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/Rigidbody.h"

namespace Tessel {

namespace {
// Pools for the contacts and collision algorithms of a level's few dozen bodies; beyond them Bullet
// takes memory from the heap. Its defaults (4,096 of each) cost milliseconds of page faults to set up.
btDefaultCollisionConstructionInfo PoolsForALevel() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration configuration{PoolsForALevel()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
};

PhysicsWorld::PhysicsWorld() : bullet_(std::make_unique<Bullet>()) {
    layerMasks_.fill(0xFFFFFFFFu);
    bullet_->world.setGravity(ToBullet(gravity_));
    // Bounds of sleeping and static bodies stay as they were; FixedStep refreshes a moved static one.
    bullet_->world.setForceUpdateAllAabbs(false);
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
    std::erase_if(touching_,
                  [&body](const BodyPair& pair) { return pair.first == &body || pair.second == &body; });
}

void PhysicsWorld::Refilter(PhysicsBody& body) {
    Remove(body);
    Add(body);
}

void PhysicsWorld::FixedStep(float dt) {
    // A refilter moves the body to the end of bodies_: walk a copy, kept between steps.
    stepBodies_.assign(bodies_.begin(), bodies_.end());
    for (PhysicsBody* body : stepBodies_) {
        if (body->layer() != (body->gameObject().layer() & 31)) Refilter(*body);
        // Bullet refreshes the bounds of awake bodies only; a static collider moved by code is not.
        if (body->PullPoseFromTransform(body->kind() != PhysicsBody::Kind::Kinematic) &&
            body->kind() == PhysicsBody::Kind::Static)
            bullet_->world.updateSingleAabb(&body->body());
    }
    for (PhysicsBody* body : bodies_) body->NoteVelocityBeforeStep();
    // One step of exactly dt: the engine already runs fixed steps.
    bullet_->world.stepSimulation(dt, 0);
    for (PhysicsBody* body : bodies_)
        if (body->kind() == PhysicsBody::Kind::Dynamic) body->PushPoseToTransform();
    RaiseNewContacts();
}

namespace {

// Bullet keeps a manifold's points until they drift past its breaking threshold, so a pair counts
// as meeting only when a point really touches, and stays in contact while the manifold keeps any
// point: a body resting on the ground does not flicker in and out of contact.
bool Touches(const btPersistentManifold& manifold) {
    for (int i = 0; i < manifold.getNumContacts(); ++i)
        if (manifold.getContactPoint(i).getDistance() <= 0.0f) return true;
    return false;
}

}  // namespace

void PhysicsWorld::RaiseNewContacts() {
    // touching_ stays sorted for the lookups; the pairs of this step gather in the reused
    // touchingNow_, in the order the manifolds come.
    touchingNow_.clear();
    started_.clear();
    btDispatcher& dispatcher = *bullet_->world.getDispatcher();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        const auto* a = static_cast<const PhysicsBody*>(manifold.getBody0()->getUserPointer());
        const auto* b = static_cast<const PhysicsBody*>(manifold.getBody1()->getUserPointer());
        const BodyPair pair = std::minmax(a, b);
        const bool wasTouching = std::binary_search(touching_.begin(), touching_.end(), pair);
        if (manifold.getNumContacts() == 0 || (!wasTouching && !Touches(manifold))) continue;
        if (std::find(touchingNow_.begin(), touchingNow_.end(), pair) != touchingNow_.end()) continue;
        touchingNow_.push_back(pair);
        if (wasTouching) continue;
        const float speed = (a->velocityBeforeStep() - b->velocityBeforeStep()).Magnitude();
        started_.push_back({&a->gameObject(), &b->gameObject(), speed});
    }
    std::sort(touchingNow_.begin(), touchingNow_.end());
    touching_.swap(touchingNow_);

    // Handlers may switch bodies off or on, so they run after the bookkeeping, on live objects only.
    const auto tell = [](const Ref<GameObject>& self, const Ref<GameObject>& other, float speed) {
        if (!self || !other) return;
        if (Rigidbody* body = self->GetComponent<Rigidbody>())
            body->OnCollisionEnter.Raise(
                {other.Get(), other->GetComponent<Collider>(), other->GetComponent<Rigidbody>(), speed});
    };
    for (const Contact& contact : started_) {
        tell(contact.a, contact.b, contact.relativeSpeed);
        tell(contact.b, contact.a, contact.relativeSpeed);
    }
}

}  // namespace Tessel
