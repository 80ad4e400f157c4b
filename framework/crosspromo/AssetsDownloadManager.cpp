/*
 * Runs the downloads of creatives in a limited number of slots. One request is kept per address;
 * new ones wait in a priority queue until StartWaitingTransfers() gives them a slot. A successful
 * report writes the path into the attached ads, and either kind of report frees the slot and
 * starts the next transfer. The request lock is released before StartWaitingTransfers() is entered
 * and before the downloader is called.
 */
#include "framework/crosspromo/AssetsDownloadManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

AssetsDownloadManager::AssetsDownloadManager(Downloader downloader) : downloader_(std::move(downloader)) {}

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                                               const std::shared_ptr<AdData>& element, int priority) {
    {
        std::lock_guard lock(requestLock_);
        auto found = requests_.find(remoteUrl);
        if (found != requests_.end()) {
            const auto& request = found->second;
            // An ad asked again (each advance of its queue asks for what is still missing) is
            // attached once.
            if (std::find(request->elements.begin(), request->elements.end(), element) ==
                request->elements.end()) {
                request->elements.push_back(element);
            }
            if (!request->localUrl.empty()) {
                (isContent ? element->localContentAssetUrl : element->localHostAssetUrl) = request->localUrl;
            } else if (!request->isBeingDownloaded) {
                // With a waiting value of 2, another request at priority 2 gives min(1, 1) = 1,
                // and the next gives min(0.5, 1) = 0.5, so each repeat moves the address forward.
                float current = 0;
                if (queue_.TryGetPriority(request, current)) {
                    queue_.UpdatePriority(request,
                                          std::min(current * 0.5f, static_cast<float>(priority) * 0.5f));
                }
            }
        } else {
            auto request = std::make_shared<AssetRequest>(
                AssetRequest{.remoteUrl = remoteUrl, .isContent = isContent, .elements = {element}});
            requests_.emplace(remoteUrl, request);
            queue_.Enqueue(request, static_cast<float>(priority));
        }
    }
    StartWaitingTransfers();
}

bool AssetsDownloadManager::IsQueued(const std::string& assetUrl) const {
    // Running, finished and failed requests have left the queue and count as not queued.
    const auto waiting = queue_.Snapshot();
    return std::any_of(waiting.begin(), waiting.end(),
                       [&](const auto& request) { return request->remoteUrl == assetUrl; });
}

void AssetsDownloadManager::StopAllDownloads() {
    std::lock_guard lock(requestLock_);
    // Forgotten, not only dequeued: a later request for the address starts it afresh.
    for (const auto& request : queue_.Snapshot()) requests_.erase(request->remoteUrl);
    queue_.Clear();
}

int AssetsDownloadManager::MaximumActiveDownloads() const {
    std::lock_guard lock(requestLock_);
    return maximumActiveDownloads_;
}

void AssetsDownloadManager::SetMaximumActiveDownloads(int maximum) {
    {
        std::lock_guard lock(requestLock_);
        // Lowering the limit stops no running transfer; new ones wait until the count falls below
        // it. Zero or less starts none.
        maximumActiveDownloads_ = maximum;
    }
    StartWaitingTransfers();
}

int AssetsDownloadManager::ActiveDownloads() const {
    std::lock_guard lock(requestLock_);
    return activeDownloads_;
}

// A cached file may be reported inside the downloader call, and its handler calls this method
// again. The flag makes that nested call return at once and the loop reuses the freed slot, so a
// run of cached files does not recurse.
void AssetsDownloadManager::StartWaitingTransfers() {
    if (starting_) return;  // a report during a start: the loop below goes on
    starting_ = true;
    for (;;) {
        std::shared_ptr<AssetRequest> next;
        {
            std::lock_guard lock(requestLock_);
            if (activeDownloads_ >= maximumActiveDownloads_) break;
            auto waiting = queue_.TryDequeue();
            if (!waiting) break;
            next = std::move(*waiting);
            next->isBeingDownloaded = true;
            ++activeDownloads_;
        }
        // Only the first report of a transfer counts, and none once the manager is gone.
        auto firstReport = [token = lifetime_.Token(), reported = std::make_shared<bool>(false)] {
            // Both callbacks hold copies of this lambda that share one flag: exchange returns the
            // old value, so the first report gets true and a later one false. The token is tested
            // first, so no member is touched after the manager is gone.
            return token.IsAlive() && !std::exchange(*reported, true);
        };
        try {
            downloader_(
                next->remoteUrl,
                [this, firstReport, next](const std::string& localPath) {
                    if (firstReport()) OnDownloadSucceeded(next, localPath);
                },
                [this, firstReport, next] {
                    if (firstReport()) OnDownloadFailed(next);
                });
        } catch (const std::exception& error) {
            // A downloader that refuses the call reports nothing: the slot is given back here.
            Log::Error("[CP] Could not start the download of " + next->remoteUrl + ": " + error.what());
            // The request stays marked as being downloaded, so it is not queued again, and the
            // loop goes on with the next one.
            std::lock_guard lock(requestLock_);
            --activeDownloads_;
        }
    }
    starting_ = false;
}

void AssetsDownloadManager::OnDownloadSucceeded(const std::shared_ptr<AssetRequest>& request,
                                                const std::string& localPath) {
    Log::Info("[CP] Received asset " + request->remoteUrl + " " + localPath);
    {
        std::lock_guard lock(requestLock_);
        // Stored under the same lock that attaches ads: an ad attached earlier gets the path from
        // the loop below, a later one from localUrl.
        request->localUrl = localPath;
        for (const auto& element : request->elements) {
            (request->isContent ? element->localContentAssetUrl : element->localHostAssetUrl) = localPath;
        }
        --activeDownloads_;
    }
    StartWaitingTransfers();
}

void AssetsDownloadManager::OnDownloadFailed(const std::shared_ptr<AssetRequest>& request) {
    {
        std::lock_guard lock(requestLock_);
        // Only the slot is given back; the entry left in the map is what keeps the address from
        // being fetched again.
        --activeDownloads_;
    }
    Log::Error("[CP] Could not download asset " + request->remoteUrl);
    StartWaitingTransfers();
}

}  // namespace Holmvane::CrossPromo
