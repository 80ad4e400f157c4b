#pragma once
// What the client and the queue server exchange: the queue query's body and answer, the display
// event's body, and the (empty) ad signature. Bodies are UTF-8 JSON objects; a field without value is
// written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IWaterfallsSource.h"

namespace Holmvane::CrossPromo::Quay {

struct QuayConfigNode;

// The advertising identifier sent when none may be (or has been) read.
inline constexpr std::string_view DefaultIdfa = "00000000-0000-0000-0000-000000000000";

// Body of POST api/queue.
struct QueuePayload {
    std::string idfa;
    std::optional<std::string> idfv;
    std::string appId;
    std::vector<std::string> adUnits;

    // Keys "idfa", "idfv", "app_id", "ad_units", in that order.
    std::string ToJson() const;
};

// The unit names of the node's switched-on units, in the order "banner", "video" (the embedded
// square), "interstitial", "rewarded".
std::vector<std::string> QueriedUnitNames(const QuayConfigNode& node);

// The creatives of one queued ad; a key the unit does not use stays empty.
struct QueueAssets {
    std::string standardBannerUrl;  // "standard": banner image for narrow slots
    std::string ipadBannerUrl;      // "ipad": banner image for slots wider than 700
    std::string htmlUrl;            // "html": host page of interstitials and rewarded ads
    std::string videoUrl;           // "video"
};

// One element of a unit's array in the queue answer.
struct QueueElement {
    std::string appId;  // the promoted application
    std::string appName;
    std::string clickUrl;
    std::string impressionUrl;
    std::string mediaType;  // "app_type"
    QueueAssets assets;
};

// The arrays of the answer's "ad_units", each absent when the answer has none.
struct QueueAdUnits {
    std::optional<std::vector<QueueElement>> banner;
    std::optional<std::vector<QueueElement>> video;
    std::optional<std::vector<QueueElement>> interstitial;
    std::optional<std::vector<QueueElement>> rewarded;
};

struct QueueResponse {
    std::string appId;  // "app": the application the answer is meant for
    QueueAdUnits queueAdUnits;
};

// Reads an answer body: nullopt for an empty body or JSON null. Throws std::invalid_argument naming
// what is wrong (not JSON, no "ad_units" object, a key of the wrong type); keys not listed above are
// ignored.
std::optional<QueueResponse> ParseQueueResponse(std::string_view body);

// One waterfall entry per element, in order, for `unit`; every entry targets the placement
// "default". Banners take `bannerHtmlContainer` as host page and, as content and creation, the
// "ipad" image for a slot wider than 700 and the "standard" one otherwise.
std::vector<WaterfallEntry> ToWaterfallEntries(AdUnit unit, const std::vector<QueueElement>& elements,
                                               const std::string& bannerHtmlContainer, float bannerWidth);

// The name a unit has in display events: "default" (the embedded square), "banner",
// "interstitial", "rewarded". Throws std::out_of_range naming "adUnit" for any other value.
std::string_view EventPlacementName(AdUnit unit);

// Body of POST api/event.
struct EventPayload {
    std::string idfa;
    std::optional<std::string> idfv;
    std::string appId;
    std::string eventType = "display";
    std::string adUnitType;  // EventPlacementName of the unit
    std::string promotedAppName;
    std::string promotedAppId;
    std::string promotedAppType;
    std::string clickTrackingUrl;
    std::string assetUrl;  // the creative's remote address (its creation id)

    // Keys "tracking_idfa", "tracking_idfv", "app_id", "event_type", "placement_name",
    // "promoted_app_name", "promoted_app_id", "promoted_app_type", "url", "asset"; empty texts of the
    // displayed ad are written as null.
    std::string ToJson() const;
};

// The attribution signature of a promoted installation. This platform has no such signatures: the
// source answers an empty one (texts empty, numbers 0).
class SignResponse final : public IAdSignature {
public:
    std::string Signature() const override { return signature; }
    std::string Nonce() const override { return nonce; }
    std::int64_t Timestamp() const override { return timestamp; }
    std::uint16_t CampaignId() const override { return campaignId; }
    std::string PromotedAppId() const override { return promotedAppId; }
    std::string PromotingAppId() const override { return promotingAppId; }

    std::string promotedAppId;
    std::string promotingAppId;
    std::string nonce;
    std::string signature;
    std::uint16_t campaignId = 0;
    std::int64_t timestamp = 0;
};

}  // namespace Holmvane::CrossPromo::Quay
