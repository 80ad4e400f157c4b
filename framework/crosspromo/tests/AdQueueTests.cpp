// The ad queue's cursor and downloads over a download manager whose transfers the test completes,
// and the lock order checked while they run.

#include "framework/crosspromo/AdQueue.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/crosspromo/RankedMutex.h"

namespace Holmvane::CrossPromo {
namespace {

// Transfers that wait until the test completes or fails them.
class HeldDownloads {
public:
    AssetsDownloadManager::Downloader AsDownloader() {
        return [this](const std::string& url, auto succeeded, auto failed) {
            asked.push_back(url);
            pending_[url] = {std::move(succeeded), std::move(failed)};
        };
    }
    void Complete(const std::string& url) { Take(url).first("/local/" + url); }
    void Fail(const std::string& url) { Take(url).second(); }

    std::vector<std::string> asked;

private:
    std::pair<AssetsDownloadManager::Succeeded, AssetsDownloadManager::Failed> Take(const std::string& url) {
        auto entry = pending_.extract(url);
        EXPECT_FALSE(entry.empty()) << url << " was not asked for";
        return entry.empty() ? decltype(Take(url)){[](auto&&) {}, [] {}} : std::move(entry.mapped());
    }
    std::map<std::string, std::pair<AssetsDownloadManager::Succeeded, AssetsDownloadManager::Failed>>
        pending_;
};

class InstalledFilter final : public IAdFilter {
public:
    bool CanShowAd(const AdFilterArgs& args) override { return args.bundleId != "installed"; }
};

// An ad whose creatives are "<id>.html" and "<id>.mp4"; `ready` gives it their local paths.
std::shared_ptr<AdData> Ad(const std::string& id, bool ready, bool withHost = true) {
    auto ad =
        std::make_shared<AdData>(AdData{.internalIdentifier = id, .remoteContentAssetUrl = id + ".mp4"});
    if (withHost) ad->remoteHostAssetUrl = id + ".html";
    if (ready) {
        ad->localContentAssetUrl = "/local/" + ad->remoteContentAssetUrl;
        if (withHost) ad->localHostAssetUrl = "/local/" + ad->remoteHostAssetUrl;
    }
    return ad;
}

class AdQueueTest : public ::testing::Test {
protected:
    AdQueue& Queue(std::vector<std::shared_ptr<AdData>> ads) {
        ads_ = ads;
        queue_.emplace("placement", std::move(ads), filter_, manager_);
        return *queue_;
    }
    // The index of the ad handed out, -1 for none.
    int Next(bool requireHost = true) {
        auto ad = queue_->GetNextReadyQueueElement(requireHost, true);
        if (!ad) return -1;
        return static_cast<int>(std::find(ads_.begin(), ads_.end(), ad) - ads_.begin());
    }

    HeldDownloads downloads_;
    InstalledFilter filter_;
    AssetsDownloadManager manager_{downloads_.AsDownloader()};
    std::vector<std::shared_ptr<AdData>> ads_;
    std::optional<AdQueue> queue_;
};

TEST_F(AdQueueTest, HandsOutTheAdUnderTheCursorUntilAdvancedAndWraps) {
    Queue({Ad("a", true), Ad("b", true), Ad("c", true)});
    std::vector<int> shown;
    for (int impression = 0; impression < 4; ++impression) {
        shown.push_back(Next());
        shown.push_back(Next());
        queue_->Advance();
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2, 0, 0}));
    EXPECT_TRUE(downloads_.asked.empty());
}

TEST_F(AdQueueTest, ASkippedAdIsPreferredOnceItsCreativesArrive) {
    Queue({Ad("a", true), Ad("b", false), Ad("c", true)});
    EXPECT_EQ(Next(), 0);
    queue_->Advance();  // asks for b's creatives
    EXPECT_EQ(downloads_.asked, (std::vector<std::string>{"b.mp4", "b.html"}));
    EXPECT_EQ(Next(), 2);  // the cursor skips b and records it
    EXPECT_EQ(queue_->NotReadyElements(), std::vector<int>{1});

    downloads_.Complete("b.mp4");
    EXPECT_TRUE(queue_->IsNextAdAvailable(true, true));
    EXPECT_EQ(Next(), 2);  // b still misses its page
    downloads_.Complete("b.html");
    EXPECT_EQ(Next(), 1);
    EXPECT_TRUE(queue_->NotReadyElements().empty());
    EXPECT_EQ(queue_->CurrentAdIndex(), 2);
}

TEST_F(AdQueueTest, DownloadsAheadStopAtTheFirstAdStillMissingCreatives) {
    manager_.SetMaximumActiveDownloads(0);  // everything waits: each call moves to the next ad
    Queue({Ad("a", false), Ad("b", false), Ad("c", false)});
    queue_->StartDownloadingAssets(2);
    EXPECT_TRUE(manager_.IsQueued("a.mp4") && manager_.IsQueued("a.html"));
    EXPECT_TRUE(manager_.IsQueued("b.mp4") && manager_.IsQueued("b.html"));
    EXPECT_FALSE(manager_.IsQueued("c.mp4"));

    manager_.SetMaximumActiveDownloads(1);  // a.mp4 starts and fails
    downloads_.Fail("a.mp4");               // then a.html starts
    queue_->Advance();                      // stops at a, whose content failed: c is not asked for
    EXPECT_FALSE(manager_.IsQueued("c.mp4"));
    EXPECT_EQ(Next(), -1);
}

TEST_F(AdQueueTest, FilterAndCreativeRequirementsDecideWhatQualifies) {
    Queue({Ad("installed", true), Ad("square", true, false)});
    EXPECT_EQ(Next(true), -1);  // the installed one is refused, the other has no page
    EXPECT_EQ(Next(false), 1);
    EXPECT_TRUE(queue_->NotReadyElements().empty());
    queue_->StartDownloadingAssets(5);
    EXPECT_TRUE(downloads_.asked.empty());

    Queue({});
    EXPECT_EQ(Next(false), -1);
    EXPECT_FALSE(queue_->IsNextAdAvailable(false, true));
    queue_->Advance();
}

TEST(RankedMutex, TakingAnEarlierRankWhileHoldingALaterOneAborts) {
#ifdef NDEBUG
    GTEST_SKIP() << "the lock order is checked in debug builds";
#else
    RankedMutex<LockRank::AdQueue> queueLock;
    RankedMutex<LockRank::DownloadRequests> requestLock;
    {
        std::lock_guard first(queueLock);
        std::lock_guard second(requestLock);  // the right order passes
    }
    EXPECT_DEATH(
        {
            std::lock_guard first(requestLock);
            std::lock_guard second(queueLock);
        },
        "Lock order violated: lock of rank 1 taken while holding rank 2");
#endif
}

}  // namespace
}  // namespace Holmvane::CrossPromo
