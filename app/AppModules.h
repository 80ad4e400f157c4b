#pragma once
// The pieces the executable wires together. Each subsystem owns one setup file in app/ and exposes
// its command-line options and its start-up here; main.cpp calls them in order.

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "game/ReportSections.h"
#include "platform/DeviceProfile.h"

namespace App {

// A number above zero, refused with a short message (CLI11's own check spells out its whole range).
inline const CLI::Validator AboveZero(
    [](std::string& text) -> std::string {
        double value = 0;
        return CLI::detail::lexical_cast(text, value) && value > 0 ? ""
                                                                   : "must be a number above 0, not " + text;
    },
    "> 0");

struct RunContext {
    Tessel::Engine& engine;
    const Platform::DeviceProfile& profile;
    bool headless = false;
    std::string serverUrl;  // the publisher's servers: --server, or the embedded development backend
    // Sections other subsystems add to the level report (--report).
    std::shared_ptr<Game::ReportSections> reportSections = std::make_shared<Game::ReportSections>();
    // Run in each level scene right after its content is built: the publisher's scene bindings.
    std::function<void()> levelBindings;
};

}  // namespace App
