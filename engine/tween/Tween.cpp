/*
 * Animates a value by turning each request into a shared state that the TweenSystem advances. A
 * factory such as Move builds a begin function and starts the state; the setters then adjust that
 * state through the handle. On the first advance past the delay, begin reads the start value and
 * returns the apply function, which later frames call with an eased fraction. A tween ends through
 * Finish, which sets the final value and calls the callbacks, or by being made inactive without
 * them when it is killed or its target is gone.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/GameObject.h"
#include "engine/tween/TweenState.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIRect.h"

namespace Tessel {
namespace detail {

// Generation 0 marks a tween with no target, which counts as alive for good; otherwise the handle
// must still resolve to an object.
bool TweenState::TargetAlive() const {
    return target.generation == 0 || Object::Resolve(target) != nullptr;
}

// Runs begin once, however often it is called. The relative flag is read here, so changing it on a
// started tween has no effect.
void TweenState::Start() {
    if (!apply) apply = begin(relative);
}

// An even number of yoyo cycles ends back at the start: 2 cycles give 0, 3 give 1. An endless yoyo
// has no last cycle, so completing it by Kill goes to the end value.
float TweenState::EndFraction() const {
    return loopType == LoopType::Yoyo && cycles > 0 && cycles % 2 == 0 ? 0.0f : 1.0f;
}

// Needs apply to be set, so Start comes first. The tween becomes inactive before onComplete runs,
// so a callback that asks its handle sees a finished tween and a Kill from there does nothing.
void TweenState::Finish() {
    apply(Evaluate(ease, EndFraction()));
    if (onUpdate) onUpdate();
    active = false;
    if (onComplete) onComplete();
}

// Works out the position from the total elapsed time, so a long frame can skip whole cycles. With
// a delay of 0.2, a duration of 0.5 and 1.0 s elapsed, 0.8 s have been played, or 1.6 cycles:
// cycle 1 at 0.6, which a yoyo turns into 0.4.
bool TweenState::Advance(float dt) {
    if (!active) return false;
    // Comes before anything that calls begin or apply, since those reach the target through raw
    // pointers.
    if (!TargetAlive()) {
        active = false;
        return false;
    }
    elapsed += dt;
    if (elapsed < delay) return true;
    Start();
    const float played = elapsed - delay;
    // Ends at once whatever the number of cycles, endless included, and keeps zero out of the
    // divisions below.
    if (duration <= 0.0f) {
        Finish();
        return false;
    }
    // The tolerance keeps frame times that add up to the duration from ending a frame late.
    const float cyclesPlayed = played / duration + 1e-5f;
    const auto cycle = static_cast<long long>(std::floor(cyclesPlayed));
    // A negative count never gets here, so the tween runs until killed. A count of 0 finishes on
    // the first advance past the delay.
    if (cycles >= 0 && cycle >= cycles) {
        Finish();
        return false;
    }
    // The clamp is needed because the tolerance can enter a cycle slightly early: 0.999995 cycles
    // count as cycle 1, which leaves a fraction just below zero.
    const float local = Mathf::Clamp01(played / duration - static_cast<float>(cycle));
    const bool backwards = loopType == LoopType::Yoyo && cycle % 2 == 1;
    apply(Evaluate(ease, backwards ? 1.0f - local : local));
    if (onUpdate) onUpdate();
    return true;
}

// Completing needs a living target; without one the tween just stops, with no callbacks.
void TweenState::Kill(bool complete) {
    if (!active) return;
    if (!complete || !TargetAlive()) {
        active = false;
        return;
    }
    // A tween killed during its delay has no apply function yet, and calling an empty
    // std::function would throw.
    Start();
    Finish();
}

}  // namespace detail

namespace {
using detail::TweenState;

std::shared_ptr<TweenState> NewState(float duration, TweenState::Begin begin) {
    auto state = std::make_shared<TweenState>();
    state->duration = duration;
    state->begin = std::move(begin);
    return state;
}

// Stores the handle of the game object beside that of the component, so the tween can be found by
// either one.
Tween StartOn(Component& target, std::shared_ptr<TweenState> state) {
    state->target = target.Handle();
    state->targetObject = target.gameObject().Handle();
    return TweenSystem::Get().Start(std::move(state));
}

// A tween from the value `get` reads to `to` (or by `to`, relative), mixed by `mix`.
template <class T, class Get, class Set, class Mix>
TweenState::Begin Between(Get get, Set set, T to, Mix mix) {
    // The outer function runs once at the start and fixes both ends; the inner one mixes from
    // those fixed values each frame, so no error builds up. From 10 with a relative 5, the end is
    // 15 and a fraction of 0.5 sets 12.5.
    return [get, set, to, mix](bool relative) -> std::function<void(float)> {
        const T from = get();
        const T end = relative ? from + to : to;
        return [set, mix, from, end](float e) { set(mix(from, end, e)); };
    };
}

// Rotations need their own version because a relative one is composed by multiplication, not
// added, and is mixed by Slerp.
TweenState::Begin BetweenRotations(std::function<Quaternion()> get, std::function<void(Quaternion)> set,
                                   Quaternion to) {
    return [get, set, to](bool relative) -> std::function<void(float)> {
        const Quaternion from = get();
        const Quaternion end = relative ? from * to : to;
        return [set, from, end](float e) { set(Quaternion::Slerp(from, end, e)); };
    };
}

// These mixes are unclamped so that Back and Elastic easing can carry the value beyond its ends.
const auto kMixVector3 = [](Vector3 a, Vector3 b, float e) { return Vector3::LerpUnclamped(a, b, e); };
const auto kMixVector2 = [](Vector2 a, Vector2 b, float e) { return Vector2::LerpUnclamped(a, b, e); };
const auto kMixFloat = [](float a, float b, float e) { return Mathf::LerpUnclamped(a, b, e); };

// One generator with a fixed seed serves all shakes, so a run repeats the same sequence as long as
// shakes start in the same order. It has no lock.
std::mt19937& ShakeRandom() {
    static std::mt19937 random(20240601u);
    return random;
}

// The offsets a shake passes through: from zero, `segments` - 1 random points whose size fades
// out, back to zero. Each direction turns from the opposite of the last by up to `randomness`.
std::vector<Vector3> ShakePoints(Vector3 strength, int segments, float randomness) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto& random = ShakeRandom();
    std::vector<Vector3> points{Vector3::Zero()};
    Vector3 direction = Vector3{unit(random), unit(random), unit(random)}.Normalized();
    // A zero direction would stay zero through every turn and leave the shake without movement.
    if (direction == Vector3::Zero()) direction = Vector3::Up();
    for (int i = 1; i < segments; ++i) {
        const Vector3 axis{unit(random), unit(random), unit(random)};
        // Reverses the last direction, then turns it about a random axis; with a randomness of 0
        // the shake swings back and forth along one line.
        direction = Quaternion::AngleAxis(unit(random) * randomness, axis) * -direction;
        // For 5 segments the four inner points are scaled by 0.8, 0.6, 0.4 and 0.2.
        const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(segments);
        points.push_back(Vector3::Scale(direction, strength) * fade);
    }
    points.push_back(Vector3::Zero());
    return points;
}

// `displace` reads where the shake starts and returns what moves the transform by an offset from there.
using Displace = std::function<std::function<void(Vector3)>(Transform&)>;

Tween Shake(Transform& transform, float duration, Vector3 strength, int vibrato, float randomness,
            Displace displace) {
    // A vibrato of 10 over 0.5 s gives 5 segments. The minimum of 1 covers very short shakes and a
    // vibrato of zero; such a shake has just its two zero points and does not move.
    const int segments = std::max(1, static_cast<int>(std::lround(static_cast<float>(vibrato) * duration)));
    Transform* t = &transform;
    // The points and the origin are taken when the tween starts, after any delay. The relative
    // flag is ignored because a shake is measured from its origin anyway.
    auto begin = [=](bool) -> std::function<void(float)> {
        const auto points = ShakePoints(strength, segments, randomness);
        auto moveBy = displace(*t);
        return [=](float e) {
            // With 5 segments, 0.5 gives 2.5, halfway between points 2 and 3. The clamp keeps an
            // overshooting ease from indexing outside the points.
            const float along = Mathf::Clamp01(e) * static_cast<float>(segments);
            // At the very end along equals segments, so the index is held at the last segment and
            // its fraction becomes 1, which lands on the closing zero.
            const int i = std::min(static_cast<int>(along), segments - 1);
            moveBy(Vector3::LerpUnclamped(points[i], points[i + 1], along - static_cast<float>(i)));
        };
    };
    // Linear replaces the default easing so that the segments pass at an even pace; the caller can
    // still set another ease on the returned handle.
    return StartOn(transform, NewState(duration, begin)).SetEase(Ease::Linear);
}
}  // namespace

// Like the setters below, this skips an empty handle and returns the handle for chaining. Advance
// reads the ease each frame, so a change takes effect in a running tween.
Tween& Tween::SetEase(Ease ease) {
    if (state_) state_->ease = ease;
    return *this;
}
Tween& Tween::SetLoops(int cycles, LoopType type) {
    if (state_) {
        // All negative counts are stored as -1, meaning endless.
        state_->cycles = cycles < 0 ? -1 : cycles;
        state_->loopType = type;
    }
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (state_) state_->delay = seconds;
    return *this;
}
Tween& Tween::SetUnscaledTime(bool unscaled) {
    if (state_) state_->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    if (state_) state_->relative = relative;
    return *this;
}
// Changes which object the tween is tied to, not what it moves, since that was captured when it
// was made. For a target that is not a component, both handles are the same.
Tween& Tween::SetTarget(const Object& target) {
    if (state_) {
        state_->target = target.Handle();
        const auto* component = dynamic_cast<const Component*>(&target);
        state_->targetObject = component ? component->gameObject().Handle() : target.Handle();
    }
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (state_) state_->onUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (state_) state_->onComplete = std::move(callback);
    return *this;
}

bool Tween::IsActive() const {
    return state_ && state_->active;
}

void Tween::Kill(bool complete) {
    if (state_) state_->Kill(complete);
}

Tween Tween::Move(Transform& transform, Vector3 to, float duration) {
    Transform* t = &transform;
    return StartOn(transform,
                   NewState(duration, Between([t] { return t->position(); },
                                              [t](Vector3 v) { t->SetPosition(v); }, to, kMixVector3)));
}

Tween Tween::LocalMove(Transform& transform, Vector3 to, float duration) {
    Transform* t = &transform;
    return StartOn(transform,
                   NewState(duration, Between([t] { return t->localPosition(); },
                                              [t](Vector3 v) { t->SetLocalPosition(v); }, to, kMixVector3)));
}

Tween Tween::Rotate(Transform& transform, Quaternion to, float duration) {
    Transform* t = &transform;
    return StartOn(transform,
                   NewState(duration, BetweenRotations([t] { return t->rotation(); },
                                                       [t](Quaternion q) { t->SetRotation(q); }, to)));
}

Tween Tween::LocalRotate(Transform& transform, Quaternion to, float duration) {
    Transform* t = &transform;
    return StartOn(transform,
                   NewState(duration, BetweenRotations([t] { return t->localRotation(); },
                                                       [t](Quaternion q) { t->SetLocalRotation(q); }, to)));
}

// The angles become a quaternion at once, so whole turns are lost: 360 degrees about an axis is
// the same rotation as none.
Tween Tween::Rotate(Transform& transform, Vector3 toEulerDegrees, float duration) {
    return Rotate(transform, Quaternion::Euler(toEulerDegrees), duration);
}

Tween Tween::LocalRotate(Transform& transform, Vector3 toEulerDegrees, float duration) {
    return LocalRotate(transform, Quaternion::Euler(toEulerDegrees), duration);
}

Tween Tween::Scale(Transform& transform, Vector3 to, float duration) {
    Transform* t = &transform;
    return StartOn(transform,
                   NewState(duration, Between([t] { return t->localScale(); },
                                              [t](Vector3 v) { t->SetLocalScale(v); }, to, kMixVector3)));
}

Tween Tween::Scale(Transform& transform, float to, float duration) {
    return Scale(transform, Vector3::One() * to, duration);
}

Tween Tween::ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato,
                           float randomness) {
    return Shake(transform, duration, strength, vibrato, randomness, [](Transform& t) {
        // The origin is copied when the shake starts, and offsets are added to that copy, so the
        // closing zero offset restores it.
        return [&t, origin = t.localPosition()](Vector3 offset) { t.SetLocalPosition(origin + offset); };
    });
}

Tween Tween::ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato,
                           float randomness) {
    return Shake(transform, duration, strength, vibrato, randomness, [](Transform& t) {
        return [&t, origin = t.localRotation()](Vector3 offset) {
            // Takes the offset as Euler degrees and applies it on top of the original rotation,
            // not the current one, so turns do not pile up.
            t.SetLocalRotation(origin * Quaternion::Euler(offset));
        };
    });
}

Tween Tween::Fade(Graphic& graphic, float toAlpha, float duration) {
    Graphic* g = &graphic;
    return StartOn(graphic,
                   NewState(duration, Between([g] { return g->alpha(); }, [g](float a) { g->SetAlpha(a); },
                                              toAlpha, kMixFloat)));
}

Tween Tween::AnchorPos(UIRect& rect, Vector2 to, float duration) {
    UIRect* r = &rect;
    return StartOn(
        rect, NewState(duration, Between([r] { return r->anchoredPosition(); },
                                         [r](Vector2 p) { r->SetAnchoredPosition(p); }, to, kMixVector2)));
}

// Skips StartOn, so the tween has no target and counts as alive until it finishes or is killed,
// unless SetTarget ties it to an object.
Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    return TweenSystem::Get().Start(
        NewState(duration, Between(std::move(getter), std::move(setter), to, kMixFloat)));
}

int Tween::Kill(const Object& target, bool complete) {
    return TweenSystem::Get().Kill(&target, complete);
}
// A null target stands for all tweens.
int Tween::KillAll(bool complete) {
    return TweenSystem::Get().Kill(nullptr, complete);
}

}  // namespace Tessel
