#pragma once
// The framework's part of the start-up: the framework's start-up hooks (the engine has no hook
// registry, so they run here, once, before any service) and the framework core with its services
// (host, logger configuration, consent, crash reporting), initialised in dependency order. The
// native privacy dialog's desktop stand-in is registered with the other stand-ins (PlatformSetup).
// The returned core must live as long as the run.

#include <memory>

#include "app/AppModules.h"
#include "framework/core/Core.h"

namespace App {

std::unique_ptr<Holmvane::Core> SetUpFramework(const RunContext& context);

}  // namespace App
