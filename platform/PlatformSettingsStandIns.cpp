/*
 * Handles static Java calls for two classes. One logs and records its calls in a list that a mutex
 * guards; the other looks keys up in a map that is filled from the device profile before the
 * object exists and not changed afterwards, so its lookups take no lock. Both are created and
 * registered together.
 */
#include "platform/PlatformSettingsStandIns.h"

#include "engine/DebugLog.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

JavaValue AdSettingsStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    if (method != "setDataProcessingOptions") return JavaClassImpl::CallStatic(method, args);
    // The arguments are converted before anything is logged or stored, so a call whose conversion
    // throws leaves no trace in calls_.
    DataProcessingOptions call{ArgumentAs<std::vector<std::string>>(args, 0, JavaClassName, method),
                               ArgumentAs<std::int32_t>(args, 1, JavaClassName, method),
                               ArgumentAs<std::int32_t>(args, 2, JavaClassName, method)};
    std::string options;
    // The separator goes in only once there is text, so "a" and "b" give "a, b".
    for (const auto& option : call.options) options += (options.empty() ? "" : ", ") + option;
    Tessel::Debug::Log("audience network: data-processing options [" + options + "], country " +
                       std::to_string(call.country) + ", state " + std::to_string(call.state));
    std::lock_guard lock(mutex_);
    // The move empties call, so it has to follow the log line that reads it.
    calls_.push_back(std::move(call));
    return {};
}

std::vector<AdSettingsStandIn::DataProcessingOptions> AdSettingsStandIn::Calls() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller's list is unaffected by later calls.
    return calls_;
}

std::shared_ptr<SystemPropertiesStandIn> SystemPropertiesStandIn::FromProfile(const DeviceProfile& profile) {
    std::map<std::string, std::string> properties;
    const auto section = profile.plugins.find("systemProperties");
    // Without the section the map stays empty and each lookup falls through to the caller's
    // default.
    if (section != profile.plugins.end()) {
        if (!section->is_object())
            throw ProfileError("device profile: field \"plugins.systemProperties\" must be an object, got " +
                               section->dump());
        for (const auto& [key, value] : section->items()) {
            if (!value.is_string())
                throw ProfileError("device profile: field \"plugins.systemProperties." + key +
                                   "\" must be a string, got " + value.dump());
            properties[key] = value.get<std::string>();
        }
    }
    return std::make_shared<SystemPropertiesStandIn>(std::move(properties));
}

JavaValue SystemPropertiesStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    if (method != "get") return JavaClassImpl::CallStatic(method, args);
    const auto key = ArgumentAs<std::string>(args, 0, JavaClassName, method);
    const auto found = properties_.find(key);
    // A property listed with an empty text counts as found and wins over the caller's default.
    if (found != properties_.end()) return found->second;
    return args.size() > 1 ? ArgumentAs<std::string>(args, 1, JavaClassName, method) : std::string();
}

void RegisterPlatformSettingsStandIns(const DeviceProfile& profile) {
    JavaClassRegistry::Register(std::make_shared<AdSettingsStandIn>());
    JavaClassRegistry::Register(SystemPropertiesStandIn::FromProfile(profile));
}

}  // namespace Platform
