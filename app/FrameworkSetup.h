#pragma once
// The framework's part of the start-up: the framework's start-up hooks (the engine has no hook
// registry, so they run here, once, before any service) and the framework core with its services
// (host, logger configuration, consent, crash reporting, assets), initialised in dependency order,
// and the queue server's classes pointed at the server the game talks to.
// The native privacy dialog's desktop stand-in is registered with the other stand-ins
// (PlatformSetup). What it returns must live as long as the run.

#include <memory>

#include "app/AppModules.h"
#include "app/AssetsSetup.h"
#include "framework/core/Core.h"

namespace App {

struct Framework {
    std::unique_ptr<AssetsContent> assets;  // outlives the core, whose start-up it waits for
    std::unique_ptr<Holmvane::Core> core;
};

Framework SetUpFramework(const RunContext& context);

}  // namespace App
