/*
 * Connects the interstitial unit to the native view's events. Initialize and Deinitialize attach
 * and detach the receiver object, whose messages call the controller directly, while HandleAdEvent
 * finds the controller itself and picks the same handlers by event name.
 */
#include "framework/crosspromo/InterstitialController.h"

#include "framework/crosspromo/InterstitialCommunication.h"
#include "framework/logger/Log.h"
#include "framework/privacy/NativeProxyUtility.h"

namespace Holmvane::CrossPromo {

InterstitialController::~InterstitialController() {
    // The receiver holds a raw pointer to this controller and may outlive it, so the pointer is
    // cleared here too.
    if (InterstitialCommunication* receiver = platformProxy_.Get()) receiver->controller = nullptr;
}

void InterstitialController::Initialize() {
    WebViewAdUnitController::Initialize();
    auto& receiver =
        Privacy::NativeProxyUtility::GetOrAddNativeProxy<InterstitialCommunication>(kReceiverName);
    receiver.controller = this;
    platformProxy_ = receiver;
}

void InterstitialController::Deinitialize() {
    WebViewAdUnitController::Deinitialize();
    // Must come before the reference is dropped, since the receiver is reached through it.
    if (InterstitialCommunication* receiver = platformProxy_.Get()) receiver->controller = nullptr;
    platformProxy_ = nullptr;
    Privacy::NativeProxyUtility::RemoveNativeProxy<InterstitialCommunication>(kReceiverName);
}

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
    InterstitialController* controller = ControllerForEvent("Interstitial");
    if (!controller) return;
    if (eventId == "click")
        controller->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller->OnAdHidden(adId);
    else if (eventId == "shown")
        controller->OnAdExecuted(adId, ParseEventFlag(data));
    else
        LogUnrecognizedEvent("interstitial", adId, eventId, data);
}

void InterstitialController::OnAdHidden(const std::string& id) {
    auto ad = TakeOrWarn(id, "a 'hidden'");
    if (!ad) return;
    // Forgotten before Hide() raises Hidden, so subscribers run when the controller has already
    // let go of the identifier.
    Forget(id);
    ad->Hide();  // raises Hidden and spends the handle
}

}  // namespace Holmvane::CrossPromo
