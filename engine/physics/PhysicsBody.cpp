#include "engine/physics/PhysicsBody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Tessel {
namespace {
// Below these speeds (per second, linear and angular) for two seconds a body falls asleep.
constexpr float kSleepLinearSpeed = 0.2f;
constexpr float kSleepAngularSpeed = 0.2f;
}  // namespace

PhysicsBody::PhysicsBody(GameObject& object) : object_(&object) {
    shapes_.push_back(std::make_unique<btCompoundShape>());
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shapes_.back().get(), btVector3(1, 1, 1));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
    body_->setUserPointer(this);
}

PhysicsBody::~PhysicsBody() {
    Leave();
}

void PhysicsBody::Build(const std::vector<Collider*>& colliders, Kind kind, float mass) {
    const bool wasInWorld = inWorld();
    PhysicsWorld* world = world_;
    if (wasInWorld) world->Remove(*this);

    const Vector3 scale = object_->transform().lossyScale();
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    if (colliders.size() == 1 && colliders[0]->center() == Vector3::Zero()) {
        shapes.push_back(colliders[0]->CreateShape(scale));
    } else {
        auto compound = std::make_unique<btCompoundShape>();
        for (const Collider* collider : colliders) {
            shapes.push_back(collider->CreateShape(scale));
            btTransform offset = btTransform::getIdentity();
            offset.setOrigin(ToBullet(Vector3::Scale(collider->center(), scale)));
            compound->addChildShape(offset, shapes.back().get());
        }
        shapes.push_back(std::move(compound));
    }
    body_->setCollisionShape(shapes.back().get());
    shapes_ = std::move(shapes);  // the old shapes go only once the body no longer uses them

    if (!colliders.empty()) {
        body_->setFriction(colliders[0]->material().friction);
        body_->setRestitution(colliders[0]->material().bounciness);
    }
    hasColliders_ = !colliders.empty();
    SetKind(kind, mass);
    if (wasInWorld) world->Add(*this);
}

void PhysicsBody::SetKind(Kind kind, float mass) {
    kind_ = kind;
    int flags = body_->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    switch (kind) {
        case Kind::Dynamic:
            body_->setCollisionFlags(flags);
            body_->forceActivationState(ACTIVE_TAG);
            ApplyMass(mass);
            break;
        case Kind::Kinematic:
            body_->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            body_->forceActivationState(DISABLE_DEACTIVATION);
            body_->setMassProps(0, btVector3(0, 0, 0));
            break;
        case Kind::Static:
            body_->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            body_->setMassProps(0, btVector3(0, 0, 0));
            break;
    }
    body_->updateInertiaTensor();
}

void PhysicsBody::ApplyMass(float mass) {
    // A body without colliders gets a unit inertia, as a shape-less body has no better one.
    btVector3 inertia(mass, mass, mass);
    if (hasColliders_) body_->getCollisionShape()->calculateLocalInertia(mass, inertia);
    body_->setMassProps(mass, inertia);
    body_->updateInertiaTensor();
}

void PhysicsBody::Enter() {
    if (inWorld()) return;
    world_ = &PhysicsWorld::Get();
    PullPoseFromTransform(false);
    world_->Add(*this);
}

void PhysicsBody::Leave() {
    if (!inWorld()) return;
    world_->Remove(*this);
    world_ = nullptr;
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->clearForces();
}

bool PhysicsBody::PullPoseFromTransform(bool onlyWhenMoved) {
    const Transform& transform = object_->transform();
    const Vector3 position = transform.position();
    const Quaternion rotation = transform.rotation();
    transformHoldsWrittenPose_ = SameBits(position, writtenPosition_) && SameBits(rotation, writtenRotation_);
    if (onlyWhenMoved && position == writtenPosition_ && rotation == writtenRotation_) return false;
    btTransform pose(ToBullet(rotation), ToBullet(position));
    body_->setWorldTransform(pose);
    // A kinematic body's velocity comes from where it was before; others are teleported.
    if (kind_ != Kind::Kinematic) body_->setInterpolationWorldTransform(pose);
    if (kind_ == Kind::Dynamic) body_->activate(true);
    writtenPosition_ = position;
    writtenRotation_ = rotation;
    transformHoldsWrittenPose_ = true;
    return true;
}

void PhysicsBody::PushPoseToTransform() {
    const btTransform& pose = body_->getWorldTransform();
    const Vector3 position = FromBullet(pose.getOrigin());
    const Quaternion rotation = FromBullet(pose.getRotation());
    // Neither the step nor code moved it since the last exchange (exactly, a creep below the
    // tolerance of == included): writing the same pose again would only mark the object and its
    // children as moved.
    if (transformHoldsWrittenPose_ && SameBits(position, writtenPosition_) &&
        SameBits(rotation, writtenRotation_))
        return;
    // Compared with a tolerance later, so a parent's rounding does not read as a move by code.
    writtenPosition_ = position;
    writtenRotation_ = rotation;
    Transform& transform = object_->transform();
    transform.SetPosition(writtenPosition_);
    transform.SetRotation(writtenRotation_);
}

void PhysicsBody::NoteVelocityBeforeStep() {
    velocityBeforeStep_ = FromBullet(body_->getLinearVelocity());
}

}  // namespace Tessel
