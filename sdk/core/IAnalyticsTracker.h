#pragma once
// What the facade reports to the ad analytics tracker: displays, fills and failures of ads, and,
// on every provider bring-up, the check that reports a phone (not a tablet) once. Main thread only.

#include <string_view>

#include "sdk/core/AdType.h"

namespace ZK {

class IAnalyticsTracker {
public:
    virtual ~IAnalyticsTracker() = default;
    virtual void TrackDisplay(AdType adType, std::string_view placement) = 0;
    virtual void TrackFill(AdType adType) = 0;
    virtual void TrackAdFail(AdType adType, std::string_view placement) = 0;
    virtual void TrackNoTablet() = 0;
};

}  // namespace ZK
