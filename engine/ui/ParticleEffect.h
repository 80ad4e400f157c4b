#pragma once
// A particle effect stand-in: it plays for `duration` seconds of scaled game time and then stops by
// itself, unless it loops. It draws nothing; the window may show it as a marker.

#include "engine/Component.h"

namespace Tessel {

class ParticleEffect final : public Component {
public:
    explicit ParticleEffect(float duration = 1.0f, bool loop = false) : duration_(duration), loop_(loop) {}

    float duration() const { return duration_; }
    void SetDuration(float seconds) { duration_ = seconds; }
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool playOnAwake() const { return playOnAwake_; }  // off by default
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    // Starts again from the beginning.
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }  // seconds into the current play
    int playCount() const { return playCount_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override { Stop(); }

private:
    float duration_;
    bool loop_;
    bool playOnAwake_ = false;
    bool playing_ = false;
    float time_ = 0.0f;
    int playCount_ = 0;
};

}  // namespace Tessel
