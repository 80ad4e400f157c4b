/*
 * Brings up display and sound in a fixed order: driver hints for headless runs, quality levels,
 * audio, then the window with its renderer and input. AddRenderOptions binds the command line to a
 * RenderOptions, which SetUpRendering reads after parsing. The function it returns is for after
 * the run's frames, while the engine and its renderer still exist.
 */
#include "app/RenderSetup.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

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
    // Without a video driver there is no display to measure, so the size stays as it was; the same
    // holds when the bounds cannot be read.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return window;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // The 1.0 keeps a small window from being enlarged. A 1000x2000 window on 1600x1000 usable
        // pixels gives min(1.0, 1.44, 0.45) = 0.45, so it becomes 450x900 and keeps its shape.
        const double scale = std::min({1.0, 0.9 * usable.w / window.width, 0.9 * usable.h / window.height});
        window.width = static_cast<int>(window.width * scale);
        window.height = static_cast<int>(window.height * scale);
    }
    // SDL counts subsystem starts, so this undoes just the start above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return window;
}

// "720x1280" as a width and a height in pixels, each at least 1; empty when the text is not one.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text) {
    int width = 0, height = 0;
    char separator = 0, rest = 0;
    // The fourth conversion is there to catch trailing text: "720x1280" fills three values,
    // "720x1280px" fills four and "720x" two, so both of the latter are refused.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &separator, &height, &rest) != 3 || separator != 'x' ||
        width < 1 || height < 1)
        return std::nullopt;
    return std::pair{width, height};
}

}  // namespace

// CLI11 writes into `options` while parsing, so it must outlive the parse.
void AddRenderOptions(CLI::App& cli, RenderOptions& options) {
    cli.add_option("--screenshot", options.screenshot,
                   "Write the last frame of the run to this PNG file (default: none); the run fails when it "
                   "cannot be written");
    cli.add_option("--window", options.window,
                   "Window size in pixels, WIDTHxHEIGHT (default: the device profile's screen, scaled down "
                   "to fit the display)")
        ->check([](const std::string& text) -> std::string {
            // For CLI11 an empty string means the value is accepted; other text is the error shown
            // to the user.
            return ParseWindowSize(text) ? ""
                                         : "expected WIDTHxHEIGHT in pixels, such as 720x1280, not " + text;
        });
}

std::function<bool()> SetUpRendering(RunContext& context, const RenderOptions& options) {
    Tessel::Engine& engine = context.engine;
    // SDL reads these hints when it initialises, so they are set before the audio system and the
    // window are made.
    if (context.headless) {
        // A default only: SDL_VIDEODRIVER in the environment still wins.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // SIGINT and SIGTERM stay with the engine's QuitOnSignal: a headless loop reads no SDL events.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    }

    const auto qualityFile = engine.Options().contentPath / "quality.json";
    try {
        // A missing file is normal and logs nothing; one that fails to load costs the quality
        // levels but not the run.
        if (std::filesystem::exists(qualityFile)) Tessel::QualitySettings::Load(qualityFile);
    } catch (const std::exception& error) {
        Tessel::Debug::LogError(std::string(error.what()) + "; the built-in quality level is used");
    }
    // Headless, nobody listens: no device, unless the environment names an audio driver to play on.
    const char* audioDriver = std::getenv("SDL_AUDIODRIVER");
    // A variable that is set but empty counts as unset.
    const bool listened = !context.headless || (audioDriver && *audioDriver);
    engine.AddSystem<Tessel::AudioSystem>(listened ? Tessel::AudioOutput::Device : Tessel::AudioOutput::None);

    const auto nothingToWrite = [] { return true; };
    if (context.headless && options.screenshot.empty()) return nothingToWrite;
    Tessel::WindowOptions windowOptions{engine.Options().productName, Tessel::Screen::width(),
                                        Tessel::Screen::height(), context.headless};
    // A size given by the user is taken unfitted, headless or not. An empty option does not parse,
    // so it falls through to the screen size.
    if (const auto size = ParseWindowSize(options.window)) {
        windowOptions.width = size->first;
        windowOptions.height = size->second;
    } else if (!context.headless) {
        windowOptions = FitToDisplay(windowOptions);
    }
    auto window = std::make_shared<Tessel::Window>(windowOptions);
    auto& renderer = engine.AddSystem<Tessel::Renderer>(window);
    if (!context.headless) engine.SetInputSource(std::make_shared<Tessel::WindowInput>(window, engine));
    if (options.screenshot.empty()) return nothingToWrite;
    renderer.SaveLastFrameOnExit(options.screenshot);
    return [&renderer] { return renderer.SaveLastFrame(); };
}

}  // namespace App
