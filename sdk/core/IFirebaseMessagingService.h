#pragma once
// The push-messaging service, reached through Holmvane::Core::GetService<IFirebaseMessagingService>():
// the device's push token once known, and each new token as it arrives. Main thread only.

#include <string>

#include "engine/Event.h"
#include "framework/core/Service.h"

namespace ZK {

class IFirebaseMessagingService : public Holmvane::IService {
public:
    Tessel::Event<const std::string&> TokenReceived;
    // Empty until the platform has given a token.
    virtual std::string PushToken() const = 0;
};

}  // namespace ZK
