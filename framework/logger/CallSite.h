#pragma once
// Log categories come from the code that logs: the call site's function name, captured by the
// facade at compile time, gives namespace, type and method. A call from `Initialize` of
// `Holmvane::Privacy::ConsentService` has the categories Holmvane, Holmvane.Privacy,
// Holmvane.Privacy.ConsentService and Holmvane.Privacy.ConsentService.Initialize; a call from
// `StateManager::Start` (a type without namespace) has StateManager alone.

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace Holmvane::FilteredLogger {

struct CallSite {
    const char* function = nullptr;  // as the compiler names it; null when unknown (no categories)

    static constexpr CallSite Here(std::source_location where = std::source_location::current()) {
        return CallSite{where.function_name()};
    }
};

// The categories of a function name as the compiler writes it ("void A::B::C<T>::M(int) const
// [with T = int]"): the dotted prefixes of namespace.Type.Method, shortest first, template arguments
// dropped; a lambda counts as the function it is written in. Qualifiers of the name are read as
// namespaces and types alike, so a free function `ns::F` counts as method F of a type ns. A name
// with no qualifier (a free function outside any namespace) has no categories; anonymous
// namespaces are left out.
std::vector<std::string> GenerateCategories(std::string_view functionName);

// GenerateCategories, computed once per function name and kept for the life of the process.
// Safe from any thread without taking a lock.
const std::vector<std::string>& CategoriesOf(const char* functionName);

// The one object that stands for a category name for the life of the process: two names are equal
// exactly when their interned objects are the same, so a decision compares addresses. Takes a
// lock; meant for registration and for the first call from a function, not for every call.
const std::string* InternCategory(std::string_view name);
// CategoriesOf(functionName), interned; cached alike, safe from any thread without a lock.
const std::vector<const std::string*>& InternedCategoriesOf(const char* functionName);

}  // namespace Holmvane::FilteredLogger
