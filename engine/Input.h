#pragma once
// Pointer and keyboard input, sampled once at the start of each frame from an input source (the
// window, or a scripted source in headless runs and tests). "Down" and "Up" hold for exactly the
// frame in which the change was seen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/Math.h"

namespace Tessel {

enum class KeyCode {
    None,
    Space,
    Return,
    Escape,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// What a source reports for one frame: the pointer's state, and key transitions seen since the last
// frame. A press and release inside one frame (a quick click) is reported with both flags.
class InputState {
public:
    void BeginFrame();
    void SetPointer(bool held, Vector2 screenPosition);
    void PointerClick(Vector2 screenPosition);  // down and up within this frame
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);

    bool pointerHeld() const { return held_; }
    bool pointerPressed() const { return pressed_; }
    bool pointerReleased() const { return released_; }
    Vector2 pointerPosition() const { return position_; }
    bool keyHeld(KeyCode key) const { return keysHeld_.count(key) != 0; }
    bool keyPressed(KeyCode key) const { return keysDown_.count(key) != 0; }
    bool keyReleased(KeyCode key) const { return keysUp_.count(key) != 0; }
    bool anyKeyPressed() const { return !keysDown_.empty(); }

private:
    bool held_ = false, pressed_ = false, released_ = false;
    Vector2 position_;
    std::set<KeyCode> keysHeld_, keysDown_, keysUp_;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called at the start of each frame after state.BeginFrame().
    virtual void Poll(InputState& state) = 0;
};

// Stands in front of the game's input whatever source is set (Engine::AddInputFilter): it sees the
// source's input each frame and may keep it from the game, as a view drawn over the game that takes
// presses does. Polled on the main thread, once per frame.
class InputFilter {
public:
    virtual ~InputFilter() = default;
    // Acts on this frame's input from the source; true: the game sees no input this frame.
    virtual bool Take(const InputState& input) = 0;
    // Whether it takes every press now (a view over the whole screen), so the game waits for it.
    virtual bool TakesAllInput() const { return false; }
    // While it takes every press: where one press lets the game have its input again, once that
    // press is the player's to make; none until then.
    virtual std::optional<Vector2> DismissPoint() const { return std::nullopt; }
};

// Input from a script: actions at given frames (counted by this source's polls, so frame 1 is the
// first frame after it was installed), or decided each frame by a callback (an autoplayer).
class ScriptedInput : public InputSource {
public:
    using Action = std::function<void(InputState&)>;
    void At(std::int64_t frame, Action action);
    void PressAt(std::int64_t frame, Vector2 position = {});
    void ReleaseAt(std::int64_t frame, Vector2 position = {});
    void ClickAt(std::int64_t frame, Vector2 position = {});
    void KeyAt(std::int64_t frame, KeyCode key);  // pressed and released the same frame
    // Called every frame after the scheduled actions.
    void EveryFrame(Action action) { everyFrame_ = std::move(action); }
    void Poll(InputState& state) override;

private:
    std::vector<std::pair<std::int64_t, Action>> actions_;
    Action everyFrame_;
    std::int64_t frame_ = 0;
};

// The running engine's input, as components read it. A press whose press and release both fall in
// one frame (a quick tap or click) is still a press: that frame it is down, up and held alike, so a
// reader polling the held button sees it as surely as one waiting for the press.
class Input {
public:
    static bool GetMouseButton(int button = 0);  // held this frame, or pressed during it
    static bool GetMouseButtonDown(int button = 0);
    static bool GetMouseButtonUp(int button = 0);
    static Vector3 mousePosition();  // screen pixels, origin bottom-left, z = 0
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
};

}  // namespace Tessel
