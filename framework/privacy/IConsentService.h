#pragma once
// The consent service as the rest of the program sees it (Core::GetService<IConsentService>()).
// Main thread only.

#include "engine/Event.h"
#include "engine/Task.h"
#include "framework/privacy/ConsentType.h"
#include "framework/privacy/ConsentViewResult.h"

namespace Holmvane::Privacy {

class IConsentService {
public:
    virtual ~IConsentService() = default;

    // Raised once per single type whose status changed, after the new status was stored, and when
    // the operating system's advertising-tracking setting changes the AdvertisingIdentifier status.
    Tessel::Event<ConsentType, ConsentStatus> ConsentStatusChanged;

    // The status of a single type; a mask answers Unknown with a warning.
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    // Stores `consentStatus` for every single type of the mask, silently: no event, no save.
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    // Shows the configured views for the types of the mask, one after another, and applies what
    // the user chose. Completes with the states of every type shown, or with an error.
    virtual Tessel::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
    // Shows the consent management view for all types and applies what the user chose.
    virtual Tessel::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;
};

}  // namespace Holmvane::Privacy
