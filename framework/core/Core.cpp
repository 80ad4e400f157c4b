/*
 * Keeps the registered services, works out an order in which they can start, and carries them from
 * creation to release. InitializeAsync takes that order from StartOrder, creates the instances
 * into running_, and then awaits their Initialize one at a time, stopping at the first failure.
 * FindService searches running_, so a lookup gives null before creation and again after
 * Deinitialize. A non-empty running_ also marks the core as started: it blocks registration and a
 * second start until Deinitialize empties it.
 */
#include "framework/core/Core.h"

#include <algorithm>

#include "framework/logger/Log.h"

namespace Holmvane {
namespace {
Core* current = nullptr;
}

// Remembers the core it displaces, so destroying nested cores in reverse order of construction
// makes the earlier one current again.
Core::Core(CoreOptions options) : previous_(current), config_(std::move(options.configFolder)) {
    current = this;
}

Core::~Core() {
    // Tests running_ rather than initialized_, so a start that failed or is still pending also
    // gets its services released.
    if (!running_.empty()) Deinitialize();
    if (current == this) current = previous_;
}

Core* Core::Current() {
    return current;
}

ConfigTree& Core::Config() {
    if (!current) throw std::logic_error("Holmvane::Core::Config() used while no Core exists");
    return current->config_;
}

TypeRegistry& Core::Types() {
    if (!current) throw std::logic_error("Holmvane::Core::Types() used while no Core exists");
    return current->types_;
}

void Core::AddRegistration(Registration registration) {
    if (!running_.empty())
        throw std::logic_error("Holmvane::Core: services are registered before InitializeAsync");
    auto same = std::find_if(registrations_.begin(), registrations_.end(),
                             [&](const Registration& r) { return r.key == registration.key; });
    // A replacement takes over the old entry's slot, and with it the earlier place in registration
    // order that StartOrder follows.
    if (same != registrations_.end())
        *same = std::move(registration);  // the last registration of an interface wins
    else
        registrations_.push_back(std::move(registration));
}

const Core::Registration* Core::FindRegistration(std::type_index type) const {
    for (const auto& r : registrations_)
        if (r.key.type == type) return &r;
    return nullptr;
}

// The stored pointer is already the address of the registered interface, which is why GetService
// may cast the void* straight back to that interface.
void* Core::FindService(std::type_index type) const {
    for (const auto& r : running_)
        if (r.key.type == type) return r.asInterface.get();
    return nullptr;
}

std::vector<ServiceKey> Core::StartOrder() const {
    // Checked before placement, so an unknown type met further down can only come from a follows
    // list, where it is allowed.
    for (const auto& r : registrations_)
        for (const auto& required : r.dependencies.required)
            if (!FindRegistration(required.type))
                throw ServiceOrderError("Service " + r.key.name + " requires " + required.name +
                                        ", which is not registered");

    // Depth-first placement in registration order: a service goes after everything it waits for.
    enum class Mark { None, Visiting, Placed };
    std::vector<Mark> marks(registrations_.size(), Mark::None);
    std::vector<ServiceKey> order;
    std::vector<std::string> path;
    auto indexOf = [&](std::type_index type) {
        for (std::size_t i = 0; i < registrations_.size(); ++i)
            if (registrations_[i].key.type == type) return i;
        return registrations_.size();
    };
    // Places service i after everything it waits for. If A is registered first and requires B,
    // place(A) recurses into B, so the order becomes B, A. The lambda receives itself as self in
    // order to recurse.
    auto place = [&](auto& self, std::size_t i) -> void {
        const Registration& r = registrations_[i];
        if (marks[i] == Mark::Placed) return;
        if (marks[i] == Mark::Visiting) {
            // Cuts off the services that merely led to the cycle. With path A, B, C and C waiting
            // for B, the message reads B -> C -> B.
            auto start = std::find(path.begin(), path.end(), r.key.name);
            std::string cycle;
            for (auto it = start; it != path.end(); ++it) cycle += *it + " -> ";
            throw ServiceOrderError("Service start order has a cycle: " + cycle + r.key.name);
        }
        marks[i] = Mark::Visiting;
        path.push_back(r.key.name);
        for (const auto* list : {&r.dependencies.required, &r.dependencies.follows})
            for (const auto& before : *list)
                if (std::size_t j = indexOf(before.type); j < registrations_.size()) self(self, j);
        path.pop_back();
        marks[i] = Mark::Placed;
        order.push_back(r.key);
    };
    for (std::size_t i = 0; i < registrations_.size(); ++i) place(place, i);
    return order;
}

Tessel::Task<bool> Core::InitializeAsync() {
    // A start whose service failed also leaves running_ filled and needs Deinitialize before
    // another try; an order error returns before anything is created.
    if (!running_.empty()) throw std::logic_error("Holmvane::Core::InitializeAsync called twice");
    std::vector<ServiceKey> order;
    try {
        order = StartOrder();
    } catch (const ServiceOrderError& error) {
        Log::Error(std::string("Core cannot start the services: ") + error.what());
        co_return false;
    }
    // All services are created before the first is initialised, so an Initialize can look up a
    // later service, though that one is not initialised yet.
    for (const auto& key : order) {
        const Registration& r = *FindRegistration(key.type);
        auto service = r.create();
        running_.push_back(Running{key, service, r.asInterface(service)});
    }
    // Indexes, not references: a service's initialisation may look other services up. The core may
    // be deinitialised or destroyed while a service's initialisation is pending; the start then
    // ends without touching it.
    const Tessel::LifetimeToken start = start_.Renew();
    for (std::size_t i = 0; i < running_.size(); ++i) {
        std::string name = running_[i].key.name;
        bool ok = false;
        try {
            ok = co_await running_[i].service->Initialize();
        } catch (const std::exception& error) {
            if (start.IsEnded()) co_return false;
            Log::Error("Core: initialisation of " + name + " threw: " + error.what());
            co_return false;
        }
        // Must stay ahead of any member access after the await, because running_ may be empty or
        // the core gone by then.
        if (start.IsEnded()) co_return false;
        if (!ok) {
            Log::Error("Core: initialisation of " + name + " failed; later services are not initialised");
            co_return false;
        }
        running_[i].initialized = true;
    }
    // Set before the event, so handlers already see IsInitialized() as true.
    initialized_ = true;
    InitializationSucceeded.Raise();
    co_return true;
}

void Core::Deinitialize() {
    if (running_.empty()) return;
    // Raised while running_ is still filled, so handlers can still look services up.
    WillDeinitialize.Raise();
    for (auto it = running_.rbegin(); it != running_.rend(); ++it)
        if (it->initialized) it->service->Deinitialize();
    // Destroyed out of the list, last started first: a destructor that looks a service up finds
    // nothing instead of a list half torn down.
    auto stopping = std::move(running_);
    running_.clear();
    while (!stopping.empty()) stopping.pop_back();
    initialized_ = false;
    start_.End();  // a start still pending ends without touching the released services
}

}  // namespace Holmvane
