#pragma once
// The thrower's timed wind-up. The gauge's quality sets when the body is released (2 + 3 × quality
// seconds into the wind-up) and how fast (strength × (0.5 + 0.5 × quality)); the thrower then
// decides the level's end: a win once the body rests beyond the zero line, a fail on a bad aim, when
// nothing was thrown within strongThrowTime, or once the body rests short of the line (then
// "failThrow" is set too, and the fail screen follows 2 s later, as after a bad aim). R restarts
// the level.

#include <limits>
#include <optional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/ParticleEffect.h"
#include "game/GameState.h"
#include "game/Singleton.h"

namespace Game {

class ThrowingController : public Singleton<ThrowingController> {
public:
    static constexpr float slowThrowTime = 2;    // end of the slow wind-up
    static constexpr float strongThrowTime = 5;  // end of the strong wind-up; latest release
    static constexpr float slowThrowSpeedMin = 0.5f, slowThrowSpeedMax = 1.25f;
    static constexpr float strongThrowSpeedMin = 0.5f, strongThrowSpeedMax = 1.5f;
    static constexpr float releaseDelay = 0.03f;  // from the release trigger to the body leaving the hand

    // Editor-set.
    Tessel::Ref<Tessel::Animator> playerAnimator;
    Tessel::Ref<Tessel::Rigidbody> bag;                // the thrown body; inactive until the release
    Tessel::Ref<Tessel::GameObject> animatedBag;       // the body as held during the wind-up
    Tessel::Ref<Tessel::Transform> throwingDirection;  // its forward axis is the launch direction
    float strength = 0;                                // launch speed of a full-force throw
    std::vector<Tessel::Ref<Tessel::ParticleEffect>> winThrowFX;
    std::vector<Tessel::Ref<Tessel::GameObject>> dresses;

    void Awake() override;
    void Update() override;

    // Restarts the wind-up clock when aiming begins (StartOfGame → BeforeShot).
    void SetStartTime(GameState newState, GameState lastState);
    // The gauge's quality: positive schedules the release, otherwise the shot fails.
    void Shoot(float force);
    void Throw();
    // Shows the outfit stored under "CurrentDress" (default 0) and hides the others.
    void ChooseDress();

    float FinishTime() const { return finishTime; }
    // The quality the gauge shot with; empty until a shot.
    std::optional<float> ShotQuality() const { return shotQuality; }
    float ThrowForce() const { return throwForce; }
    bool WasThrown() const { return wasThrown; }
    bool IsFlying() const { return isFlying; }

private:
    double startTime = 0;
    float lastAccelerationTime = 0;
    float finishTime = std::numeric_limits<float>::max();
    bool wasThrown = false;
    bool isFlying = false;
    bool wasFinished = false;
    float throwForce = 0;
    std::optional<float> shotQuality;
};

}  // namespace Game
