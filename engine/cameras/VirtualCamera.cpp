/*
 * Keeps the shared list of enabled virtual cameras, stamps each enabling and priority change from
 * one counter, and computes the pose a virtual camera asks for.
 */
#include "engine/cameras/VirtualCamera.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace Tessel {
namespace {
// Holds pointers without owning them; OnEnable adds and OnDisable removes, so the list has only
// enabled cameras.
std::vector<VirtualCamera*>& EnabledVirtualCameras() {
    static std::vector<VirtualCamera*> cameras;
    return cameras;
}
std::uint64_t NextStamp() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

const std::vector<VirtualCamera*>& VirtualCamera::All() {
    return EnabledVirtualCameras();
}

void VirtualCamera::SetPriority(int priority) {
    priority_ = priority;
    stamp_ = NextStamp();
}

void VirtualCamera::OnEnable() {
    stamp_ = NextStamp();
    EnabledVirtualCameras().push_back(this);
}

void VirtualCamera::OnDisable() {
    std::erase(EnabledVirtualCameras(), this);
}

CameraPose VirtualCamera::UpdatePose() {
    Transform& own = transform();
    Vector3 position = own.position();
    if (const Transform* target = follow()) {
        Vector3 offset = followOffset_;
        if (const OrbitalFollow* orbit = GetComponent<OrbitalFollow>())
            offset = Quaternion::AngleAxis(orbit->horizontalAxisValue(), Vector3::Up()) * offset;
        position = target->position() + offset;
    }
    Quaternion rotation = own.rotation();
    if (const Transform* target = lookAt()) {
        // Measured from the new position, which is why following is resolved before looking.
        const Vector3 direction = target->position() - position;
        // Within about 0.00001 units of the target there is no usable direction, so the rotation
        // stays.
        if (direction.SqrMagnitude() > 1e-10f) rotation = Quaternion::LookRotation(direction);
    }
    // Written back, so a camera that loses its targets stays where it was.
    own.SetPosition(position);
    own.SetRotation(rotation);
    return {position, rotation, fieldOfView_};
}

}  // namespace Tessel
