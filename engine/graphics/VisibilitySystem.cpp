#include "engine/graphics/VisibilitySystem.h"

#include <algorithm>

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

bool Watched(const GameObject& object) {
    const auto& components = object.Components();
    return std::any_of(components.begin(), components.end(),
                       [](const auto& c) { return c->watchesVisibility(); });
}

using CameraView = VisibilitySystem::CameraView;

bool SeenByAny(const std::vector<CameraView>& views, const ShapeRenderer& renderer) {
    const int layer = renderer.gameObject().layer();
    bool bounded = false;
    Vector3 center;
    float radius = 0;
    for (const CameraView& view : views) {
        if (!Camera::MaskSeesLayer(view.cullingMask, layer)) continue;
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

bool VisibilitySystem::SeenAtLastRender(const ShapeRenderer& renderer) const {
    return renderer.enabledAtRender_ < renders_ && SeenByAny(views_, renderer);
}

void VisibilitySystem::ListWatched() {
    watched_.clear();
    for (ShapeRenderer* renderer : ShapeRenderer::All()) {
        const bool watched = Watched(renderer->gameObject());
        // A renderer that starts being watched carries on from what the last pass would have found,
        // so that its new listener hears only of changes from now on.
        if (watched && !renderer->watched_) renderer->visible_ = SeenAtLastRender(*renderer);
        renderer->watched_ = watched;
        if (watched) watched_.push_back(renderer);
    }
    watchedForRenderers_ = ShapeRenderer::enabledChanges();
    watchedForWatchers_ = Component::visibilityWatchersAttached();
    watchedKnown_ = true;
}

void VisibilitySystem::Render() {
    if (!watchedKnown_ || watchedForRenderers_ != ShapeRenderer::enabledChanges() ||
        watchedForWatchers_ != Component::visibilityWatchersAttached())
        ListWatched();
    ++renders_;
    // Each camera's view volume once a frame, not once a renderer.
    views_.clear();
    for (const Camera* camera : Camera::allCameras())
        views_.push_back({camera->cullingMask(), camera->frustum()});
    // Callbacks may enable, disable or destroy renderers, so walk a snapshot. Until the first
    // callback of the pass, every renderer in it is alive, enabled and active, as All() holds only
    // those: only later ones are looked up again.
    pass_.clear();
    for (ShapeRenderer* renderer : watched_) pass_.push_back({renderer, renderer});
    bool told = false;
    for (const Listed& listed : pass_) {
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
    bool seen = renderer.visible_;
    // A listener attached since the last pass listed the watched renderers still hears of it.
    if (!renderer.watched_) seen = Watched(renderer.gameObject()) && Get().SeenAtLastRender(renderer);
    renderer.visible_ = false;
    if (seen) Tell(renderer.gameObject(), false);
}

}  // namespace Tessel
