/*
 * Finds the button under a point by walking the loaded scenes, and joins a press with its release.
 * The press is picked once per frame, by whichever comes first of a world-input query and Update;
 * Update then clicks on release. Both ends go through Accepts, so a button that was disabled or
 * left in the meantime is not clicked.
 */
#include "engine/ui/UIInputSystem.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"

namespace Tessel {
namespace {
bool Accepts(const Button& button, Vector2 point) {
    if (!button.interactable() || !button.isActiveAndEnabled()) return false;
    const UIRect* rect = button.GetComponent<UIRect>();
    return rect && rect->ContainsScreenPoint(point);
}

struct Pick {
    Button* button = nullptr;
    int sortingOrder = 0;
};

// Depth first in hierarchy order: a later hit is drawn above an earlier one of the same canvas order.
void Visit(const GameObject& object, Vector2 point, Pick& best) {
    if (!object.activeInHierarchy()) return;
    if (Button* button = object.GetComponent<Button>(); button && Accepts(*button, point)) {
        const Canvas* canvas = object.GetComponentInParent<Canvas>();
        const int order = canvas ? canvas->sortingOrder() : 0;
        // An equal order replaces the earlier hit, so the button visited last wins. One without a
        // canvas counts as order 0.
        if (!best.button || order >= best.sortingOrder) best = {button, order};
    }
    for (const auto& child : object.Children()) Visit(*child, point, best);
}
}  // namespace

UIInputSystem& UIInputSystem::Get() {
    Engine& engine = *Engine::Current();
    if (auto* system = engine.GetSystem<UIInputSystem>()) return *system;
    return engine.AddSystem<UIInputSystem>();
}

Button* UIInputSystem::ButtonAt(Vector2 screenPosition) {
    Pick best;
    for (Scene* scene : Scene::Loaded())
        for (const auto& root : scene->Roots()) Visit(*root, screenPosition, best);
    return best.button;
}

Button* UIInputSystem::PressedThisFrame() {
    Engine& engine = *Engine::Current();
    // Later calls in the same frame reuse the first pick, even if buttons have moved since.
    if (pickedFrame_ != engine.frameCount()) {
        pickedFrame_ = engine.frameCount();
        pressed_ = ButtonAt(engine.Input().pointerPosition());
        pressOnButton_ = pressed_.Get() != nullptr;
    }
    return pressed_.Get();
}

bool UIInputSystem::PointerPressIsOnButton() {
    UIInputSystem& system = Get();
    const InputState& input = Engine::Current()->Input();
    if (input.pointerPressed()) return system.PressedThisFrame() != nullptr;
    // The flag keeps its value after the release until the next pick, so it counts only while the
    // pointer is held.
    return input.pointerHeld() && system.pressOnButton_;
}

void UIInputSystem::Update() {
    const InputState& input = Engine::Current()->Input();
    if (input.pointerPressed()) PressedThisFrame();
    if (!input.pointerReleased()) return;
    Button* pressed = pressed_.Get();
    // Forgotten before the click, whether or not that goes through, so a release uses up its
    // press.
    pressed_ = nullptr;
    if (pressed && Accepts(*pressed, input.pointerPosition())) pressed->Click();
}

}  // namespace Tessel
