/*
 * Keeps the list of enabled cameras and turns points between world, viewport and screen space. A
 * world point goes through the inverse pose and the projection to the viewport, then through the
 * pixel rect to the screen; the way back undoes these steps in reverse order. The projection takes
 * its aspect from the pixel rect, so a new screen size or rect reaches the conversions and also
 * the kept frustum, which compares its inputs on each request.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"

namespace Tessel {
namespace {
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera* Camera::main() {
    Camera* best = nullptr;
    bool bestTagged = false;
    for (Camera* camera : EnabledCameras()) {
        const bool tagged = camera->gameObject().tag() == "MainCamera";
        // A tagged camera beats an untagged one at any depth, and depth decides only between
        // equals: untagged at depth 5 loses to tagged at depth 0. The strict comparison leaves a
        // tie to the camera enabled first.
        if (!best || (tagged && !bestTagged) || (tagged == bestTagged && camera->depth() > best->depth())) {
            best = camera;
            bestTagged = tagged;
        }
    }
    return best;
}

const std::vector<Camera*>& Camera::allCameras() {
    return EnabledCameras();
}

void Camera::OnEnable() {
    EnabledCameras().push_back(this);
}
void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Rect Camera::pixelRect() const {
    const auto w = static_cast<float>(Screen::width());
    const auto h = static_cast<float>(Screen::height());
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

float Camera::aspect() const {
    const Rect pixels = pixelRect();
    return pixels.height > 0 ? pixels.width / pixels.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (!orthographic_) return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
    const float halfWidth = orthographicSize_ * aspect();
    return Matrix4x4::Orthographic(-halfWidth, halfWidth, -orthographicSize_, orthographicSize_, near_, far_);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::One()).Inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 local = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector3 ndc = projectionMatrix().MultiplyPoint(local);
    // z comes from camera space, not from the projected point, whose depth is no longer a
    // distance; ViewportToWorldPoint needs that distance to rebuild w.
    return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // Rebuild the clip-space point at depth z and undo the projection.
    const Matrix4x4 projection = projectionMatrix();
    const float z = viewport.z;
    // The divide by w is undone by working w out again from z; an orthographic projection gives 1.
    // Viewport x 0.75 becomes 0.5 on the -1 to 1 scale, then 0.5 * w in clip space.
    const float w = projection(3, 2) * z + projection(3, 3);
    const float clipZ = projection(2, 2) * z + projection(2, 3);
    const Vector4 clip{(viewport.x * 2.0f - 1.0f) * w, (viewport.y * 2.0f - 1.0f) * w, clipZ, w};
    const Vector4 local = projection.Inverse() * clip;
    const Vector3 cameraPoint = Vector3{local.x, local.y, local.z} / local.w;
    return transform().position() + transform().rotation() * cameraPoint;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    const Rect pixels = pixelRect();
    return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    const Rect pixels = pixelRect();
    return {(screen.x - pixels.x) / pixels.width, (screen.y - pixels.y) / pixels.height, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

const Camera::Frustum& Camera::frustum() const {
    // The matrix reads the world pose, which makes the transform count any later move of it.
    const FrustumInputs inputs{fieldOfView_,
                               near_,
                               far_,
                               orthographicSize_,
                               aspect(),
                               orthographic_ ? 1u : 0u,
                               transform().worldPoseChanges()};
    // The flag is held as a 32-bit 0 or 1, so the inputs are 4-byte fields with no padding to
    // upset a bitwise comparison. A new setting that shapes the frustum must join them, or a stale
    // one is returned.
    if (frustumKnown_ && SameBits(inputs, frustumInputs_)) return frustum_;
    const float tanY = std::tan(fieldOfView_ * 0.5f * Mathf::Deg2Rad);
    frustum_ = {worldToCameraMatrix(), near_,           far_, orthographic_, orthographicSize_ * aspect(),
                orthographicSize_,     tanY * aspect(), tanY};
    frustumInputs_ = inputs;
    frustumKnown_ = true;
    return frustum_;
}

bool Camera::Frustum::ContainsSphere(Vector3 center, float radius) const {
    const Vector3 c = worldToCamera.MultiplyPoint3x4(center);
    if (c.z < near - radius || c.z > far + radius) return false;
    if (orthographic) return std::fabs(c.x) <= halfWidth + radius && std::fabs(c.y) <= halfHeight + radius;
    // Distance to each side plane through the eye.
    const auto outside = [radius](float lateral, float z, float slope) {
        // The absolute value folds two opposite planes into one test. Lateral 12 at z 10 with
        // slope 1 lies 2 / sqrt(2), about 1.41, beyond the plane: radius 1 is outside, radius 2
        // reaches in.
        return (std::fabs(lateral) - z * slope) / std::sqrt(1.0f + slope * slope) > radius;
    };
    return !outside(c.x, c.z, tanX) && !outside(c.y, c.z, tanY);
}

}  // namespace Tessel
