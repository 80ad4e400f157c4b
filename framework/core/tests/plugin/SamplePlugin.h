#pragma once
// A stand-in for a framework module that plugs classes into the type registry.

#include <string>

#include "framework/core/TypeRegistry.h"

namespace Sample {

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

// The module's exported registration: what an application calls once at start-up.
void RegisterTypes(Holmvane::TypeRegistry& registry);

}  // namespace Sample
