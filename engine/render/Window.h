#pragma once
// The game's window and its SDL renderer. The drawable size is the engine's screen size: the
// window tells Screen::SetResolution whenever it changes (SyncScreen), and the UI canvases scale
// with it. Works on any SDL video driver; on "offscreen" (no display) SDL's software renderer draws
// into memory. Main thread only.

#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace Tessel {

struct WindowOptions {
    std::string title = "Tossline";
    int width = 540;
    int height = 960;
    bool hidden = false;  // for runs that only read frames back
};

class Window {
public:
    // Throws std::runtime_error with SDL's reason when no window or renderer can be made.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    int width() const;  // drawable pixels
    int height() const;
    // Window coordinates (events) to drawable pixels; they differ on high-density displays.
    float pixelsPerPoint() const;

    // Tells the running engine the drawable size.
    void SyncScreen() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace Tessel
