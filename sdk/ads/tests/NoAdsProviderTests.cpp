// A provider of an ads service this build does not carry answers every request, after the call.

#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "sdk/ads/MoPubProvider.h"
#include "sdk/ads/NoAdsProvider.h"

namespace ZK {
namespace {

// Runs without the SDK fixture: an engine in a temporary folder is enough for this provider. The
// log capture comes first so that it is in place before Initialize writes its warning.
TEST(NoAdsProvider, AnswersEveryShowAtTheEndOfTheFrameAndSaysWhatIsMissing) {
    Tessel::DebugLogCapture log;
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine{Tessel::Testing::OptionsIn(folder)};
    auto& provider = Tessel::GameObject::Create("IronSourceProvider").AddComponent<IronSourceProvider>();
    provider.Initialize({"IronSource_id"}, true);
    EXPECT_EQ(
        log.Count(Tessel::LogType::Warning, "IronSourceProvider: this build carries no such ads service"), 1);

    std::vector<std::string> events;
    // Subscribed after Initialize and before the requests, so the list holds just the answers to
    // the two shows.
    provider.VideoFailEvent +=
        [&](const std::string& placement) { events.push_back("VideoFail(" + placement + ")"); };
    provider.BannerIsNotShownEvent += [&] { events.push_back("BannerIsNotShown"); };
    EXPECT_FALSE(provider.IsVideoAvailable("shop"));
    EXPECT_FALSE(provider.IsInterstitialReady("menu"));
    provider.ShowVideo("shop");
    provider.ShowBanner();
    // Still empty after both calls; the single step below then delivers the two answers in the
    // order of the requests.
    EXPECT_TRUE(events.empty());
    engine.Step(0.01);
    EXPECT_EQ(events, (std::vector<std::string>{"VideoFail(shop)", "BannerIsNotShown"}));
}

// No mediation plug-in is registered here, so the provider has to stay usable without one:
// Initialize, several frames, the readiness questions and a banner request must all pass with one
// logged error.
TEST(MoPubProvider, WithoutThePluginInTheBuildSaysSoOnceAndAnswersFalse) {
    // The static state outlives a single test, so it is cleared to keep an earlier test from
    // influencing how often the message appears.
    MoPub::ResetStaticState();
    Tessel::DebugLogCapture log;
    Tessel::Testing::TempFolder folder;
    Tessel::Engine engine{Tessel::Testing::OptionsIn(folder)};
    auto& provider = Tessel::GameObject::Create("MoPubProvider").AddComponent<MoPubProvider>();
    provider.Initialize({"r", "i", "b"}, true);
    engine.StepFrames(3, 0.01);
    EXPECT_FALSE(provider.IsVideoAvailable("p"));
    EXPECT_FALSE(provider.IsInterstitialReady("p"));
    provider.ShowBanner();
    // The first count finds the expected message once and the second finds one error in total, so
    // neither the frames nor the later calls logged anything else.
    EXPECT_EQ(log.Count(Tessel::LogType::Error, "MoPub: the mediation plug-in"), 1);
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 1);
}

}  // namespace
}  // namespace ZK
