/*
 * Runs the thrower's timeline on a clock that starts with BeforeShot. Shoot turns the shot's force
 * into a release time and a strength; Update raises the wind-up speeds, schedules Throw when that
 * time passes, and later decides between win and loss once the body has come to rest. Without a
 * release by strongThrowTime the figure falls over instead.
 */
#include "game/ThrowingController.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Time.h"
#include "game/CameraChanger.h"
#include "game/DistanceController.h"
#include "game/EndScreenController.h"
#include "game/StateManager.h"

namespace Game {

void ThrowingController::Awake() {
    startTime = Tessel::Time::time();
    // The listener holds a Ref and tests it, so an event raised after this controller is gone does
    // nothing.
    StateManager::Instance()->OnGameStateChange.AddListener(
        [self = Tessel::Ref<ThrowingController>(this)](GameState now, GameState last) {
            if (self) self->SetStartTime(now, last);
        });
    bag->gameObject().SetActive(false);
}

void ThrowingController::SetStartTime(GameState newState, GameState lastState) {
    if (newState == GameState::BeforeShot && lastState == GameState::StartOfGame)
        startTime = Tessel::Time::time();
}

void ThrowingController::Shoot(float force) {
    shotQuality = force;
    if (force > 0) {
        // Force 1 gives strongThrowTime and full strength, a force near 0 gives 2 s and half
        // strength. With a strongThrowTime of 10, force 0.5 releases at 6 s with 0.75.
        finishTime = (strongThrowTime - 2) * force + 2;
        throwForce = 0.5f * force + 0.5f;
        return;
    }
    playerAnimator->SetBool("failThrow", true);
    EndScreenController::Instance()->FinishWithDelay(false, 2);
}

void ThrowingController::Throw() {
    bag->transform().SetPosition(animatedBag->transform().position());
    animatedBag->SetActive(false);
    bag->gameObject().SetActive(true);
    bag->AddForce(throwingDirection->forward() * strength * throwForce, Tessel::ForceMode::VelocityChange);
    bag->AddTorque({0.1f, -0.25f, 0.1f}, Tessel::ForceMode::Impulse);
    CameraChanger::Instance()->SetRunCamera();
    isFlying = true;
    DistanceController::Instance()->StarCountingDistance();
    StateManager::Instance()->SetActualGameState(GameState::AfterShot);
}

void ThrowingController::Update() {
    if (Tessel::Input::GetKeyDown(Tessel::KeyCode::R)) EndScreenController::RestartActiveScene();

    StateManager& state = *StateManager::Instance();
    if (state.ActualGameState() != GameState::BeforeShot && state.ActualGameState() != GameState::AfterShot)
        return;

    // Compares a squared speed: 0.001 means about 0.03 units per second. wasFinished lets the
    // result be decided once.
    if (isFlying && !wasFinished && bag->velocity().SqrMagnitude() <= 0.001f) {
        wasFinished = true;
        const bool beyondTheLine = DistanceController::Instance()->distance > 0;
        if (beyondTheLine)
            for (const auto& effect : winThrowFX)
                if (effect) effect->Play();
        EndScreenController::Instance()->FinishWithDelay(beyondTheLine, 2);
        playerAnimator->SetBool(beyondTheLine ? "win" : "failThrow", true);
        CameraChanger::Instance()->SetFailCamera();
    }

    if (wasThrown) return;
    const float t = static_cast<float>(Tessel::Time::time() - startTime);

    // Must come before the overrun test below: a full-force shot has finishTime equal to
    // strongThrowTime, so both can pass in one frame, and wasThrown then keeps the thrower from
    // falling.
    if (t > finishTime) {
        playerAnimator->SetBool("finishThrow", true);
        Invoke([this] { Throw(); }, releaseDelay);
        wasThrown = true;
    }

    if (t < slowThrowTime)
        playerAnimator->SetFloat("slowThrowSpeed",
                                 Tessel::Mathf::Lerp(slowThrowSpeedMin, slowThrowSpeedMax, t / 2));
    else if (t < strongThrowTime)
        playerAnimator->SetFloat("strongThrowSpeed",
                                 Tessel::Mathf::Lerp(strongThrowSpeedMin, strongThrowSpeedMax, t / 5));

    // lastAccelerationTime is the previous frame's t, so each branch fires only in the frame that
    // crosses its limit.
    if (t > slowThrowTime && lastAccelerationTime <= slowThrowTime) {
        playerAnimator->SetBool("harderThrow", true);
    } else if (t > strongThrowTime && lastAccelerationTime <= strongThrowTime && !wasThrown) {
        playerAnimator->SetBool("notThrownFail", true);
        EndScreenController::Instance()->FinishWithDelay(false, 2);
        CameraChanger::Instance()->SetFailCamera();
        state.SetActualGameState(GameState::Scores);
    }
    lastAccelerationTime = t;
}

void ThrowingController::ChooseDress() {
    // A store without the key shows dress 0.
    const int current = Tessel::Store().GetInt("CurrentDress", 0);
    for (int i = 0; i < static_cast<int>(dresses.size()); ++i)
        if (dresses[i]) dresses[i]->SetActive(i == current);
}

}  // namespace Game
