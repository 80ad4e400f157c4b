#pragma once
// Orbits its virtual camera: the orbital follow's horizontal axis turns by `speed` degrees per
// second while playing, kept in (−360, 360) with the sign of the value.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"  // VirtualCamera.h needs it complete
#include "engine/cameras/VirtualCamera.h"

namespace Game {

class WinCameraRotator : public Tessel::Component {
public:
    // Editor-set.
    float speed = 0;  // degrees per second
    bool playing = false;

    void Awake() override;
    void Update() override;

private:
    Tessel::Ref<Tessel::VirtualCamera> virtualCamera;
    Tessel::Ref<Tessel::OrbitalFollow> orbitalFollow;
};

}  // namespace Game
