#pragma once
// The tutorial hand: follows the pointer (through the UI camera), presses down with the pointer and
// lifts on release; after the first release it stays put and leaves the screen downwards. It does
// not look at the game phase.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/graphics/Camera.h"

namespace Game {

class HandController : public Tessel::Component {
public:
    // Editor-set. Rotations are Euler degrees, positions local.
    Tessel::Ref<Tessel::Transform> hand;
    Tessel::Ref<Tessel::Transform> handShadow;
    Tessel::Ref<Tessel::Camera> uiCamera;
    Tessel::Vector3 handUpRotation, handUpPosition, handDownRotation, handDownPosition;
    Tessel::Vector3 handShadowUpRotation, handShadowUpPosition, handShadowDownRotation,
        handShadowDownPosition;

    void Awake() override;
    void Update() override;

    bool WasShot() const { return wasShot; }

private:
    void TweenPose(Tessel::Vector3 handRotation, Tessel::Vector3 handPosition, Tessel::Vector3 shadowRotation,
                   Tessel::Vector3 shadowPosition);
    bool wasShot = false;
};

}  // namespace Game
