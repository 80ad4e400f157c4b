/*
 * Converts consent types to names and back, gives statuses their names and ranks masks for the
 * order of views. Printing and parsing share NameOfSingle and the list of single types, so a mask
 * that ToString writes as names can be read back by from_json.
 */
#include "framework/privacy/ConsentType.h"

#include <nlohmann/json.hpp>

namespace Holmvane::Privacy {

namespace {

constexpr std::string_view NameOfSingle(ConsentType type) {
    switch (type) {
        case ConsentType::PrivacyPolicy:
            return "PrivacyPolicy";
        case ConsentType::Analytics:
            return "Analytics";
        case ConsentType::Profiling:
            return "Profiling";
        case ConsentType::AdvertisingIdentifier:
            return "AdvertisingIdentifier";
        case ConsentType::Over16YearsOld:
            return "Over16YearsOld";
        default:
            return {};
    }
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

ConsentType ParseName(std::string_view name) {
    if (name == "None") return ConsentType::None;
    if (name == "All") return ConsentType::All;
    for (ConsentType type : SingleConsentTypes)
        if (NameOfSingle(type) == name) return type;
    // Uses the JSON library's own exception type, so a misspelt name surfaces like any other type
    // error in the configuration.
    throw nlohmann::json::type_error::create(302, "unknown consent type '" + std::string(name) + "'",
                                             nullptr);
}

}  // namespace

// Mask 24 holds AdvertisingIdentifier and Over16YearsOld; the latter comes first in Order, at
// index 3, so the result is 3. The fallback is the largest int and sorts behind every real
// position.
int ConsentPriority::IndexOf(ConsentType mask) {
    for (std::size_t i = 0; i < Order.size(); ++i)
        if (Overlaps(mask, Order[i])) return static_cast<int>(i);
    return NoPriority;
}

std::string ToString(ConsentType type) {
    if (type == ConsentType::None) return "None";
    if (type == ConsentType::All) return "All";
    // A value of 33 carries bit 32, which has no name, so it is written as "33" and not as a
    // partial list.
    if (!Contains(ConsentType::All, type)) return std::to_string(static_cast<std::int32_t>(type));
    std::string text;
    for (ConsentType single : SingleConsentTypes) {
        if (!Overlaps(type, single)) continue;
        if (!text.empty()) text += ", ";
        text += NameOfSingle(single);
    }
    return text;
}

std::string_view ToString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::Granted:
            return "Granted";
        case ConsentStatus::Denied:
            return "Denied";
    }
    return "Unknown";
}

void from_json(const nlohmann::json& json, ConsentType& type) {
    if (json.is_number_integer()) {
        type = static_cast<ConsentType>(json.get<std::int32_t>());
        return;
    }
    // Throws when the value is not a string. The view points into the JSON value, which outlives
    // this call, so nothing is copied.
    std::string_view text = json.get_ref<const std::string&>();
    ConsentType mask = ConsentType::None;
    // For "PrivacyPolicy, Analytics" the comma is at 13: the first round adds 1, the second trims
    // " Analytics" and adds 2, giving 3. The target is assigned after the loop, so an unknown name
    // leaves it unchanged.
    while (!text.empty()) {
        std::size_t comma = text.find(',');
        mask |= ParseName(Trim(text.substr(0, comma)));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    type = mask;
}

}  // namespace Holmvane::Privacy
