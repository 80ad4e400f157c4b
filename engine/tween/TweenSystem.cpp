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
    // Callbacks may start or kill tweens: walk a snapshot.
    const auto running = tweens_;
    for (const auto& tween : running)
        tween->Advance(tween->unscaled ? Time::unscaledDeltaTime() : Time::deltaTime());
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
    std::erase_if(tweens_, [](const auto& tween) { return !tween->active; });
    return killed;
}

}  // namespace Tessel
