/*
 * Keeps the name-to-implementation map in one function-local static and takes its mutex in each
 * registry operation. A scope registers its class on construction, keeps the entry it displaced,
 * and puts that entry back on destruction, so nested scopes for one name unwind in reverse order.
 */
#include "platform/bridge/JavaClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace Platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<JavaClassImpl>, std::less<>> classes;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::shared_ptr<JavaClassImpl> JavaClassRegistry::Register(std::shared_ptr<JavaClassImpl> impl) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // operator[] creates a null slot for a new name, so the exchange returns nullptr then. The
    // name is read before impl is moved from.
    auto& slot = registry.classes[impl->ClassName()];
    return std::exchange(slot, std::move(impl));
}

void JavaClassRegistry::ResetStaticState() {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.classes.clear();
}

std::shared_ptr<JavaClassImpl> JavaClassRegistry::Unregister(std::string_view className) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.classes.find(className);
    if (found == registry.classes.end()) return nullptr;
    // The pointer is moved out first because erase destroys the map's element.
    auto impl = std::move(found->second);
    registry.classes.erase(found);
    return impl;
}

std::shared_ptr<JavaClassImpl> JavaClassRegistry::Find(std::string_view className) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.classes.find(className);
    return found == registry.classes.end() ? nullptr : found->second;
}

// className_ is declared before previous_, so the name is copied before impl is moved away.
ScopedJavaClass::ScopedJavaClass(std::shared_ptr<JavaClassImpl> impl)
    : className_(impl->ClassName()), previous_(JavaClassRegistry::Register(std::move(impl))) {}

// The exchange leaves the source's name empty, which makes its destructor do nothing.
ScopedJavaClass::ScopedJavaClass(ScopedJavaClass&& other) noexcept
    : className_(std::exchange(other.className_, {})), previous_(std::move(other.previous_)) {}

ScopedJavaClass::~ScopedJavaClass() {
    if (className_.empty()) return;
    if (previous_)
        JavaClassRegistry::Register(std::move(previous_));
    else
        JavaClassRegistry::Unregister(className_);
}

}  // namespace Platform
