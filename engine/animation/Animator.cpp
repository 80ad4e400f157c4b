/*
 * Runs a state machine that picks which clip poses its targets. Setters store every parameter as a
 * double and log each write; Update tests transitions against those values, switches state through
 * Play, then samples the current state's clip and advances its time. States must be added before
 * the transitions that name them, because names are checked on adding. A trigger can also run a
 * bound action at once, without waiting for Update.
 */
#include "engine/animation/Animator.h"

#include <stdexcept>

#include "engine/Time.h"

namespace Tessel {

// A write replaces the kind as well as the value, and is logged even when nothing changes.
void Animator::Set(std::string_view name, AnimatorParameterKind kind, double value) {
    auto found = parameters_.find(name);
    if (found == parameters_.end())
        parameters_.emplace(std::string(name), Parameter{kind, value});
    else
        found->second = {kind, value};
    history_.push_back({std::string(name), kind, value, Time::frameCount(), Time::time()});
}

// A parameter that was never set reads as 0, and the stored kind is not checked.
double Animator::Get(std::string_view name) const {
    auto found = parameters_.find(name);
    return found == parameters_.end() ? 0.0 : found->second.value;
}

void Animator::SetBool(std::string_view name, bool value) {
    Set(name, AnimatorParameterKind::Bool, value ? 1.0 : 0.0);
}
bool Animator::GetBool(std::string_view name) const {
    return Get(name) != 0.0;
}
void Animator::SetFloat(std::string_view name, float value) {
    Set(name, AnimatorParameterKind::Float, value);
}
float Animator::GetFloat(std::string_view name) const {
    return static_cast<float>(Get(name));
}
void Animator::SetInteger(std::string_view name, int value) {
    Set(name, AnimatorParameterKind::Int, value);
}
// The fraction is cut off: a stored 2.9 reads as 2.
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(Get(name));
}
void Animator::SetTrigger(std::string_view name) {
    Set(name, AnimatorParameterKind::Trigger, 1.0);
    auto bound = triggerActions_.find(name);
    // Without a bound action, or while inactive, the trigger stays set until a transition uses it
    // or it is reset.
    if (bound == triggerActions_.end() || !isActiveAndEnabled()) return;
    const auto action = bound->second;  // the action may rebind its own trigger
    action();
    // Reset after the action, so the action itself still sees the trigger set. The history gets
    // both writes.
    ResetTrigger(name);
}
void Animator::OnTrigger(std::string_view name, std::function<void()> action) {
    triggerActions_.insert_or_assign(std::string(name), std::move(action));
}
void Animator::ResetTrigger(std::string_view name) {
    Set(name, AnimatorParameterKind::Trigger, 0.0);
}
bool Animator::GetTrigger(std::string_view name) const {
    return Get(name) != 0.0;
}

void Animator::AddState(AnimatorState state) {
    for (const auto& existing : states_)
        if (existing.name == state.name)
            throw std::invalid_argument("animator state \"" + state.name + "\" is added twice");
    states_.push_back(std::move(state));
}

std::size_t Animator::StateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return i;
    throw std::invalid_argument("animator has no state \"" + std::string(name) + "\"");
}

void Animator::AddTransition(AnimatorTransition transition) {
    // Called only for its exception on an unknown name. An empty source stands for any state.
    if (!transition.from.empty()) StateIndex(transition.from);
    StateIndex(transition.to);
    transitions_.push_back(std::move(transition));
}

const std::string& Animator::currentState() const {
    static const std::string none;
    return states_.empty() ? none : states_[current_].name;
}

void Animator::Play(std::string_view state, float blend) {
    // An unknown name throws before anything changes. Playing the current state again restarts it
    // from 0.
    current_ = StateIndex(state);
    stateTime_ = 0;
    blendLeft_ = blend;
}

bool Animator::Holds(const AnimatorCondition& condition) const {
    const double value = Get(condition.parameter);
    switch (condition.mode) {
        case AnimatorCondition::Mode::IsTrue:
            return value != 0.0;
        case AnimatorCondition::Mode::Greater:
            // Both comparisons are strict: a value of 5 is neither greater nor less than a
            // threshold of 5.
            return value > condition.threshold;
        case AnimatorCondition::Mode::Less:
            return value < condition.threshold;
    }
    return false;
}

void Animator::Update() {
    if (states_.empty()) return;
    // Transitions are tried in the order they were added, and the first that holds wins, so at
    // most one is taken per frame.
    for (const AnimatorTransition& transition : transitions_) {
        // A transition from any state is skipped while its target is current; otherwise it would
        // restart that state each frame its conditions held.
        const bool fromHere = transition.from.empty() ? states_[current_].name != transition.to
                                                      : states_[current_].name == transition.from;
        if (!fromHere) continue;
        bool holds = true;
        for (const auto& condition : transition.conditions) holds = holds && Holds(condition);
        if (!holds) continue;
        // Triggers are used up only once every condition holds, so one that is set early waits for
        // the others.
        for (const auto& condition : transition.conditions) {
            auto found = parameters_.find(condition.parameter);
            if (found != parameters_.end() && found->second.kind == AnimatorParameterKind::Trigger)
                ResetTrigger(condition.parameter);
        }
        Play(transition.to, transition.blend);
        break;
    }

    const AnimatorState& state = states_[current_];
    // Without a clip, neither the state's time nor the blend advances.
    if (!state.clip) return;
    const float dt = Time::deltaTime();
    // A named speed parameter that was never set reads as 0 and holds the state at its current
    // time.
    const float rate =
        state.speed * speed_ * (state.speedParameter.empty() ? 1.0f : GetFloat(state.speedParameter));
    // Sampled at the state's time before it advances, so that a state's first frame shows its first pose.
    if (blendLeft_ > 0) {
        // Each frame closes the remaining gap by its share of the blend time left: linear in time,
        // and exactly the new pose when the blend ends, without keeping the pose it started from.
        const float weight = dt >= blendLeft_ ? 1.0f : dt / blendLeft_;
        // A blend of 0.4 s at 0.1 s per frame uses weights of about 1/4, 1/3, 1/2 and 1. It counts
        // down in dt, not rate, so the state's speed does not change its length.
        blendLeft_ = std::max(0.0f, blendLeft_ - dt);
        state.clip->Sample(stateTime_, weight);
    } else {
        state.clip->Sample(stateTime_);
    }
    stateTime_ += dt * rate;
}

// Returns copies in the order of the writes, and an empty list for a name never written.
std::vector<AnimatorParameterChange> Animator::HistoryOf(std::string_view name) const {
    std::vector<AnimatorParameterChange> changes;
    for (const auto& change : history_)
        if (change.name == name) changes.push_back(change);
    return changes;
}

}  // namespace Tessel
