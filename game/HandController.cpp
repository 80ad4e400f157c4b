/*
 * Moves its own transform with the pointer while presses and releases tween the hand and its
 * shadow between an up and a down pose. The first release sets wasShot, which ends the following
 * for good and leaves the position to the leaving tween.
 */
#include "game/HandController.h"

#include "engine/Input.h"
#include "engine/tween/Tween.h"

namespace Game {

namespace {
constexpr float poseDuration = 0.2f;
constexpr float leaveDuration = 1.0f;
constexpr Tessel::Vector3 leaveOffset{0, -1500, 0};
}  // namespace

void HandController::Awake() {
    hand->SetLocalPosition(handUpPosition);
    hand->SetLocalEulerAngles(handUpRotation);
    handShadow->SetLocalPosition(handShadowUpPosition);
    handShadow->SetLocalEulerAngles(handShadowUpRotation);
}

void HandController::TweenPose(Tessel::Vector3 handRotation, Tessel::Vector3 handPosition,
                               Tessel::Vector3 shadowRotation, Tessel::Vector3 shadowPosition) {
    Tessel::Tween::LocalRotate(*hand, handRotation, poseDuration);
    Tessel::Tween::LocalMove(*hand, handPosition, poseDuration);
    Tessel::Tween::LocalRotate(*handShadow, shadowRotation, poseDuration);
    Tessel::Tween::LocalMove(*handShadow, shadowPosition, poseDuration);
}

void HandController::Update() {
    const Tessel::Vector3 pointer = uiCamera->ScreenToWorldPoint(Tessel::Input::mousePosition());
    // Without the wasShot test, the next frame would put the hand back under the pointer and undo
    // the tween's movement.
    if (!wasShot) transform().SetPosition({pointer.x, pointer.y, 0});

    if (Tessel::Input::GetMouseButtonDown(0))
        TweenPose(handDownRotation, handDownPosition, handShadowDownRotation, handShadowDownPosition);
    if (Tessel::Input::GetMouseButtonUp(0)) {
        wasShot = true;
        TweenPose(handUpRotation, handUpPosition, handShadowUpRotation, handShadowUpPosition);
        // Relative, so the hand ends 1500 units below the place where it was released, wherever
        // that was.
        Tessel::Tween::LocalMove(transform(), leaveOffset, leaveDuration).SetRelative();
    }
}

}  // namespace Game
