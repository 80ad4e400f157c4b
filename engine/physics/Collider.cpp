/*
 * Turns collider settings into Bullet shapes and keeps the body carrying them current. A setter
 * stores its value, then rebuilds the object's Rigidbody if it has one, otherwise the collider's
 * own static body. OnEnable creates that static body and OnDisable destroys it.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "engine/physics/BulletConvert.h"
#include "engine/physics/Rigidbody.h"

namespace Tessel {

Collider::~Collider() = default;

void Collider::SetMaterial(PhysicMaterial material) {
    material_ = material;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 center) {
    center_ = center;
    ShapeChanged();
}

// With neither a Rigidbody nor a static body nothing is rebuilt; the next OnEnable reads the
// stored values.
void Collider::ShapeChanged() {
    if (Rigidbody* body = GetComponent<Rigidbody>())
        body->RefreshShape();
    else if (staticBody_)
        staticBody_->Build({this}, PhysicsBody::Kind::Static, 0);
}

void Collider::OnEnable() {
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->RefreshShape();
        return;
    }
    staticBody_ = std::make_unique<PhysicsBody>(gameObject());
    staticBody_->Build({this}, PhysicsBody::Kind::Static, 0);
    staticBody_->Enter();
}

void Collider::OnDisable() {
    // The body's destructor also takes it out of the world.
    staticBody_.reset();
    if (Rigidbody* body = GetComponent<Rigidbody>()) body->RefreshShape();
}

void BoxCollider::SetSize(Vector3 size) {
    size_ = size;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) const {
    const Vector3 half = Vector3::Scale(size_, scale) * 0.5f;
    // Bullet takes half extents, and a mirrored axis must not make one negative: size 2 at scale
    // -3 gives 3.
    return std::make_unique<btBoxShape>(btVector3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) const {
    // Radius 0.5 at scale (1, -3, 2) gives 1.5.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return std::make_unique<btSphereShape>(radius_ * largest);
}

std::unique_ptr<btCollisionShape> PlaneCollider::CreateShape(Vector3 /*scale*/) const {
    // The plane passes through the body's origin, so the body's pose alone places it.
    return std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
}

}  // namespace Tessel
