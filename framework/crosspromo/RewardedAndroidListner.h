#pragma once
// The listener handed to the native rewarded view with each show: a proxy implementing
// "com.vantorq.crosspromotion.WebViewAdEventListner" whose OnAdEventReceived(adId, eventId, data)
// is written to the engine's debug log and passed to RewardedController::HandleAdEvent. The native
// side may call it from any thread; the event is handled on the main thread.

#include <string_view>

#include "platform/bridge/AndroidJava.h"

namespace Holmvane::CrossPromo {

class RewardedAndroidListner final : public Platform::AndroidJavaProxy {
public:
    static constexpr const char* kInterface = "com.vantorq.crosspromotion.WebViewAdEventListner";

    RewardedAndroidListner() : AndroidJavaProxy(kInterface) {}

    Platform::JavaValue Invoke(std::string_view method, const Platform::JavaArgs& args) override;
    void OnAdEventReceived(const std::string& adId, const std::string& eventId, const std::string& data);
};

}  // namespace Holmvane::CrossPromo
