#include "framework/logger/CallSite.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace Holmvane::FilteredLogger {
namespace {

// The qualified name in front of the parameter list: "void A::B<T>::M(int) const [with T = int]"
// gives "void A::B<T>::M".
std::string_view BeforeParameters(std::string_view name) {
    if (std::size_t with = name.rfind(" [with "); with != std::string_view::npos) name = name.substr(0, with);
    // A lambda reads as the function it is written in: "A::B::M()::<lambda(int)>".
    if (std::size_t lambda = name.find("::<lambda"); lambda != std::string_view::npos)
        name = name.substr(0, lambda);
    std::size_t close = name.rfind(')');
    if (close == std::string_view::npos) return name;
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return name.substr(0, i);
    }
    return name;
}

// The components of the qualified name, template arguments and the return type left out.
std::vector<std::string_view> Components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    int depth = 0;
    auto endPart = [&](std::size_t end) {
        std::string_view part = text.substr(start, end - start);
        if (std::size_t angle = part.find('<'); angle != std::string_view::npos) part = part.substr(0, angle);
        if (!part.empty() && part != "{anonymous}" && part != "(anonymous namespace)") parts.push_back(part);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (depth == 0 && text.compare(i, 8, "operator") == 0 && i == start) {
            parts.push_back(text.substr(i));  // the operator's symbol may hold any character
            return parts;
        }
        char c = text[i];
        if (c == '<' || c == '(') ++depth;
        if ((c == '>' || c == ')') && depth > 0) --depth;
        if (depth != 0) continue;
        if (c == ' ') {  // what came so far was the return type or a specifier
            parts.clear();
            start = i + 1;
        } else if (c == ':' && i + 1 < text.size() && text[i + 1] == ':') {
            endPart(i);
            start = i + 2;
            ++i;
        }
    }
    endPart(text.size());
    return parts;
}

// Cache of categories by function-name pointer: open addressing over atomic slots, entries never
// freed, so readers need no lock. The table is far larger than the number of logging functions.
struct CachedCategories {
    const char* function;
    std::vector<std::string> categories;
    std::vector<const std::string*> interned;  // the same names, interned
};
constexpr std::size_t CacheSlots = 8192;
std::array<std::atomic<const CachedCategories*>, CacheSlots> cache{};

const CachedCategories* NewEntry(const char* functionName) {
    auto* entry = new CachedCategories{functionName, GenerateCategories(functionName), {}};
    for (const std::string& category : entry->categories) entry->interned.push_back(InternCategory(category));
    return entry;
}

const CachedCategories& CachedEntry(const char* functionName) {
    std::size_t slot = std::hash<const void*>{}(functionName) % CacheSlots;
    const CachedCategories* fresh = nullptr;
    for (std::size_t probe = 0; probe < CacheSlots; ++probe, slot = (slot + 1) % CacheSlots) {
        const CachedCategories* entry = cache[slot].load(std::memory_order_acquire);
        while (!entry) {
            if (!fresh) fresh = NewEntry(functionName);
            if (cache[slot].compare_exchange_weak(entry, fresh, std::memory_order_acq_rel)) return *fresh;
        }
        if (entry->function == functionName) {
            delete fresh;  // another thread cached it first
            return *entry;
        }
    }
    // Every slot taken: keep this entry outside the table for the rest of the process.
    static thread_local std::vector<std::unique_ptr<const CachedCategories>> overflow;
    if (!fresh) fresh = NewEntry(functionName);
    overflow.emplace_back(fresh);
    return *fresh;
}

}  // namespace

std::vector<std::string> GenerateCategories(std::string_view functionName) {
    std::vector<std::string_view> parts = Components(BeforeParameters(functionName));
    std::vector<std::string> categories;
    if (parts.size() < 2) return categories;  // no declaring type
    // A type without namespace: its name is the only category.
    std::size_t count = parts.size() == 2 ? 1 : parts.size();
    std::string prefix;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) prefix += '.';
        prefix += parts[i];
        categories.push_back(prefix);
    }
    return categories;
}

const std::vector<std::string>& CategoriesOf(const char* functionName) {
    return CachedEntry(functionName).categories;
}

const std::vector<const std::string*>& InternedCategoriesOf(const char* functionName) {
    return CachedEntry(functionName).interned;
}

const std::string* InternCategory(std::string_view name) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Names {
        std::mutex mutex;
        std::unordered_set<std::string, Hash, std::equal_to<>> set;  // nodes: addresses stay put
    };
    static Names& names = *new Names();  // never freed: logging from static destructors stays safe
    std::lock_guard lock(names.mutex);
    auto found = names.set.find(name);
    if (found == names.set.end()) found = names.set.emplace(name).first;
    return &*found;
}

}  // namespace Holmvane::FilteredLogger
