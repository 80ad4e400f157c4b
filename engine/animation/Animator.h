#pragma once
// An animation controller's named parameters: bools, floats, ints and triggers that game code sets
// and reads. A parameter comes into being on its first set; reading one never set gives false / 0.
// Every set is recorded in history() with the frame and game time, for tests and for the window to
// show. In place of clips, a scene may bind an action to a trigger (OnTrigger) that plays what the
// trigger stands for.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace Tessel {

enum class AnimatorParameterKind { Bool, Float, Int, Trigger };

struct AnimatorParameterChange {
    std::string name;
    AnimatorParameterKind kind;
    double value;  // bools and triggers as 1 (set) or 0 (cleared); ints exactly
    std::int64_t frame;
    double time;
};

class Animator final : public Component {
public:
    Animator() : Component(false) {}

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
    std::map<std::string, std::function<void()>, std::less<>> triggerActions_;
    float speed_ = 1.0f;
};

}  // namespace Tessel
