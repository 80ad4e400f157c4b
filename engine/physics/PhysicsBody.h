#pragma once
// One simulated Bullet body and its link to a transform: the body of a Rigidbody, or the static body
// of a collider on an object without one. It rebuilds its shape from the colliders of its object and
// enters and leaves the running PhysicsWorld. Used by Rigidbody and Collider.

#include <memory>
#include <vector>

#include "engine/Math.h"

class btCollisionShape;
class btRigidBody;

namespace Tessel {

class Collider;
class GameObject;
class PhysicsWorld;
class Transform;

class PhysicsBody {
public:
    enum class Kind { Dynamic, Kinematic, Static };

    explicit PhysicsBody(GameObject& object);
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    btRigidBody& body() { return *body_; }
    const btRigidBody& body() const { return *body_; }
    GameObject& gameObject() const { return *object_; }
    Kind kind() const { return kind_; }
    bool inWorld() const { return world_ != nullptr; }

    // Rebuilds the shape from `colliders` (enabled ones of the object), with `mass` for a dynamic body.
    void Build(const std::vector<Collider*>& colliders, Kind kind, float mass);
    void SetKind(Kind kind, float mass);
    void Enter();  // into the running engine's world (added on first use), at its transform's pose
    void Leave();  // out of the world, at rest

    // Called by the world around each step. Pull answers whether it moved the body; Push writes the
    // transform only when the step moved the body (a body at rest or asleep leaves it untouched).
    bool PullPoseFromTransform(bool onlyWhenMoved);
    void PushPoseToTransform();
    // The linear velocity the world noted before its last step (for the closing speed of contacts).
    Vector3 velocityBeforeStep() const { return velocityBeforeStep_; }
    void NoteVelocityBeforeStep();
    int layer() const { return filteredLayer_; }
    void SetFilteredLayer(int layer) { filteredLayer_ = layer; }

private:
    void ApplyMass(float mass);

    GameObject* object_;
    Kind kind_ = Kind::Dynamic;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;  // children first, the compound (if any) last
    std::unique_ptr<btRigidBody> body_;
    bool hasColliders_ = false;
    PhysicsWorld* world_ = nullptr;
    int filteredLayer_ = 0;
    Vector3 writtenPosition_;  // the pose last exchanged with the transform
    Quaternion writtenRotation_;
    bool transformHoldsWrittenPose_ = false;  // exactly, when last pulled
    Vector3 velocityBeforeStep_;
};

}  // namespace Tessel
