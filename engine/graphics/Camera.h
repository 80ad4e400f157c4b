#pragma once
// A camera: a perspective or orthographic projection from its object's pose. Camera space is
// left-handed with the camera looking down +z and y up. Viewport points run from (0, 0) at the
// bottom left of the camera's rect to (1, 1) at its top right; screen points are pixels with the
// origin at the bottom left of the screen (as Input::mousePosition); in both, z is the distance
// in world units in front of the camera.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/graphics/Rect.h"

namespace Tessel {

class Camera final : public Component {
public:
    Camera() : Component(false) {}

    // The enabled camera tagged "MainCamera" with the highest depth, else the enabled camera with
    // the highest depth; null when no camera is enabled.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    float nearClipPlane() const { return near_; }
    void SetNearClipPlane(float distance) { near_ = distance; }
    float farClipPlane() const { return far_; }
    void SetFarClipPlane(float distance) { far_ = distance; }
    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    float orthographicSize() const { return orthographicSize_; }  // half the view height, world units
    void SetOrthographicSize(float halfHeight) { orthographicSize_ = halfHeight; }
    float depth() const { return depth_; }  // higher draws later and wins main()
    void SetDepth(float depth) { depth_ = depth; }
    std::uint32_t cullingMask() const { return cullingMask_; }  // bit n: layer n is seen
    void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color color) { backgroundColor_ = color; }

    // The normalized viewport rect inside the screen; (0, 0, 1, 1) by default.
    Rect rect() const { return rect_; }
    void SetRect(Rect normalized) { rect_ = normalized; }
    // rect() in pixels of Screen::width() x Screen::height().
    Rect pixelRect() const;
    float aspect() const;  // pixel width / height

    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;  // the inverse of the object's pose, scale ignored
    bool SeesLayer(int layer) const { return MaskSeesLayer(cullingMask_, layer); }
    static bool MaskSeesLayer(std::uint32_t cullingMask, int layer) {
        return layer >= 0 && layer < 32 && (cullingMask >> layer & 1u) != 0;
    }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;

    // The view volume for the camera's current pose, to test many spheres against one camera.
    struct Frustum {
        Matrix4x4 worldToCamera;
        float near, far;
        bool orthographic;
        float halfWidth, halfHeight;  // orthographic: of the view box
        float tanX, tanY;             // perspective: the side planes' slopes, x = z * tanX
        // True when a sphere lies at least partly inside.
        bool ContainsSphere(Vector3 center, float radius) const;
    };
    // Kept while the camera's world pose, its projection's settings and its aspect stand.
    const Frustum& frustum() const;
    // True when a sphere lies at least partly inside the view frustum.
    bool SphereInFrustum(Vector3 center, float radius) const {
        return frustum().ContainsSphere(center, radius);
    }

    void OnEnable() override;
    void OnDisable() override;

private:
    float fieldOfView_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    bool orthographic_ = false;
    float orthographicSize_ = 5.0f;
    float depth_ = 0.0f;
    std::uint32_t cullingMask_ = 0xFFFFFFFFu;
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 1.0f};
    Rect rect_{0, 0, 1, 1};
    struct FrustumInputs {
        float fieldOfView, near, far, orthographicSize, aspect;
        std::uint32_t orthographic, worldPoseChanges;
    };
    mutable FrustumInputs frustumInputs_{};
    mutable Frustum frustum_{};
    mutable bool frustumKnown_ = false;
};

}  // namespace Tessel
