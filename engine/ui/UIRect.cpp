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

Vector2 UIRect::size() const {
    if (const Canvas* own = GetComponent<Canvas>()) return own->size();
    const UIRect* parent = ParentRect(*this);
    const Vector2 parentSize = parent ? parent->size() : Vector2{};
    return Vector2::Scale(anchorMax_ - anchorMin_, parentSize) + sizeDelta_;
}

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
    const Vector2 local = AnchorReference() + p;
    transform().SetLocalPosition({local.x, local.y, transform().localPosition().z});
}

Rect UIRect::rect() const {
    const Vector2 s = size();
    return {-s.x * pivot_.x, -s.y * pivot_.y, s.x, s.y};
}

void UIRect::GetWorldCorners(Vector3 corners[4]) const {
    const Rect r = rect();
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    corners[0] = toWorld.MultiplyPoint3x4({r.xMin(), r.yMin(), 0});
    corners[1] = toWorld.MultiplyPoint3x4({r.xMin(), r.yMax(), 0});
    corners[2] = toWorld.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
    corners[3] = toWorld.MultiplyPoint3x4({r.xMax(), r.yMin(), 0});
}

Rect UIRect::screenRect() const {
    const Canvas* root = canvas();
    if (!root) return {};
    const Camera* camera = root->screenCamera();
    Vector3 corners[4];
    GetWorldCorners(corners);
    Vector2 min{Mathf::Infinity, Mathf::Infinity};
    Vector2 max = -min;
    for (const Vector3& corner : corners) {
        const Vector2 screen = camera ? Vector2(camera->WorldToScreenPoint(corner)) : Vector2(corner);
        min = {std::min(min.x, screen.x), std::min(min.y, screen.y)};
        max = {std::max(max.x, screen.x), std::max(max.y, screen.y)};
    }
    return Rect::MinMax(min, max);
}

Canvas* UIRect::canvas() const {
    return gameObject().GetComponentInParent<Canvas>();
}

}  // namespace Tessel
