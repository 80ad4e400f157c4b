#include "framework/crosspromo/InterstitialController.h"

#include "framework/crosspromo/InterstitialCommunication.h"
#include "framework/logger/Log.h"
#include "framework/privacy/NativeProxyUtility.h"

namespace Holmvane::CrossPromo {

InterstitialController::~InterstitialController() {
    if (controller_ == this) controller_ = nullptr;
}

void InterstitialController::Initialize() {
    controller_ = this;
    auto& receiver =
        Privacy::NativeProxyUtility::GetOrAddNativeProxy<InterstitialCommunication>(kReceiverName);
    receiver.controller = this;
    platformProxy_ = receiver;
}

void InterstitialController::Deinitialize() {
    if (controller_ == this) controller_ = nullptr;
    if (InterstitialCommunication* receiver = platformProxy_.Get()) receiver->controller = nullptr;
    platformProxy_ = nullptr;
    Privacy::NativeProxyUtility::RemoveNativeProxy<InterstitialCommunication>(kReceiverName);
}

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
    if (!controller_) {
        Log::Error("[CP] Interstitial event received, but the controller is not set!");
        return;
    }
    if (eventId == "click")
        controller_->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller_->OnAdHidden(adId);
    else if (eventId == "shown")
        controller_->OnAdExecuted(adId, ParseEventFlag(data));
    else
        Log::Error("[CP] Unrecognized ad event " + eventId + " for interstitial with id " + adId +
                   " and data: " + data);
}

void InterstitialController::OnAdExecuted(const std::string& id, bool success) {
    auto ad = TakeOrWarn(id, "an 'executed'", "interstitial");
    if (!ad) return;
    // An ad that failed to show is never reported hidden.
    if (!success) Forget(id);
    ad->OnAdExecuted(success);
}

void InterstitialController::OnAdClicked(const std::string& id) {
    if (auto ad = TakeOrWarn(id, "a 'clicked'", "interstitial")) ad->Click();
}

void InterstitialController::OnAdHidden(const std::string& id) {
    auto ad = TakeOrWarn(id, "a 'hidden'", "interstitial");
    if (!ad) return;
    Forget(id);
    ad->Hide();  // raises Hidden and spends the handle
}

}  // namespace Holmvane::CrossPromo
