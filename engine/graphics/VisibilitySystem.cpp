#include "engine/graphics/VisibilitySystem.h"

#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/ShapeRenderer.h"

namespace Tessel {
namespace {
void Tell(GameObject& object, bool visible) {
    std::vector<Ref<Component>> components;
    for (const auto& c : object.Components()) components.emplace_back(c.get());
    for (const Ref<Component>& c : components) {
        if (!c) continue;
        if (visible)
            c->OnBecameVisible();
        else
            c->OnBecameInvisible();
    }
}

using CameraView = VisibilitySystem::CameraView;

bool SeenByAny(const std::vector<CameraView>& views, const ShapeRenderer& renderer) {
    const int layer = renderer.gameObject().layer();
    bool bounded = false;
    Vector3 center;
    float radius = 0;
    for (const CameraView& view : views) {
        if (!view.camera->SeesLayer(layer)) continue;
        if (!bounded) center = renderer.boundsCenter(), radius = renderer.boundsRadius(), bounded = true;
        if (view.frustum.ContainsSphere(center, radius)) return true;
    }
    return false;
}
}  // namespace

VisibilitySystem& VisibilitySystem::Get() {
    Engine& engine = *Engine::Current();
    if (auto* system = engine.GetSystem<VisibilitySystem>()) return *system;
    return engine.AddSystem<VisibilitySystem>();
}

void VisibilitySystem::Render() {
    // Each camera's view volume once a frame, not once a renderer.
    views_.clear();
    for (const Camera* camera : Camera::allCameras()) views_.push_back({camera, camera->frustum()});
    // Callbacks may enable, disable or destroy renderers, so walk a snapshot. Until the first
    // callback of the pass, every renderer in it is alive, enabled and active, as All() holds only
    // those: only later ones are looked up again.
    renderers_.clear();
    for (ShapeRenderer* renderer : ShapeRenderer::All()) renderers_.push_back({renderer, renderer});
    bool told = false;
    for (const Listed& listed : renderers_) {
        ShapeRenderer* renderer = told ? listed.ref.Get() : listed.renderer;
        if (told && (!renderer || !renderer->isActiveAndEnabled())) continue;
        const bool seen = SeenByAny(views_, *renderer);
        if (seen == renderer->visible_) continue;
        renderer->visible_ = seen;
        told = true;
        Tell(renderer->gameObject(), seen);
    }
}

void VisibilitySystem::Forget(ShapeRenderer& renderer) {
    if (!renderer.visible_) return;
    renderer.visible_ = false;
    Tell(renderer.gameObject(), false);
}

}  // namespace Tessel
