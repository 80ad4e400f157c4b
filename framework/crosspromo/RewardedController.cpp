#include "framework/crosspromo/RewardedController.h"

#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

RewardedController::~RewardedController() {
    if (controller_ == this) controller_ = nullptr;
}

void RewardedController::Deinitialize() {
    if (controller_ == this) controller_ = nullptr;
}

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                       const std::string& data) {
    if (!controller_) {
        Log::Error("[CP] Rewarded event received, but the controller is not set!");
        return;
    }
    if (eventId == "click")
        controller_->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller_->OnAdHidden(adId, ParseEventFlag(data));
    else if (eventId == "shown")
        controller_->OnAdExecuted(adId, ParseEventFlag(data));
    else
        Log::Error("[CP] Unrecognized ad event " + eventId + " for rewarded with id " + adId +
                   " and data: " + data);
}

void RewardedController::OnAdExecuted(const std::string& id, bool success) {
    auto ad = TakeOrWarn(id, "an 'executed'", "rewarded");
    if (!ad) return;
    // An ad that failed to show is never reported hidden.
    if (!success) Forget(id);
    ad->OnAdExecuted(success);
}

void RewardedController::OnAdClicked(const std::string& id) {
    if (auto ad = TakeOrWarn(id, "a 'clicked'", "rewarded")) ad->Click();
}

void RewardedController::OnAdHidden(const std::string& id, bool grantReward) {
    auto ad = TakeOrWarn(id, "a 'hidden'", "rewarded");
    if (!ad) return;
    ad->HideWithResult(grantReward);
    Forget(id);
}

}  // namespace Holmvane::CrossPromo
