#pragma once
// The push-messaging service over the publisher's native plug-in: Initialize creates the receiver
// object "FirebaseMessaging" (surviving scene loads) and asks the plug-in for the device's push
// token, which arrives later as the native message TokenReceived: the token is kept as PushToken()
// and TokenReceived is raised, once per message. Without the plug-in in the build no token ever
// comes (one error for the run). Deinitialize destroys the receiver. Main thread only.

#include <string>
#include <string_view>

#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "sdk/core/IFirebaseMessagingService.h"

namespace Tessel {
class GameObject;
}

namespace ZK {

class FirebaseMessagingService : public IFirebaseMessagingService {
public:
    static constexpr std::string_view MessagingClass = "com.vantorq.sdk.firebase.messaging.Messaging";
    static constexpr std::string_view ReceiverObjectName = "FirebaseMessaging";

    Tessel::Task<bool> Initialize() override;
    void Deinitialize() override;
    std::string PushToken() const override { return pushToken_; }

private:
    std::string pushToken_;
    Tessel::Ref<Tessel::GameObject> receiver_;
    Tessel::Lifetime lifetime_;  // ends with the service: a late message is not passed on
};

}  // namespace ZK
