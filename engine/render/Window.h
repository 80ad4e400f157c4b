#pragma once
// The game's window and its SDL renderer. The drawable size is the engine's screen size: the
// window tells Screen::SetResolution whenever it changes (SyncScreen), and the UI canvases scale
// with it. Works on any SDL video driver; on "offscreen" (no display) SDL's software renderer draws
// into memory. Main thread only.
//
// Which of SDL's render drivers draws: the one WindowOptions::renderDriver names, else the one the
// SDL_RENDER_DRIVER environment variable names, else SDL's first accelerated driver, unless that
// runs on a software rasteriser behind OpenGL (Mesa's llvmpipe on a machine without a GPU): there
// SDL's software renderer draws the game's frame in less time, so it draws instead.

#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace Tessel {

struct WindowOptions {
    std::string title = "Tossline";
    int width = 540;
    int height = 960;
    bool hidden = false;  // for runs that only read frames back
    // An SDL render driver by name ("software", "opengl", "opengles2", ...); empty chooses one.
    std::string renderDriver;
    bool vsync = true;  // presenting waits for the display's refresh, where the renderer can
};

class Window {
public:
    // Throws std::runtime_error with SDL's reason when no window or renderer can be made, and
    // naming the drivers there are when the one asked for is not among them.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* handle() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // The render driver drawing, with the OpenGL renderer behind it where there is one:
    // "software", "opengl (llvmpipe (LLVM 15.0.6, 256 bits))".
    const std::string& rendererName() const { return rendererName_; }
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
    std::string rendererName_;
};

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the CPU.
bool IsSoftwareRasterizer(std::string_view glRenderer);

}  // namespace Tessel
