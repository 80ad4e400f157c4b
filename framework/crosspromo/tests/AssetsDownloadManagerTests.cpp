// The creative download manager over real transfers from the backend's file area: one transfer per
// address, the concurrency limit and priority order, failures and stalls giving their slots back,
// stopping, and downloads that report at once from a cache.

#include "framework/crosspromo/AssetsDownloadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "engine/DebugLog.h"
#include "engine/web/WebClient.h"
#include "testing/Harness.h"

namespace Holmvane::CrossPromo {
namespace {

using Tessel::LogType;

// Stands in for the assets service's temporary resources: downloads into a folder of its own and
// reports at once, without a transfer, for an address it already holds.
class TestDownloader {
public:
    explicit TestDownloader(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
    }

    void Download(const std::string& url, AssetsDownloadManager::Succeeded succeeded,
                  AssetsDownloadManager::Failed failed) {
        started.push_back(url.substr(url.rfind('/') + 1));
        const auto path = folder_ / std::to_string(started.size());
        if (auto cached = cache_.find(url); cached != cache_.end()) {
            succeeded(cached->second);
            return;
        }
        ++inFlight_;
        mostInFlight = std::max(mostInFlight, inFlight_);
        auto response = Tessel::WebClient::Get().Send(
            {.url = url, .inactivityTimeoutSeconds = 0.3, .downloadPath = path});
        response.Then([this, url, path, succeeded, failed](const auto& done) {
            --inFlight_;
            if (done.Result().Succeeded()) {
                cache_[url] = path.string();
                succeeded(path.string());
            } else {
                failed();
            }
        });
    }
    AssetsDownloadManager::Downloader AsDownloader() {
        return [this](const std::string& url, auto succeeded, auto failed) {
            Download(url, std::move(succeeded), std::move(failed));
        };
    }
    void Cache(const std::string& url, std::string path) { cache_[url] = std::move(path); }

    std::vector<std::string> started;  // file names, in the order the transfers were asked for
    int mostInFlight = 0;

private:
    std::filesystem::path folder_;
    std::map<std::string, std::string> cache_;
    int inFlight_ = 0;
};

class AssetsDownloads : public ::testing::Test {
protected:
    AssetsDownloads() {
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "page.html", "slow.png"}) {
            std::ofstream(Files() / name) << "bytes of " << name;
        }
        server_.Start();
    }

    std::filesystem::path Files() const { return files_.path(); }
    std::string Url(const std::string& name) const { return server_.Url("/files/" + name); }
    int TransfersOf(const std::string& name) const {
        return static_cast<int>(server_.RequestsTo("/files/" + name).size());
    }
    void StepUntilIdle() {
        harness_.StepUntilDone([&] { return manager_.ActiveDownloads() == 0; }, 600, 10);
    }
    // An ad whose content creative is at `url` (ready once its path is written).
    static std::shared_ptr<AdData> Ad(std::string url = "remote") {
        return std::make_shared<AdData>(AdData{.remoteContentAssetUrl = std::move(url)});
    }

    // The file server outlives the harness: the client closes its kept-alive connections first, so
    // stopping the server does not wait for them to time out.
    Tessel::Testing::TempFolder files_;
    Backend::Server server_{Backend::ServerOptions{.filesDir = files_.path()}};
    Testing::Harness harness_;
    Tessel::DebugLogCapture log_;
    TestDownloader downloader_{harness_.DataFolder() / "downloads"};
    AssetsDownloadManager manager_{downloader_.AsDownloader()};
};

TEST_F(AssetsDownloads, OneTransferServesEveryAdOfAnAddress) {
    auto first = Ad(), second = Ad(), later = Ad();
    manager_.QueueAssetDownload(Url("a.png"), true, first, 2);
    manager_.QueueAssetDownload(Url("a.png"), true, second, 2);
    manager_.QueueAssetDownload(Url("page.html"), false, first, 2);
    StepUntilIdle();

    ASSERT_FALSE(first->localContentAssetUrl.empty());
    EXPECT_EQ(second->localContentAssetUrl, first->localContentAssetUrl);
    EXPECT_FALSE(first->localHostAssetUrl.empty());
    std::ifstream file(first->localContentAssetUrl);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "bytes of a.png");

    // An address whose file has arrived is written into a new ad at once, with no transfer.
    manager_.QueueAssetDownload(Url("a.png"), false, later, 2);
    EXPECT_EQ(later->localHostAssetUrl, first->localContentAssetUrl);
    EXPECT_EQ(TransfersOf("a.png"), 1);
    EXPECT_EQ(downloader_.started.size(), 2u);
    EXPECT_EQ(log_.Count(LogType::Info, "[CP] Received asset " + Url("a.png")), 1);
}

