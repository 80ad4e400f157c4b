#pragma once
// The state of one tween, shared by its handles and the TweenSystem.

#include <functional>

#include "engine/Object.h"
#include "engine/tween/Tween.h"

namespace Tessel::detail {

struct TweenState {
    // Reads the start value (with `relative`, the end is an offset from it) and returns what sets
    // the value for an eased fraction.
    using Begin = std::function<std::function<void(float)>(bool relative)>;

    Begin begin;
    std::function<void(float)> apply;  // once started
    ObjectHandle target;               // generation 0: none
    ObjectHandle targetObject;         // the game object of a component target
    float duration = 0.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    int cycles = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool relative = false;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    float elapsed = 0.0f;  // delay included
    bool active = true;

    // Advances by dt seconds; false once the tween is over.
    bool Advance(float dt);
    void Kill(bool complete);

private:
    bool TargetAlive() const;
    void Start();
    float EndFraction() const;  // where the last cycle leaves the value (0 after an even yoyo)
    void Finish();
};

}  // namespace Tessel::detail
