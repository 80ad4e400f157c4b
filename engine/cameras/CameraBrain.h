#pragma once
// Drives the Camera on its object from the virtual cameras. Each LateUpdate it picks the live
// virtual camera (see VirtualCamera); when that changes it blends from the pose the camera had to
// the new one with the default blend (a cut when it has none or on the very first pick). Blends
// advance by scaled game time, from the frame after the switch. During a blend the outgoing end is
// the outgoing virtual camera's live pose while it stays enabled, else the pose it last had; a
// switch during a blend blends on from where the camera is.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/cameras/VirtualCamera.h"

namespace Tessel {

enum class BlendStyle {
    Cut,
    EaseInOut,  // smoothstep: 3t^2 - 2t^3
    Linear,
};

struct CameraBlendDefinition {
    BlendStyle style = BlendStyle::EaseInOut;
    float time = 2.0f;  // seconds
};

class CameraBrain final : public Component {
public:
    const CameraBlendDefinition& defaultBlend() const { return defaultBlend_; }
    void SetDefaultBlend(CameraBlendDefinition blend) { defaultBlend_ = blend; }

    VirtualCamera* activeVirtualCamera() const { return live_.Get(); }
    bool isBlending() const { return blendTime_ > 0.0f && blendElapsed_ < blendTime_; }
    // 0 at the start of the current blend, 1 at its end (and when not blending).
    float blendProgress() const;

    // (incoming, outgoing; null on the first pick) when a virtual camera goes live.
    Event<VirtualCamera*, VirtualCamera*> CameraActivated;

    void LateUpdate() override;

private:
    static VirtualCamera* PickLive();
    CameraPose CurrentPose() const;
    void ApplyPose(const CameraPose& pose);

    CameraBlendDefinition defaultBlend_;
    Ref<VirtualCamera> live_;
    Ref<VirtualCamera> outgoing_;
    CameraPose outgoingPose_;  // last known pose of the outgoing end
    CameraBlendDefinition activeBlend_;
    float blendTime_ = 0.0f;
    float blendElapsed_ = 0.0f;
    bool everLive_ = false;
};

}  // namespace Tessel
