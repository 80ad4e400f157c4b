#pragma once
// The service's own impression target (priority 0): requests the ad's impression address, up to
// three attempts with no pause between them, and accepts on the first 2xx answer. Declines an ad
// without an impression address, and after three failed attempts (each logged as a warning).
// Main thread.

#include "engine/Lifetime.h"
#include "framework/crosspromo/ICrossPromoTargets.h"

namespace Holmvane::CrossPromo {

class DefaultImpressionTarget final : public IImpressionTarget {
public:
    static constexpr int kAttempts = 3;

    std::int32_t Priority() const override { return 0; }
    Tessel::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

private:
    Tessel::Lifetime lifetime_;  // impressions in flight end quietly with the target
};

}  // namespace Holmvane::CrossPromo
