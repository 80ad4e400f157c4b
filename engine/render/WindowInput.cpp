/*
 * Turns the events waiting in SDL's queue into pointer and key changes on an InputState, and into
 * quit, pause and resize calls on the engine and the window. Poll drains the queue in the order
 * the events arrived, so several changes can land in one call. SDL counts rows from the top in
 * window points, so mouse positions are scaled to drawable pixels and flipped before they are
 * stored. Key events pass through ToKeyCode, whose None marks a key to drop.
 */
#include "engine/render/WindowInput.h"

#include <SDL.h>

namespace Tessel {

namespace {

// The three ranges are mapped by offset, which holds only while KeyCode keeps its letters, digits
// and function keys in unbroken runs in SDL's order: SDLK_c is 2 past SDLK_a and becomes
// KeyCode::A + 2.
KeyCode ToKeyCode(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        default:
            return KeyCode::None;
    }
}

}  // namespace

void WindowInput::Poll(InputState& state) {
    const float scale = window_->pixelsPerPoint();
    const float height = static_cast<float>(window_->height());
    // With a drawable height of 120 and a scale of 1, y = 20 becomes 100.
    auto toScreen = [&](int x, int y) {
        return Vector2{static_cast<float>(x) * scale, height - static_cast<float>(y) * scale};
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                engine_.RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_->SyncScreen();
                // A minimised window is the desktop's app in the background.
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) engine_.SetPaused(true);
                if (event.window.event == SDL_WINDOWEVENT_RESTORED) engine_.SetPaused(false);
                break;
            case SDL_MOUSEMOTION:
                // Motion says nothing about a press, so the held state is passed back as it was.
                state.SetPointer(state.pointerHeld(), toScreen(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT)
                    state.SetPointer(true, toScreen(event.button.x, event.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT) break;
                // Pressed and released within one frame: report the click with both flags.
                if (state.pointerPressed())
                    state.PointerClick(toScreen(event.button.x, event.button.y));
                else
                    state.SetPointer(false, toScreen(event.button.x, event.button.y));
                break;
            case SDL_KEYDOWN:
                // SDL sends further key-down events while a key is held; skipping them leaves one
                // KeyDown per press.
                if (!event.key.repeat && ToKeyCode(event.key.keysym.sym) != KeyCode::None)
                    state.KeyDown(ToKeyCode(event.key.keysym.sym));
                break;
            case SDL_KEYUP:
                if (ToKeyCode(event.key.keysym.sym) != KeyCode::None)
                    state.KeyUp(ToKeyCode(event.key.keysym.sym));
                break;
            default:
                break;
        }
    }
}

}  // namespace Tessel
