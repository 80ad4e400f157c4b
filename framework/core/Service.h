#pragma once
// A framework service: created by the Core through its constructor without arguments, initialised
// in dependency order and deinitialised in the reverse order. Main thread only.

#include <string>
#include <typeindex>
#include <vector>

#include "engine/Task.h"

namespace Holmvane {

class IService {
public:
    virtual ~IService() = default;
    // Completes with true when the service is ready; false (or an exception) stops the start-up.
    virtual Tessel::Task<bool> Initialize() = 0;
    virtual void Deinitialize() {}
};

// Names a service interface in dependency declarations and messages.
struct ServiceKey {
    std::type_index type;
    std::string name;  // readable C++ name, "Holmvane::Privacy::IConsentService"

    template <class Interface>
    static ServiceKey Of() {
        return ServiceKey{std::type_index(typeid(Interface)), ReadableName(typeid(Interface))};
    }
    static std::string ReadableName(const std::type_info& type);
    friend bool operator==(const ServiceKey& a, const ServiceKey& b) { return a.type == b.type; }
};

// What a service declares about its start order, as `static ServiceDependencies Dependencies()`
// on its implementation class:
//   required: services that must be registered; they start first.
//   follows:  services that start first when they are registered.
struct ServiceDependencies {
    std::vector<ServiceKey> required;
    std::vector<ServiceKey> follows;
};

}  // namespace Holmvane
