#pragma once

#include "framework/core/TypeRegistry.h"

namespace Holmvane::CrossPromo::Quay {

// Registers the queue server's waterfall source and impression target under their full type names,
// so that the "CrossPromo" node can name them.
void RegisterTypes(TypeRegistry& types);

}  // namespace Holmvane::CrossPromo::Quay
