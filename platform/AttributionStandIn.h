#pragma once
// The attribution plug-in of another firm on the desktop, "com.tracelane.attribution.TracelaneLib":
// static getInstallationId() answers this installation's attribution id, from device profile
// plugins.attribution.installationId ("desktop-attribution-id" when absent). Thread-safe.

#include <memory>
#include <string>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

inline constexpr const char* kAttributionClass = "com.tracelane.attribution.TracelaneLib";

struct AttributionStandInSettings {
    std::string installationId = "desktop-attribution-id";

    static AttributionStandInSettings FromProfile(const DeviceProfile& profile);
};

std::shared_ptr<JavaClassImpl> MakeAttributionStandIn(AttributionStandInSettings settings);
void RegisterAttributionStandIn(const DeviceProfile& profile);

}  // namespace Platform
