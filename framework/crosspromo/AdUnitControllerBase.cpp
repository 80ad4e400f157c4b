/*
 * Turns a unit's waterfall into one ad queue per placement and serves requests from those queues.
 * SetWaterfallsData() groups the entries by placement, builds the queues and starts their
 * downloads; until it has run, availability checks and ad requests find nothing. A request takes a
 * ready ad from the placement's queue and has the concrete unit wrap it in a handle, and
 * AdvanceQueue() later moves that queue on.
 */
#include "framework/crosspromo/AdUnitControllerBase.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "framework/core/Exceptions.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/logger/Log.h"
#include "framework/logger/StringFormat.h"

namespace Holmvane::CrossPromo {
namespace {

const char* UnitName(AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare:
            return "EmbeddedSquare";
        case AdUnit::Banner:
            return "Banner";
        case AdUnit::Interstitial:
            return "Interstitial";
        case AdUnit::Rewarded:
            return "Rewarded";
    }
    return "?";
}

// at() throws when the "video" key is missing, so the caller checks for it first. The local paths
// stay empty, which keeps an ad with a video address not ready until its download is done.
std::shared_ptr<AdData> ToAdData(const WaterfallEntry& entry) {
    return std::make_shared<AdData>(AdData{.internalIdentifier = entry.internalId,
                                           .name = entry.displayName,
                                           .remoteHostAssetUrl = entry.hostAssetUrl,
                                           .remoteContentAssetUrl = entry.contentAssetsUrl.at("video"),
                                           .impressionUrl = entry.impressionUrl,
                                           .clickUrl = entry.clickUrl,
                                           .creationId = entry.creationId,
                                           .mediaType = entry.mediaType});
}

}  // namespace

bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
    AdQueue* queue = isAvailable_ ? FindQueue(placement) : nullptr;
    // Asking must not change the queue: handing out an ad records the ads it skips and gives up the
    // preference of a skipped ad whose creatives arrived, which then would never be handed out.
    return queue && queue->IsNextAdAvailable(false, true);
}

void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
    if (placement.empty()) {
        Exceptions::Throw(std::invalid_argument("Value cannot be null or empty. (Parameter 'placement')"));
        // Needed in case the exception policy returns instead of throwing. An unknown placement,
        // by contrast, is silently ignored below.
        return;
    }
    if (AdQueue* queue = FindQueue(placement)) queue->Advance();
}

std::shared_ptr<IAd> AdUnitControllerBase::GetAdForPlacement(const std::string& placement) {
    AdQueue* queue = isAvailable_ ? FindQueue(placement) : nullptr;
    if (!queue) return nullptr;
    // The cursor is not advanced here, so repeated requests can hand out the same ad, each time in
    // a new handle.
    std::shared_ptr<AdData> ad = queue->GetNextReadyQueueElement(RequiresHostContent(), true);
    if (!ad) return nullptr;
    return CreateHandle(*ad, DisplayedAdInfo{.placementIdentifier = placement,
                                             .creationId = ad->creationId,
                                             .promotedAppId = ad->internalIdentifier,
                                             .promotedAppName = ad->name,
                                             .clickTrackingUrl = ad->clickUrl,
                                             .impressionTrackingUrl = ad->impressionUrl,
                                             .promotedMediaType = ad->mediaType});
}

void AdUnitControllerBase::SetWaterfallsData(const std::vector<WaterfallEntry>& entries) {
    // For Banner the inner Format gives "[CP] Received waterfalls for Banner. Entries: {0}", since
    // doubled braces come out single.
    const char* unit = UnitName(SupportedAdUnit());
    // The unit's name is formatted in first; the result is the format of the count.
    Log::InfoFormat(StringFormat::Format("[CP] Received waterfalls for {0}. Entries: {{0}}", unit),
                    entries.size());
    // Destroys the old queues, so a pointer kept from FindQueue() must not be used after this.
    placementQueues_.clear();
    std::map<std::string, std::vector<std::shared_ptr<AdData>>> adsByPlacement;
    // The map sorts by name, so the order of first appearance is kept separately and downloads are
    // requested in that order. Entries for B, A, B give the order B, A, with two ads in B's queue.
    std::vector<std::string> placementOrder;
    for (const WaterfallEntry& entry : entries) {
        if (!entry.contentAssetsUrl.contains("video")) {
            Log::Error("[CP] Waterfall entry " + entry.internalId + " for placement " +
                       entry.targetPlacement + " has no \"video\" content address; it is left out.");
            continue;
        }
        auto& ads = adsByPlacement[entry.targetPlacement];
        if (ads.empty()) placementOrder.push_back(entry.targetPlacement);
        ads.push_back(ToAdData(entry));
    }
    for (const std::string& placement : placementOrder) {
        placementQueues_.emplace(
            placement, std::make_unique<AdQueue>(placement, std::move(adsByPlacement[placement]),
                                                 service_.AdFilter(), service_.AssetsDownloadManager()));
    }
    Log::InfoFormat("[CP] Finished setting waterfalls data for {0}", unit);
    const AdUnitConfiguration* configuration = service_.GetAdUnitConfiguration(SupportedAdUnit());
    const int inAdvance =
        configuration ? configuration->adsDownloadedInAdvance : AdUnitConfiguration{}.adsDownloadedInAdvance;
    for (const std::string& placement : placementOrder)
        placementQueues_.at(placement)->StartDownloadingAssets(inAdvance);
    // Set even when no entry was accepted; lookups then find no queue and yield null or false.
    isAvailable_ = true;
}

AdQueue* AdUnitControllerBase::FindQueue(const std::string& placement) const {
    auto it = placementQueues_.find(placement);
    return it == placementQueues_.end() ? nullptr : it->second.get();
}

std::string AdUnitControllerBase::NewIdentifier() {
    unsigned char bytes[16];
    // RAND_bytes reports success as 1; after any other result the array may hold no random data
    // and must not be used.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes from OpenSSL");
    // The high bits are overwritten and the low ones stay random: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in the next line.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    // Room for 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

bool ParseEventFlag(const std::string& data) {
    std::string lower = data;
    // tolower is undefined for most negative values, hence the unsigned char. Nothing is trimmed:
    // "TRUE" gives true, but "true" with a trailing space gives false.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
}

}  // namespace Holmvane::CrossPromo
