/*
 * Keeps a UI label over a world point, plays its one-off animation and builds copies of it at run
 * time. SetPoints writes the text, starts the tweens and sets the flag without which Update leaves
 * the rectangle alone. Copy rebuilds the object field by field through the two helpers, so a newly
 * added setting must be copied there too or the copies will lack it.
 */
#include "game/UIWorldPositioner.h"

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "game/CameraChanger.h"

namespace Game {

namespace {

Tessel::UIRect& CopyRect(const Tessel::UIRect& from, Tessel::GameObject& to) {
    auto& rect = to.AddComponent<Tessel::UIRect>();
    rect.SetAnchorMin(from.anchorMin());
    rect.SetAnchorMax(from.anchorMax());
    rect.SetPivot(from.pivot());
    rect.SetSizeDelta(from.sizeDelta());
    rect.SetAnchoredPosition(from.anchoredPosition());
    return rect;
}

Tessel::GameObject& CopyObject(const Tessel::GameObject& from, Tessel::Transform* parent) {
    Tessel::GameObject& copy = Tessel::GameObject::Create(from.name(), parent);
    copy.SetLayer(from.layer());
    copy.transform().SetLocalPosition(from.transform().localPosition());
    copy.transform().SetLocalRotation(from.transform().localRotation());
    copy.transform().SetLocalScale(from.transform().localScale());
    return copy;
}

}  // namespace

void UIWorldPositioner::SetPoints(int points) {
    wasShown = true;
    text->SetText("<sprite=0>" + std::to_string(points));
    Tessel::Transform& label = text->transform();
    label.SetLocalScale(Tessel::Vector3::One());
    // A shake that swells to 1.5 and settles back at rest: there and back in 0.5 s.
    Tessel::Tween::Scale(label, 1.5f, 0.25f)
        .SetEase(Tessel::Ease::OutBack)
        .SetLoops(2, Tessel::LoopType::Yoyo);
    // The rise takes the full second, while the fade waits for its first half: the label is opaque
    // until 0.5 s, and both end together at 1 s.
    Tessel::Tween::LocalMove(label, {0, 100, 0}, 1);
    text->SetAlpha(1);
    Tessel::Tween::Fade(*text, 0, 0.5f).SetDelay(0.5f);
}

void UIWorldPositioner::Update() {
    if (!wasShown) return;
    // Viewport coordinates are scaled to canvas units, then shifted by half the canvas because the
    // rectangle is anchored at the centre. With a canvas 1080 wide and a full-width view, viewport
    // x 0.75 gives 810 − 540 = 270 right of the centre.
    const Tessel::Vector3 viewport = CameraChanger::Instance()->camera->WorldToViewportPoint(target + offset);
    const Tessel::Vector2 canvasSize = canvasTrans->size();
    const Tessel::Rect view = uiCam->rect();
    rectTrans->SetAnchoredPosition({viewport.x * canvasSize.x * view.width - canvasSize.x * 0.5f,
                                    viewport.y * canvasSize.y * view.height - canvasSize.y * 0.5f});
}

UIWorldPositioner& UIWorldPositioner::Copy() const {
    Tessel::Engine::BuildScope build(*Tessel::Engine::Current());  // Awake once every reference is set
    Tessel::GameObject& object = CopyObject(gameObject(), transform().parent());
    // wasShown is not carried over, so the copy stays where it is until its own SetPoints.
    auto& copy = object.AddComponent<UIWorldPositioner>();
    copy.rectTrans = &CopyRect(*rectTrans, object);
    copy.uiCam = uiCam;
    copy.canvasTrans = canvasTrans;
    copy.offset = offset;
    copy.target = target;

    const Tessel::GameObject& labelObject = text->gameObject();
    Tessel::GameObject& labelCopy = CopyObject(labelObject, &object.transform());
    if (const auto* labelRect = labelObject.GetComponent<Tessel::UIRect>()) CopyRect(*labelRect, labelCopy);
    auto& label = labelCopy.AddComponent<Tessel::Text>();
    label.SetText(text->text());
    label.SetFontSize(text->fontSize());
    label.SetAlignment(text->alignment());
    label.SetColor(text->color());
    copy.text = &label;
    return copy;
}

}  // namespace Game
