#include "framework/crosspromo/BannerController.h"

#include "framework/crosspromo/BannerCommunication.h"
#include "framework/logger/Log.h"
#include "framework/privacy/NativeProxyUtility.h"

namespace Holmvane::CrossPromo {

BannerController::~BannerController() {
    if (controller_ == this) controller_ = nullptr;
}

void BannerController::Initialize() {
    controller_ = this;
    GetSupportedBannerSize();
    auto& receiver = Privacy::NativeProxyUtility::GetOrAddNativeProxy<BannerCommunication>(kReceiverName);
    receiver.controller = this;
    bannerCommunication_ = receiver;
}

void BannerController::Deinitialize() {
    if (controller_ == this) controller_ = nullptr;
    if (BannerCommunication* receiver = bannerCommunication_.Get()) receiver->controller = nullptr;
    bannerCommunication_ = nullptr;
    Privacy::NativeProxyUtility::RemoveNativeProxy<BannerCommunication>(kReceiverName);
}

BannerSize BannerController::GetSupportedBannerSize() {
    if (supportedBannerSize_ == BannerSize{}) supportedBannerSize_ = BannerSize{320, 50};
    return supportedBannerSize_;
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                     const std::string& data) {
    if (!controller_) {
        Log::Error("[CP] Banner event received, but the controller is not set!");
        return;
    }
    if (eventId == "click")
        controller_->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller_->OnAdHidden(adId);
    else if (eventId == "override")
        controller_->OnAdOverriden(adId);
    else if (eventId == "unloaded")
        controller_->OnBannerUnloaded(adId);
    else if (eventId == "shown")
        controller_->OnAdExecuted(adId, ParseEventFlag(data));
    else
        Log::Error("[CP] Unrecognized ad event " + eventId + " for banner with id " + adId +
                   " and data: " + data);
}

void BannerController::OnAdExecuted(const std::string& id, bool success) {
    auto banner = Take(id);
    if (!banner) return;
    // The native view never reports a banner it failed to show as unloaded.
    if (!success) Forget(id);
    banner->OnBannerExecuted(success);
}

void BannerController::OnAdClicked(const std::string& id) {
    if (auto banner = Take(id)) banner->Click();
}

void BannerController::OnAdHidden(const std::string&) {
    Log::Info("[CP] Banner hidden.");
}

void BannerController::OnAdOverriden(const std::string& id) {
    Log::Warning("[CP] You've shown another banner w/o properly destroying previous banner.");
    if (auto banner = Take(id)) {
        banner->MarkDestroyed();
        // A replaced banner is never reported unloaded.
        Forget(id);
    }
}

void BannerController::OnBannerUnloaded(const std::string& id) {
    Forget(id);
}

}  // namespace Holmvane::CrossPromo
