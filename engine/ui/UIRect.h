#pragma once
// The rectangle of a UI object inside its parent's rectangle. The object's Transform stays the
// truth for its pose: anchoredPosition is the transform's local position measured from the anchor
// reference point (the anchors' box, taken at the pivot), in the parent's units. A rect whose
// object carries a Canvas takes the canvas's size; one without a UIRect parent has a parent of size
// zero.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/graphics/Rect.h"

namespace Tessel {

class Canvas;

class UIRect final : public Component {
public:
    UIRect() : Component(false) {}

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 a) { anchorMin_ = a; }
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 a) { anchorMax_ = a; }
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 p) { pivot_ = p; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 s) { sizeDelta_ = s; }
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);  // the same position again leaves the transform untouched

    // The size in its own units: the anchors' span of the parent's size plus sizeDelta.
    Vector2 size() const;
    // The rectangle in its own local space, relative to the pivot.
    Rect rect() const;
    // The four corners in world space: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vector3 corners[4]) const;
    // The four corners in screen pixels, in the same order, through the canvas the rect lies in (an
    // overlay canvas's world space is screen pixels): rotated and scaled as its transforms are. All
    // zero outside any canvas.
    void GetScreenCorners(Vector2 corners[4]) const;
    // The bounding rectangle of the screen corners. Zero size outside any canvas.
    Rect screenRect() const;
    // Whether a screen point lies inside the rect as it is drawn (rotation included).
    bool ContainsScreenPoint(Vector2 point) const;
    // The canvas this rect lies in (on its object or a parent); null outside any canvas.
    Canvas* canvas() const;

private:
    Vector2 AnchorReference() const;  // where anchoredPosition (0, 0) lies in the parent's local space

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace Tessel
