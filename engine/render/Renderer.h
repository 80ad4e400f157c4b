#pragma once
// Draws each frame into the window in the engine's Render step: the scene seen by Camera::main()
// (see SceneDrawer), then the UI canvases on top (see UIDrawer), then presents it. The quality
// level in force chooses blob shadows and the scene's render scale (the scene is drawn smaller
// and stretched; the UI stays sharp). With no main camera the scene is black. The camera's
// background colour is drawn as a sky that lightens towards the horizon.

#include <filesystem>
#include <memory>

#include "engine/Engine.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/SceneDrawer.h"
#include "engine/render/TextDrawer.h"
#include "engine/render/UIDrawer.h"
#include "engine/render/Window.h"

struct SDL_Texture;

namespace Tessel {

class Renderer final : public EngineSystem {
public:
    static std::filesystem::path DefaultFont();  // DejaVu Sans from fonts-dejavu-core

    // Throws std::runtime_error naming the font when it cannot be opened.
    explicit Renderer(std::shared_ptr<Window> window, const std::filesystem::path& fontFile = DefaultFont());
    ~Renderer() override;

    Window& window() const { return *window_; }

    void Render() override;
    // Draws the current state as Render would and reads it back, without presenting it.
    FrameCapture Capture();
    // From now on every presented frame is kept; the last one is written to `file` as PNG when the
    // renderer goes away (the end of the run), unless SaveLastFrame wrote it before. A write failure
    // is logged.
    void SaveLastFrameOnExit(std::filesystem::path file);
    // Writes the kept frame now, so that the caller learns whether it could: false (and the failure
    // logged, naming the file) when it cannot be written. Nothing is written on exit after it.
    bool SaveLastFrame();

    // How far the sky's colour at the horizon goes from the camera's background colour to white:
    // 0 draws the background flat.
    float skyGradient() const { return skyGradient_; }
    void SetSkyGradient(float horizonGlow) { skyGradient_ = Mathf::Clamp01(horizonGlow); }

private:
    void Draw();
    FrameCapture ReadBack() const;

    std::shared_ptr<Window> window_;
    TextDrawer text_;
    SceneDrawer scene_;
    UIDrawer ui_{text_};
    SDL_Texture* sceneTarget_ = nullptr;  // for a render scale below 1
    int targetWidth_ = 0, targetHeight_ = 0;
    std::filesystem::path lastFrameFile_;
    FrameCapture lastFrame_;
    float skyGradient_ = 0.35f;
};

}  // namespace Tessel
