#pragma once
// A running cross-promotion service for tests: the framework core over a "CrossPromo" node the
// test writes, with the host, the assets service and the service registered; a waterfall source
// the test drives by hand; targets that record what they are offered; creatives served by a file
// server of the test's own. The engine runs on the stepped clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Server.h"
#include "engine/DebugLog.h"
#include "engine/TestSupport.h"
#include "framework/assets/AssetsService.h"
#include "framework/core/Core.h"
#include "framework/core/ScriptletHost.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "testing/Harness.h"

namespace Holmvane::CrossPromo::Testing {

// The waterfall source the tests name in the node: it keeps the controller lookup and hands the
// waterfalls a test gives it to the unit's controller.
class TestWaterfallSource final : public IWaterfallsSource {
public:
    static constexpr const char* kTypeName = "Holmvane.CrossPromo.Tests.TestWaterfallSource";
    static inline TestWaterfallSource* current = nullptr;  // the last one created
    static inline int deinitializations = 0;

    TestWaterfallSource() { current = this; }
    ~TestWaterfallSource() override {
        if (current == this) current = nullptr;
    }
    void Initialize(AdControllerLookup getAdController) override {
        getAdController_ = std::move(getAdController);
    }
    void Deinitialize() override { ++deinitializations; }
    Tessel::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string, AdUnit,
                                                                             std::uint16_t) override {
        return Tessel::Task<std::shared_ptr<IAdSignature>>::FromResult(nullptr);
    }

    void Deliver(AdUnit unit, const std::vector<WaterfallEntry>& entries) {
        ASSERT_TRUE(getAdController_) << "the source was not initialised";
        getAdController_(unit).SetWaterfallsData(entries);
    }

private:
    AdControllerLookup getAdController_;
};

// The bytes of a file of the shipped content folder.
inline std::string ReadContentFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(TOSSLINE_CONTENT_DIR) / relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the recording targets were offered, in order: "<target> <promotedAppId>".
inline std::vector<std::string>& TargetJournal() {
    static std::vector<std::string> journal;
    return journal;
}

// A target of priority P that answers `Answer`, or throws when `Throws`.
template <int P, bool Answer, bool Throws = false>
class RecordingTarget final : public IImpressionTarget, public IClickTarget {
public:
    static std::string Name() {
        return (Throws ? "throws" : Answer ? "accepts" : "declines") + std::to_string(P);
    }
    std::int32_t Priority() const override { return P; }
    void Initialize() override { TargetJournal().push_back(Name() + " initialized"); }
    void Deinitialize() override { TargetJournal().push_back(Name() + " deinitialized"); }
    Tessel::Task<bool> ExecuteImpression(AdUnit, DisplayedAdInfo info) override {
        return Answer_(info, "impression");
    }
    Tessel::Task<bool> ExecuteClick(AdUnit, DisplayedAdInfo info) override { return Answer_(info, "click"); }

private:
    static Tessel::Task<bool> Answer_(const DisplayedAdInfo& info, const char* kind) {
        TargetJournal().push_back(Name() + " " + kind + " " + info.promotedAppId);
        if (Throws) throw std::runtime_error(Name() + " failed {0}");
        co_await Tessel::Task<>::NextFrame();  // answers on a later frame, as a network target would
        co_return Answer;
    }
};

// The node the tests start from: the test source and two ads fetched ahead per placement.
inline nlohmann::json TestNode() {
    return {{"waterfallsSource", TestWaterfallSource::kTypeName},
            {"interstitialConfiguration", {{"adsDownloadedInAdvance", 2}}},
            {"bannerConfiguration", {{"adsDownloadedInAdvance", 2}}},
            {"rewardedConfiguration", {{"adsDownloadedInAdvance", 2}}},
            {"embeddedSquareConfiguration", {{"adsDownloadedInAdvance", 3}}}};
}

class CrossPromoFixture : public ::testing::Test {
protected:
    CrossPromoFixture() {
        TargetJournal().clear();
        TestWaterfallSource::deinitializations = 0;
        files_.emplace();
        server_.emplace(Backend::ServerOptions{.filesDir = files_->path()});
        server_->Start();
        harness_.emplace();
    }
    ~CrossPromoFixture() override {
        core_.reset();
        harness_.reset();  // the client closes its connections before the file server stops
        server_.reset();
    }

    // Starts the framework with `node` as "CrossPromo" (none for a null node). `registerTypes`
    // adds the test's types to the core's registry; by default the test source only.
    CrossPromoService& Start(const nlohmann::json& node = TestNode(),
                             const std::function<void(TypeRegistry&)>& registerTypes = {}) {
        const auto config = harness_->DataFolder() / "config";
        std::filesystem::create_directories(config);
        if (!node.is_null())
            std::ofstream(config / "crosspromo.json") << nlohmann::json{{"CrossPromo", node}}.dump(2);
        core_.emplace(CoreOptions{.configFolder = config});
        Core::Types().Register<TestWaterfallSource, IWaterfallsSource>(TestWaterfallSource::kTypeName);
        if (registerTypes) registerTypes(Core::Types());
        core_->Register<ScriptletHost>();
        core_->Register<Assets::IAssetsService, Assets::AssetsService>();
        core_->Register<CrossPromoService>();
        auto started = core_->InitializeAsync();
        EXPECT_TRUE(harness_->StepUntil(started) && started.Result());
        return *Core::GetService<CrossPromoService>();
    }

    // A creative file served at Url(name).
    void Serve(const std::string& name, const std::string& bytes = "") {
        std::ofstream(files_->path() / name, std::ios::binary)
            << (bytes.empty() ? "bytes of " + name : bytes);
    }
    std::string Url(const std::string& name) const { return server_->Url("/files/" + name); }
    int TransfersOf(const std::string& name) const {
        return static_cast<int>(server_->RequestsTo("/files/" + name).size());
    }

    // An ad for `appId` whose creatives "<appId>.html" and "<appId>.mp4" are served.
    WaterfallEntry Entry(const std::string& appId, const std::string& placement = "default",
                         bool withHost = true) {
        Serve(appId + ".mp4");
        WaterfallEntry entry{.internalId = appId,
                             .targetPlacement = placement,
                             .contentAssetsUrl = {{"video", Url(appId + ".mp4")}},
                             .impressionUrl = "http://127.0.0.1:9/impression/" + appId,
                             .clickUrl = "http://127.0.0.1:9/click/" + appId,
                             .displayName = appId + " name",
                             .creationId = Url(appId + ".mp4"),
                             .mediaType = "video"};
        if (withHost) {
            Serve(appId + ".html");
            entry.hostAssetUrl = Url(appId + ".html");
        }
        return entry;
    }

    // Delivers the waterfall and steps until no creative download is running.
    void Deliver(AdUnit unit, const std::vector<WaterfallEntry>& entries) {
        TestWaterfallSource::current->Deliver(unit, entries);
        StepUntilDownloaded();
    }
    void StepUntilDownloaded() {
        auto* service = Core::GetService<CrossPromoService>();
        harness_->StepUntilDone([&] { return service->AssetsDownloadManager().ActiveDownloads() == 0; }, 600,
                                10);
    }
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) harness_->Engine().Step(::Testing::Harness::kFrameSeconds);
    }

    std::optional<Tessel::Testing::TempFolder> files_;
    std::optional<Backend::Server> server_;
    std::optional<::Testing::Harness> harness_;
    std::optional<Core> core_;
    Tessel::DebugLogCapture log_;
};

}  // namespace Holmvane::CrossPromo::Testing
