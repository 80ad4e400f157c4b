#pragma once

#include <string>

#include "framework/privacy/ConsentType.h"

namespace Holmvane::Privacy::Data {

class ConsentStatusDataUtility {
public:
    // "consent_status_" and the name of the single type, e.g. "consent_status_Analytics"; every
    // store keeps a type's status under this key.
    static std::string GetConsentStatusPrefKey(ConsentType consentType) {
        return "consent_status_" + ToString(consentType);
    }
};

}  // namespace Holmvane::Privacy::Data
