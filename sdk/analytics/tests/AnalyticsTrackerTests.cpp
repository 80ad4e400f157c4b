// The ad analytics events, the display milestones over an installation's life and the phone check.

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/KeyValueStore.h"
#include "sdk/analytics/AnalyticsTracker.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

// Feeds ad displays, fills, failures and the phone check to an AnalyticsTracker and compares the
// analytics calls that come out. The constructor writes a configuration and makes the facade
// before a test body runs; Events() then flattens the recorded logEvent calls into strings, in
// call order. The display count lives in the key-value store rather than in the tracker, so tests
// seed it and read it there. The screen tests reuse the same fixture with a device profile per
// case.
class AdAnalytics : public Testing::SdkTest {
protected:
    AdAnalytics() {
        WriteConfiguration(Testing::PlistBuilder().Xml());
        MakeFacade();
    }

    // Each logged event as "name" or "name{key=value,...}".
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const auto& record : AnalyticsCalls()) {
            if (record.member != "logEvent") continue;
            std::string text = std::get<std::string>(record.args.at(0));
            // A call without a second argument has no bundle and yields the bare event name, as
            // "ads_5" does.
            if (record.args.size() > 1) {
                text += "{";
                const auto bundle =
                    Platform::JavaBundle::From(std::get<Platform::AndroidJavaObject>(record.args[1]));
                for (const auto& [key, value] : bundle->Entries())
                    text += key + "=" + std::get<std::string>(value) + ",";
                // The loop leaves a comma at the end, which becomes the closing brace:
                // "ad_fill{ad_type=rewarded," turns into "ad_fill{ad_type=rewarded}".
                text.back() = '}';
            }
            events.push_back(text);
        }
        return events;
    }

    // Members are built before the constructor body runs, so this tracker exists before the
    // configuration and the facade do; it is first used in the test bodies.
    AnalyticsTracker tracker_;
};

TEST_F(AdAnalytics, DisplaysFillsAndFailuresOfFullScreenAdsBecomeEvents) {
    tracker_.TrackDisplay(AdType::interstitial, "level_end");
    tracker_.TrackDisplay(AdType::rewarded, "double_coins");
    tracker_.TrackFill(AdType::rewarded);
    tracker_.TrackAdFail(AdType::rewarded, "shop");
    // Four calls give five events, because the rewarded display logs "ad_video" after its "ad".
    EXPECT_EQ(Events(), (std::vector<std::string>{
                            "ad{ad_type=interstitial,ad_location=level_end}",
                            "ad{ad_type=rewarded,ad_location=double_coins}",
                            "ad_video{ad_location=double_coins}",
                            "ad_fill{ad_type=rewarded}",
                            "ad_fail{ad_type=rewarded,ad_location=shop}",
                        }));
    // The two displays count; the fill and the failure do not.
    EXPECT_EQ(Tessel::Store().GetInt(AnalyticsTracker::DisplayCountKey), 2);
}

TEST_F(AdAnalytics, BannersAreNeitherLoggedNorCounted) {
    tracker_.TrackDisplay(AdType::banner, "");
    tracker_.TrackFill(AdType::banner);
    tracker_.TrackAdFail(AdType::banner, "bottom");
    EXPECT_TRUE(Events().empty());
    // Stronger than a count of 0: a banner must not even create the key.
    EXPECT_FALSE(Tessel::Store().HasKey(AnalyticsTracker::DisplayCountKey));
}

TEST_F(AdAnalytics, MilestonesAreLoggedAtTheirCountOnlyAndTheCountCarriesOverSessions) {
    // A stored count from earlier sessions: the next displays are the 4th, 5th and 6th.
    Tessel::Store().SetInt(AnalyticsTracker::DisplayCountKey, 3);
    for (int i = 0; i < 3; ++i) tracker_.TrackDisplay(AdType::interstitial, "p");
    std::vector<std::string> milestones;
    for (const auto& event : Events())
        if (event.starts_with("ads_")) milestones.push_back(event);
    EXPECT_EQ(milestones, std::vector<std::string>{"ads_5"});

    // The three displays above left the count at 6, so this loop starts at 7 and its last display
    // is exactly the 200th.
    for (int count = 7; count <= 200; ++count) tracker_.TrackDisplay(AdType::rewarded, "p");
    milestones.clear();
    // Events() returns the calls since the start of the test, so "ads_5" shows up again in the
    // second list.
    for (const auto& event : Events())
        if (event.starts_with("ads_")) milestones.push_back(event);
    EXPECT_EQ(milestones, (std::vector<std::string>{"ads_5", "ads_10", "ads_25", "ads_50", "ads_75",
                                                    "ads_100", "ads_200"}));
}

struct ScreenCase {
    int width, height;
    float dpi;
    bool tablet;
};

class AdAnalyticsScreen : public AdAnalytics, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(AdAnalyticsScreen, APhoneIsReportedOncePerInstallation) {
    const ScreenCase screen = GetParam();
    Platform::DeviceProfile profile;
    profile.packageName = "com.test.game";
    profile.locale = "en-US";
    profile.screen = {screen.width, screen.height, screen.dpi};
    // The registrations are scoped, so the vector has to hold them until the test ends.
    std::vector<Platform::ScopedJavaClass> classes;
    for (auto& impl : Platform::MakeDesktopJavaClasses(profile)) classes.emplace_back(std::move(impl));
    Tessel::Screen::SetResolution(screen.width, screen.height);

    EXPECT_EQ(AnalyticsTracker::_IsTablet(), screen.tablet);
    tracker_.TrackNoTablet();
    tracker_.TrackNoTablet();
    // The second call adds nothing on a phone, and a tablet logs nothing at all.
    EXPECT_EQ(Events(), screen.tablet ? std::vector<std::string>{} : std::vector<std::string>{"no_tablet"});
}

// The diagonal in pixels over the dpi gives the inches: 1080 by 1920 is about 2203 pixels, and
// 2203 / 420 is about 5.2. The same pixels at 160 dpi make a tablet.
INSTANTIATE_TEST_SUITE_P(Screens, AdAnalyticsScreen,
                         ::testing::Values(ScreenCase{1080, 1920, 420, false},   // 5.2 inches
                                           ScreenCase{1080, 1920, 160, true},    // 13.8 inches
                                           ScreenCase{2100, 3150, 526, true}));  // 7.2 inches

TEST_F(AdAnalytics, ADeviceWhoseMetricsCannotBeReadCountsAsNoTablet) {
    // No activity: the player class answers null for it.
    Platform::ScopedJavaClass noActivity(
        std::make_shared<Platform::RecordingJavaClass>("com.tessel.player.TesselPlayer"));
    Tessel::Screen::SetResolution(1080, 1920);
    EXPECT_FALSE(AnalyticsTracker::_IsTablet());
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "cannot read the display metrics"), 1);
}

}  // namespace
}  // namespace ZK
