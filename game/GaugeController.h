#pragma once
// The aim gauge: a needle swinging over a half-dial during BeforeShot. A press stops it; the needle's
// angle becomes the throw quality (1 upright, 0 at ±redZoneAngle, about −0.409 at either end), which
// goes to the thrower. It slides in 1.5 s after the level starts and out as the level ends.
//
// A press counts only while the gauge is fully on screen, so the player always sees the needle
// they stop: a press (or hold) begun earlier is ignored. A press on a UI button belongs to the
// button. A tap pressed and released within one frame counts like a hold.

#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/ui/UIRect.h"
#include "game/Singleton.h"

namespace Game {

class StrengthUIController;

class GaugeController : public Singleton<GaugeController> {
public:
    static constexpr float redZoneAngle = 61.75f;  // half-width of the zone that gives a positive result
    static constexpr float borderAngle = 87.0f;    // needle angle at either end of the swing
    static constexpr float speed = 4.0f;           // swing units per second; one end to the other in 0.5 s

    // Editor-set.
    Tessel::Ref<Tessel::Transform> arrow;  // the needle; its local z rotation shows the swing
    Tessel::Ref<StrengthUIController> strengthUI;

    void Awake() override;
    void Update() override;

    // The needle's position after one swing step of `deltaTime` from `progress` going `direction`,
    // turning at either end; the direction it then goes is written back.
    static float SwingStep(float progress, int& direction, float deltaTime);
    // The throw quality of a needle at `progress`.
    static float QualityAt(float progress);
    // How much the quality changes over one swing step of `deltaTime` (away from the upright).
    static float QualityStep(float deltaTime);

    // Whether a press now stops the needle: on screen, aiming, not yet shot.
    bool AcceptsPress() const;
    void Shoot();
    // The throw quality from the needle's current angle. The needle stops because wasShot is set,
    // not because of this call.
    float GetResultAndStopArrowMovement() const;
    void Hide();  // slides the gauge out of view at once, as the end screen comes up

    float Progress() const { return progress; }
    int Direction() const { return direction; }
    bool WasShot() const { return wasShot; }

private:
    Tessel::Routine Show();
    Tessel::Routine SlideOut();
    float HiddenY() const;

    float progress = 0;  // in [−1, 1]; the needle's angle is −progress × borderAngle
    int direction = 1;
    Tessel::Ref<Tessel::UIRect> rectTrans;
    bool wasShot = false;
    bool shown = false;  // slid fully into view
};

}  // namespace Game
