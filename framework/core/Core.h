#pragma once
// The framework core: the service locator, the configuration tree and the type registry that every
// framework service needs. The application creates one Core, registers the services under their
// interfaces, then awaits InitializeAsync(); Core::GetService<T>() answers them from anywhere on the
// main thread. One Core is current at a time (the last one constructed). Main thread only.
//
//   Holmvane::Core core(Holmvane::CoreOptions{.configFolder = content / "config"});
//   core.Register<Holmvane::ScriptletHost>();
//   core.Register<Holmvane::Privacy::IConsentService, Holmvane::Privacy::ConsentService>();
//   bool ok = co_await core.InitializeAsync();

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "framework/core/ConfigTree.h"
#include "framework/core/Service.h"
#include "framework/core/TypeRegistry.h"

namespace Holmvane {

struct CoreOptions {
    // Folder of the project configuration files; empty for no configuration.
    std::filesystem::path configFolder;
};

class Core {
public:
    explicit Core(CoreOptions options = {});
    // Deinitialises the services when they are still initialised.
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // The current core; null when none exists.
    static Core* Current();

    // Registers `Implementation` as the service answering `Interface` (a later registration of the
    // same interface replaces it). Its start order comes from `Implementation::Dependencies()` when
    // it declares one. Only before InitializeAsync; throws std::logic_error afterwards.
    template <class Interface, class Implementation = Interface>
    void Register() {
        static_assert(std::is_base_of_v<IService, Implementation>, "services implement Holmvane::IService");
        static_assert(std::is_base_of_v<Interface, Implementation>);
        ServiceDependencies dependencies;
        if constexpr (requires { Implementation::Dependencies(); })
            dependencies = Implementation::Dependencies();
        AddRegistration(Registration{
            ServiceKey::Of<Interface>(), std::move(dependencies),
            [] { return std::static_pointer_cast<IService>(std::make_shared<Implementation>()); },
            [](const std::shared_ptr<IService>& service) {
                return std::shared_ptr<void>(
                    service, static_cast<Interface*>(static_cast<Implementation*>(service.get())));
            }});
    }

    // The services in start order: each after its required services and the registered services
    // it follows, otherwise in registration order. Throws ServiceOrderError for a missing required
    // service or a cycle, naming them.
    std::vector<ServiceKey> StartOrder() const;

    // Creates the services in start order, then initialises them one after another. Completes with
    // false (error logged, naming the service) when the order cannot be built or a service fails;
    // services after a failed one are not initialised. Raises InitializationSucceeded on success.
    Tessel::Task<bool> InitializeAsync();
    // Raises WillDeinitialize, then deinitialises the initialised services in reverse start order
    // and releases every service.
    void Deinitialize();
    bool IsInitialized() const { return initialized_; }

    // The registered implementation of `Interface` of the current core; null when the project has
    // none or the services have not been created.
    template <class Interface>
    static Interface* GetService() {
        Core* core = Current();
        return core ? static_cast<Interface*>(core->FindService(std::type_index(typeid(Interface))))
                    : nullptr;
    }

    // The configuration tree and the type registry of the current core. Throw std::logic_error
    // when no core exists.
    static ConfigTree& Config();
    static TypeRegistry& Types();

    Tessel::Event<> InitializationSucceeded;
    Tessel::Event<> WillDeinitialize;

private:
    struct Registration {
        ServiceKey key;
        ServiceDependencies dependencies;
        std::shared_ptr<IService> (*create)();
        std::shared_ptr<void> (*asInterface)(const std::shared_ptr<IService>&);
    };
    struct Running {
        ServiceKey key;
        std::shared_ptr<IService> service;
        std::shared_ptr<void> asInterface;
        bool initialized = false;
    };
    void AddRegistration(Registration registration);
    void* FindService(std::type_index type) const;
    const Registration* FindRegistration(std::type_index type) const;

    Core* previous_;
    ConfigTree config_;
    TypeRegistry types_;
    std::vector<Registration> registrations_;
    std::vector<Running> running_;  // in start order
    bool initialized_ = false;
    Tessel::Lifetime start_;  // of the latest start: ends with the core and with Deinitialize
};

// The start order cannot be built: a required service is not registered, or the declarations form
// a cycle. The message names the services.
class ServiceOrderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Holmvane
