#pragma once
// The game on screen and in the ear: the window with its renderer and input, the audio system and
// the quality levels. Windowed runs draw in a window sized to fit the display and take their input
// from it; headless runs open no window unless a screenshot is asked for (then one off screen,
// at the device's screen size), and make no sound unless SDL_AUDIODRIVER names a driver to play on
// (the sound sources still follow the game clock).

#include <CLI/CLI.hpp>

#include <filesystem>

#include "app/AppModules.h"

namespace App {

struct RenderOptions {
    std::filesystem::path screenshot;  // empty: none
};

void AddRenderOptions(CLI::App& cli, RenderOptions& options);
void SetUpRendering(RunContext& context, const RenderOptions& options);

}  // namespace App
