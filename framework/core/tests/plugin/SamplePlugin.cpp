/*
 * Defines two greeters that other source files cannot name, since they sit in an unnamed
 * namespace, and registers both under text names as implementations of IGreeter.
 */
#include "framework/core/tests/plugin/SamplePlugin.h"

namespace Sample {
namespace {

class FormalGreeter : public IGreeter {
public:
    std::string Greet() const override { return "Good day"; }
};

class CasualGreeter : public IGreeter {
public:
    std::string Greet() const override { return "Hi"; }
};

}  // namespace

void RegisterTypes(Holmvane::TypeRegistry& registry) {
    registry.Register<FormalGreeter, IGreeter>("Sample.Greeting.FormalGreeter", {"Sample.PoliteGreeter"});
    registry.Register<CasualGreeter, IGreeter>("Sample.Greeting.CasualGreeter");
}

}  // namespace Sample
