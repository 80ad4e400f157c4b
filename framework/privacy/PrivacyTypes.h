#pragma once

#include "framework/core/TypeRegistry.h"

namespace Holmvane::Privacy {

// Registers the consent views, the status stores and the advertising-identifier source under
// their full type names, so that the "consent" node can name them.
void RegisterTypes(TypeRegistry& types);

}  // namespace Holmvane::Privacy
