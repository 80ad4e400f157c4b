// Failed loads come back after 0, 2, 4, 6, ... seconds of real time, and one success resets the wait.

#include <gtest/gtest.h>

#include "sdk/ads/tests/ProviderTestSupport.h"

namespace ZK::Testing {
namespace {

struct RetryCase {
    const char* name;
    const char* unit;
    const char* requestEvent;  // raised when a load is sent
    const char* failEvent;
    const char* cachedEvent;
    friend void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
};

class LoadRetry : public ProviderTest, public ::testing::WithParamInterface<RetryCase> {
protected:
    // The waits between each failure and the load that follows it.
    std::vector<double> WaitsAfterFailures() const {
        const auto fails = TimesOf(GetParam().failEvent);
        const auto requests = TimesOf(GetParam().requestEvent);
        std::vector<double> waits;
        for (double failed : fails)
            for (double requested : requests)
                if (requested >= failed) {
                    waits.push_back(requested - failed);
                    break;
                }
        return waits;
    }
};

TEST_P(LoadRetry, WaitsTwoSecondsMorePerFailureAndStartsOverAfterASuccess) {
    const auto& format = GetParam();
    plugin_->SetUnit(RewardedUnit, {.fillRate = 0, .loadDelaySeconds = 0});
    plugin_->SetUnit(InterstitialUnit, {.fillRate = 0, .loadDelaySeconds = 0});
    auto& provider = MakeProvider();
    // The rewarded loads have no request event of their own: they are counted at the plug-in.
    std::size_t seen = 0;
    const auto watchRewardedRequests = [&] {
        for (; seen < plugin_->Journal().size(); ++seen)
            if (plugin_->Journal()[seen] == std::string("load ") + RewardedUnit)
                events_.push_back({"RewardedRequest", Tessel::Time::realtimeSinceStartup()});
    };
    provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, true);
    const auto step = [&](double seconds) {
        for (double t = 0; t < seconds; t += Frame) {
            Engine().Step(Frame);
            watchRewardedRequests();
        }
    };
    step(0.3);  // the SDK starts, the first load of each format fails
    step(13);   // retries after 0, 2, 4 and 6 s
    std::vector<double> waits = WaitsAfterFailures();
    ASSERT_GE(waits.size(), 4u);
    waits.resize(4);
    const std::vector<double> expected{0, 2, 4, 6};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(waits[i], expected[i], 3 * Frame) << "wait after failure " << i + 1;

    // One filled load, then a failure: its retry waits 0 s again.
    plugin_->SetUnit(format.unit, {.fillRate = 1, .loadDelaySeconds = 0, .closeAfterSeconds = 1});
    step(8);
    ASSERT_FALSE(TimesOf(format.cachedEvent).empty());
    plugin_->SetUnit(format.unit, {.fillRate = 0, .loadDelaySeconds = 0, .closeAfterSeconds = 1});
    events_.clear();
    // The show uses the loaded ad up; the load after its close fails.
    if (std::string(format.unit) == RewardedUnit)
        provider.ShowVideo("p");
    else
        provider.ShowAdWithLocation("p");
    step(4);
    waits = WaitsAfterFailures();
    ASSERT_GE(waits.size(), 2u);
    EXPECT_NEAR(waits[0], 0, 3 * Frame);
    EXPECT_NEAR(waits[1], 2, 3 * Frame);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadRetry,
                         ::testing::Values(RetryCase{"Interstitial", InterstitialUnit,
                                                     "GetInterstitialRequest", "InterstitialCachedFail",
                                                     "InterstitialCached"},
                                           RetryCase{"RewardedVideo", RewardedUnit, "RewardedRequest",
                                                     "VideoCachedFail", "VideoCached"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZK::Testing
