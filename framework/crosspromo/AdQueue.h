#pragma once
// The ads of one placement, in the order its waterfall gave them, with a rotating cursor. Hands out
// the ad under the cursor while it is ready (only Advance() moves on), prefers an ad the cursor
// once skipped for missing creatives as soon as they arrive, and asks the download manager for the
// creatives of the first ad in list order that still misses some. Ads that the filter refuses are
// never handed out nor downloaded.
//
// Threading: every operation holds the queue's lock (the first in the cross-promotion lock order);
// the filter and the download manager are called under it. The local paths inside the ads are
// written by the download manager and read here without it (both on the main thread).

#include <memory>
#include <string>
#include <vector>

#include "framework/crosspromo/AdData.h"
#include "framework/crosspromo/AssetsDownloadManager.h"
#include "framework/crosspromo/ICrossPromoTargets.h"
#include "framework/crosspromo/RankedMutex.h"

namespace Holmvane::CrossPromo {

class AdQueue {
public:
    static constexpr int kDownloadPriority = 2;

    // `filter` and `downloads` belong to the cross-promotion service and outlive the queue.
    AdQueue(std::string placementId, std::vector<std::shared_ptr<AdData>> ads, IAdFilter& filter,
            AssetsDownloadManager& downloads);

    const std::string& PlacementId() const { return placementId_; }

    // The ad to show, or null when none is ready. `requireHostContent` / `requireAssetContent`:
    // only ads that have a host / content creative address qualify.
    std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent);
    bool IsNextAdAvailable(bool requireHostContent, bool requireAssetContent);
    // Asks for the creatives of up to `adsDownloadedInAdvance` ads, one ad per request.
    void StartDownloadingAssets(int adsDownloadedInAdvance);
    // Moves the cursor past the ad shown, then asks for the next missing creatives.
    void Advance();
    // Asks the download manager for what the first ad (in list order) that is not ready and passes
    // the filter is missing. Stops at that ad even when its download is already running or failed.
    void QueueNextAdForDownload();

    // The cursor and the indexes recorded as skipped for missing creatives, for inspection.
    int CurrentAdIndex() const;
    std::vector<int> NotReadyElements() const;

private:
    bool PassesFilter(const AdData& ad) const;
    bool IsAdReadyAtIndex(int index, bool addToNotReady, bool requireHostContent, bool requireAssetContent);
    std::shared_ptr<AdData> FindReadyLocked(bool requireHostContent, bool requireAssetContent, bool record);

    const std::string placementId_;
    const std::vector<std::shared_ptr<AdData>> queue_;
    int currentAdIndex_ = 0;
    std::vector<int> notReadyElements_;
    mutable RankedMutex<LockRank::AdQueue> queueLock_;
    bool isAnyAdReady_ = false;  // sticky: set by the first scan that finds a ready ad
    IAdFilter& filter_;
    AssetsDownloadManager& downloads_;
};

}  // namespace Holmvane::CrossPromo
