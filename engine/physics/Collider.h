#pragma once
// Collision shapes. A collider on an object with a Rigidbody is part of that body; a collider on an
// object without one is a static body of its own. Sizes are in the object's local space and scaled
// by its transform when the body is built. A PlaneCollider is static only: an infinite plane through
// its object's position, facing its object's up.

#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/physics/PhysicsBody.h"

class btCollisionShape;

namespace Tessel {

struct PhysicMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;  // 0: no bounce, 1: keeps its speed
};

class Collider : public Component {
public:
    ~Collider() override;

    const PhysicMaterial& material() const { return material_; }
    void SetMaterial(PhysicMaterial material);
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 center);

    // A new Bullet shape for this collider at `scale`, without its center offset.
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Collider(Vector3 center) : Component(false), center_(center) {}
    void ShapeChanged();  // rebuilds the body it belongs to

private:
    friend class Rigidbody;  // takes over colliders that were static before it came

    PhysicMaterial material_;
    Vector3 center_;
    std::unique_ptr<PhysicsBody> staticBody_;  // while enabled on an object without a Rigidbody
};

class BoxCollider final : public Collider {
public:
    explicit BoxCollider(Vector3 size = Vector3::One(), Vector3 center = Vector3::Zero())
        : Collider(center), size_(size) {}
    Vector3 size() const { return size_; }
    void SetSize(Vector3 size);
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;

private:
    Vector3 size_;
};

class SphereCollider final : public Collider {
public:
    explicit SphereCollider(float radius = 0.5f, Vector3 center = Vector3::Zero())
        : Collider(center), radius_(radius) {}
    float radius() const { return radius_; }
    void SetRadius(float radius);
    // Scaled by the largest axis of the scale.
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;

private:
    float radius_;
};

class PlaneCollider final : public Collider {
public:
    PlaneCollider() : Collider(Vector3::Zero()) {}
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
};

}  // namespace Tessel
