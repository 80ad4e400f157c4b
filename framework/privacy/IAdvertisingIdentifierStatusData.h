#pragma once
// The source of the AdvertisingIdentifier status: it follows the operating system's tracking
// setting and announces its changes. Main thread only.

#include "engine/Event.h"
#include "engine/Task.h"
#include "framework/privacy/ConsentType.h"

namespace Holmvane::Privacy::Data {

class IAdvertisingIdentifierStatusData {
public:
    virtual ~IAdvertisingIdentifierStatusData() = default;
    // Raised when the status changed, after it was stored.
    Tessel::Event<ConsentStatus> ConsentStatusChanged;

    // Completes when the current query of the operating system has completed.
    virtual Tessel::Task<> WaitForInitialization() = 0;
    virtual ConsentStatus GetConsentStatus() = 0;
    virtual void SetConsentStatus(ConsentStatus consentStatus) = 0;
};

}  // namespace Holmvane::Privacy::Data
