// House ads from the queue server to the player and back: the service asks the development
// backend's queue server through the waterfall source, prefetches the creatives from its file area,
// shows them in the web-view stand-ins, reports the displays (to the tracking address, or as a
// display event), and a click opens the promoted application's store page.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "backend/QueueServer.h"
#include "framework/assets/AssetsService.h"
#include "framework/core/ScriptletHost.h"
#include "framework/crosspromo-quay/QuayConfigNode.h"
#include "framework/crosspromo-quay/QuayTypes.h"
#include "framework/crosspromo-quay/tests/QuayTestSupport.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/crosspromo/Interstitial.h"
#include "platform/UrlOpener.h"
#include "platform/WebViewStandIns.h"

namespace Holmvane::CrossPromo::Quay::Testing {
namespace {

using nlohmann::json;

const std::filesystem::path kContent = TOSSLINE_CONTENT_DIR;

// Two house ads with the shipped creatives: the first has a tracking address for its impressions,
// the second reports them as display events.
json HouseAds() {
    auto ad = [](const std::string& id, const std::string& slug, bool tracked) {
        return json{{"app_id", id},
                    {"app_name", slug},
                    {"store_url", "https://play.google.com/store/apps/details?id=" + id},
                    {"track_impressions", tracked},
                    {"interstitial",
                     {{"app_type", "video"},
                      {"html", "crosspromo/interstitial.html"},
                      {"video", "crosspromo/" + slug + "/video.mp4"}}}};
    };
    return {{"houseAds",
             {ad("com.vantorq.skyhop", "skyhop", true), ad("com.vantorq.orbitfarm", "orbitfarm", false)}}};
}

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd() {
        std::ofstream(folder_.path() / "house-ads.json") << HouseAds().dump();
        Backend::AddQueueServer(server_, {.houseAdsFile = folder_.path() / "house-ads.json"});
        server_.Start();
        views_ = Platform::RegisterWebViewStandIns(Platform::DeviceProfile::Current());

        RegisterTypes(Core::Types());
        CrossPromo::RegisterTypes(Core::Types());
        Core& core = harness_.Core();
        core.Register<ScriptletHost>();
        core.Register<Privacy::IConsentService, TestConsentService>();
        core.Register<Assets::IAssetsService, Assets::AssetsService>();
        core.Register<CrossPromoService>();
        auto node = Core::Config().GetDeserializedPropertyTree<QuayConfigNode>(QuayConfigNode::Key);
        node->serviceUrl = server_.BaseUrl() + "/";
        node->queryForBanners = node->queryForEmbeddedSquare = node->queryForRewarded = false;
    }
    bool Step(const std::function<bool()>& done) { return harness_.StepUntilDone(done, 1200, 20); }
    // Starts the framework and grants the consents the queue query waits for; true once the
    // waterfall arrived and the first ad's creatives came from the file area.
    bool StartUntilAnInterstitialIsReady() {
        auto started = harness_.Core().InitializeAsync();
        if (!Step([&] { return started.IsCompleted(); })) return false;
        // The device profile's platform answers the identifier request after a moment.
        TestConsentService::current->Change(ConsentType::Analytics, ConsentStatus::Granted);
        TestConsentService::current->Change(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted);
        return Step([&] { return Service().IsAdAvailable(AdUnit::Interstitial); });
    }
    CrossPromoService& Service() { return *Core::GetService<CrossPromoService>(); }
    // What went on, for a failure's message: the web views' journal and every warning and error.
    std::string WhatHappened() {
        std::string text = "web views:";
        for (const auto& line : views_->Journal()) text += "\n  " + line;
        for (const auto& request : server_.RequestLog())
            text += "\nserved: " + request.method + " " + request.path + " " + std::to_string(request.status);
        for (const auto type : {Tessel::LogType::Warning, Tessel::LogType::Error})
            for (const auto& message : log_.Messages(type)) text += "\nlog: " + message;
        return text;
    }
    std::vector<json> Rows(std::string_view collection) { return Testing::Rows(server_, collection); }

