#include "framework/crosspromo/RewardedAndroidListner.h"

#include "engine/DebugLog.h"
#include "framework/core/ThreadUtility.h"
#include "framework/crosspromo/RewardedController.h"

namespace Holmvane::CrossPromo {

Platform::JavaValue RewardedAndroidListner::Invoke(std::string_view method, const Platform::JavaArgs& args) {
    if (method != "OnAdEventReceived") return AndroidJavaProxy::Invoke(method, args);
    // A Java null arrives as no string: it reads as empty.
    auto text = [&](std::size_t index) {
        const auto* value = index < args.size() ? std::get_if<std::string>(&args[index]) : nullptr;
        return value ? *value : std::string();
    };
    OnAdEventReceived(text(0), text(1), text(2));
    return {};
}

void RewardedAndroidListner::OnAdEventReceived(const std::string& adId, const std::string& eventId,
                                               const std::string& data) {
    Tessel::Debug::Log("ENTER callback OnAndroidAdEventReceived: " + adId + " " + eventId + " " + data);
    // The native view may call from its own thread; the controller lives on the main thread.
    Utility::ThreadUtility::ExecuteOnMainThread(
        [adId, eventId, data] { RewardedController::HandleAdEvent(adId, eventId, data); });
}

}  // namespace Holmvane::CrossPromo
