#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/tween/TweenState.h"

namespace Tessel {

TweenSystem& TweenSystem::Get() {
    Engine& engine = *Engine::Current();
    if (auto* system = engine.GetSystem<TweenSystem>()) return *system;
    return engine.AddSystem<TweenSystem>();
}

Tween TweenSystem::Start(std::shared_ptr<detail::TweenState> state) {
    tweens_.push_back(state);
    return Tween(std::move(state));
}

void TweenSystem::Update() {
    // Callbacks may start tweens (appended: they wait for the next frame) or kill them (marked
    // inactive: the list is only pruned after the walk), so the walk by index sees each tween that
    // was running when it began exactly once, without copying the list.
    const std::size_t running = tweens_.size();
    advancing_ = true;
    for (std::size_t i = 0; i < running; ++i) {
        detail::TweenState& tween = *tweens_[i];  // the list keeps it alive while it may grow
        tween.Advance(tween.unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
    advancing_ = false;
    std::erase_if(tweens_, [](const auto& tween) { return !tween->active; });
}

int TweenSystem::Kill(const Object* target, bool complete) {
    int killed = 0;
    const auto running = tweens_;
    for (const auto& tween : running) {
        if (!tween->active) continue;
        if (target && tween->target != target->Handle() && tween->targetObject != target->Handle()) continue;
        tween->Kill(complete);
        ++killed;
    }
    if (!advancing_) std::erase_if(tweens_, [](const auto& tween) { return !tween->active; });
    return killed;
}

}  // namespace Tessel
