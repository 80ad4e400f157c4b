#pragma once
// The logger configuration module's registration, called once at start-up before the first log
// call: the outputs become creatable by full name (the "logger" node names them), and the loader
// of the "logger" node is registered for the logger to create.

#include "framework/core/TypeRegistry.h"

namespace Holmvane::FilteredLogger {

void RegisterTypes(TypeRegistry& types);

}  // namespace Holmvane::FilteredLogger
