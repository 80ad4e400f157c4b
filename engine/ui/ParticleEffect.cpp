/*
 * Counts scaled time into the current play and ends or wraps it at the duration.
 */
#include "engine/ui/ParticleEffect.h"

#include <cmath>

#include "engine/Time.h"

namespace Tessel {

void ParticleEffect::Awake() {
    if (playOnAwake_) Play();
}

void ParticleEffect::Play() {
    playing_ = true;
    time_ = 0.0f;
    ++playCount_;
}

void ParticleEffect::Stop() {
    playing_ = false;
}

void ParticleEffect::Update() {
    if (!playing_) return;
    time_ += Time::deltaTime();
    if (time_ < duration_) return;
    // fmod keeps the overshoot (1.1 s of a 1 s loop becomes 0.1) but gives NaN for a zero
    // duration, hence the check.
    if (loop_ && duration_ > 0)
        time_ = std::fmod(time_, duration_);
    else
        Stop();
}

}  // namespace Tessel
