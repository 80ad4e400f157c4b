#pragma once
// Runs the tweens of the running engine, once per frame in Update. Tweens made inside a tween
// callback start being advanced in the next frame. A frame costs one advance per running tween and
// allocates nothing of its own.

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/tween/Tween.h"

namespace Tessel {

class TweenSystem final : public EngineSystem {
public:
    // The running engine's system, added on first use. Add systems while setting the engine up:
    // adding one from inside another system's hook is not safe.
    static TweenSystem& Get();

    int activeCount() const { return static_cast<int>(tweens_.size()); }
    void Update() override;

    // Used by Tween.
    Tween Start(std::shared_ptr<detail::TweenState> state);
    int Kill(const Object* target, bool complete);  // null: all

private:
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
    bool advancing_ = false;  // inside Update's walk of tweens_
};

}  // namespace Tessel
