/*
 * Keeps the list of enabled renderers and answers for one renderer's visibility and bounding
 * sphere. Enabling and disabling change the list and its counter together, which is how the
 * VisibilitySystem knows to list its watched renderers again. For a watched renderer isVisible
 * reads the flag that system keeps; for the others it has the sphere tested on request.
 */
#include "engine/graphics/ShapeRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/graphics/VisibilitySystem.h"

namespace Tessel {
namespace {
std::vector<ShapeRenderer*>& EnabledRenderers() {
    static std::vector<ShapeRenderer*> renderers;
    return renderers;
}
std::uint32_t enabledRendererChanges = 0;
}  // namespace

const std::vector<ShapeRenderer*>& ShapeRenderer::All() {
    return EnabledRenderers();
}

std::uint32_t ShapeRenderer::enabledChanges() {
    return enabledRendererChanges;
}

void ShapeRenderer::OnEnable() {
    enabledAtRender_ = VisibilitySystem::Get().renders_;
    EnabledRenderers().push_back(this);
    ++enabledRendererChanges;
}

void ShapeRenderer::OnDisable() {
    std::erase(EnabledRenderers(), this);
    ++enabledRendererChanges;
    // Must come before enabledAtRender_ is reset: Forget may ask SeenAtLastRender, which answers
    // false for kNotEnabled, and a listener would miss its OnBecameInvisible.
    VisibilitySystem::Forget(*this);
    enabledAtRender_ = kNotEnabled;
}

bool ShapeRenderer::isVisible() const {
    if (watched_) return visible_;
    if (enabledAtRender_ == kNotEnabled) return false;
    const auto* system = Engine::Current() ? Engine::Current()->GetSystem<VisibilitySystem>() : nullptr;
    return system && system->SeenAtLastRender(*this);
}

const ShapeRenderer::Bounds& ShapeRenderer::CachedBounds() const {
    const Transform& placed = transform();
    if (boundsKnown_ && boundsPoseChanges_ == placed.worldPoseChanges()) return bounds_;
    // The scale comes from the transform's own world pose, so that any later move of it is counted.
    const Vector3 scale = placed.lossyScale();
    const Vector3 extent{std::fabs(size_.x * scale.x), std::fabs(size_.y * scale.y),
                         std::fabs(size_.z * scale.z)};
    // A unit box gets half its diagonal, about 0.87, so that its corners fit at any rotation; a
    // unit sphere gets 0.5.
    const float radius = shape_ == PrimitiveShape::Sphere ? 0.5f * std::max({extent.x, extent.y, extent.z})
                                                          : 0.5f * extent.Magnitude();
    bounds_ = {placed.position(), radius};
    boundsPoseChanges_ = placed.worldPoseChanges();
    boundsKnown_ = true;
    return bounds_;
}

}  // namespace Tessel
