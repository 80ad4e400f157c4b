/*
 * Picks which ad of a placement to show and which creatives to fetch next. A search first makes
 * sure that some ad is ready, then tries the ads skipped earlier, then walks round the list from
 * the cursor and stops on the ad it finds. Advancing moves the cursor and asks for more creatives,
 * which make further ads ready for later searches. The list never changes after construction, so
 * recorded indexes stay valid.
 */
#include "framework/crosspromo/AdQueue.h"

#include <algorithm>

#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

AdQueue::AdQueue(std::string placementId, std::vector<std::shared_ptr<AdData>> ads, IAdFilter& filter,
                 AssetsDownloadManager& downloads)
    : placementId_(std::move(placementId)), queue_(std::move(ads)), filter_(filter), downloads_(downloads) {}

bool AdQueue::PassesFilter(const AdData& ad) const {
    // An ad carries a single identifier, so the filter gets it as both the bundle and the numeric
    // one.
    return filter_.CanShowAd(
        {.bundleId = ad.internalIdentifier, .numericId = ad.internalIdentifier, .name = ad.name});
}

bool AdQueue::IsAdReadyAtIndex(int index, bool addToNotReady, bool requireHostContent,
                               bool requireAssetContent) {
    const AdData& ad = *queue_[static_cast<std::size_t>(index)];
    if ((requireHostContent && ad.remoteHostAssetUrl.empty()) ||
        (requireAssetContent && ad.remoteContentAssetUrl.empty())) {
        return false;
    }
    if (!PassesFilter(ad)) return false;
    if (ad.IsReady()) return true;
    // Only an ad that qualifies and passes the filter gets here, so refused ads are never recorded
    // as skipped.
    if (addToNotReady) notReadyElements_.push_back(index);
    return false;
}

std::shared_ptr<AdData> AdQueue::FindReadyLocked(bool requireHostContent, bool requireAssetContent,
                                                 bool record) {
    const int count = static_cast<int>(queue_.size());
    if (!isAnyAdReady_) {
        for (int i = 0; i < count && !isAnyAdReady_; ++i) {
            isAnyAdReady_ = IsAdReadyAtIndex(i, false, requireHostContent, requireAssetContent);
        }
        // An empty queue ends here too, which keeps the modulo by count below from dividing by
        // zero.
        if (!isAnyAdReady_) return nullptr;
    }
    // Advance() only increments: with 3 ads, a cursor of 3 becomes 0 here.
    if (currentAdIndex_ >= count) currentAdIndex_ = 0;
    for (auto skipped = notReadyElements_.begin(); skipped != notReadyElements_.end(); ++skipped) {
        if (IsAdReadyAtIndex(*skipped, false, requireHostContent, requireAssetContent)) {
            auto ad = queue_[static_cast<std::size_t>(*skipped)];
            if (record) notReadyElements_.erase(skipped);
            return ad;
        }
    }
    for (int step = 0; step < count; ++step) {
        // Recorded ads were just tried above, and passing them over also keeps an index from being
        // recorded twice. With 3 ads and the cursor at 2 the walk visits 2, 0, 1 and, if none is
        // ready, ends at 2 again.
        const bool skippedBefore = std::find(notReadyElements_.begin(), notReadyElements_.end(),
                                             currentAdIndex_) != notReadyElements_.end();
        if (!skippedBefore &&
            IsAdReadyAtIndex(currentAdIndex_, record, requireHostContent, requireAssetContent)) {
            return queue_[static_cast<std::size_t>(currentAdIndex_)];
        }
        currentAdIndex_ = (currentAdIndex_ + 1) % count;
    }
    return nullptr;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHostContent, bool requireAssetContent) {
    std::lock_guard lock(queueLock_);
    return FindReadyLocked(requireHostContent, requireAssetContent, true);
}

bool AdQueue::IsNextAdAvailable(bool requireHostContent, bool requireAssetContent) {
    std::lock_guard lock(queueLock_);
    // The same walk without recording anything or moving the cursor.
    const int cursor = currentAdIndex_;
    const bool available = FindReadyLocked(requireHostContent, requireAssetContent, false) != nullptr;
    currentAdIndex_ = cursor;
    return available;
}

void AdQueue::StartDownloadingAssets(int adsDownloadedInAdvance) {
    Log::Info("[CP] Starting assets prewarm for placement " + placementId_);
    int count = 0;
    {
        std::lock_guard lock(queueLock_);
        count = static_cast<int>(queue_.size());
    }
    // Each call takes the queue lock itself, so the lock above is released first. With 5 in
    // advance and 2 ads this makes 2 calls.
    for (int i = 0; i < std::min(adsDownloadedInAdvance, count); ++i) QueueNextAdForDownload();
}

void AdQueue::Advance() {
    {
        std::lock_guard lock(queueLock_);
        ++currentAdIndex_;
    }
    QueueNextAdForDownload();
}

void AdQueue::QueueNextAdForDownload() {
    std::lock_guard lock(queueLock_);
    for (const auto& ad : queue_) {
        if (ad->IsReady() || !PassesFilter(*ad)) continue;
        bool queuedContent = false;
        // IsQueued is true only for addresses still waiting. An ad whose missing creatives all
        // wait is passed over, while one whose transfer runs or failed is asked for again and ends
        // the walk.
        if (!ad->ContentAssetReady() && !downloads_.IsQueued(ad->remoteContentAssetUrl)) {
            downloads_.QueueAssetDownload(ad->remoteContentAssetUrl, true, ad, kDownloadPriority);
            queuedContent = true;
        }
        if (!ad->HostAssetReady() && !downloads_.IsQueued(ad->remoteHostAssetUrl)) {
            downloads_.QueueAssetDownload(ad->remoteHostAssetUrl, false, ad, kDownloadPriority);
            return;
        }
        if (queuedContent) return;
    }
}

int AdQueue::CurrentAdIndex() const {
    std::lock_guard lock(queueLock_);
    return currentAdIndex_;
}

std::vector<int> AdQueue::NotReadyElements() const {
    std::lock_guard lock(queueLock_);
    return notReadyElements_;
}

}  // namespace Holmvane::CrossPromo
