/*
 * Works out how many screen pixels one UI unit covers and puts the canvas's object where its units
 * match. Place, size and scaleFactor all choose between camera and screen through screenCamera, so
 * placement and UI size agree on which pixels they measure. Nothing is cached here: a resized
 * screen or changed setting shows in the next call.
 */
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

// Sets what differs, compared exactly: the canvas is placed every frame, and writing the same pose
// again would mark its whole UI tree as moved each time. A canvas under a parent is always written,
// as its local values come from the parent's pose.
void PlaceAt(Transform& own, Vector3 position, Quaternion rotation, Vector3 scale) {
    if (own.parent()) {
        own.SetPosition(position);
        own.SetRotation(rotation);
        own.SetLocalScale(scale);
        return;
    }
    if (!Identical(own.localPosition(), position)) own.SetPosition(position);
    if (!Identical(own.localRotation(), rotation.Normalized())) own.SetRotation(rotation);
    if (!Identical(own.localScale(), scale)) own.SetLocalScale(scale);
}
}  // namespace

Camera* Canvas::worldCamera() const {
    return worldCamera_.Get();
}
void Canvas::SetWorldCamera(Camera* camera) {
    worldCamera_ = camera;
}

// A camera canvas without a camera also gives null, and so is sized and placed as an overlay.
Camera* Canvas::screenCamera() const {
    return renderMode_ == CanvasRenderMode::ScreenSpaceCamera ? worldCamera_.Get() : nullptr;
}

float Canvas::scaleFactor() const {
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1.0f;
    const Vector2 pixels = PixelSize(screenCamera());
    // Logs let doubling and halving cancel: twice the reference width and half its height at match
    // 0.5 give 1, where a plain average would give 1.25. Expand takes 0.5.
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
        PlaceAt(own, {pixels.x * 0.5f, pixels.y * 0.5f, 0.0f}, Quaternion::Identity(),
                Vector3::One() * scaleFactor());
        return;
    }
    const Transform& eye = camera->transform();
    // The view's height at the canvas plane, divided below by the height in UI units: an
    // orthographicSize of 5 gives 10 world units, so a canvas 1000 units high is scaled by 0.01.
    const float worldHeight =
        camera->orthographic()
            ? 2.0f * camera->orthographicSize()
            : 2.0f * planeDistance_ * std::tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    PlaceAt(own, eye.position() + eye.forward() * planeDistance_, eye.rotation(),
            Vector3::One() * (worldHeight / size().y));
}

}  // namespace Tessel
