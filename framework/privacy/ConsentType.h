#pragma once
// The consent types (single flags and masks of them), the statuses a type can have, and the
// order in which consent views are shown.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace Holmvane::Privacy {

enum class ConsentType : std::int32_t {
    None = 0,
    PrivacyPolicy = 1,
    Analytics = 2,
    Profiling = 4,
    AdvertisingIdentifier = 8,
    Over16YearsOld = 16,
    All = 31,
};

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) {
    return static_cast<ConsentType>(~static_cast<std::int32_t>(a) &
                                    static_cast<std::int32_t>(ConsentType::All));
}
constexpr ConsentType& operator|=(ConsentType& a, ConsentType b) {
    return a = a | b;
}

// True when `mask` shares at least one flag with `types`.
constexpr bool Overlaps(ConsentType mask, ConsentType types) {
    return (mask & types) != ConsentType::None;
}
// True when every flag of `types` is in `mask`.
constexpr bool Contains(ConsentType mask, ConsentType types) {
    return (mask & types) == types;
}

// The five single types in ascending value order; lists of statuses follow this order.
inline constexpr std::array<ConsentType, 5> SingleConsentTypes = {
    ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
    ConsentType::AdvertisingIdentifier, ConsentType::Over16YearsOld};

// Views are shown in this order: the advertising identifier comes last.
struct ConsentPriority {
    static constexpr std::array<ConsentType, 5> Order = {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                                         ConsentType::Profiling, ConsentType::Over16YearsOld,
                                                         ConsentType::AdvertisingIdentifier};
    static constexpr int NoPriority = 2147483647;
    // Position of the first type of Order that is in `mask`; NoPriority when none is.
    static int IndexOf(ConsentType mask);
};

// "PrivacyPolicy" for a single type, "PrivacyPolicy, Analytics" for a mask, "None", "All";
// a value with flags outside All is written as its number.
std::string ToString(ConsentType type);

enum class ConsentStatus : std::int32_t { Unknown = 0, Granted = 1, Denied = 2 };

std::string_view ToString(ConsentStatus status);

// Configuration writes a type as its number or as its names ("PrivacyPolicy, Analytics").
void from_json(const nlohmann::json& json, ConsentType& type);

}  // namespace Holmvane::Privacy
