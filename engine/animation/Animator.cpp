#include "engine/animation/Animator.h"

#include "engine/Time.h"

namespace Tessel {

void Animator::Set(std::string_view name, AnimatorParameterKind kind, double value) {
    auto found = parameters_.find(name);
    if (found == parameters_.end())
        parameters_.emplace(std::string(name), Parameter{kind, value});
    else
        found->second = {kind, value};
    history_.push_back({std::string(name), kind, value, Time::frameCount(), Time::time()});
}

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
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(Get(name));
}
void Animator::SetTrigger(std::string_view name) {
    Set(name, AnimatorParameterKind::Trigger, 1.0);
    auto bound = triggerActions_.find(name);
    if (bound == triggerActions_.end() || !isActiveAndEnabled()) return;
    const auto action = bound->second;  // the action may rebind its own trigger
    action();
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

std::vector<AnimatorParameterChange> Animator::HistoryOf(std::string_view name) const {
    std::vector<AnimatorParameterChange> changes;
    for (const auto& change : history_)
        if (change.name == name) changes.push_back(change);
    return changes;
}

}  // namespace Tessel
