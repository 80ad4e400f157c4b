#pragma once
// Reads one stand-in's settings from the device profile's "plugins" section, field by field with
// defaults, through the profile's reader (ProfileReader.h). A field of the wrong type throws
// ProfileError naming the file, the field and the value:
//
//     device profile "profile.json": field "plugins.remoteConfig.failFetch" must be a boolean,
//         got string "yes"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/DeviceProfile.h"
#include "platform/ProfileReader.h"

namespace Platform {

class PluginSettings {
public:
    // The section plugins.<plugin> of `profile`; absent means every field takes its default.
    PluginSettings(const DeviceProfile& profile, std::string plugin);

    bool Bool(std::string_view field, bool fallback) const;
    double NonNegativeNumber(std::string_view field, double fallback) const;
    // The same where null is allowed and reads as "none".
    std::optional<double> NonNegativeNumberOrNull(std::string_view field,
                                                  std::optional<double> fallback) const;
    // An integer of 0 or more that fits an int.
    int NonNegativeInt(std::string_view field, int fallback) const;
    std::string String(std::string_view field, std::string fallback) const;
    // A JSON object, or null read as "none".
    std::optional<nlohmann::json> ObjectOrNull(std::string_view field,
                                               std::optional<nlohmann::json> fallback) const;
    // A file below the folder the settings refer to: a relative path that never climbs with "..".
    std::filesystem::path RelativePath(std::string_view field, std::string fallback) const;

private:
    const nlohmann::json* Find(std::string_view field, ProfileReader::Kind kind) const;
    std::string Path(std::string_view field) const;  // "plugins.<plugin>.<field>"

    ProfileReader reader_;
    std::string plugin_;
    nlohmann::json section_ = nlohmann::json::object();
};

}  // namespace Platform
