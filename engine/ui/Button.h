#pragma once
// A pressable UI control. Its object needs a UIRect; UIInputSystem turns a pointer press and release
// inside that rect into Click(). onClick carries the persistent bindings set by scene builders and
// the listeners added at run time.

#include "engine/Component.h"
#include "engine/Event.h"

namespace Tessel {

class Button final : public Component {
public:
    Button() : Component(false) {}

    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }
    SceneEvent<>& onClick() { return onClick_; }

    // Invokes onClick when the button is interactable, enabled and on an active object; returns
    // whether it did.
    bool Click();

    void OnEnable() override;

private:
    bool interactable_ = true;
    SceneEvent<> onClick_;
};

}  // namespace Tessel
