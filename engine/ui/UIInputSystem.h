#pragma once
// Pointer input for the UI. A press picks the top-most interactable button under the pointer (the
// highest canvas sorting order, then the one later in the hierarchy, as it is drawn later); the
// release clicks it if the pointer is still inside it. A press and release in one frame is a click.
// Runs in Update, reading Tessel::Input.

#include "engine/Engine.h"
#include "engine/Object.h"

namespace Tessel {

class Button;

class UIInputSystem final : public EngineSystem {
public:
    // The running engine's system, added on first use. Add systems while setting the engine up:
    // adding one from inside another system's hook is not safe.
    static UIInputSystem& Get();

    // The top-most interactable, active and enabled button whose screen rect contains the point.
    static Button* ButtonAt(Vector2 screenPosition);

    void Update() override;

private:
    Ref<Button> pressed_;
};

}  // namespace Tessel
