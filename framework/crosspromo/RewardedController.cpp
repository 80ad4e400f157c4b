/*
 * Routes the native rewarded view's events, already on the main thread, to the current
 * controller's handlers by event name. The flag in `data` means the reward for "hidden" and
 * success for "shown".
 */
#include "framework/crosspromo/RewardedController.h"

#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                       const std::string& data) {
    RewardedController* controller = ControllerForEvent("Rewarded");
    if (!controller) return;
    if (eventId == "click")
        controller->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller->OnAdHidden(adId, ParseEventFlag(data));
    else if (eventId == "shown")
        controller->OnAdExecuted(adId, ParseEventFlag(data));
    else
        LogUnrecognizedEvent("rewarded", adId, eventId, data);
}

void RewardedController::OnAdHidden(const std::string& id, bool grantReward) {
    auto ad = TakeOrWarn(id, "a 'hidden'");
    if (!ad) return;
    // Both hide events are raised before Forget(), so subscribers run before the controller lets
    // go of the identifier.
    ad->HideWithResult(grantReward);
    Forget(id);
}

}  // namespace Holmvane::CrossPromo
