#pragma once
// Chooses the live virtual camera for each moment of the level: every switch sets the brain's
// default blend (ease-in-out, that camera's ease time) and gives the camera a priority one above the
// last, so the latest switch is always live. Also ends the intro: aimingStartCameraTime after the
// first StartOfGame frame it moves the level to BeforeShot.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/cameras/VirtualCamera.h"
#include "engine/graphics/Camera.h"
#include "game/GameState.h"
#include "game/Singleton.h"

namespace Game {

class CameraChanger : public Singleton<CameraChanger> {
public:
    // Editor-set. The camera carries the CameraBrain that blends between the virtual cameras.
    Tessel::Ref<Tessel::Camera> camera;
    Tessel::Ref<Tessel::VirtualCamera> aimingStartCamera;  // live first by its own priority (at most 100)
    Tessel::Ref<Tessel::VirtualCamera> aimingCamera, runCamera, winCamera, bossOfficeCamera, jumpCamera,
        failCamera;
    float aimingCameraEaseTime = 2;
    float runCameraEaseTime = 3;
    float winCameraEaseTime = 3;
    float bossOfficeCameraEaseTime = 3;
    float jumpCameraEaseTime = 1;
    float failCameraEaseTime = 1;
    float aimingStartCameraTime = 0.5f;
    Tessel::Ref<Tessel::GameObject> rigidbodyBoss, animatedBoss;  // optional
    Tessel::Ref<Tessel::GameObject> officeCeiling;                // optional

    static constexpr float bossSwapDelay = 3;
    static constexpr int startPriority = 100;

    void Awake() override;
    void Update() override;

    void SetRunCamera();
    void SetFailCamera();
    void SetWinCamera();
    void SetBossOfficeCamera();
    void SetJumpCamera();
    // Switches to the aiming camera only on StartOfGame → BeforeShot.
    void SetAimingCamera(GameState newState, GameState lastState);
    void SetTarget(Tessel::Transform* camTarget);

    bool IsWinCamera() const { return isWinCamera; }
    int CurrentPriority() const { return currentPriority; }

private:
    void SwitchTo(Tessel::VirtualCamera* target, float easeTime);
    void StartAiming();

    int currentPriority = startPriority;
    bool isWinCamera = false;
    bool introScheduled = false;
};

}  // namespace Game
