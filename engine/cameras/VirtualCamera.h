#pragma once
// A virtual camera: a candidate pose for the real camera. The CameraBrain makes the enabled virtual
// camera of highest priority live; among equal priorities the one enabled or given its priority
// most recently wins. Its pose: with a follow target, the target's position plus followOffset (the
// offset turned about the world up by the horizontal axis of an OrbitalFollow on the same object);
// otherwise its own transform's position. With a look-at target it faces the target; otherwise it
// keeps its own transform's rotation. The brain writes the pose to the virtual camera's transform
// each LateUpdate.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Tessel {

class Transform;

struct CameraPose {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60.0f;
};

class VirtualCamera final : public Component {
public:
    explicit VirtualCamera(int priority = 10) : Component(false), priority_(priority) {}

    // Enabled virtual cameras on active objects.
    static const std::vector<VirtualCamera*>& All();

    int priority() const { return priority_; }
    // Also makes it the most recent among equal priorities.
    void SetPriority(int priority);
    Transform* follow() const { return follow_.Get(); }
    void SetFollow(Transform* target) { follow_ = target; }
    Transform* lookAt() const { return lookAt_.Get(); }
    void SetLookAt(Transform* target) { lookAt_ = target; }
    Vector3 followOffset() const { return followOffset_; }
    void SetFollowOffset(Vector3 offset) { followOffset_ = offset; }
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }

    // The pose it asks for now; also moves its own transform there.
    CameraPose UpdatePose();
    // Ordering stamp for ties: higher is more recent.
    std::uint64_t activationStamp() const { return stamp_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    int priority_;
    Ref<Transform> follow_;
    Ref<Transform> lookAt_;
    Vector3 followOffset_{0.0f, 0.0f, -10.0f};
    float fieldOfView_ = 60.0f;
    std::uint64_t stamp_ = 0;
};

// Orbits a virtual camera around its follow target: the horizontal axis value (degrees) turns the
// follow offset about the world up.
class OrbitalFollow final : public Component {
public:
    OrbitalFollow() : Component(false) {}
    float horizontalAxisValue() const { return horizontalAxis_; }
    void SetHorizontalAxisValue(float degrees) { horizontalAxis_ = degrees; }

private:
    float horizontalAxis_ = 0.0f;
};

}  // namespace Tessel
