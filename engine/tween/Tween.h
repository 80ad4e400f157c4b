#pragma once
// Tweens: a value moved from where it is to an end value over a duration with an easing curve.
// The start value is read when the tween starts (after its delay). Tweens advance in the
// TweenSystem's Update by scaled frame time (unscaled on request), so a tween made before or during
// a frame's Update has moved by that frame's delta time at its end. A tween whose target object is
// destroyed stops without completing.
//
//   Tween::LocalMove(hand, {0, -1500, 0}, 1.0f).SetRelative().OnComplete([] { ... });
//   Tween::Scale(label, 1.1f, 0.1f).SetLoops(2, LoopType::Yoyo);  // there and back once
//
// A Tween is a small handle; copies name the same tween, and every call on a handle of a finished
// or killed tween does nothing. Main thread only.

#include <functional>
#include <memory>

#include "engine/Math.h"

namespace Tessel {

class GameObject;
class Graphic;
class Object;
class Transform;
class UIRect;

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The eased fraction of progress `t` in [0, 1] (0 at 0, 1 at 1; Back and Elastic overshoot between).
float Evaluate(Ease ease, float t);

enum class LoopType {
    Restart,  // each cycle starts again from the start value
    Yoyo,     // every other cycle runs backwards (ping-pong)
};

namespace detail {
struct TweenState;
}

class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);                                       // default Ease::OutQuad
    Tween& SetLoops(int cycles, LoopType type = LoopType::Restart);  // cycles in all; -1 forever
    Tween& SetDelay(float seconds);                                  // before the first cycle
    Tween& SetUnscaledTime(bool unscaled = true);                    // follow real time, not game time
    Tween& SetRelative(bool relative = true);  // the end value is an offset from the start
    // Ties the tween to an object: it stops when the object is destroyed, and Kill(object) ends it.
    // Tweens made on a transform or graphic are tied to it already.
    Tween& SetTarget(const Object& target);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);  // after the last cycle, not when killed

    bool IsActive() const;  // not yet completed or killed
    // Ends the tween; with `complete` it first jumps to its end value and calls OnComplete.
    void Kill(bool complete = false);

    // Transform tweens, tied to the transform.
    static Tween Move(Transform& transform, Vector3 to, float duration);
    static Tween LocalMove(Transform& transform, Vector3 to, float duration);
    // Along the shorter arc from the current rotation.
    static Tween Rotate(Transform& transform, Vector3 toEulerDegrees, float duration);
    static Tween LocalRotate(Transform& transform, Vector3 toEulerDegrees, float duration);
    static Tween Rotate(Transform& transform, Quaternion to, float duration);
    static Tween LocalRotate(Transform& transform, Quaternion to, float duration);
    static Tween Scale(Transform& transform, Vector3 to, float duration);
    static Tween Scale(Transform& transform, float to, float duration);
    // Shakes the local position (or local Euler angles) by up to `strength` per axis, `vibrato`
    // times per second, fading out, and ends where it started. `randomness` (0-180 degrees) turns
    // each new direction away from the opposite of the last one.
    static Tween ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90.0f);
    static Tween ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato = 10,
                               float randomness = 90.0f);
    // UI tweens, tied to the component.
    static Tween Fade(Graphic& graphic, float toAlpha, float duration);
    static Tween AnchorPos(UIRect& rect, Vector2 to, float duration);
    // Any float reached through a getter and a setter; tie it with SetTarget to stop with an object.
    static Tween To(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration);

    // Kills every tween tied to `target` and, when it is a game object, to its components; returns
    // how many.
    static int Kill(const Object& target, bool complete = false);
    static int KillAll(bool complete = false);

private:
    explicit Tween(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}
    friend class TweenSystem;
    std::shared_ptr<detail::TweenState> state_;
};

}  // namespace Tessel
