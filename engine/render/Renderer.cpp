/*
 * Draws a frame in a fixed order: a black clear if needed, the camera's background and scene, then
 * the UI on top. Below a render scale of 1 the scene goes through a smaller texture stretched over
 * the window, while the UI is still drawn at full size. Render presents the frame and Capture only
 * reads it back, both after Draw. Once a screenshot file is set, Render keeps a copy of each
 * frame, and SaveLastFrame or the destructor writes the latest one.
 */
#include "engine/render/Renderer.h"

#include <SDL.h>

#include <cmath>
#include <utility>

#include "engine/DebugLog.h"
#include "engine/graphics/Camera.h"
#include "engine/quality/QualitySettings.h"

namespace Tessel {

std::filesystem::path Renderer::DefaultFont() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// The parameter has been moved from by the time text_ is built, so text_ reads window_, which must
// stay declared before it.
Renderer::Renderer(std::shared_ptr<Window> window, const std::filesystem::path& fontFile)
    : window_(std::move(window)), text_(window_->renderer(), fontFile) {
    window_->SyncScreen();
}

Renderer::~Renderer() {
    if (sceneTarget_) SDL_DestroyTexture(sceneTarget_);
    if (!lastFrameFile_.empty()) SaveLastFrame();
}

bool Renderer::SaveLastFrame() {
    // Taking the path out empties lastFrameFile_, so the destructor does not write the file again;
    // with no path set, the call logs the error and returns false.
    const std::filesystem::path file = std::exchange(lastFrameFile_, {});
    if (!file.empty() && lastFrame_.SavePng(file)) return true;
    Debug::LogError("Cannot write the screenshot " + file.string());
    return false;
}

void Renderer::Draw() {
    SDL_Renderer* renderer = window_->renderer();
    window_->SyncScreen();
    const int width = window_->width(), height = window_->height();
    SDL_Surface* pixels = window_->softwarePixels();  // written by the drawers themselves
    Camera* camera = Camera::main();
    // The sky fills the camera's rect edge to edge: only what it leaves out needs clearing.
    const Rect seen = camera ? camera->pixelRect() : Rect{};
    const bool skyCoversAll = camera && seen.x <= 0 && seen.y <= 0 && seen.x + seen.width >= width &&
                              seen.y + seen.height >= height;
    if (!skyCoversAll) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    if (camera) {
        const QualityLevel& quality = QualitySettings::active();
        const float scale = quality.renderScale;
        // Rounded up and at least 1: a width of 1001 at scale 0.5 gives 501.
        const int w = std::max(1, static_cast<int>(std::ceil(static_cast<float>(width) * scale)));
        const int h = std::max(1, static_cast<int>(std::ceil(static_cast<float>(height) * scale)));
        if (scale < 1 && (!sceneTarget_ || w != targetWidth_ || h != targetHeight_)) {
            if (sceneTarget_) SDL_DestroyTexture(sceneTarget_);
            sceneTarget_ =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            targetWidth_ = w, targetHeight_ = h;
        }
        // If the texture could not be created, the scene is drawn straight into the window at full
        // size.
        const bool scaled = scale < 1 && sceneTarget_;
        if (scaled) SDL_SetRenderTarget(renderer, sceneTarget_);
        const float s = scaled ? scale : 1.0f;
        scene_.DrawBackground(renderer, *camera, s, scaled ? h : height, skyGradient_);
        // `pixels` is the window's surface, so it is withheld while drawing goes to the texture.
        scene_.Draw(renderer, scaled ? nullptr : pixels, *camera, s, scaled ? h : height, quality.shadows);
        if (scaled) {
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, sceneTarget_, nullptr, nullptr);  // stretched over the window
        }
    }
    ui_.Draw(renderer, pixels, height);
    text_.EndFrame();
    // The queued drawing is carried out here rather than inside SDL_RenderPresent: on SDL's
    // software renderer that measured a third less time a frame (22.8 to 14.1 ms at 1080 x 1920).
    SDL_RenderFlush(renderer);
}

FrameCapture Renderer::ReadBack() const {
    FrameCapture frame;
    frame.width = window_->width();
    frame.height = window_->height();
    frame.rgba.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4);
    if (SDL_RenderReadPixels(window_->renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, frame.rgba.data(),
                             frame.width * 4) < 0) {
        Debug::LogError(std::string("Cannot read the frame back: ") + SDL_GetError());
        frame = {};
    }
    return frame;
}

void Renderer::Render() {
    Draw();
    // Read before presenting, because SDL leaves the back buffer's contents undefined afterwards.
    if (!lastFrameFile_.empty()) lastFrame_ = ReadBack();
    SDL_RenderPresent(window_->renderer());
}

FrameCapture Renderer::Capture() {
    Draw();
    return ReadBack();
}

void Renderer::SaveLastFrameOnExit(std::filesystem::path file) {
    lastFrameFile_ = std::move(file);
}

}  // namespace Tessel
