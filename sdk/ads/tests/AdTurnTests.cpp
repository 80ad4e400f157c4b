// Which ad each interstitial and rewarded request gets: the provider's, a house ad on every N-th
// request and in place of a provider that has nothing, or a failure at the end of the frame when
// neither serves; and exactly one outcome per request.

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "sdk/ads/tests/MechanismTestSupport.h"

namespace ZK {
namespace {

using Testing::AdUnit;

struct TurnCase {
    const char* name;
    std::optional<std::string> interval;  // "Quay...Interval"; nothing: not configured
    bool providerReady;
    bool houseAvailable;
    // Per request: P provider, H house ad, F failure; "*" when the house source was asked during
    // it (a closed house rewarded ad is followed by the next one's fetch at once).
    const char* interstitialTurns;
    const char* rewardedTurns;
    friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }
};

enum class Kind { Interstitial, Rewarded };

class AdTurns : public Testing::MechanismTest,
                public ::testing::WithParamInterface<std::tuple<TurnCase, Kind>> {
protected:
    Kind kind() const { return std::get<1>(GetParam()); }
    AdUnit unit() const { return kind() == Kind::Interstitial ? AdUnit::Interstitial : AdUnit::Rewarded; }

    // Shows one ad through the facade and plays it to its close (a rewarded one to its reward);
    // returns its turn.
    std::string Request() {
        const bool interstitial = kind() == Kind::Interstitial;
        Testing::RaiseCounter fails(interstitial ? ZKSDK::InterstitialFailEvent : ZKSDK::VideoFailEvent);
        Testing::RaiseCounter closes(interstitial ? ZKSDK::InterstitialCloseEvent : ZKSDK::VideoSuccessEvent);
        Testing::RaiseCounter cancels(ZKSDK::VideoCancelEvent);
        const int asked = stock_.asked[unit()];
        if (interstitial)
            ZKSDK::ShowInterstitial("level_end");
        else
            ZKSDK::ShowRewarded("double_coins");
        std::string turn;
        for (const auto& call : TakeJournal()) {
            if (call == "provider.ShowAdWithLocation(level_end)" ||
                call == "provider.ShowVideo(double_coins)")
                turn += "P";
            if (call.starts_with("house.Show(")) turn += "H";
        }
        EXPECT_EQ(fails.Count(), 0) << "a failure is raised at the end of the frame, not in the call";
        if (turn == "P") interstitial ? provider_->EndOfAdEvent() : provider_->VideoSuccessEvent();
        if (turn == "H" && interstitial) {
            stock_.Last()->Shown();
            stock_.Last()->Hidden();
        }
        if (turn == "H" && !interstitial) {
            stock_.LastRewarded()->OnAdExecuted(true);
            stock_.LastRewarded()->HideWithResult(true);
        }
        Frames(1);
        if (turn.empty() && fails.Count() == 1) turn = "F";
        EXPECT_EQ(fails.Count() + closes.Count() + cancels.Count(), 1) << "exactly one outcome per request";
        if (stock_.asked[unit()] > asked) turn += "*";
        return turn;
    }
};

TEST_P(AdTurns, EachRequestGoesWhereTheIntervalSends) {
    const TurnCase& c = std::get<0>(GetParam());
    std::map<std::string, std::string> local;
    const bool interstitial = kind() == Kind::Interstitial;
    if (c.interval) local[interstitial ? "QuayInterstitialInterval" : "QuayRewardedInterval"] = *c.interval;
    stock_.available[unit()] = c.houseAvailable;
    StartMechanisms(local);
    provider_->interstitialReady = c.providerReady;
    provider_->videoReady = c.providerReady;

    std::string turns;
    for (int request = 0; request < 6; ++request) turns += (request ? " " : "") + Request();
    EXPECT_EQ(turns, interstitial ? c.interstitialTurns : c.rewardedTurns);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, AdTurns,
    ::testing::Combine(
        ::testing::Values(
            // The house ad fetched when the interval was read serves the third request.
            TurnCase{"EveryThirdIsAHouseAd", "3", true, true, "P P H P P H*", "P P H* P P H*"},
            TurnCase{"IntervalOneIsAlwaysTheHouseAd", "1", true, true, "H H* H* H* H* H*",
                     "H* H* H* H* H* H*"},
            TurnCase{"IntervalZeroPrefersTheProvider", "0", true, true, "P P P P P P", "P P P P P P"},
            TurnCase{"IntervalZeroStandsInForTheProvider", "0", false, true, "H* H* H* H* H* H*",
                     "H* H* H* H* H* H*"},
            TurnCase{"NegativeNeverAsksForHouseAds", "-1", false, true, "F F F F F F", "F F F F F F"},
            TurnCase{"NotConfiguredIsNegative", std::nullopt, true, true, "P P P P P P", "P P P P P P"},
            TurnCase{"UnreadableIsNegative", "every 3", false, true, "F F F F F F", "F F F F F F"},
            // Without a house ad the counter is not reset: from the second request on each one is
            // a house turn that falls back to the provider.
            TurnCase{"IntervalTwoWithoutHouseAds", "2", true, false, "P P* P* P* P* P*", "P P* P* P* P* P*"},
            TurnCase{"NeitherServes", "2", false, false, "F* F* F* F* F* F*", "F* F* F* F* F* F*"}),
        ::testing::Values(Kind::Interstitial, Kind::Rewarded)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Kind::Interstitial ? "_Interstitial" : "_Rewarded");
    });

}  // namespace
}  // namespace ZK
