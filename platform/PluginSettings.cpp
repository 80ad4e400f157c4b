/*
 * Reads typed fields from one plug-in's section of the device profile. The constructor picks out
 * the section, and the getters look fields up in it, mostly through Find, which checks the kind.
 * An absent field gives the caller's fallback, while a malformed one fails with its full path in
 * the message.
 */
#include "platform/PluginSettings.h"

#include <algorithm>
#include <limits>

namespace Platform {

using Kind = ProfileReader::Kind;

PluginSettings::PluginSettings(const DeviceProfile& profile, std::string plugin)
    : reader_(profile.file), plugin_(std::move(plugin)) {
    if (const auto* section = reader_.Optional(profile.plugins, plugin_, Kind::Object, "plugins." + plugin_))
        section_ = *section;
}

std::string PluginSettings::Path(std::string_view field) const {
    // For plug-in "messaging" and field "pushToken" this gives "plugins.messaging.pushToken".
    return "plugins." + plugin_ + "." + std::string(field);
}

const nlohmann::json* PluginSettings::Find(std::string_view field, Kind kind) const {
    return reader_.Optional(section_, field, kind, Path(field));
}

bool PluginSettings::Bool(std::string_view field, bool fallback) const {
    const auto* value = Find(field, Kind::Boolean);
    return value ? value->get<bool>() : fallback;
}

double PluginSettings::NonNegativeNumber(std::string_view field, double fallback) const {
    const auto* value = Find(field, Kind::Number);
    if (!value) return fallback;
    reader_.RequireNotNegative(*value, Path(field));
    return value->get<double>();
}

std::optional<double> PluginSettings::NonNegativeNumberOrNull(std::string_view field,
                                                              std::optional<double> fallback) const {
    // Looked up directly to tell three cases apart: an absent field gives the fallback, an
    // explicit null gives an empty optional even if the fallback has a value, and anything else
    // must be a number. The 0 passed below is therefore not used as a result.
    const auto found = section_.find(field);
    if (found == section_.end()) return fallback;
    if (found->is_null()) return std::nullopt;
    return NonNegativeNumber(field, 0);
}

int PluginSettings::NonNegativeInt(std::string_view field, int fallback) const {
    const auto* value = Find(field, Kind::Integer);
    if (!value) return fallback;
    // The range is checked on the JSON value, before the conversion to int could narrow it:
    // 2147483647 passes, 3000000000 is refused.
    if (*value < 0 || *value > std::numeric_limits<int>::max())
        reader_.FailField(Path(field), "must be an integer from 0 to " +
                                           std::to_string(std::numeric_limits<int>::max()) + ", got " +
                                           ProfileReader::Describe(*value));
    return value->get<int>();
}

std::optional<nlohmann::json> PluginSettings::ObjectOrNull(std::string_view field,
                                                           std::optional<nlohmann::json> fallback) const {
    const auto found = section_.find(field);
    if (found == section_.end()) return fallback;
    if (found->is_null()) return std::nullopt;
    // Absent and null are already handled, so Find has a value to return here or fails on its
    // kind.
    return *Find(field, Kind::Object);
}

std::filesystem::path PluginSettings::RelativePath(std::string_view field, std::string fallback) const {
    const auto* value = Find(field, Kind::String);
    // The fallback is returned as it is, without the checks below.
    if (!value) return fallback;
    const std::filesystem::path path = value->get<std::string>();
    // Compares whole path components: "ads/../x" is refused although it stays inside the folder,
    // while "a..b" passes.
    const bool climbs = std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
    if (path.empty() || path.has_root_path() || climbs)
        reader_.FailField(Path(field),
                          "must be a path inside the content folder (relative, without \"..\"), got " +
                              ProfileReader::Describe(*value));
    return path;
}

std::string PluginSettings::String(std::string_view field, std::string fallback) const {
    const auto* value = Find(field, Kind::String);
    return value ? value->get<std::string>() : std::move(fallback);
}

}  // namespace Platform
