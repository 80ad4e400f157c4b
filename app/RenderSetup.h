#pragma once
// The game on screen and in the ear: the window with its renderer and input, the audio system and
// the quality levels. Windowed runs draw in a window sized to fit the display and take their input
// from it (--window WIDTHxHEIGHT chooses its size); headless runs open no window unless a screenshot
// is asked for (then one off screen, at the device's screen size), and make no sound unless
// SDL_AUDIODRIVER names a driver to play on (the sound sources still follow the game clock).

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>

#include "app/AppModules.h"

namespace App {

struct RenderOptions {
    std::filesystem::path screenshot;  // empty: none
    std::string window;                // "WIDTHxHEIGHT" in pixels; empty: the device's screen, fitted
};

void AddRenderOptions(CLI::App& cli, RenderOptions& options);
// Returns what to run once the frames have ended: it writes the screenshot asked for and answers
// false when that failed (the error is logged, naming the file).
std::function<bool()> SetUpRendering(RunContext& context, const RenderOptions& options);

}  // namespace App
