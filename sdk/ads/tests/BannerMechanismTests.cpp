// The banner: the rotation of house and provider banners on the refresh timer, the refresh time and
// interval read from the remote values, the banner stepping aside for full-screen ads and coming
// back only when still wanted, and a show asked for before the provider exists.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Time.h"
#include "sdk/ads/tests/MechanismTestSupport.h"

namespace ZK {
namespace {

using Testing::AdUnit;

class BannerTest : public Testing::MechanismTest {
protected:
    // Steps frames for `seconds`, noting each banner put up with its real time.
    void Watch(double seconds) {
        const double end = Tessel::Time::realtimeSinceStartup() + seconds;
        while (Tessel::Time::realtimeSinceStartup() < end) {
            Frames(1);
            Note();
        }
    }
    void Note() {
        for (const auto& call : TakeJournal()) {
            if (call == "provider.ShowBanner") ups_.push_back({"P", Tessel::Time::realtimeSinceStartup()});
            if (call.starts_with("house.Show("))
                ups_.push_back({call.substr(11, call.size() - 12), Tessel::Time::realtimeSinceStartup()});
        }
    }
    struct Up {
        std::string banner;
        double time;
    };
    std::vector<Up> ups_;
};

TEST_F(BannerTest, EveryThirdBannerIsAHouseBannerEachReplacedAfterTheRefreshTime) {
    stock_.available[AdUnit::Banner] = true;
    StartMechanisms({}, {{"QuayBannerInterval", "3"}, {"BannerRefreshTime", "20"}});
    ZKSDK::ShowBanner();
    Note();
    Watch(130);

    const std::vector<std::string> expected = {"banner#1", "P", "P", "banner#2", "P", "P", "banner#3"};
    ASSERT_EQ(ups_.size(), expected.size());
    for (std::size_t i = 0; i < ups_.size(); ++i) {
        EXPECT_EQ(ups_[i].banner, expected[i]) << "banner " << i;
        EXPECT_NEAR(ups_[i].time - ups_[0].time, 20.0 * static_cast<double>(i), 0.1) << "banner " << i;
    }
    // Each house banner was on screen for longer than the refresh time, so each turn fetched anew.
    EXPECT_TRUE(stock_.served[0]->destroyed);
    EXPECT_TRUE(BannerMechanism::BannerOnScreen());
    EXPECT_TRUE(Banner().QuayOnScreen());
}

TEST_F(BannerTest, AHouseBannerReturnsUntilItWasOnScreenLongerThanTheRefreshTime) {
    stock_.available[AdUnit::Banner] = true;
    StartMechanisms({}, {{"QuayBannerInterval", "3"}, {"BannerRefreshTime", "20"}});
    ZKSDK::ShowBanner();
    Watch(5);
    Banner().FullscreenAdShowed();  // 5 s of the house banner, then a full-screen ad
    Banner().AfterFullscreenAd();   // the next banner: the provider's, then one more on the timer
    Watch(41);
    Note();
    // The third banner after the house one is the house turn again: the same creative, 5 s spent.
    ASSERT_EQ(stock_.served.size(), 1u);
    EXPECT_EQ(stock_.served[0]->shows, 2);
    EXPECT_FALSE(stock_.served[0]->destroyed);
    Watch(20);  // 25 s on screen in total: the next house turn gets a new one
    EXPECT_TRUE(stock_.served[0]->destroyed);
}

struct RefreshCase {
    const char* name;
    const char* value;  // "BannerRefreshTime"; nullptr: no remote value
    float seconds;
    bool warns;
    friend void PrintTo(const RefreshCase& c, std::ostream* out) { *out << c.name; }
};

class BannerRefreshTime : public BannerTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(BannerRefreshTime, IsReadFromTheRemoteValue) {
    const RefreshCase& c = GetParam();
    std::vector<std::pair<std::string, std::string>> remote = {{"QuayBannerInterval", "2"}};
    if (c.value) remote.emplace_back("BannerRefreshTime", c.value);
    StartMechanisms({}, remote);
    ZKSDK::ShowBanner();
    EXPECT_FLOAT_EQ(Banner().RefreshTimer(), c.seconds);
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "quay banner time refresh parse error") == 1, c.warns);
}

INSTANTIATE_TEST_SUITE_P(Values, BannerRefreshTime,
                         ::testing::Values(RefreshCase{"Absent", nullptr, 20, false},
                                           RefreshCase{"Empty", "", 20, false},
                                           RefreshCase{"Zero", "0", 20, false},
                                           RefreshCase{"Decimal", " 7.5 ", 7.5f, false},
                                           RefreshCase{"Unreadable", "soon", 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BannerTest, WithoutAnIntervalTheProviderBannerStaysWithoutRefresh) {
    stock_.available[AdUnit::Banner] = true;
    StartMechanisms({}, {{"QuayBannerInterval", "three"}, {"BannerRefreshTime", "5"}});
    ZKSDK::ShowBanner();
    Note();
    Watch(30);
    ASSERT_EQ(ups_.size(), 1u);
    EXPECT_EQ(ups_[0].banner, "P");
    EXPECT_EQ(stock_.asked[AdUnit::Banner], 0);
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "quay banner configuration parse error"), 1);
}

