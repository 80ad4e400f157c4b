#pragma once
// The facade's ad analytics: displays, fills and failures of interstitial and rewarded ads become
// analytics events through FirebaseBinding; banners are not tracked. Displays are counted over the
// installation's life in the stored int "zk_displayed_ads_count" and the counts in
// DisplayMilestones log "ads_<n>". A phone (a screen diagonal under 7 inches) is reported once per
// installation with "no_tablet". Main thread only; each call costs one or two native calls and, for
// a display, one write to the key-value store (not saved to disk here).

#include <array>
#include <string_view>

#include "sdk/core/IAnalyticsTracker.h"

namespace ZK {

class AnalyticsTracker final : public IAnalyticsTracker {
public:
    static constexpr std::string_view DisplayCountKey = "zk_displayed_ads_count";
    static constexpr std::array<int, 7> DisplayMilestones = {5, 10, 25, 50, 75, 100, 200};
    static constexpr double TabletDiagonalInches = 7.0;

    void TrackDisplay(AdType adType, std::string_view placement) override;
    void TrackFill(AdType adType) override;
    void TrackAdFail(AdType adType, std::string_view placement) override;
    void TrackNoTablet() override;

    // Measures the screen through the activity's display metrics and the engine's screen size. A
    // device whose metrics cannot be read counts as no tablet (warning logged).
    static bool _IsTablet();
};

}  // namespace ZK
