#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"

namespace Tessel {
namespace {
Vector2 PixelSize(const Camera* camera) {
    if (camera) return camera->pixelRect().size();
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}
}  // namespace

Camera* Canvas::worldCamera() const {
    return worldCamera_.Get();
}
void Canvas::SetWorldCamera(Camera* camera) {
    worldCamera_ = camera;
}

Camera* Canvas::screenCamera() const {
    return renderMode_ == CanvasRenderMode::ScreenSpaceCamera ? worldCamera_.Get() : nullptr;
}

float Canvas::scaleFactor() const {
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1.0f;
    const Vector2 pixels = PixelSize(screenCamera());
    const float byWidth = std::log(pixels.x / referenceResolution_.x);
    const float byHeight = std::log(pixels.y / referenceResolution_.y);
    if (matchMode_ == ScreenMatchMode::Expand) return std::exp(std::min(byWidth, byHeight));
    return std::exp(Mathf::Lerp(byWidth, byHeight, match_));
}

Vector2 Canvas::size() const {
    return PixelSize(screenCamera()) / scaleFactor();
}

void Canvas::Place() {
    const Camera* camera = screenCamera();
    Transform& own = transform();
    if (!camera) {
        const Vector2 pixels = PixelSize(nullptr);
        own.SetPosition({pixels.x * 0.5f, pixels.y * 0.5f, 0.0f});
        own.SetRotation(Quaternion::Identity());
        own.SetLocalScale(Vector3::One() * scaleFactor());
        return;
    }
    const Transform& eye = camera->transform();
    const float worldHeight =
        camera->orthographic()
            ? 2.0f * camera->orthographicSize()
            : 2.0f * planeDistance_ * std::tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    own.SetPosition(eye.position() + eye.forward() * planeDistance_);
    own.SetRotation(eye.rotation());
    own.SetLocalScale(Vector3::One() * (worldHeight / size().y));
}

}  // namespace Tessel
