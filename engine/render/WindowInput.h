#pragma once
// Input from the window: the left mouse button (touches arrive as mouse events, as SDL makes them)
// is the pointer, in screen pixels with the origin bottom left; keys map to KeyCode; closing the
// window asks the engine to quit; a resize tells the engine the new screen size; minimising and
// restoring the window pause and resume the application.

#include <memory>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/render/Window.h"

namespace Tessel {

class WindowInput final : public InputSource {
public:
    WindowInput(std::shared_ptr<Window> window, Engine& engine)
        : window_(std::move(window)), engine_(engine) {}
    void Poll(InputState& state) override;

private:
    std::shared_ptr<Window> window_;
    Engine& engine_;
};

}  // namespace Tessel
