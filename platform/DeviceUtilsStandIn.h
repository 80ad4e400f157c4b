#pragma once
// The publisher's native device utility on the desktop, "com.viz.ridurovarizazuzave.Utils": static
// instance() gives an object with IsHmsOnly() (boolean) and getISOCountry() (a three-letter country
// code), answered from device profile plugins.deviceUtils: hmsOnly (false) and isoCountry ("").

#include <memory>
#include <string>

#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct DeviceUtilsStandInSettings {
    bool hmsOnly = false;
    std::string isoCountry;

    static DeviceUtilsStandInSettings FromProfile(const DeviceProfile& profile);
};

std::shared_ptr<JavaClassImpl> MakeDeviceUtilsStandIn(DeviceUtilsStandInSettings settings);
void RegisterDeviceUtilsStandIn(const DeviceProfile& profile);

}  // namespace Platform
