#pragma once
// How the queue-server classes follow the consent service: one subscription to its status changes,
// removed on demand or with its owner, and the check of a status value. Main thread only.

#include <functional>
#include <string_view>

#include "engine/Event.h"
#include "framework/privacy/IConsentService.h"

namespace Holmvane::CrossPromo::Quay {

inline constexpr std::string_view NoConsentServiceWarning =
    "[quay] Consent Service implementation is not available in project. App might be liable for using "
    "IDFA w/o consent.";

class ConsentSubscription {
public:
    using Handler = std::function<void(Privacy::ConsentType, Privacy::ConsentStatus)>;

    ConsentSubscription() = default;
    ~ConsentSubscription() { Unsubscribe(); }
    ConsentSubscription(const ConsentSubscription&) = delete;
    ConsentSubscription& operator=(const ConsentSubscription&) = delete;

    // Subscribes `handler` to the status changes of `service`, replacing an earlier subscription.
    void Subscribe(Privacy::IConsentService& service, Handler handler);
    // Removes the subscription while its service is still the framework core's consent service (a
    // service already released is only forgotten). Nothing happens without a subscription.
    void Unsubscribe();
    bool IsSubscribed() const { return service_ != nullptr; }

private:
    Privacy::IConsentService* service_ = nullptr;
    Tessel::EventToken token_;
};

// `status` when it is Unknown, Granted or Denied; otherwise throws std::out_of_range naming "status"
// and the value.
Privacy::ConsentStatus CheckedStatus(Privacy::ConsentStatus status);

}  // namespace Holmvane::CrossPromo::Quay
