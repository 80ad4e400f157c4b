/*
 * Opens an SDL window with a renderer and reports its size in pixels. The constructor takes the
 * render driver asked for by name, or else tries an accelerated one and swaps it for SDL's
 * software renderer when its OpenGL turns out to run on the CPU. The other methods ask SDL anew at
 * each call, so they follow a resize, and SyncScreen hands the current size on to Screen.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/Engine.h"

namespace Tessel {

namespace {

// The index of SDL's render driver called `name` (in any case), or -1.
int RenderDriverIndex(const std::string& name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, name.c_str()) == 0) return i;
    }
    return -1;
}

std::string RenderDriverNames() {
    std::string names;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0)
            names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
}

// What the OpenGL context current on this thread says renders it; empty without one. SDL's OpenGL
// renderers leave their context current when they are made.
std::string CurrentGlRenderer() {
    if (!SDL_GL_GetCurrentContext()) return {};
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    // Looked up at run time through SDL, so this call needs no link to an OpenGL library. A failed
    // lookup gives an empty name.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString ? getString(GL_RENDERER) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

bool IsSoftwareRasterizer(std::string_view glRenderer) {
    // Mesa's llvmpipe, softpipe and swrast ("Software Rasterizer"), SwiftShader, and the like.
    for (const std::string_view word : {"llvmpipe", "softpipe", "software", "swiftshader", "swrast"}) {
        // Only the renderer's letters are lowered, so the words in the list must be lower case. An
        // empty name matches none of them.
        const auto found = std::search(glRenderer.begin(), glRenderer.end(), word.begin(), word.end(),
                                       [](char a, char b) { return SDL_tolower(a) == b; });
        if (found != glRenderer.end()) return true;
    }
    return false;
}

Window::Window(const WindowOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
        throw std::runtime_error(std::string("No video: ") + SDL_GetError());
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    // The destructor does not run when the constructor throws, so this undoes the steps so far. It
    // is called only while there is no renderer. The message, SDL_GetError included, is built
    // before the cleanup can change it.
    const auto fail = [this](const std::string& what) {
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error(what);
    };
    if (!window_) fail(std::string("Cannot open the window: ") + SDL_GetError());

    // The options win over SDL's hint, which can also come from the environment. An empty string
    // from both leaves the choice to the code below.
    const char* fromEnvironment = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const std::string asked = !options.renderDriver.empty() ? options.renderDriver
                              : fromEnvironment             ? fromEnvironment
                                                            : "";
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    const auto createSoftware = [&] {
        // The software renderer draws straight into the window's memory, with no OpenGL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return SDL_CreateRenderer(window_, RenderDriverIndex("software"), 0);
    };
    if (!asked.empty()) {
        const int index = RenderDriverIndex(asked);
        // Caught here because SDL_CreateRenderer takes -1 to mean any driver that fits the flags.
        if (index < 0) fail("No SDL render driver \"" + asked + "\"; there are: " + RenderDriverNames());
        // A driver asked for by name is kept even if its OpenGL runs on the CPU.
        renderer_ = index == RenderDriverIndex("software") ? createSoftware()
                                                           : SDL_CreateRenderer(window_, index, vsync);
    } else if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen") {
        // Off screen there is no GPU to ask for; elsewhere the first accelerated driver, if it has one.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        // If no renderer could be made the name is empty, the test below fails and the software
        // renderer is tried further down.
        const std::string rasterizer = renderer_ ? CurrentGlRenderer() : "";
        if (IsSoftwareRasterizer(rasterizer)) {
            SDL_RendererInfo info;
            SDL_GetRendererInfo(renderer_, &info);
            Debug::Log("Drawing with SDL's software renderer: OpenGL runs on " + rasterizer +
                       " here (SDL_RENDER_DRIVER=" + info.name + " draws with it all the same)");
            // A window can have only one renderer, so this one has to go before the next is made;
            // its info was read first for the log. The null sends control to the fallback.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    // A driver asked for by name that fails is an error, not silently replaced.
    if (!renderer_ && asked.empty()) renderer_ = createSoftware();
    if (!renderer_)
        fail("Cannot draw in the window" + (asked.empty() ? "" : " with SDL's \"" + asked + "\" renderer") +
             ": " + SDL_GetError());

    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name;
    // The prefix test keeps the OpenGL name off other drivers, since a context current on this
    // thread need not belong to this renderer.
    if (const std::string rasterizer = CurrentGlRenderer();
        !rasterizer.empty() && rendererName_.starts_with("opengl"))
        rendererName_ += " (" + rasterizer + ")";
    // Makes filled shapes and lines honour their alpha; textures have a blend mode of their own.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}
Window::~Window() {
    // In reverse order of creation: the renderer draws into the window, and both need the video
    // subsystem.
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last SDL user frees what SDL keeps
}

// Null when a GPU driver draws. SDL owns the surface and replaces it after a resize, so ask again
// each frame and never free it.
SDL_Surface* Window::softwarePixels() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) < 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) return nullptr;
    return SDL_GetWindowSurface(window_);  // the one the software renderer was made for
}

int Window::width() const {
    int w = 0, h = 0;
    // On failure the size stays 0, which SyncScreen ignores.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

float Window::pixelsPerPoint() const {
    int points = 0, unused = 0;
    SDL_GetWindowSize(window_, &points, &unused);
    // An output 1600 wide in a window of 800 points gives 2. A width of 0 gives 1 instead of a
    // division by zero.
    return points > 0 ? static_cast<float>(width()) / static_cast<float>(points) : 1.0f;
}

void Window::SyncScreen() const {
    const int w = width(), h = height();
    // Screen keeps its last size while the window reports none, and is told only of changes.
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::SetResolution(w, h);
}

}  // namespace Tessel