TEST_F(AssetsDownloads, RunsAtMostTheLimitAndServesWaitingAddressesByPriority) {
    manager_.SetMaximumActiveDownloads(0);  // hold everything back while the queue fills
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
        manager_.QueueAssetDownload(Url(name), true, Ad(), 2);
    manager_.QueueAssetDownload(Url("d.png"), true, Ad(), 2);  // 2 -> 1
    manager_.QueueAssetDownload(Url("e.png"), true, Ad(), 2);  // 2 -> 1
    manager_.QueueAssetDownload(Url("e.png"), true, Ad(), 2);  // 1 -> 0.5
    EXPECT_TRUE(manager_.IsQueued(Url("e.png")));

    manager_.SetMaximumActiveDownloads(3);
    EXPECT_EQ(manager_.ActiveDownloads(), 3);
    EXPECT_FALSE(manager_.IsQueued(Url("e.png")));
    EXPECT_TRUE(manager_.IsQueued(Url("c.png")));
    StepUntilIdle();

    EXPECT_EQ(downloader_.started, (std::vector<std::string>{"e.png", "d.png", "a.png", "b.png", "c.png"}));
    EXPECT_EQ(downloader_.mostInFlight, 3);
    EXPECT_FALSE(manager_.IsQueued(Url("c.png")));
}

TEST_F(AssetsDownloads, AMissingFileAndAStallGiveTheirSlotsBack) {
    manager_.SetMaximumActiveDownloads(1);
    server_.SetFault("/files/slow.png", {.kind = Backend::Fault::Kind::Stall, .seconds = 5});
    auto missing = Ad(), stalled = Ad(), good = Ad();
    manager_.QueueAssetDownload(Url("missing.png"), true, missing, 2);
    manager_.QueueAssetDownload(Url("slow.png"), true, stalled, 2);
    manager_.QueueAssetDownload(Url("b.png"), true, good, 2);
    harness_.StepUntilDone([&] { return good->IsReady(); }, 600, 10);

    EXPECT_TRUE(good->IsReady());
    EXPECT_FALSE(missing->IsReady());
    EXPECT_FALSE(stalled->IsReady());
    EXPECT_EQ(TransfersOf("missing.png"), 1);
    EXPECT_EQ(manager_.ActiveDownloads(), 0);
    EXPECT_EQ(log_.Count(LogType::Error, "[CP] Could not download asset " + Url("missing.png")), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "[CP] Could not download asset " + Url("slow.png")), 1);

    // A failed address is not tried again: the new ad is attached and nothing else happens.
    manager_.QueueAssetDownload(Url("missing.png"), true, Ad(), 2);
    EXPECT_EQ(manager_.ActiveDownloads(), 0);
    EXPECT_EQ(TransfersOf("missing.png"), 1);
    EXPECT_EQ(log_.Count(LogType::Error), 2);
}

TEST_F(AssetsDownloads, StopDropsTheWaitingAndLetsTheRunningDeliver) {
    manager_.SetMaximumActiveDownloads(1);
    auto running = Ad(), waiting = Ad();
    manager_.QueueAssetDownload(Url("a.png"), true, running, 2);
    manager_.QueueAssetDownload(Url("b.png"), true, waiting, 2);
    manager_.QueueAssetDownload(Url("c.png"), true, Ad(), 2);
    manager_.StopAllDownloads();
    EXPECT_FALSE(manager_.IsQueued(Url("b.png")));
    StepUntilIdle();

    EXPECT_TRUE(running->IsReady());
    EXPECT_FALSE(waiting->IsReady());
    EXPECT_EQ(downloader_.started, std::vector<std::string>{"a.png"});
    EXPECT_EQ(TransfersOf("b.png") + TransfersOf("c.png"), 0);

    // A request that never started was forgotten: asking again fetches it.
    manager_.QueueAssetDownload(Url("b.png"), true, waiting, 2);
    StepUntilIdle();
    EXPECT_TRUE(waiting->IsReady());
    EXPECT_EQ(TransfersOf("b.png"), 1);
}

TEST_F(AssetsDownloads, DownloadsThatReportAtOnceFreeTheirSlotsWithinTheCall) {
    manager_.SetMaximumActiveDownloads(1);
    std::vector<std::shared_ptr<AdData>> ads;
    for (const char* name : {"x.png", "y.png", "z.png"}) {
        downloader_.Cache(Url(name), "/cache/" + std::string(name));
        ads.push_back(Ad());
        manager_.QueueAssetDownload(Url(name), true, ads.back(), 2);
    }
    for (std::size_t i = 0; i < ads.size(); ++i) EXPECT_TRUE(ads[i]->IsReady()) << i;
    EXPECT_EQ(manager_.ActiveDownloads(), 0);
    EXPECT_EQ(downloader_.started.size(), 3u);
}

TEST_F(AssetsDownloads, ADownloaderThatRefusesOrReportsTwiceKeepsTheCountRight) {
    int calls = 0;
    AssetsDownloadManager manager([&](const std::string&, auto succeeded, auto failed) {
        if (++calls == 1) throw std::runtime_error("refused");
        succeeded("/cache/file");
        failed();  // a second report is ignored
    });
    manager.SetMaximumActiveDownloads(1);
    auto refused = Ad(), served = Ad();
    manager.QueueAssetDownload("http://127.0.0.1:1/{refused}", true, refused, 2);
    manager.QueueAssetDownload("http://127.0.0.1:1/served", true, served, 2);
    EXPECT_EQ(manager.ActiveDownloads(), 0);
    EXPECT_TRUE(refused->localContentAssetUrl.empty());
    EXPECT_EQ(served->localContentAssetUrl, "/cache/file");
    EXPECT_EQ(log_.Count(LogType::Error, "http://127.0.0.1:1/{refused}: refused"), 1);
    EXPECT_EQ(log_.Count(LogType::Error, "Could not download asset"), 0);
}

}  // namespace
}  // namespace Holmvane::CrossPromo
