#pragma once
// Desktop stand-ins for two of the phone's settings switches, registered by Java class name:
//   "com.facebook.ads.AdSettings"    static setDataProcessingOptions(String[] options, int country,
//       int state): the audience network's data-processing switch. Each call is kept (Calls()) and
//       written to the debug log.
//   "android.os.SystemProperties"    static get(String key) and get(String key, String default): the
//       system properties, answered from device profile plugins.systemProperties (an object of
//       strings; a property not listed reads as the default, or the empty text, as on the phone):
//       "plugins": { "systemProperties": { "debug.purchase.zksdk": "enabled" } }
// Tests use RecordingJavaClass under the same names. Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

class AdSettingsStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "com.facebook.ads.AdSettings";

    struct DataProcessingOptions {
        std::vector<std::string> options;
        std::int32_t country = 0;
        std::int32_t state = 0;
        friend bool operator==(const DataProcessingOptions&, const DataProcessingOptions&) = default;
    };

    AdSettingsStandIn() : JavaClassImpl(JavaClassName) {}
    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;
    std::vector<DataProcessingOptions> Calls() const;

private:
    mutable std::mutex mutex_;
    std::vector<DataProcessingOptions> calls_;
};

class SystemPropertiesStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "android.os.SystemProperties";

    explicit SystemPropertiesStandIn(std::map<std::string, std::string> properties)
        : JavaClassImpl(JavaClassName), properties_(std::move(properties)) {}
    // Reads plugins.systemProperties; throws ProfileError naming a value that is not a string.
    static std::shared_ptr<SystemPropertiesStandIn> FromProfile(const DeviceProfile& profile);

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;

private:
    std::map<std::string, std::string> properties_;
};

// Registers both, the properties read from `profile`, replacing earlier registrations of those names.
void RegisterPlatformSettingsStandIns(const DeviceProfile& profile);

}  // namespace Platform
