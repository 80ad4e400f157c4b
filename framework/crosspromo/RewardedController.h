#pragma once
// The rewarded unit's controller. While initialised it is the one rewarded controller that the
// native view's listener (RewardedAndroidListner) reaches through the static HandleAdEvent entry
// point. A handle is forgotten when the view reports it hidden or failed to show. Main thread.

#include <string>

#include "framework/crosspromo/Rewarded.h"
#include "framework/crosspromo/WebViewAdUnitController.h"

namespace Holmvane::CrossPromo {

class RewardedController final : public WebViewAdUnitController<Rewarded, RewardedController> {
public:
    using WebViewAdUnitController::WebViewAdUnitController;
    static constexpr const char* kUnknownAdWarning = "rewarded";

    AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }

    // Native events: "click", "hidden" (data "true" when the reward was earned), "shown" (data
    // "true" for a success). Without a controller, or for another event, an error is logged.
    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    void OnAdHidden(const std::string& id, bool grantReward);
};

}  // namespace Holmvane::CrossPromo
