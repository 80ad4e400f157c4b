#pragma once
// Fetches the creatives of queued ads: each remote address once however many ads need it, at most
// MaximumActiveDownloads() transfers at a time, waiting transfers served lowest priority value
// first (first-in first-out among equals), and the local path of each finished file written into
// every ad that asked for it. A failed transfer is not retried while the manager lives: its ads stay
// not ready and later requests for the address only attach more ads.
//
// The transfer and the on-device cache belong to the downloader given at construction (the assets
// service's temporary resources). It must report every call exactly once, through `succeeded` with
// the local path or through `failed`, on the main thread; it may report at once (a cached file).
//
// Threading: main thread (the downloader's reports arrive there too). QueueAssetDownload may be
// called while the caller holds its own lock; the manager's lock is taken after it and released
// before the downloader is called. Reports that arrive after the manager is gone are ignored.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Lifetime.h"
#include "framework/crosspromo/AdData.h"
#include "framework/crosspromo/RankedMutex.h"
#include "framework/crosspromo/SimplePriorityQueue.h"

namespace Holmvane::CrossPromo {

// One remote creative and the ads waiting for it.
struct AssetRequest {
    std::string remoteUrl;
    std::string localUrl;  // empty until the download succeeded
    bool isContent = false;
    bool isBeingDownloaded = false;  // set when the transfer starts; never cleared
    std::vector<std::shared_ptr<AdData>> elements;
};

class AssetsDownloadManager {
public:
    using Succeeded = std::function<void(const std::string& localPath)>;
    using Failed = std::function<void()>;
    // Starts the transfer of `remoteUrl`; reports exactly once through one of the two callbacks.
    using Downloader = std::function<void(const std::string& remoteUrl, Succeeded succeeded, Failed failed)>;

    explicit AssetsDownloadManager(Downloader downloader);

    // Registers that `element` needs the creative at `remoteUrl`: writes the path at once when the
    // file has arrived, otherwise queues the address (or, while it waits, halves its priority value
    // so creatives wanted by several ads move ahead), then starts transfers while slots are free.
    void QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                            const std::shared_ptr<AdData>& element, int priority);
    // True while a request for exactly this address waits for a transfer slot.
    bool IsQueued(const std::string& assetUrl) const;
    // Drops every waiting request and forgets it, so that a later request for its address queues it
    // again; transfers already started still deliver.
    void StopAllDownloads();

    int MaximumActiveDownloads() const;
    void SetMaximumActiveDownloads(int maximum);  // starts waiting transfers when raised
    int ActiveDownloads() const;

private:
    using RequestQueue = PriorityQueue::SimplePriorityQueue<
        std::shared_ptr<AssetRequest>, float, PriorityQueue::DefaultPriorityComparer<float>,
        std::hash<std::shared_ptr<AssetRequest>>, std::equal_to<std::shared_ptr<AssetRequest>>,
        RankedMutex<LockRank::DownloadQueue>>;

    // Starts waiting transfers while slots are free. Each is taken under the lock and started after
    // releasing it; a report that arrives during the call is picked up by the same loop.
    void StartWaitingTransfers();
    void OnDownloadSucceeded(const std::shared_ptr<AssetRequest>& request, const std::string& localPath);
    void OnDownloadFailed(const std::shared_ptr<AssetRequest>& request);

    mutable RankedMutex<LockRank::DownloadRequests> requestLock_;
    std::map<std::string, std::shared_ptr<AssetRequest>> requests_;
    RequestQueue queue_;
    int activeDownloads_ = 0;
    int maximumActiveDownloads_ = 3;
    Downloader downloader_;
    bool starting_ = false;  // StartWaitingTransfers is on the stack
    Tessel::Lifetime lifetime_;
};

}  // namespace Holmvane::CrossPromo
