#pragma once
// An animation controller: named parameters (bools, floats, ints and triggers) that game code sets
// and reads, and a state machine that plays clips from them. A parameter comes into being on its
// first set; reading one never set gives false / 0. Every set is recorded in history() with the
// frame and game time, for tests and for the window to show.
//
// States play a clip (AnimationClip) at a speed, optionally multiplied by a float parameter. The
// first state added is the one the animator starts in. Transitions lead from one state (or from any
// state) to another once all their conditions on parameters hold; they are tested each frame in the
// order added, before the clip advances, and a true trigger that starts a transition is consumed.
// A transition cross-fades into the new state's pose over its blend time. The state machine runs
// in Update on scaled game time. A scene may also bind an action to a trigger (OnTrigger) that plays
// what the trigger stands for.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/animation/AnimationClip.h"

namespace Tessel {

enum class AnimatorParameterKind { Bool, Float, Int, Trigger };

struct AnimatorCondition {
    enum class Mode { IsTrue, Greater, Less };
    std::string parameter;
    Mode mode = Mode::IsTrue;  // IsTrue: a bool or trigger set, a number not 0
    float threshold = 0;       // for Greater and Less
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // none: the pose stays as it is
    float speed = 1;
    std::string speedParameter;  // a float parameter multiplying speed; empty: none
};

struct AnimatorTransition {
    std::string from;  // empty: from any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float blend = 0.15f;  // seconds of cross-fade; 0 jumps to the new pose at once
};

struct AnimatorParameterChange {
    std::string name;
    AnimatorParameterKind kind;
    double value;  // bools and triggers as 1 (set) or 0 (cleared); ints exactly
    std::int64_t frame;
    double time;
};

class Animator final : public Component {
public:
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    // An unbound trigger stays set until ResetTrigger (a state machine would consume it). A bound
    // one runs its action at once, while the animator is active and enabled, and is consumed: reset
    // right after, as history() shows.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;

    // Binds `action` to the trigger `name`, replacing an earlier binding.
    void OnTrigger(std::string_view name, std::function<void()> action);

    // Playback speed of the controller.
    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }

    // The state machine. States are named uniquely and transitions name existing states
    // (std::invalid_argument naming the state otherwise).
    void AddState(AnimatorState state);
    void AddTransition(AnimatorTransition transition);
    // The state playing now (empty without states) and its clip time in seconds.
    const std::string& currentState() const;
    float stateTime() const { return stateTime_; }
    // Changes state now, as a transition with `blend` would.
    void Play(std::string_view state, float blend = 0);

    void Update() override;

    const std::vector<AnimatorParameterChange>& history() const { return history_; }
    // The changes of one parameter, oldest first.
    std::vector<AnimatorParameterChange> HistoryOf(std::string_view name) const;

private:
    struct Parameter {
        AnimatorParameterKind kind;
        double value;
    };
    void Set(std::string_view name, AnimatorParameterKind kind, double value);
    double Get(std::string_view name) const;

    std::map<std::string, Parameter, std::less<>> parameters_;
    std::vector<AnimatorParameterChange> history_;
    bool Holds(const AnimatorCondition& condition) const;
    std::size_t StateIndex(std::string_view name) const;

    std::map<std::string, std::function<void()>, std::less<>> triggerActions_;
    float speed_ = 1.0f;

    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    std::size_t current_ = 0;
    float stateTime_ = 0;
    float blendLeft_ = 0;  // seconds of cross-fade still to run
};

}  // namespace Tessel
