#pragma once
// The thrower as the player sees it: a person built from the renderer's shapes (head with hair and
// eyes, body in the level's outfit, arms and legs jointed at shoulders, elbows, hips and knees),
// holding the body to be thrown in both hands, and the animation states that the thrower's
// parameters drive:
//   Idle           the body held at the chest while the level opens
//   WindUp         the body swung back and forth above the head, at "slowThrowSpeed"
//   HardWindUp     on "harderThrow": a deeper swing with bent knees, at "strongThrowSpeed"
//   Throw          on "finishThrow": the arms snap over the head, where the body leaves the hands
//                  (the release pose holds for its first 0.05 s), then follow through
//   FailThrow      on "failThrow": arms dropped, head shaken
//   NotThrownFail  on "notThrownFail": overbalanced by the endless wind-up, falls on its back
//   Win            on "win" after a throw: arms up, jumping
// The figure faces +z from its feet.

#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/animation/Animator.h"

namespace Game {

struct Outfit {
    Tessel::Color top;       // the shirt of the first dress; the other dresses are variants of it
    Tessel::Color trousers;  // and the shoes' colour is a darker shade of it
    Tessel::Color skin{0.96f, 0.78f, 0.62f, 1};
    Tessel::Color hair{0.3f, 0.2f, 0.12f, 1};
};

struct ThrowerFigure {
    Tessel::GameObject* root = nullptr;  // at the feet
    Tessel::Animator* animator = nullptr;
    Tessel::GameObject* heldBag = nullptr;                 // in the hands
    std::vector<Tessel::Ref<Tessel::GameObject>> dresses;  // the first one is worn
};

// Builds the figure at `feet` into the scene being built, on the Character layer, with its
// animator's states and transitions. The held body has the thrown body's size and colour.
ThrowerFigure BuildThrowerFigure(Tessel::Vector3 feet, const Outfit& outfit, Tessel::Vector3 bagSize,
                                 Tessel::Color bagColor);

}  // namespace Game