TEST_F(BannerTest, ShowingAgainWhileUpOrDuringAFullScreenAdChangesNothing) {
    StartMechanisms({});
    ZKSDK::ShowBanner();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"provider.HideBanner", "provider.ShowBanner"}));
    ZKSDK::ShowBanner();
    EXPECT_TRUE(TakeJournal().empty());
    Banner().FullscreenAdShowed();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"provider.HideBanner"}));
    ZKSDK::ShowBanner();
    EXPECT_TRUE(TakeJournal().empty());
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    EXPECT_EQ(Banner().Count(), 1);
}

TEST_F(BannerTest, TheProviderBannerArrivingOverTheHouseBannerIsHiddenAgain) {
    stock_.available[AdUnit::Banner] = true;
    StartMechanisms({}, {{"QuayBannerInterval", "3"}});
    ZKSDK::ShowBanner();
    TakeJournal();
    provider_->BannerShowEvent();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"provider.HideBanner"}));
    // Over its own banner the provider's event changes nothing.
    Watch(21);
    TakeJournal();
    provider_->BannerShowEvent();
    EXPECT_TRUE(TakeJournal().empty());
}

TEST_F(BannerTest, TheHouseBannerRelaysItsDisplayToTheFacade) {
    stock_.available[AdUnit::Banner] = true;
    StartMechanisms({}, {{"QuayBannerInterval", "1"}});
    Testing::RaiseCounter displays(ZKSDK::BannerDisplayEvent);
    ZKSDK::ShowBanner();
    stock_.Last()->Shown();
    EXPECT_EQ(displays.Count(), 1);
    ZKSDK::HideBanner();
    stock_.Last()->Shown();  // detached once hidden
    EXPECT_EQ(displays.Count(), 1);
}

// A ready full-screen ad shown through the facade takes the banner away; each of its outcomes brings
// the banner back, unless the game gave it up meanwhile.
struct FullscreenCase {
    const char* name;
    bool rewarded;
    Tessel::Event<>* outcome;
    bool hiddenMeanwhile;
    friend void PrintTo(const FullscreenCase& c, std::ostream* out) { *out << c.name; }
};

class BannerAroundFullscreenAds : public BannerTest, public ::testing::WithParamInterface<FullscreenCase> {};

TEST_P(BannerAroundFullscreenAds, StepsAsideAndComesBackWhenStillWanted) {
    const FullscreenCase& c = GetParam();
    StartMechanisms({});
    ZKSDK::ShowBanner();
    TakeJournal();
    if (c.rewarded)
        ZKSDK::ShowRewarded("double_coins");
    else
        ZKSDK::ShowInterstitial("level_end");
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    EXPECT_EQ(TakeJournal().front(), "provider.HideBanner");
    ZKSDK::ShowBanner();  // asked for while the ad is up: nothing
    EXPECT_FALSE(BannerMechanism::BannerOnScreen());
    if (c.hiddenMeanwhile) ZKSDK::HideBanner();
    TakeJournal();
    c.outcome->Raise();
    const auto calls = TakeJournal();
    EXPECT_EQ(BannerMechanism::BannerOnScreen(), !c.hiddenMeanwhile);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "provider.ShowBanner"), c.hiddenMeanwhile ? 0 : 1);
    EXPECT_FALSE(Banner().InterstitialOnScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BannerAroundFullscreenAds,
    ::testing::Values(FullscreenCase{"InterstitialClosed", false, &ZKSDK::InterstitialCloseEvent, false},
                      FullscreenCase{"InterstitialFailed", false, &ZKSDK::InterstitialFailEvent, false},
                      FullscreenCase{"VideoRewarded", true, &ZKSDK::VideoSuccessEvent, false},
                      FullscreenCase{"VideoCanceled", true, &ZKSDK::VideoCancelEvent, false},
                      FullscreenCase{"VideoFailed", true, &ZKSDK::VideoFailEvent, false},
                      FullscreenCase{"HiddenByTheGameMeanwhile", false, &ZKSDK::InterstitialCloseEvent,
                                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// A show asked for before the provider exists waits for it however long, then goes the normal way
// if the banner is still wanted and no full-screen ad is up.
struct QueueCase {
    const char* name;
    bool hiddenMeanwhile;
    bool fullscreenMeanwhile;
    bool shown;
    friend void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }
};

class BannerQueue : public BannerTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(BannerQueue, WaitsForTheProvider) {
    const QueueCase& c = GetParam();
    StartMechanisms({}, {}, false);
    ZKSDK::ShowBanner();
    Seconds(5);
    if (c.hiddenMeanwhile) ZKSDK::HideBanner();
    if (c.fullscreenMeanwhile) Banner().FullscreenAdShowed();
    HandProvider();
    TakeJournal();
    Frames(2);
    const auto calls = TakeJournal();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "provider.ShowBanner"), c.shown ? 1 : 0);
    EXPECT_EQ(BannerMechanism::BannerOnScreen(), c.shown);
    EXPECT_EQ(Banner().Count(), c.shown ? 1 : 0);
    if (c.fullscreenMeanwhile) {
        // The full-screen ad's end brings the wanted banner.
        ZKSDK::InterstitialCloseEvent();
        EXPECT_TRUE(BannerMechanism::BannerOnScreen());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BannerQueue,
                         ::testing::Values(QueueCase{"StillWanted", false, false, true},
                                           QueueCase{"NoLongerWanted", true, false, false},
                                           QueueCase{"FullScreenAdUp", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZK
