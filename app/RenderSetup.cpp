#include "app/RenderSetup.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "engine/audio/AudioSystem.h"
#include "engine/quality/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowInput.h"

namespace App {

namespace {

// The device's screen, scaled down to fit 90 % of the display when it is larger.
Tessel::WindowOptions FitToDisplay(Tessel::WindowOptions window) {
    SDL_Rect usable;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return window;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        const double scale = std::min({1.0, 0.9 * usable.w / window.width, 0.9 * usable.h / window.height});
        window.width = static_cast<int>(window.width * scale);
        window.height = static_cast<int>(window.height * scale);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

}  // namespace

void AddRenderOptions(CLI::App& cli, RenderOptions& options) {
    cli.add_option("--screenshot", options.screenshot, "Write the last frame of the run to this PNG file");
}

void SetUpRendering(RunContext& context, const RenderOptions& options) {
    Tessel::Engine& engine = context.engine;
    if (context.headless) {
        // Defaults only: SDL_VIDEODRIVER and SDL_AUDIODRIVER in the environment still win.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        // SIGINT and SIGTERM stay with the engine's QuitOnSignal: a headless loop reads no SDL events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }

    const auto qualityFile = engine.Options().contentPath / "quality.json";
    try {
        if (std::filesystem::exists(qualityFile)) Tessel::QualitySettings::Load(qualityFile);
    } catch (const std::exception& error) {
        Tessel::Debug::LogError(std::string(error.what()) + "; the built-in quality level is used");
    }
    engine.AddSystem<Tessel::AudioSystem>(Tessel::AudioOutput::Device);

    if (context.headless && options.screenshot.empty()) return;
    Tessel::WindowOptions windowOptions{engine.Options().productName, Tessel::Screen::width(),
                                        Tessel::Screen::height(), context.headless};
    if (!context.headless) windowOptions = FitToDisplay(windowOptions);
    auto window = std::make_shared<Tessel::Window>(windowOptions);
    auto& renderer = engine.AddSystem<Tessel::Renderer>(window);
    if (!options.screenshot.empty()) renderer.SaveLastFrameOnExit(options.screenshot);
    if (!context.headless) engine.SetInputSource(std::make_shared<Tessel::WindowInput>(window, engine));
}

}  // namespace App
