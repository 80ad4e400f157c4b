#pragma once
// The pieces the executable wires together. Each subsystem owns one setup file in app/ and exposes
// its command-line options and its start-up here; main.cpp calls them in order.

#include <CLI/CLI.hpp>

#include "engine/Engine.h"
#include "platform/DeviceProfile.h"

namespace App {

struct RunContext {
    Tessel::Engine& engine;
    const Platform::DeviceProfile& profile;
    bool headless = false;
};

}  // namespace App
