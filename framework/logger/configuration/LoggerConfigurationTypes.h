#pragma once
// The logger configuration module's registration at start-up: the loader of the "logger" node for
// the logger to create, and the outputs, creatable by full name (the node names them).

#include "framework/core/TypeRegistry.h"

namespace Holmvane::FilteredLogger {

// The loader of the "logger" node. Needs no core, so it is registered before anything can log:
// the logger looks its loaders up once, when first used, and a loader registered later is never
// asked.
void RegisterLoader();
// The outputs in `types`, and the loader (RegisterLoader).
void RegisterTypes(TypeRegistry& types);

}  // namespace Holmvane::FilteredLogger
