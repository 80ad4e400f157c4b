/*
 * Drives the level's cameras from two sides: the game state starts the aiming view, and other code
 * calls the Set...Camera methods. Each switch passes through SwitchTo, which shares one rising
 * priority counter. The intro runs as a chain: Update schedules StartAiming once, and the state
 * change that makes reaches SetAimingCamera through the listener added in Awake.
 */
#include "game/CameraChanger.h"

#include "engine/cameras/CameraBrain.h"
#include "game/StateManager.h"

namespace Game {

void CameraChanger::Awake() {
    StateManager::Instance()->OnGameStateChange.AddListener(
        [self = Tessel::Ref<CameraChanger>(this)](GameState now, GameState last) {
            if (self) self->SetAimingCamera(now, last);
        });
}

void CameraChanger::Update() {
    // The state stays StartOfGame while the delay runs, so without the flag each frame would
    // schedule another StartAiming.
    if (!introScheduled && StateManager::Instance()->ActualGameState() == GameState::StartOfGame) {
        introScheduled = true;
        Invoke([this] { StartAiming(); }, aimingStartCameraTime);
    }
    // Compares the real camera, which is still blending towards the win view, so the ceiling
    // disappears only as the camera rises through it.
    if (officeCeiling && isWinCamera &&
        camera->transform().position().y > officeCeiling->transform().position().y)
        officeCeiling->SetActive(false);
}

void CameraChanger::StartAiming() {
    StateManager::Instance()->SetActualGameState(GameState::BeforeShot);
    if (animatedBoss && rigidbodyBoss)
        Invoke(
            [this] {
                // Checked again because either object may be destroyed during the delay.
                if (animatedBoss) animatedBoss->SetActive(false);
                if (rigidbodyBoss) rigidbodyBoss->SetActive(true);
            },
            bossSwapDelay);
}

void CameraChanger::SwitchTo(Tessel::VirtualCamera* target, float easeTime) {
    // Set before the priority changes, so that the blend this switch starts already uses its own
    // ease time.
    camera->GetComponent<Tessel::CameraBrain>()->SetDefaultBlend({Tessel::BlendStyle::EaseInOut, easeTime});
    ++currentPriority;
    target->SetPriority(currentPriority);
}

void CameraChanger::SetRunCamera() {
    SwitchTo(runCamera.Get(), runCameraEaseTime);
}
void CameraChanger::SetFailCamera() {
    SwitchTo(failCamera.Get(), failCameraEaseTime);
}
void CameraChanger::SetBossOfficeCamera() {
    SwitchTo(bossOfficeCamera.Get(), bossOfficeCameraEaseTime);
}
void CameraChanger::SetJumpCamera() {
    SwitchTo(jumpCamera.Get(), jumpCameraEaseTime);
}

void CameraChanger::SetWinCamera() {
    isWinCamera = true;
    SwitchTo(winCamera.Get(), winCameraEaseTime);
}

void CameraChanger::SetAimingCamera(GameState newState, GameState lastState) {
    if (newState == GameState::BeforeShot && lastState == GameState::StartOfGame)
        SwitchTo(aimingCamera.Get(), aimingCameraEaseTime);
}

// The run camera both follows and watches the target; the others only look at it. Only jumpCamera
// may be unset here.
void CameraChanger::SetTarget(Tessel::Transform* camTarget) {
    runCamera->SetFollow(camTarget);
    runCamera->SetLookAt(camTarget);
    failCamera->SetLookAt(camTarget);
    if (jumpCamera) jumpCamera->SetLookAt(camTarget);
}

}  // namespace Game
