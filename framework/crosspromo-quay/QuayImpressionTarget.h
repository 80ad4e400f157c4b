#pragma once
// The impression target that reports a display to the publisher's queue server as a "display"
// event (POST api/event beside the "CrossPromo.Quay" node's serviceUrl, read at every sending). It
// handles only ads without an impression address of their own; those go to the service's default
// target, which is tried first (priority 0 against -10 here).
//
// The event carries the advertising identifier only while its consent is granted (the default
// identifier otherwise), and is not sent at all while the analytics consent is denied. Without a
// consent service it carries whatever identifier the platform answered.
// Failure: one request, no retry; a failed request is logged with the prefix "[quay]" and the
// impression still counts as reported. Only an unknown consent status or ad unit fails the task.
// Threading: main thread; several impressions may be in flight at once.

#include <optional>
#include <string>

#include "engine/Lifetime.h"
#include "framework/crosspromo-quay/ConsentSubscription.h"
#include "framework/crosspromo-quay/QuayPayloads.h"
#include "framework/crosspromo/ICrossPromoTargets.h"

namespace Holmvane::CrossPromo::Quay {

class QuayImpressionTarget final : public IImpressionTarget {
public:
    std::int32_t Priority() const override { return -10; }
    // Reads the application identifier, asks for the advertising identifier when its consent is
    // granted (or when there is no consent service) and follows later changes of that consent.
    void Initialize() override;
    void Deinitialize() override;
    // False at once for an ad with an impression address, and while the analytics consent is
    // denied; otherwise sends the event and answers true whatever the server answered.
    Tessel::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;
    // Sends one display event; completes normally whatever happens (failures are logged).
    Tessel::Task<> SendRequest(EventPayload payload);

private:
    void OnConsentStatusChanged(Privacy::ConsentType type, Privacy::ConsentStatus status);
    void RequestIdentifier();

    std::string idfa_{DefaultIdfa};
    std::optional<std::string> idfv_;  // no vendor identifier on this platform
    std::string appId_;
    ConsentSubscription consent_;
    Tessel::Lifetime lifetime_;  // identifier answers and impressions in flight end with the target
};

}  // namespace Holmvane::CrossPromo::Quay
