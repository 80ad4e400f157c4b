// The rewarded mechanism around its turns: a house ad's own decision gives exactly one success or
// cancel at the end of the frame and the next one is fetched at once; failures carry the placement
// one frame later; readiness asks the provider alone when there is one.

#include <gtest/gtest.h>

#include "sdk/ads/tests/MechanismTestSupport.h"

namespace ZK {
namespace {

using Testing::AdUnit;

// Fixture that writes the mechanism's outcome events as text into one vector, so that a test can
// compare kind, placement and order in a single expectation. The tests call Record after
// StartMechanisms and before the show or the raised events, because an event raised before the
// subscription would be missing from the list.
class RewardedTest : public Testing::MechanismTest {
protected:
    // The mechanism's own outcome events, in order.
    void Record() {
        auto& mechanism = Rewarded();
        mechanism.VideoSuccessEvent += [this] { outcomes_.push_back("success"); };
        mechanism.VideoCanceledEvent += [this] { outcomes_.push_back("cancel"); };
        mechanism.VideoFailEvent +=
            [this](const std::string& placement) { outcomes_.push_back("fail " + placement); };
        mechanism.VideoDisplayEvent +=
            [this](const std::string& placement) { outcomes_.push_back("display " + placement); };
    }
    // Not cleared between steps, so each expectation states the whole history since Record,
    // including the display.
    std::vector<std::string> outcomes_;
};

// One way for a house ad to close and the single outcome expected from it. PrintTo makes a failing
// case print its name instead of the raw bytes of the struct.
struct HideCase {
    const char* name;
    bool grantReward;
    int hides;  // how often the view reports the hide
    const char* outcome;
    friend void PrintTo(const HideCase& c, std::ostream* out) { *out << c.name; }
};

class RewardedHouseHide : public RewardedTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(RewardedHouseHide, GivesOneOutcomeAtTheEndOfTheFrameAndFetchesTheNextAtOnce) {
    const HideCase& c = GetParam();
    stock_.available[AdUnit::Rewarded] = true;
    StartMechanisms({{"QuayRewardedInterval", "1"}});
    Record();
    Rewarded().ShowRewarded("double_coins");
    // Kept so that the ad that was shown can later be told apart from its replacement, which
    // LastRewarded returns by then.
    auto ad = stock_.LastRewarded();
    ad->OnAdExecuted(true);
    // ReportedTwice repeats the hide within the same frame, before the mechanism has announced
    // anything; both reports must merge into one outcome.
    for (int hide = 0; hide < c.hides; ++hide) ad->HideWithResult(c.grantReward);
    // The hide alone announces nothing: until a frame has run, the display is the only entry.
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"display double_coins"}));
    Frames(1);
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"display double_coins", c.outcome}));
    // Three more frames give a second, late outcome the time to appear; the size must stay at the
    // display plus one outcome.
    Frames(3);
    EXPECT_EQ(outcomes_.size(), 2u);
    // Two house ads in total: the one shown and the one fetched after it.
    EXPECT_EQ(stock_.rewarded.size(), 2u) << "the next one is fetched at once";
    EXPECT_NE(stock_.LastRewarded(), ad);
    EXPECT_TRUE(Rewarded().HoldsCpRewarded());
}

// The last argument names each test after its case, which requires names that are unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Hides, RewardedHouseHide,
                         ::testing::Values(HideCase{"Rewarded", true, 1, "success"},
                                           HideCase{"Closed", false, 1, "cancel"},
                                           HideCase{"ReportedTwice", true, 2, "success"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedTest, AHouseAdThatFailsToShowFailsWithThePlacementAndIsReplaced) {
    stock_.available[AdUnit::Rewarded] = true;
    StartMechanisms({{"QuayRewardedInterval", "1"}});
    Record();
    Rewarded().ShowRewarded("double_coins");
    auto ad = stock_.LastRewarded();
    // The ad reports that it could not show. The failure is not raised inside this call, which the
    // empty list on the next line proves; it comes with the following frame.
    ad->OnAdExecuted(false);
    EXPECT_TRUE(outcomes_.empty());
    Frames(1);
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"fail double_coins"}));
    EXPECT_TRUE(ad->IsDestroyed());
    EXPECT_NE(stock_.LastRewarded(), ad);
}

// Readiness and showing follow different rules here. With the provider not ready, readiness is
// false and the house stock is asked 0 times, yet the show goes to the house ad, and the journal
// holds no call to the provider.
TEST_F(RewardedTest, IntervalZeroShowsTheHouseAdThoughReadinessAsksOnlyTheProvider) {
    stock_.available[AdUnit::Rewarded] = true;
    StartMechanisms({{"QuayRewardedInterval", "0"}});
    provider_->videoReady = false;
    EXPECT_FALSE(Rewarded().IsRewardedReady("double_coins"));
    EXPECT_EQ(stock_.asked[AdUnit::Rewarded], 0);
    Rewarded().ShowRewarded("double_coins");
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"house.Show(rewarded#1)"}));
}

TEST_F(RewardedTest, WithoutAProviderReadinessIsTheHouseAdsAndNothingIsShowing) {
    stock_.available[AdUnit::Rewarded] = true;
    StartMechanisms({{"QuayRewardedInterval", "0"}}, {}, false);
    EXPECT_FALSE(Rewarded().IsRewardedShowed());
    EXPECT_TRUE(Rewarded().IsRewardedReady("double_coins"));
    // The first readiness question fetches a house ad and keeps it. The second is answered from
    // the kept one, so the count stays at 1.
    EXPECT_EQ(stock_.asked[AdUnit::Rewarded], 1);
    EXPECT_TRUE(Rewarded().IsRewardedReady("double_coins"));
    EXPECT_EQ(stock_.asked[AdUnit::Rewarded], 1) << "the held one answers";
}

// No house ad is made available and the provider has no video, so neither side gets a show call
// and the journal stays empty. The failure still waits for the next frame.
TEST_F(RewardedTest, NeitherServingFailsOneFrameLaterWithThePlacement) {
    StartMechanisms({{"QuayRewardedInterval", "-1"}});
    provider_->videoReady = false;
    Record();
    Rewarded().ShowRewarded("double_coins");
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_TRUE(outcomes_.empty());
    Frames(1);
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"fail double_coins"}));
}

TEST_F(RewardedTest, TheProvidersEventsPassThroughAndTheFirstProviderStays) {
    StartMechanisms({});
    Record();
    // The events are raised on the provider directly and no frame is run, so the expectation also
    // proves that they are passed on immediately.
    provider_->VideoDisplayEvent("menu");
    provider_->VideoSuccessEvent();
    provider_->VideoCaneceledEvent();
    provider_->VideoFailEvent("menu");
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"display menu", "success", "cancel", "fail menu"}));
    auto& second = Tessel::GameObject::Create("SecondProvider").AddComponent<Testing::ScriptedProvider>();
    Rewarded().SetAdsProvider(&second);
    // The later provider gets no subscription, and the first keeps exactly one: it was neither
    // dropped nor subscribed a second time.
    EXPECT_FALSE(second.VideoSuccessEvent.HasSubscribers());
    EXPECT_EQ(provider_->VideoSuccessEvent.SubscriberCount(), 1u);
}

}  // namespace
}  // namespace ZK
