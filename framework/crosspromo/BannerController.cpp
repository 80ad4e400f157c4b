/*
 * Links the banner unit to the native banner view. Initialize writes this controller into the
 * receiver component, and both Deinitialize and the destructor take it out again, so the receiver
 * is not left pointing at a destroyed object. Events named by text come in through the static
 * HandleAdEvent, which finds the controller and hands each known event to its handler.
 */
#include "framework/crosspromo/BannerController.h"

#include "framework/crosspromo/BannerCommunication.h"
#include "framework/logger/Log.h"
#include "framework/privacy/NativeProxyUtility.h"

namespace Holmvane::CrossPromo {

BannerController::~BannerController() {
    if (BannerCommunication* receiver = bannerCommunication_.Get()) receiver->controller = nullptr;
}

void BannerController::Initialize() {
    WebViewAdUnitController::Initialize();
    GetSupportedBannerSize();
    auto& receiver = Privacy::NativeProxyUtility::GetOrAddNativeProxy<BannerCommunication>(kReceiverName);
    receiver.controller = this;
    bannerCommunication_ = receiver;
}

void BannerController::Deinitialize() {
    WebViewAdUnitController::Deinitialize();
    // The receiver's pointer is cleared before the component is removed, so a message arriving in
    // between finds no controller.
    if (BannerCommunication* receiver = bannerCommunication_.Get()) receiver->controller = nullptr;
    bannerCommunication_ = nullptr;
    Privacy::NativeProxyUtility::RemoveNativeProxy<BannerCommunication>(kReceiverName);
}

BannerSize BannerController::GetSupportedBannerSize() {
    // A zero size means that none has been stored yet. The first call stores 320 x 50 in the
    // static field, which serves later calls without an instance.
    if (supportedBannerSize_ == BannerSize{}) supportedBannerSize_ = BannerSize{320, 50};
    return supportedBannerSize_;
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                     const std::string& data) {
    BannerController* controller = ControllerForEvent("Banner");
    if (!controller) return;
    // Only "shown" and the unrecognised case read the data text.
    if (eventId == "click")
        controller->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller->OnAdHidden(adId);
    else if (eventId == "override")
        controller->OnAdOverriden(adId);
    else if (eventId == "unloaded")
        controller->OnBannerUnloaded(adId);
    else if (eventId == "shown")
        controller->OnAdExecuted(adId, ParseEventFlag(data));
    else
        LogUnrecognizedEvent("banner", adId, eventId, data);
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
