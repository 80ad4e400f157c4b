/*
 * Lays a rect out from its parent and turns it into world and screen corners. Sizes are worked out
 * anew on each call, going up through parent rects until a Canvas or an object without a parent
 * rect ends the chain, so a change higher up shows at once. Positions are stored in the transform
 * instead: after a parent's resize the local position stays until SetAnchoredPosition is called
 * again.
 */
#include "engine/ui/UIRect.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/Canvas.h"

namespace Tessel {
namespace {
const UIRect* ParentRect(const UIRect& rect) {
    const Transform* parent = rect.transform().parent();
    return parent ? parent->gameObject().GetComponent<UIRect>() : nullptr;
}
}  // namespace

// The anchors take a share of the parent and sizeDelta is added: anchors 0 to 1 in a parent 200
// wide with sizeDelta -20 give 180. Without a parent rect sizeDelta alone is the size.
Vector2 UIRect::size() const {
    if (const Canvas* own = GetComponent<Canvas>()) return own->size();
    const UIRect* parent = ParentRect(*this);
    const Vector2 parentSize = parent ? parent->size() : Vector2{};
    return Vector2::Scale(anchorMax_ - anchorMin_, parentSize) + sizeDelta_;
}

// The point in the parent's space that anchored positions count from. A parent 200 wide with a
// centred pivot spans -100 to 100, so both anchors at 1 put it at 100.
Vector2 UIRect::AnchorReference() const {
    const UIRect* parent = ParentRect(*this);
    if (!parent) return {};
    const Rect parentRect = parent->rect();
    const Vector2 anchor = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    return parentRect.min() + Vector2::Scale(anchor, parentRect.size());
}

Vector2 UIRect::anchoredPosition() const {
    return Vector2(transform().localPosition()) - AnchorReference();
}

void UIRect::SetAnchoredPosition(Vector2 p) {
    const Vector2 anchored = AnchorReference() + p;
    const Vector3 local{anchored.x, anchored.y, transform().localPosition().z};
    // Placed again each frame by the code that follows something on screen: the same place is no move.
    if (!Identical(local, transform().localPosition())) transform().SetLocalPosition(local);
}

Rect UIRect::rect() const {
    const Vector2 s = size();
    // The local origin is the pivot: a width of 200 with pivot 0.25 starts at -50.
    return {-s.x * pivot_.x, -s.y * pivot_.y, s.x, s.y};
}

void UIRect::GetWorldCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    // Goes round the rect, so neighbours in the array share an edge; ContainsScreenPoint relies on
    // that.
    corners[0] = toWorld.MultiplyPoint3x4({r.xMin(), r.yMin(), 0});
    corners[1] = toWorld.MultiplyPoint3x4({r.xMin(), r.yMax(), 0});
    corners[2] = toWorld.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
    corners[3] = toWorld.MultiplyPoint3x4({r.xMax(), r.yMin(), 0});
}

void UIRect::GetScreenCorners(Vector2 corners[4]) const {
    const Canvas* root = canvas();
    if (!root) {
        std::fill(corners, corners + 4, Vector2{});
        return;
    }
    const Camera* camera = root->screenCamera();
    Vector3 world[4];
    GetWorldCorners(world);
    for (int i = 0; i < 4; ++i)
        corners[i] = camera ? Vector2(camera->WorldToScreenPoint(world[i])) : Vector2(world[i]);
}

Rect UIRect::screenRect() const {
    Vector2 corners[4];
    GetScreenCorners(corners);
    Vector2 min = corners[0], max = corners[0];
    for (const Vector2& corner : corners) {
        min = {std::min(min.x, corner.x), std::min(min.y, corner.y)};
        max = {std::max(max.x, corner.x), std::max(max.y, corner.y)};
    }
    return Rect::MinMax(min, max);
}

bool UIRect::ContainsScreenPoint(Vector2 point) const {
    Vector2 corners[4];
    GetScreenCorners(corners);
    // Inside a convex quad: on the same side of all four edges, whichever way they wind. A point on
    // an edge counts, as it does for Rect::Contains.
    bool anyLeft = false, anyRight = false;
    for (int i = 0; i < 4; ++i) {
        const Vector2 edge = corners[(i + 1) % 4] - corners[i], toPoint = point - corners[i];
        const float side = edge.x * toPoint.y - edge.y * toPoint.x;
        anyLeft = anyLeft || side > 0;
        anyRight = anyRight || side < 0;
    }
    // With all corners in one place, as for a rect without a canvas, each side is 0 and neither
    // flag is set, so the empty bounds must reject the point.
    const Rect bounds = screenRect();
    return !(anyLeft && anyRight) && bounds.width > 0 && bounds.height > 0;
}

Canvas* UIRect::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

}  // namespace Tessel
