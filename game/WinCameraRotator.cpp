/*
 * Advances the orbit angle by speed times frame time while playing; without an orbital follow on
 * the same object, Update does nothing.
 */
#include "game/WinCameraRotator.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace Game {

void WinCameraRotator::Awake() {
    virtualCamera = GetComponent<Tessel::VirtualCamera>();
    orbitalFollow = GetComponent<Tessel::OrbitalFollow>();
}

void WinCameraRotator::Update() {
    if (!playing || !orbitalFollow) return;
    orbitalFollow->SetHorizontalAxisValue(
        std::fmod(orbitalFollow->horizontalAxisValue() + speed * Tessel::Time::deltaTime(), 360.0f));
}

}  // namespace Game
