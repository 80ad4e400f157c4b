/*
 * Runs a button's listeners and, on enabling, makes sure the input system exists.
 */
#include "engine/ui/Button.h"

#include "engine/ui/UIInputSystem.h"

namespace Tessel {

bool Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    onClick_.Invoke();
    return true;
}

void Button::OnEnable() {
    UIInputSystem::Get();
}

}  // namespace Tessel
