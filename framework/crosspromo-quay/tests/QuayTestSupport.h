#pragma once
// What the queue-server tests share: the harness with the development backend's queue server over
// the shipped house ads, a consent service whose statuses the test sets and changes, an
// advertising-identifier source the test answers, ad-unit controllers that record the waterfalls
// they receive, and the "CrossPromo.Quay" node pointed at the backend.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/QueueServer.h"
#include "engine/DebugLog.h"
#include "engine/web/WebClient.h"
#include "framework/core/Core.h"
#include "framework/core/Service.h"
#include "framework/crosspromo-quay/QuayConfigNode.h"
#include "framework/crosspromo/IAdUnitController.h"
#include "framework/crosspromo/IWaterfallsSource.h"
#include "framework/privacy/IConsentService.h"
#include "platform/AdvertisingIdentifier.h"
#include "testing/Harness.h"

namespace Holmvane::CrossPromo::Quay::Testing {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// Answers the statuses the test put in `statuses`; Change raises the event as the real service does.
class TestConsentService final : public Privacy::IConsentService, public IService {
public:
    static inline TestConsentService* current = nullptr;
    TestConsentService() { current = this; }
    ~TestConsentService() override { current = nullptr; }

    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }
    ConsentStatus GetConsentStatus(ConsentType type) override {
        const auto found = statuses.find(type);
        return found == statuses.end() ? ConsentStatus::Unknown : found->second;
    }
    void SetConsentStatus(ConsentType type, ConsentStatus status) override { statuses[type] = status; }
    Tessel::Task<Privacy::ConsentViewResult> AskForConsentAsync(ConsentType) override {
        return Tessel::Task<Privacy::ConsentViewResult>::FromResult(
            Privacy::ConsentViewResult("no views here"));
    }
    Tessel::Task<Privacy::ConsentViewResult> OpenConsentManagementAsync() override {
        return AskForConsentAsync(ConsentType::All);
    }
    void Change(ConsentType type, ConsentStatus status) {
        statuses[type] = status;
        ConsentStatusChanged.Raise(type, status);
    }

    std::map<ConsentType, ConsentStatus> statuses;
};

class RecordingController final : public IAdUnitController {
public:
    bool IsAvailable() const override { return !received.empty(); }
    void Initialize() override {}
    void Deinitialize() override {}
    std::shared_ptr<IAd> GetAdForPlacement(const std::string&) override { return nullptr; }
    void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override {
        received.push_back(entries);
    }
    bool IsAdAvailableForPlacement(const std::string&) override { return false; }
    void AdvanceQueue(const std::string&) override {}

    std::vector<std::vector<WaterfallEntry>> received;  // one list per SetWaterfallsData call
};

// The records `server` kept in `collection`, in order, as JSON.
inline std::vector<nlohmann::json> Rows(Backend::Server& server, std::string_view collection) {
    std::vector<nlohmann::json> rows;
    for (const auto& text : server.Records().All(std::string(collection)))
        rows.push_back(nlohmann::json::parse(text));
    return rows;
}

// What the test's platform answers as the advertising identifier.
inline constexpr const char* kIdentifier = "3f9c2a71-5d4e-4b8a-9e06-c17b2d84f5a3";

class QuayTest : public ::testing::Test {
protected:
    // `withConsentService` false: the core has no consent service.
    explicit QuayTest(bool withConsentService = true) {
        if (withConsentService) harness_.Core().Register<Privacy::IConsentService, TestConsentService>();
        const auto started = harness_.Core().InitializeAsync();
        EXPECT_TRUE(harness_.StepUntil(started));
        node_ = Core::Config().GetDeserializedPropertyTree<QuayConfigNode>(QuayConfigNode::Key);
        // A path of its own, which the endpoints replace.
        node_->serviceUrl = harness_.Backend().Url("/queue/base/");
        node_->bannerHtmlContainer = harness_.Backend().Url("/files/crosspromo/banner.html");
        Backend::AddQueueServer(
            harness_.Backend(),
            {.houseAdsFile = std::filesystem::path(TOSSLINE_CONTENT_DIR) / "crosspromo" / "house-ads.json"});
    }

    TestConsentService& Consent() { return *TestConsentService::current; }
    AdControllerLookup Lookup() {
        return [this](AdUnit unit) -> IAdUnitController& { return controllers_[unit]; };
    }
    std::vector<nlohmann::json> Rows(std::string_view collection) {
        return Testing::Rows(harness_.Backend(), collection);
    }
    // Steps frames until `done`; while a transfer is in flight each frame first waits for its
    // answer, so that network time costs no stepped time. Answers the stepped real time at which
    // each request to `path` was first seen in the server's log.
    std::vector<double> StepUntil(const std::function<bool()>& done, const std::string& path = "/api/queue") {
        std::vector<double> seenAt;
        for (int frame = 0; frame < 1200 && !done(); ++frame) {
            auto* web = harness_.Engine().GetSystem<Tessel::WebClient>();
            if (web && web->TransfersInFlight() > 0) web->WaitForDelivery(5);
            for (std::size_t n = harness_.Backend().RequestsTo(path).size(); seenAt.size() < n;)
                seenAt.push_back(Tessel::Time::realtimeSinceStartup());
            harness_.Engine().Step(::Testing::Harness::kFrameSeconds);
        }
        EXPECT_TRUE(done()) << "not done after 1200 frames";
        return seenAt;
    }

    ::Testing::Harness harness_;
    std::shared_ptr<Platform::RecordingAdvertisingIdentifierSource> identifiers_ =
        std::make_shared<Platform::RecordingAdvertisingIdentifierSource>();
    Platform::ScopedAdvertisingIdentifierSource scopedIdentifiers_{identifiers_};
    Tessel::DebugLogCapture log_;
    std::shared_ptr<QuayConfigNode> node_;
    std::map<AdUnit, RecordingController> controllers_;
};

}  // namespace Holmvane::CrossPromo::Quay::Testing
