#include "app/PlatformSetup.h"

#include "platform/AdOverlay.h"
#include "platform/AnalyticsStandIn.h"
#include "platform/AttributionStandIn.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/DeviceUtilsStandIn.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/MessagingStandIn.h"
#include "platform/PlatformSettingsStandIns.h"
#include "platform/PrivacyPopupStandIn.h"
#include "platform/RemoteConfigStandIn.h"

namespace App {

AdStandIns RegisterPlatformStandIns(const RunContext& context) {
    const auto& options = context.engine.Options();
    Platform::RegisterDesktopJavaClasses(context.profile);
    Platform::RegisterRemoteConfigStandIn(context.profile, options.contentPath);
    Platform::RegisterAnalyticsStandIns(context.profile, options.persistentDataPath);
    Platform::RegisterDeviceUtilsStandIn(context.profile);
    Platform::RegisterMessagingStandIn(context.profile);
    const auto attribution = Platform::RegisterAttributionStandIn(context.profile);
    Platform::RegisterPrivacyPopupStandIn(context.profile);
    Platform::RegisterPlatformSettingsStandIns(context.profile);
    // The attribution plug-in's ad-revenue module sees every impression of the mediation plug-in.
    const auto mediation = Platform::RegisterMediationPluginStandIn(context.profile);
    mediation->SetImpressionObserver(
        [attribution = std::weak_ptr(attribution)](const nlohmann::json& record) {
            if (const auto plugin = attribution.lock()) plugin->RecordImpression(record);
        });
    return {mediation, Platform::RegisterWebViewStandIns(context.profile)};
}

void DrawAdsInWindow(const RunContext& context, const AdStandIns& standIns) {
    Platform::AdOverlay& overlay = Platform::AdOverlay::Create(context.engine);
    standIns.mediation->SetOverlay(overlay);
    standIns.webViews->SetOverlay(overlay);
}

}  // namespace App
