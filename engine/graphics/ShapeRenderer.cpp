#include "engine/graphics/ShapeRenderer.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/graphics/VisibilitySystem.h"

namespace Tessel {
namespace {
std::vector<ShapeRenderer*>& EnabledRenderers() {
    static std::vector<ShapeRenderer*> renderers;
    return renderers;
}
}  // namespace

const std::vector<ShapeRenderer*>& ShapeRenderer::All() {
    return EnabledRenderers();
}

void ShapeRenderer::OnEnable() {
    VisibilitySystem::Get();
    EnabledRenderers().push_back(this);
}

void ShapeRenderer::OnDisable() {
    std::erase(EnabledRenderers(), this);
    VisibilitySystem::Forget(*this);
}

Vector3 ShapeRenderer::boundsCenter() const {
    return transform().position();
}

float ShapeRenderer::boundsRadius() const {
    const Vector3 scale = transform().lossyScale();
    const Vector3 extent{std::fabs(size_.x * scale.x), std::fabs(size_.y * scale.y),
                         std::fabs(size_.z * scale.z)};
    if (shape_ == PrimitiveShape::Sphere) return 0.5f * std::max({extent.x, extent.y, extent.z});
    return 0.5f * extent.Magnitude();
}

}  // namespace Tessel
