#pragma once
// Reads one stand-in's settings from the device profile's "plugins" section, field by field with
// defaults. A field of the wrong type throws ProfileError naming it:
//   device profile: field "plugins.remoteConfig.answerDelaySeconds" must be a number, got string "soon"

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/DeviceProfile.h"

namespace Platform {

class PluginSettings {
public:
    // The section plugins.<plugin> of `profile`; absent means every field takes its default.
    PluginSettings(const DeviceProfile& profile, std::string plugin);

    bool Bool(std::string_view field, bool fallback) const;
    double NonNegativeNumber(std::string_view field, double fallback) const;
    std::string String(std::string_view field, std::string fallback) const;
    // A file below the folder the settings refer to: a relative path that never climbs with "..".
    std::filesystem::path RelativePath(std::string_view field, std::string fallback) const;

private:
    const nlohmann::json* Find(std::string_view field) const;
    [[noreturn]] void Fail(std::string_view field, std::string_view expected,
                           const nlohmann::json& got) const;

    std::string plugin_;
    std::string profileName_;  // the profile's file, as errors name it
    nlohmann::json section_;
};

}  // namespace Platform
