#pragma once
// A simulated body: moved by gravity, forces and collisions (dynamic), or moved only by its
// transform while pushing others (kinematic). Its shape is made of the enabled colliders on its
// object, scaled by its transform as it was when the body was built. It is in the world while
// enabled on an active object; it leaves the world at rest, and velocities set while it is out of the
// world are kept for when it enters.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsBody.h"

namespace Tessel {

enum class ForceMode {
    Force,           // mass * distance / time^2, applied over the next step
    Acceleration,    // distance / time^2 over the next step, mass ignored
    Impulse,         // mass * distance / time, at once
    VelocityChange,  // distance / time, at once, mass ignored
};

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Linear drag: velocity shrinks by the factor exp(-drag * dt) each step.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);

    Vector3 velocity() const;
    void SetVelocity(Vector3 velocity);
    Vector3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(Vector3 velocity);
    // The centre of the colliders' shape (the first enabled collider's center), in the object's
    // local space and in world space. The simulation turns the body about its object's origin, so
    // colliders are best centred there.
    Vector3 centerOfMass() const;
    Vector3 worldCenterOfMass() const { return transform().TransformPoint(centerOfMass()); }

    // Ignored by a kinematic body.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    // A body at rest (and not pushed) falls asleep; a sleeping body has zero velocity.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // Raised when this body starts touching another body or a static collider; a pair that stays in
    // contact is not raised again until it has come apart.
    Event<const Collision&> OnCollisionEnter;

    // Rebuilds the shape from the object's colliders (colliders call it when they change).
    void RefreshShape();

    void OnEnable() override;
    void OnDisable() override;

private:
    PhysicsBody& Body() const;  // made on first use
    PhysicsBody::Kind kind() const;
    void ApplySettings();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    mutable std::unique_ptr<PhysicsBody> body_;
};

}  // namespace Tessel
