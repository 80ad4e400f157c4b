#pragma once
// Tracks which shape renderers the enabled cameras see and sends OnBecameVisible /
// OnBecameInvisible to their objects when that changes. Runs in Render. A renderer that is disabled
// while visible becomes invisible at once.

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

    struct CameraView {
        const Camera* camera;
        Camera::Frustum frustum;
    };

private:
    // Kept from frame to frame, so that a frame allocates nothing once they have grown.
    std::vector<CameraView> views_;
    struct Listed {
        ShapeRenderer* renderer;
        Ref<ShapeRenderer> ref;  // to tell whether it is still there
    };
    std::vector<Listed> renderers_;
};

}  // namespace Tessel
