// Which ad each interstitial request gets: the provider's, a house ad on every N-th request and in
// place of a provider that has nothing, or a failure at the end of the frame when neither serves.

#include <gtest/gtest.h>

#include <optional>

#include "sdk/ads/tests/MechanismTestSupport.h"

namespace ZK {
namespace {

struct TurnCase {
    const char* name;
    std::optional<std::string> interval;  // "QuayInterstitialInterval"; nothing: not configured
    bool providerReady;
    bool houseAvailable;
    // Per request: P provider, H house ad, F failure; "*" when the house source was asked in it.
    const char* turns;
    friend void PrintTo(const TurnCase& c, std::ostream* out) { *out << c.name; }
};

class InterstitialTurns : public Testing::MechanismTest, public ::testing::WithParamInterface<TurnCase> {
protected:
    // Shows one interstitial through the facade and plays it to its close; returns its turn.
    std::string Request() {
        Testing::RaiseCounter failures(ZKSDK::InterstitialFailEvent);
        Testing::RaiseCounter closes(ZKSDK::InterstitialCloseEvent);
        const int asked = stock_.asked[Testing::AdUnit::Interstitial];
        ZKSDK::ShowInterstitial("level_end");
        const auto calls = TakeJournal();
        std::string turn;
        for (const auto& call : calls) {
            if (call == "provider.ShowAdWithLocation(level_end)") turn += "P";
            if (call.starts_with("house.Show(")) turn += "H";
        }
        EXPECT_EQ(failures.Count(), 0) << "a failure is raised at the end of the frame, not in the call";
        if (turn == "P") provider_->EndOfAdEvent();
        if (turn == "H") {
            stock_.Last()->Shown();
            stock_.Last()->Hidden();
        }
        Frames(1);
        if (turn.empty() && failures.Count() == 1) turn = "F";
        EXPECT_EQ(failures.Count() + closes.Count(), 1) << "exactly one outcome per request";
        if (stock_.asked[Testing::AdUnit::Interstitial] > asked) turn += "*";
        return turn;
    }
};

TEST_P(InterstitialTurns, EachRequestGoesWhereTheIntervalSends) {
    const TurnCase& c = GetParam();
    std::map<std::string, std::string> local;
    if (c.interval) local["QuayInterstitialInterval"] = *c.interval;
    stock_.available[Testing::AdUnit::Interstitial] = c.houseAvailable;
    StartMechanisms(local);
    provider_->interstitialReady = c.providerReady;

    std::string turns;
    for (int request = 0; request < 6; ++request) turns += (request ? " " : "") + Request();
    EXPECT_EQ(turns, c.turns);
}

INSTANTIATE_TEST_SUITE_P(Intervals, InterstitialTurns,
                         ::testing::Values(
                             // The house ad fetched when the interval was read serves the third request; the
                             // sixth fetches its own.
                             TurnCase{"EveryThirdIsAHouseAd", "3", true, true, "P P H P P H*"},
                             TurnCase{"IntervalOneIsAlwaysTheHouseAd", "1", true, true, "H H* H* H* H* H*"},
                             TurnCase{"IntervalZeroPrefersTheProvider", "0", true, true, "P P P P P P"},
                             TurnCase{"IntervalZeroStandsInForTheProvider", "0", false, true,
                                      "H* H* H* H* H* H*"},
                             TurnCase{"NegativeNeverAsksForHouseAds", "-1", false, true, "F F F F F F"},
                             TurnCase{"NotConfiguredIsNegative", std::nullopt, true, true, "P P P P P P"},
                             TurnCase{"UnreadableIsNegative", "every 3", false, true, "F F F F F F"},
                             // Without a house ad the counter is not reset: from the second request on each
                             // one is a house turn that falls back to the provider.
                             TurnCase{"IntervalTwoWithoutHouseAds", "2", true, false, "P P* P* P* P* P*"},
                             TurnCase{"NeitherServes", "2", false, false, "F* F* F* F* F* F*"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZK
