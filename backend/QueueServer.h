#pragma once
// The cross-promotion queue server of the development backend, answering from a JSON file of house
// ads whose creatives lie in the server's file area ("/files/"):
//   POST /api/queue   {"idfa", "idfv", "app_id", "ad_units"}: 200 {"app": <app_id>, "ad_units":
//       {<unit>: [ad, ...]}} with the house ads of each requested unit ("banner", "video",
//       "interstitial", "rewarded") in file order, leaving out the asking application itself; 204
//       when no unit has any; 400 {"status":"error","message"} for a body it cannot read. Each ad
//       holds "app_id", "app_name", "click_url", "impression_url" (null for an app whose impressions
//       are not tracked), "app_type" and "assets", the creatives as absolute addresses.
//   POST /api/event   a display event (a JSON object with the texts "event_type", "app_id" and
//       "placement_name"), kept as sent in the collection "display_events"; 400 for anything else.
//   GET /track/impression?promoted=&unit=&source=   the tracking address of an impression: kept in
//       "tracking" as {"kind":"impression", ...}, answered 200.
//   GET /track/click?promoted=&unit=&source=   the tracking address of a click: kept in "tracking"
//       as {"kind":"click", ...}, answered 302 to the promoted application's store page.
// A tracking address of an unknown application answers 404 and keeps nothing. The server's scripted
// faults and request log apply to these paths like to any other.
// Threading: the handlers run on the server's threads; the house ads are read once, before.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/Server.h"

namespace Backend {

inline constexpr std::string_view DisplayEventCollection = "display_events";
inline constexpr std::string_view TrackingCollection = "tracking";

// One promoted application of the house-ads file.
struct HouseAd {
    std::string appId;
    std::string appName;
    std::string storeUrl;  // https address of its store page
    bool trackImpressions = true;
    // Per unit name: "app_type" and the asset keys of that unit ("standard", "ipad", "html",
    // "video") with paths below the file area. An app without a unit's entry is not in its queue.
    std::map<std::string, std::map<std::string, std::string>> units;
};

// Reads the house-ads file: {"houseAds": [{"app_id", "app_name", "store_url", "track_impressions"
// (optional, true), "banner" | "video" | "interstitial" | "rewarded": {"app_type", <asset>: path}}]}.
// Throws std::runtime_error naming the file and the field that is wrong.
std::vector<HouseAd> LoadHouseAds(const std::filesystem::path& file);

struct QueueServerOptions {
    std::filesystem::path houseAdsFile;
};

// Loads the house ads (throws as LoadHouseAds) and adds the routes above to `server`.
void AddQueueServer(Server& server, const QueueServerOptions& options);

}  // namespace Backend
