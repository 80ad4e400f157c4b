/*
 * Turns what a source reports into held state, which lasts across frames, and press and release
 * flags, which BeginFrame clears before each Poll. ScriptedInput replays its actions through the
 * same InputState calls.
 */
#include "engine/Input.h"

#include <algorithm>

namespace Tessel {

void InputState::BeginFrame() {
    pressed_ = released_ = false;
    keysDown_.clear();
    keysUp_.clear();
}

void InputState::SetPointer(bool held, Vector2 screenPosition) {
    position_ = screenPosition;
    // Edges come from comparison with the previous held_, so held_ must be updated last; reporting
    // true twice gives one press.
    if (held && !held_) pressed_ = true;
    if (!held && held_) released_ = true;
    held_ = held;
}

void InputState::PointerClick(Vector2 screenPosition) {
    position_ = screenPosition;
    pressed_ = released_ = true;
    held_ = false;
}

void InputState::KeyDown(KeyCode key) {
    // A repeated down for a key already held inserts nothing and so counts as no new press.
    if (keysHeld_.insert(key).second) keysDown_.insert(key);
}

void InputState::KeyUp(KeyCode key) {
    if (keysHeld_.erase(key)) keysUp_.insert(key);
}

void ScriptedInput::At(std::int64_t frame, Action action) {
    actions_.emplace_back(frame, std::move(action));
}
void ScriptedInput::PressAt(std::int64_t frame, Vector2 position) {
    At(frame, [position](InputState& s) { s.SetPointer(true, position); });
}
void ScriptedInput::ReleaseAt(std::int64_t frame, Vector2 position) {
    At(frame, [position](InputState& s) { s.SetPointer(false, position); });
}
void ScriptedInput::ClickAt(std::int64_t frame, Vector2 position) {
    At(frame, [position](InputState& s) { s.PointerClick(position); });
}
void ScriptedInput::KeyAt(std::int64_t frame, KeyCode key) {
    At(frame, [key](InputState& s) {
        s.KeyDown(key);
        s.KeyUp(key);
    });
}

void ScriptedInput::Poll(InputState& state) {
    // Counted before matching, so the first poll is frame 1 and an action set for frame 0 does not
    // run.
    ++frame_;
    for (auto& [frame, action] : actions_)
        if (frame == frame_) action(state);
    if (everyFrame_) everyFrame_(state);
}

}  // namespace Tessel
