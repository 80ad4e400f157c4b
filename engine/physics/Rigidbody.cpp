/*
 * Holds the simulation settings of one object and applies them to a Bullet body that is created
 * when first needed. Setters store their value first and touch the body only if it exists; Body()
 * applies whatever was stored when it creates one. Velocities live in the Bullet body alone, so
 * reading or setting them can create it. Enabling rebuilds the shape, applies the settings and
 * enters the world, in that order; disabling leaves the world but keeps the body.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Tessel {

Rigidbody::Rigidbody() : Component(false) {}
Rigidbody::~Rigidbody() = default;

PhysicsBody& Rigidbody::Body() const {
    if (!body_) {
        body_ = std::make_unique<PhysicsBody>(gameObject());
        // ApplySettings dereferences body_, so it must run after the assignment. The cast is
        // needed because const getters such as velocity() may be the first to create the body.
        const_cast<Rigidbody*>(this)->ApplySettings();
    }
    return *body_;
}

PhysicsBody::Kind Rigidbody::kind() const {
    return isKinematic_ ? PhysicsBody::Kind::Kinematic : PhysicsBody::Kind::Dynamic;
}

void Rigidbody::ApplySettings() {
    // For example, drag 1 gives a damping of 1 - e^-1 = 0.632, which leaves 0.368 of the velocity
    // after one second.
    btRigidBody& body = body_->body();
    // Bullet damps by (1 - d)^dt; this gives the exp(-drag * dt) of the contract.
    body.setDamping(1.0f - std::exp(-drag_), 1.0f - std::exp(-angularDrag_));
    // Bullet gives a body the world's gravity when it is added, unless this flag is set. Zero
    // gravity alone would be overwritten on entering the world.
    body.setFlags(useGravity_ ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                              : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    const PhysicsWorld* world = PhysicsWorld::Find();
    body.setGravity(useGravity_ && world ? ToBullet(world->gravity()) : btVector3(0, 0, 0));
    if (body_->kind() != kind()) body_->SetKind(kind(), mass_);
}

void Rigidbody::SetMass(float mass) {
    mass_ = mass;
    // A kinematic body only remembers the mass; it is passed on when ApplySettings turns the body
    // dynamic.
    if (body_ && kind() == PhysicsBody::Kind::Dynamic) body_->SetKind(kind(), mass_);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    if (body_) ApplySettings();
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    if (body_) ApplySettings();
}

void Rigidbody::SetUseGravity(bool use) {
    useGravity_ = use;
    if (body_) ApplySettings();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    isKinematic_ = kinematic;
    if (body_) ApplySettings();
}

Vector3 Rigidbody::velocity() const {
    return FromBullet(Body().body().getLinearVelocity());
}
Vector3 Rigidbody::angularVelocity() const {
    return FromBullet(Body().body().getAngularVelocity());
}

void Rigidbody::SetVelocity(Vector3 velocity) {
    Body().body().setLinearVelocity(ToBullet(velocity));
    // Bullet does not wake a body whose velocity is set, so a sleeping one would stay where it is.
    WakeUp();
}

void Rigidbody::SetAngularVelocity(Vector3 velocity) {
    Body().body().setAngularVelocity(ToBullet(velocity));
    WakeUp();
}

Vector3 Rigidbody::centerOfMass() const {
    for (const Collider* collider : gameObject().GetComponents<Collider>())
        if (collider->isActiveAndEnabled()) return collider->center();
    return Vector3::Zero();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody& body = Body().body();
    const btVector3 f = ToBullet(force);
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass, so multiplying first cancels it: 3 at mass 4
            // becomes force 12, and 12 / 4 is 3 again.
            body.applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            body.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() + f);
            break;
    }
    WakeUp();
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (isKinematic_) return;
    btRigidBody& body = Body().body();
    const btVector3 t = ToBullet(torque);
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Inverting the inverse inertia gives the world inertia, so Bullet's own
            // multiplication by the inverse leaves t as the angular acceleration.
            body.applyTorque(body.getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t);
            break;
    }
    WakeUp();
}

bool Rigidbody::IsSleeping() const {
    return Body().body().getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
    if (isKinematic_) return;
    btRigidBody& body = Body().body();
    // Changing the activation state does not clear velocities; left in place, they would still be
    // reported and would resume on waking.
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    if (!isKinematic_) Body().body().activate(true);
}

void Rigidbody::RefreshShape() {
    // Without a body there is nothing to rebuild; OnEnable builds the shape later.
    if (!body_) return;
    std::vector<Collider*> colliders;
    for (Collider* collider : gameObject().GetComponents<Collider>())
        if (collider->isActiveAndEnabled()) colliders.push_back(collider);
    body_->Build(colliders, kind(), mass_);
}

void Rigidbody::OnEnable() {
    Body();
    // The colliders now form this body's shape, so their static bodies go before it enters;
    // otherwise one collider could be in the world twice.
    for (Collider* collider : gameObject().GetComponents<Collider>()) collider->staticBody_.reset();
    RefreshShape();
    ApplySettings();
    body_->Enter();
}

void Rigidbody::OnDisable() {
    Body().Leave();
}

}  // namespace Tessel
