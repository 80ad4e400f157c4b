#include "app/PlatformSetup.h"

#include "platform/AdOverlay.h"
#include "platform/AnalyticsStandIn.h"
#include "platform/AttributionStandIn.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/DeviceUtilsStandIn.h"
#include "platform/PlatformSettingsStandIns.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/RemoteConfigStandIn.h"

namespace App {

AdStandIns RegisterPlatformStandIns(const RunContext& context) {
    // Remote config also needs the content path and analytics the persistent data path; the others
    // get by with the device profile.
    const auto& options = context.engine.Options();
    Platform::RegisterDesktopJavaClasses(context.profile);
    Platform::RegisterRemoteConfigStandIn(context.profile, options.contentPath);
    Platform::RegisterAnalyticsStandIns(context.profile, options.persistentDataPath);
    Platform::RegisterDeviceUtilsStandIn(context.profile);
    Platform::RegisterAttributionStandIn(context.profile);
    Platform::RegisterPrivacyPopupStandIn(context.profile);
    Platform::RegisterPlatformSettingsStandIns(context.profile);
    return {Platform::RegisterMediationPluginStandIn(context.profile),
            Platform::RegisterWebViewStandIns(context.profile)};
}

void DrawAdsInWindow(const RunContext& context, const AdStandIns& standIns) {
    Platform::AdOverlay& overlay = Platform::AdOverlay::Create(context.engine);
    standIns.mediation->SetOverlay(overlay);
    standIns.webViews->SetOverlay(overlay);
}

}  // namespace App