    Tessel::Testing::TempFolder folder_;
    Backend::Server server_{{.dataDir = folder_.path() / "backend", .filesDir = kContent / "cdn"}};
    ::Testing::Harness harness_;  // goes before the server: its transfers end first
    std::shared_ptr<Platform::WebViewStandIns> views_;
    Tessel::DebugLogCapture log_;
};

TEST_F(EndToEnd, AHouseInterstitialIsQueuedShownReportedAndClickedThrough) {
    ASSERT_TRUE(StartUntilAnInterstitialIsReady()) << WhatHappened();
    EXPECT_EQ(server_.RequestsTo("/api/queue").size(), 1u);
    EXPECT_EQ(server_.RequestsTo("/files/crosspromo/interstitial.html").size(), 1u);
    EXPECT_EQ(server_.RequestsTo("/files/crosspromo/skyhop/video.mp4").size(), 1u);

    // Shown: the display goes to the ad's tracking address.
    auto first = Service().GetAd<Interstitial>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CurrentlyDisplayedAdInfo().promotedAppId, "com.vantorq.skyhop");
    bool shown = false, hidden = false;
    first->Shown.Subscribe([&] { shown = true; });
    first->Hidden.Subscribe([&] { hidden = true; });
    first->Show();
    ASSERT_TRUE(Step([&] { return shown && !server_.RequestsTo("/track/impression").empty(); }))
        << WhatHappened();
    ASSERT_TRUE(views_->FullScreenAd().has_value());
    views_->CloseFullScreen();
    ASSERT_TRUE(Step([&] { return hidden; }));

    // The next ad of the queue has no tracking address: its display is a display event. Asked for
    // once its creatives are in (before, the queue offers the ad that is ready).
    ASSERT_TRUE(Step([&] {
        return !server_.RequestsTo("/files/crosspromo/orbitfarm/video.mp4").empty() &&
               Service().AssetsDownloadManager().ActiveDownloads() == 0;
    })) << WhatHappened();
    auto second = Service().GetAd<Interstitial>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CurrentlyDisplayedAdInfo().promotedAppId, "com.vantorq.orbitfarm");
    bool secondShown = false, clicked = false;
    second->Shown.Subscribe([&] { secondShown = true; });
    second->Clicked.Subscribe([&] { clicked = true; });
    second->Show();
    ASSERT_TRUE(Step([&] { return secondShown && !Rows(Backend::DisplayEventCollection).empty(); }))
        << WhatHappened();

    // A tap is a click-through: the click address redirects to the store page, opened in the store.
    views_->TapFullScreen();
    ASSERT_TRUE(Step([&] { return clicked; })) << WhatHappened();
    EXPECT_EQ(Platform::UrlOpener::Journal(),
              std::vector<std::string>{"market://details?id=com.vantorq.orbitfarm"});

    const auto events = Rows(Backend::DisplayEventCollection);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["placement_name"], "interstitial");
    EXPECT_EQ(events[0]["promoted_app_id"], "com.vantorq.orbitfarm");
    EXPECT_EQ(events[0]["tracking_idfa"], kIdentifier);
    EXPECT_EQ(events[0]["asset"], server_.Url("/files/crosspromo/orbitfarm/video.mp4"));
    std::vector<std::string> tracked;
    for (const json& row : Rows(Backend::TrackingCollection))
        tracked.push_back(row["kind"].get<std::string>() + " " + row["promoted_app_id"].get<std::string>());
    EXPECT_EQ(tracked,
              (std::vector<std::string>{"impression com.vantorq.skyhop", "click com.vantorq.orbitfarm"}));
}

TEST_F(EndToEnd, AskedEveryFrameTheQueueOffersTheNextAdAsSoonAsItsCreativesAreIn) {
    ASSERT_TRUE(StartUntilAnInterstitialIsReady()) << WhatHappened();
    auto first = Service().GetAd<Interstitial>();
    ASSERT_NE(first, nullptr);
    bool hidden = false;
    first->Hidden.Subscribe([&] { hidden = true; });
    first->Show();
    ASSERT_TRUE(Step([&] { return views_->FullScreenAd().has_value(); })) << WhatHappened();
    views_->CloseFullScreen();
    ASSERT_TRUE(Step([&] { return hidden; }));

    // The impression moved the queue on and started the next ad's download. Asked every frame as a
    // game asks (may it show, then which ad), the queue offers the ready ad meanwhile, and the next
    // one as soon as the download manager has no transfer left.
    std::vector<std::string> offered;
    bool downloaded = false;
    ASSERT_TRUE(Step([&] {
        downloaded = Service().AssetsDownloadManager().ActiveDownloads() == 0;
        auto ad = Service().IsAdAvailable(AdUnit::Interstitial) ? Service().GetAd<Interstitial>() : nullptr;
        if (!ad) return false;
        offered.push_back(ad->CurrentlyDisplayedAdInfo().promotedAppId);
        return downloaded || offered.back() != "com.vantorq.skyhop";
    })) << WhatHappened();
    EXPECT_EQ(server_.RequestsTo("/files/crosspromo/orbitfarm/video.mp4").size(), 1u);
    EXPECT_EQ(offered.back(), "com.vantorq.orbitfarm") << offered.size() << " answers\n" << WhatHappened();
}

}  // namespace
}  // namespace Holmvane::CrossPromo::Quay::Testing
