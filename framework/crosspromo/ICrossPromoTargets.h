#pragma once
// What the cross-promotion service asks of the places that report impressions and handle clicks,
// and of its ad filter. Targets are tried from the highest Priority() down until one answers true.
// Main thread; the asynchronous answers complete there too.

#include <cstdint>

#include "engine/Task.h"
#include "framework/crosspromo/CrossPromoTypes.h"

namespace Holmvane::CrossPromo {

class IImpressionTarget {
public:
    virtual ~IImpressionTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() {}
    virtual void Deinitialize() {}
    // True when this target reported the impression; false lets the next target try.
    virtual Tessel::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    virtual std::int32_t Priority() const = 0;
    virtual void Initialize() {}
    virtual void Deinitialize() {}
    // True when this target handled the click; false lets the next target try.
    virtual Tessel::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

class IAdFilter {
public:
    virtual ~IAdFilter() = default;
    virtual void Initialize() {}
    virtual void Deinitialize() {}
    // False when the ad must be neither downloaded nor shown. Called under the ad queue's lock.
    virtual bool CanShowAd(const AdFilterArgs& args) = 0;
};

}  // namespace Holmvane::CrossPromo
