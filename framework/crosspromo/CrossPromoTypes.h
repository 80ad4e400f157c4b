#pragma once
// The records the cross-promotion service hands to its targets and filters.

#include <cstdint>
#include <map>
#include <string>

namespace Holmvane::CrossPromo {

enum class AdUnit : std::int32_t { EmbeddedSquare = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };

// What was shown, copied for each impression or click. Any field may be empty (absent).
struct DisplayedAdInfo {
    std::string placementIdentifier;
    std::string creationId;
    std::string promotedAppId;
    std::string promotedAppName;
    std::string clickTrackingUrl;
    std::string impressionTrackingUrl;
    std::string promotedMediaType;
};

// The ad a filter is asked about. Any field may be empty (absent).
struct AdFilterArgs {
    std::string bundleId;
    std::string numericId;
    std::string advertisingIdentifier;
    std::string idfv;
    std::string name;
};

// One ad as a waterfall source delivers it; the unit's controller turns it into a queued ad.
struct WaterfallEntry {
    std::string internalId;  // promoted application identifier
    std::string targetPlacement;
    std::string hostAssetUrl;                             // the host page, or empty
    std::map<std::string, std::string> contentAssetsUrl;  // content creatives by role ("video")
    std::string impressionUrl;
    std::string clickUrl;
    std::string displayName;
    std::string creationId;
    std::string mediaType;
};

}  // namespace Holmvane::CrossPromo
