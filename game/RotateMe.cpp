/*
 * Turns the object by rotateVector scaled by frame time, with the visibility callbacks enabling
 * and disabling the component around Update.
 */
#include "game/RotateMe.h"

#include "engine/Time.h"
#include "engine/Transform.h"

namespace Game {

void RotateMe::Awake() {
    SetEnabled(false);
}

void RotateMe::OnBecameVisible() {
    SetEnabled(true);
    // With playAtStart set, coming back into view resumes the spin even after Stop.
    if (playAtStart) isPlaying = true;
}

void RotateMe::OnBecameInvisible() {
    SetEnabled(false);
}

void RotateMe::Update() {
    if (isPlaying) transform().Rotate(rotateVector * Tessel::Time::deltaTime());
}

}  // namespace Game
