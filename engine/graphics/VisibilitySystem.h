#pragma once
// Tracks which shape renderers the enabled cameras see and sends OnBecameVisible /
// OnBecameInvisible to their objects when that changes. Runs in Render. A renderer that is disabled
// while visible becomes invisible at once.
//
// Only renderers whose object has a component that overrides one of the two hooks are tested each
// frame (the "watched" ones; most renderers have no listener). The others are tested when their
// isVisible() is asked, against the cameras as they stood at the last Render, so a pass costs
// nothing for them.

#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/graphics/Camera.h"

namespace Tessel {

class ShapeRenderer;

class VisibilitySystem final : public EngineSystem {
public:
    // The running engine's system, added on first use. Add systems while setting the engine up:
    // adding one from inside another system's hook is not safe.
    static VisibilitySystem& Get();

    void Render() override;
    // Marks a renderer unseen, telling its object when it was seen.
    static void Forget(ShapeRenderer& renderer);

    // Whether some camera enabled at the last Render saw the renderer's bounds as they are now;
    // false for a renderer enabled since (it was not in that pass). Costs one sphere test a camera.
    bool SeenAtLastRender(const ShapeRenderer& renderer) const;

    struct CameraView {
        std::uint32_t cullingMask;
        Camera::Frustum frustum;
    };

private:
    friend class ShapeRenderer;
    // Lists the watched renderers again, in the order of ShapeRenderer::All().
    void ListWatched();

    // Kept from frame to frame, so that a frame allocates nothing once they have grown.
    std::vector<CameraView> views_;  // those of the last Render
    std::uint64_t renders_ = 0;      // Render passes begun
    struct Listed {
        ShapeRenderer* renderer;
        Ref<ShapeRenderer> ref;  // to tell whether it is still there
    };
    std::vector<ShapeRenderer*> watched_;
    std::uint32_t watchedForRenderers_ = 0;  // ShapeRenderer::enabledChanges() when listed
    std::uint32_t watchedForWatchers_ = 0;   // Component::visibilityWatchersAttached() when listed
    bool watchedKnown_ = false;
    std::vector<Listed> pass_;
};

}  // namespace Tessel
