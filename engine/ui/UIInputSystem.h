#pragma once
// Pointer input for the UI. A press picks the top-most interactable button under the pointer (the
// highest canvas sorting order, then the one later in the hierarchy, as it is drawn later); the
// release clicks it if the pointer is still inside it. A press and release in one frame is a click.
// A press that lands on a button belongs to it until its release: world input (a gauge, a
// character) asks PointerPressIsOnButton() and leaves such a press alone. Runs in Update, reading
// Tessel::Input; main thread only.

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

    // Whether the pointer's current press (held, or pressed and released this frame) began on a
    // button. Answers correctly from any component's Update, before this system's own runs.
    static bool PointerPressIsOnButton();

    void Update() override;

private:
    // The button under this frame's press, picked once a frame for every reader.
    Button* PressedThisFrame();

    Ref<Button> pressed_;
    bool pressOnButton_ = false;
    std::int64_t pickedFrame_ = -1;
};

}  // namespace Tessel
