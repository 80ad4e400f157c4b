/*
 * Resolves class names, current or earlier, to the entries that Register builds and Add stores.
 */
#include "framework/core/TypeRegistry.h"

namespace Holmvane {

std::string_view RegisteredType::SimpleName() const {
    std::string_view name = fullName_;
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

const RegisteredType* TypeRegistry::Find(std::string_view name) const {
    // Current names are tried first, so a name in both maps resolves to the class that holds it
    // now.
    if (auto it = types_.find(name); it != types_.end()) return &it->second;
    if (auto former = formerNames_.find(name); former != formerNames_.end()) {
        if (auto it = types_.find(former->second); it != types_.end()) return &it->second;
    }
    return nullptr;
}

void TypeRegistry::Add(RegisteredType type, std::vector<std::string> formerNames) {
    for (auto& former : formerNames) formerNames_[std::move(former)] = type.fullName_;
    // Copied because type is moved from in the next statement.
    std::string name = type.fullName_;
    types_.insert_or_assign(std::move(name), std::move(type));
}

}  // namespace Holmvane
