#pragma once
// The game's window and its SDL renderer. The drawable size is the engine's screen size: the
// window tells Screen::SetResolution whenever it changes (SyncScreen), and the UI canvases scale
// with it. Works on any SDL video driver; on "offscreen" (no display) SDL's software renderer draws
// into memory. Main thread only.

#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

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
    // The window's own pixels, which a software renderer draws into: drawing code may write them
    // directly (after SDL_RenderFlush) while the renderer draws into no texture. Null with an
    // accelerated renderer. Valid until the window's size changes.
    SDL_Surface* softwarePixels() const;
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
