#pragma once
// The root of a UI tree; its object needs a UIRect. An overlay canvas puts its object so that world
// units are screen pixels; a camera canvas puts it `planeDistance` in front of its UI camera, filling
// that camera's view. Either way its local units are UI units: screen pixels divided by
// scaleFactor(). The canvas places its object when enabled and again each LateUpdate; a canvas whose
// screen and camera stayed put leaves its transform (and so its UI tree's world poses) untouched.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace Tessel {

class Camera;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
// How a canvas with a reference resolution follows the screen: blending the width and height
// scales by matchWidthOrHeight, or taking the smaller of the two (Expand), so that the whole
// reference layout stays on screen whatever the screen's shape.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

class Canvas final : public Component {
public:
    CanvasRenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(CanvasRenderMode mode) { renderMode_ = mode; }
    Camera* worldCamera() const;  // the UI camera of a camera canvas
    void SetWorldCamera(Camera* camera);
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float distance) { planeDistance_ = distance; }
    int sortingOrder() const { return sortingOrder_; }  // higher is drawn on top
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // Scaling with the screen: with a reference resolution of (0, 0) (the default) a UI unit is a
    // pixel; otherwise, in MatchWidthOrHeight mode, the scale blends (in log space) between
    // width / reference width (match 0) and height / reference height (match 1).
    Vector2 referenceResolution() const { return referenceResolution_; }
    float matchWidthOrHeight() const { return match_; }
    void SetReferenceResolution(Vector2 resolution, float matchWidthOrHeight = 0.5f) {
        referenceResolution_ = resolution;
        match_ = matchWidthOrHeight;
    }
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void SetScreenMatchMode(ScreenMatchMode mode) { matchMode_ = mode; }
    float scaleFactor() const;
    // The camera that shows this canvas on screen: null for an overlay (world units are pixels).
    Camera* screenCamera() const;
    // The canvas size in UI units.
    Vector2 size() const;

    // Moves the canvas's object to where its mode puts it.
    void Place();
    void OnEnable() override { Place(); }
    void LateUpdate() override { Place(); }

private:
    CanvasRenderMode renderMode_ = CanvasRenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    int sortingOrder_ = 0;
    Vector2 referenceResolution_;
    float match_ = 0.5f;
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
};

}  // namespace Tessel
