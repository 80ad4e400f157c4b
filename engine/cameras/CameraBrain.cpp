/*
 * Picks the live virtual camera on each LateUpdate and writes its pose, or a blend towards it, to
 * this object's transform and Camera. A switch stores the outgoing end and restarts the blend
 * clock, and later frames advance that clock. Since the last applied pose is read back from the
 * transform at a switch, an interrupted blend continues without a jump.
 */
#include "engine/cameras/CameraBrain.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/graphics/Camera.h"

namespace Tessel {
namespace {
// Maps progress 0..1 to the share of the incoming pose; easing turns 0.75 into 0.84375.
float Weight(BlendStyle style, float t) {
    switch (style) {
        case BlendStyle::Cut:
            return 1.0f;
        case BlendStyle::EaseInOut:
            return t * t * (3.0f - 2.0f * t);
        case BlendStyle::Linear:
            return t;
    }
    return 1.0f;
}

CameraPose Blend(const CameraPose& from, const CameraPose& to, float w) {
    return {Vector3::Lerp(from.position, to.position, w), Quaternion::Slerp(from.rotation, to.rotation, w),
            Mathf::Lerp(from.fieldOfView, to.fieldOfView, w)};
}
}  // namespace

float CameraBrain::blendProgress() const {
    return blendTime_ > 0.0f ? Mathf::Clamp01(blendElapsed_ / blendTime_) : 1.0f;
}

// Higher priority wins, then the higher stamp. Gives null when no virtual camera is enabled.
VirtualCamera* CameraBrain::PickLive() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* camera : VirtualCamera::All())
        if (!best || camera->priority() > best->priority() ||
            (camera->priority() == best->priority() && camera->activationStamp() > best->activationStamp()))
            best = camera;
    return best;
}

void CameraBrain::LateUpdate() {
    VirtualCamera* next = PickLive();
    VirtualCamera* current = live_.Get();
    if (next && next != current) {
        const bool firstPick = !everLive_;
        // Mid-blend, the blend so far is the new outgoing end, frozen where the camera is now.
        const bool fromLiveCamera = current && current->isActiveAndEnabled() && !isBlending();
        outgoing_ = fromLiveCamera ? current : nullptr;
        // Taken before a new pose is applied, so it is still what the camera showed last frame.
        outgoingPose_ = CurrentPose();
        const bool cut = firstPick || defaultBlend_.style == BlendStyle::Cut || defaultBlend_.time <= 0.0f;
        activeBlend_ = defaultBlend_;
        blendTime_ = cut ? 0.0f : defaultBlend_.time;
        // The clock advances only in the other branch, so the switch frame itself has progress 0.
        blendElapsed_ = 0.0f;
        live_ = next;
        everLive_ = true;
        // Raised after live_ is set, so handlers already see the incoming camera as active.
        CameraActivated.Raise(next, current);
    } else if (isBlending()) {
        blendElapsed_ += Time::deltaTime();
    }

    VirtualCamera* live = live_.Get();
    // With nothing live, the real camera simply keeps its last pose.
    if (!live || !live->isActiveAndEnabled()) return;
    const CameraPose target = live->UpdatePose();
    if (!isBlending()) {
        ApplyPose(target);
        return;
    }
    VirtualCamera* outgoing = outgoing_.Get();
    // Refreshed only while the outgoing camera is enabled; after that the stored pose stands in
    // for it.
    if (outgoing && outgoing->isActiveAndEnabled()) outgoingPose_ = outgoing->UpdatePose();
    ApplyPose(Blend(outgoingPose_, target, Weight(activeBlend_.style, blendProgress())));
}

CameraPose CameraBrain::CurrentPose() const {
    const Camera* camera = GetComponent<Camera>();
    return {transform().position(), transform().rotation(), camera ? camera->fieldOfView() : 60.0f};
}

void CameraBrain::ApplyPose(const CameraPose& pose) {
    transform().SetPosition(pose.position);
    transform().SetRotation(pose.rotation);
    if (Camera* camera = GetComponent<Camera>()) camera->SetFieldOfView(pose.fieldOfView);
}

}  // namespace Tessel
