#pragma once
// The publisher's push-messaging plug-in on the desktop, the Java class
// "com.vantorq.sdk.firebase.messaging.Messaging": static requestToken() asks for the device's push
// token, which is answered once, tokenDelaySeconds of real time later (always on a later frame), as
// the native message TokenReceived to "FirebaseMessaging" (ReceiverObjectName). The token comes from
// device profile "plugins.messaging" (a field of the wrong kind throws ProfileError naming it):
//   { "pushToken": "desktop-push-token", "tokenDelaySeconds": 0.8 }   // "": no token is ever given
// Main thread only.

#include <memory>
#include <string>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct MessagingStandInSettings {
    std::string pushToken = "desktop-push-token";
    double tokenDelaySeconds = 0.8;

    static MessagingStandInSettings FromProfile(const DeviceProfile& profile);
};

class MessagingStandIn : public JavaClassImpl {
public:
    static constexpr const char* JavaClassName = "com.vantorq.sdk.firebase.messaging.Messaging";
    static constexpr const char* ReceiverObjectName = "FirebaseMessaging";

    explicit MessagingStandIn(MessagingStandInSettings settings = {});

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;

private:
    Tessel::Task<> AnswerToken();

    MessagingStandInSettings settings_;
    bool asked_ = false;
    Tessel::Lifetime lifetime_;  // ends with the stand-in: nothing is answered afterwards
};

// Registers a stand-in configured from `profile` in the Java class registry.
void RegisterMessagingStandIn(const DeviceProfile& profile);

}  // namespace Platform
