#pragma once
// Spins its object about its own axes while some camera sees it. The per-frame update is switched
// on by visibility; `isPlaying` (Play/Stop) decides whether it turns.

#include "engine/Component.h"
#include "engine/Math.h"

namespace Game {

class RotateMe : public Tessel::Component {
public:
    // Editor-set.
    Tessel::Vector3 rotateVector{0, 0, -150};  // Euler degrees per second
    bool playAtStart = true;

    void Awake() override;
    void Update() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    void Play() { isPlaying = true; }
    void Stop() { isPlaying = false; }
    bool IsPlaying() const { return isPlaying; }

private:
    bool isPlaying = false;
};

}  // namespace Game
