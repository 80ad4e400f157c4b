#include "platform/PluginSettings.h"

#include <algorithm>

namespace Platform {

namespace {

std::string ProfileName(const DeviceProfile& profile) {
    return profile.file.empty() ? "device profile" : "device profile \"" + profile.file.string() + "\"";
}

}  // namespace

PluginSettings::PluginSettings(const DeviceProfile& profile, std::string plugin)
    : plugin_(std::move(plugin)), profileName_(ProfileName(profile)) {
    if (!profile.plugins.contains(plugin_)) return;
    section_ = profile.plugins.at(plugin_);
    if (!section_.is_object())
        throw ProfileError(profileName_ + ": field \"plugins." + plugin_ + "\" must be an object, got " +
                           section_.type_name() + " " + section_.dump());
}

const nlohmann::json* PluginSettings::Find(std::string_view field) const {
    if (!section_.is_object()) return nullptr;
    const auto found = section_.find(std::string(field));
    return found == section_.end() ? nullptr : &*found;
}

void PluginSettings::Fail(std::string_view field, std::string_view expected,
                          const nlohmann::json& got) const {
    throw ProfileError(profileName_ + ": field \"plugins." + plugin_ + "." + std::string(field) +
                       "\" must be " + std::string(expected) + ", got " + got.type_name() + " " + got.dump());
}

bool PluginSettings::Bool(std::string_view field, bool fallback) const {
    const auto* value = Find(field);
    if (!value) return fallback;
    if (!value->is_boolean()) Fail(field, "a boolean", *value);
    return value->get<bool>();
}

double PluginSettings::NonNegativeNumber(std::string_view field, double fallback) const {
    const auto* value = Find(field);
    if (!value) return fallback;
    if (!value->is_number() || value->get<double>() < 0) Fail(field, "a number not below 0", *value);
    return value->get<double>();
}

std::filesystem::path PluginSettings::RelativePath(std::string_view field, std::string fallback) const {
    const auto* value = Find(field);
    if (!value) return fallback;
    const std::filesystem::path path = value->is_string() ? value->get<std::string>() : std::string();
    const bool climbs = std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
    if (path.empty() || path.has_root_path() || climbs)
        Fail(field, "a path inside the content folder (relative, without \"..\")", *value);
    return path;
}

std::string PluginSettings::String(std::string_view field, std::string fallback) const {
    const auto* value = Find(field);
    if (!value) return fallback;
    if (!value->is_string()) Fail(field, "a string", *value);
    return value->get<std::string>();
}

}  // namespace Platform
