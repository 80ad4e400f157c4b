// The web-view stand-ins show an ad only when its host page and creatives exist, answer on later
// frames through the receivers or the rewarded listener, keep one banner view and one full-screen
// ad at a time, and close a full-screen ad by themselves without a window.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/WebViewStandIns.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/tests/AdReceivers.h"

namespace Platform {
namespace {

using Testing::Lines;
using Testing::Receiver;
using Testing::RecordingListener;

// Tests call the three web views through the Java bridge, step the engine by hand and compare the
// answers as lines of text. The banner and interstitial views answer through game objects with
// fixed names, the rewarded view through the listener passed with the call. The fixture creates
// those objects, the sample files and the registered classes before each test, so a test body can
// start with the show call. The close delay is set to two seconds here, and the time steps in the
// tests are chosen around it. Interstitial and rewarded ads share one slot, while the banner has
// its own.
class WebViews : public ::testing::Test {
protected:
    // The body runs once all members below exist. The files hold plain words instead of real
    // media, which is enough because the shows here depend on the files being present, not on
    // their content.
    WebViews() {
        Write("banner.html", "<html>banner</html>");
        Write("interstitial.html", "<html>interstitial</html>");
        Write("skyhop/video.mp4", "not decoded on the desktop");
        Write("skyhop/banner_320x50.png", "a banner");
        for (auto& impl : views_->Classes()) scoped_.emplace_back(std::move(impl));
    }

    void Write(const std::string& name, const std::string& bytes) {
        const auto path = folder_.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << bytes;
    }
    std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
    // Builds the JSON object the views expect; dump also escapes characters of the path, such as a
    // backslash, that would break text put together by hand.
    std::string Content(const std::string& name) const {
        return nlohmann::json{{"$asset_path_0$", Path(name)}}.dump();
    }

    void ShowInterstitial(const std::string& id) {
        AndroidJavaClass(WebViewStandIns::InterstitialClassName)
            .CallStatic("ShowInterstitial", id, Path("interstitial.html"), Content("skyhop/video.mp4"));
    }
    void ShowRewarded(const std::string& id) {
        AndroidJavaClass(WebViewStandIns::RewardedClassName)
            .CallStatic("ShowRewarded", id, Path("interstitial.html"), Content("skyhop/video.mp4"),
                        listener_);
    }
    void ShowBanner(const std::string& id) {
        AndroidJavaClass(WebViewStandIns::BannerClassName)
            .CallStatic("ShowBanner", id, Path("banner.html"), Content("skyhop/banner_320x50.png"));
    }
    static void CallBanner(const char* method) {
        AndroidJavaClass(WebViewStandIns::BannerClassName).CallStatic(method);
    }
    void Frame() { engine_.Step(1.0 / 60); }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    Receiver& banners_ = Tessel::GameObject::Create(WebViewStandIns::BannerReceiverName)
                             .AddComponent<Receiver>(std::vector<const char*>{
                                 "OnBannerShown", "OnBannerFailedToShow", "OnBannerClicked",
                                 "OnBannerOverriden", "OnBannerUnloaded"});
    Receiver& interstitials_ = Tessel::GameObject::Create(WebViewStandIns::InterstitialReceiverName)
                                   .AddComponent<Receiver>(std::vector<const char*>{
                                       "OnAdShown", "OnAdFailedToShow", "OnAdClicked", "OnAdHidden"});
    std::shared_ptr<WebViewStandIns> views_ = std::make_shared<WebViewStandIns>(WebViewSettings{2.0});
    std::shared_ptr<RecordingListener> listener_ = std::make_shared<RecordingListener>();
    // Last member, so destroyed first: the classes are let go while views_ and engine_ still
    // exist.
    std::vector<ScopedJavaClass> scoped_;
};

TEST_F(WebViews, AHeadlessInterstitialAnswersOnLaterFramesAndClosesAfterItsDelay) {
    ShowInterstitial("ad-1");
    EXPECT_TRUE(interstitials_.received.empty());  // nothing inside the call
    Frame();
    EXPECT_EQ(interstitials_.received, (Lines{"OnAdShown ad-1"}));
    views_->TapFullScreen();
    // 1.5 seconds stay under the delay of 2.0, so the ad is still up; the next 0.6 make 2.1 and it
    // closes without a call.
    engine_.StepSeconds(1.5);
    EXPECT_EQ(views_->FullScreenAd(), "ad-1");
    engine_.StepSeconds(0.6);
    EXPECT_EQ(interstitials_.received, (Lines{"OnAdShown ad-1", "OnAdClicked ad-1", "OnAdHidden ad-1"}));
    EXPECT_EQ(views_->FullScreenAd(), std::nullopt);
    EXPECT_EQ(views_->Journal(),
              (Lines{"ShowInterstitial ad-1", "OnAdShown ad-1", "OnAdClicked ad-1", "OnAdHidden ad-1"}));
}

struct RefusalCase {
    const char* name;
    const char* hostPage;  // below the fixture's folder
    std::string content;   // "{folder}" stands for the fixture's folder
    const char* problem;   // in the journal's refusal line
    // GoogleTest finds this by argument type and prints the name instead of the raw bytes. The
    // tests themselves are numbered, as the suite is instantiated without a name generator.
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class WebViewRefusal : public WebViews, public ::testing::WithParamInterface<RefusalCase> {};

// Each of the three views reports the failure through its own channel and names the cause.
TEST_P(WebViewRefusal, EveryViewReportsAFailedShowAndTheJournalNamesWhy) {
    const RefusalCase& c = GetParam();
    std::string content = c.content;
    // 8 is the length of {folder}. The first occurrence alone is replaced, so a case may use it
    // once; cases without it go through unchanged.
    if (const auto at = content.find("{folder}"); at != std::string::npos)
        content.replace(at, 8, folder_.path().string());
    const std::string host = Path(c.hostPage);
    AndroidJavaClass(WebViewStandIns::BannerClassName).CallStatic("ShowBanner", "b", host, content);
    AndroidJavaClass(WebViewStandIns::InterstitialClassName)
        .CallStatic("ShowInterstitial", "i", host, content);
    AndroidJavaClass(WebViewStandIns::RewardedClassName)
        .CallStatic("ShowRewarded", "r", host, content, listener_);
    EXPECT_TRUE(listener_->events.empty());
    Frame();
    EXPECT_EQ(banners_.received, (Lines{"OnBannerFailedToShow b"}));
    EXPECT_EQ(interstitials_.received, (Lines{"OnAdFailedToShow i"}));
    EXPECT_EQ(listener_->events, (Lines{"r shown false"}));
    EXPECT_EQ(views_->LoadedBanner(), std::nullopt);
    EXPECT_EQ(views_->FullScreenAd(), std::nullopt);
    // The count guards the check inside the loop, which would pass unnoticed if no line began with
    // refused. Three views were called, so three refusals are due.
    int refusals = 0;
    for (const auto& line : views_->Journal())
        if (line.find("refused") == 0) {
            ++refusals;
            EXPECT_NE(line.find(c.problem), std::string::npos) << line;
        }
    EXPECT_EQ(refusals, 3);
}

// Each case breaks a single thing: the first has good content and a missing page, the others an
// existing page and bad content. The folder case needs a test for a regular file, because the path
// does exist.
INSTANTIATE_TEST_SUITE_P(
    Causes, WebViewRefusal,
    ::testing::Values(
        RefusalCase{"MissingHostPage", "gone.html", R"({"$asset_path_0$":"{folder}/skyhop/video.mp4"})",
                    "no host page"},
        RefusalCase{"MissingContentFile", "interstitial.html",
                    R"({"$asset_path_0$":"{folder}/skyhop/gone.mp4"})", "no content file"},
        RefusalCase{"ContentFolderNotFile", "interstitial.html", R"({"$asset_path_0$":"{folder}/skyhop"})",
                    "no content file"},
        RefusalCase{"ContentNotJson", "interstitial.html", "skyhop/video.mp4", "content is no object"},
        RefusalCase{"ContentWithoutCreative", "interstitial.html", "{}", "content is no object"},
        RefusalCase{"ContentPathNotText", "interstitial.html", R"({"$asset_path_0$":7})", "is no path"}));

TEST_F(WebViews, OneBannerViewAtATimeReportsTheReplacedOneOverriddenAndTheUnloadedOneUnloaded) {
    ShowBanner("first");
    Frame();
    ShowBanner("second");
    CallBanner("HideBanner");
    views_->TapBanner();  // a hidden banner takes no tap
    Frame();
    EXPECT_EQ(views_->LoadedBanner(), "second");
    EXPECT_FALSE(views_->BannerVisible());
    ShowBanner("second");  // shown again after a hide: no override of itself
    views_->TapBanner();
    CallBanner("UnloadBanner");
    CallBanner("UnloadBanner");  // nothing left to unload
    Frame();
    // Answers raised within one frame arrive in the order of the calls: the last frame alone
    // delivers the repeated show of second, the click and the single unload.
    EXPECT_EQ(banners_.received,
              (Lines{"OnBannerShown first", "OnBannerOverriden first", "OnBannerShown second",
                     "OnBannerShown second", "OnBannerClicked second", "OnBannerUnloaded second"}));
    EXPECT_EQ(views_->LoadedBanner(), std::nullopt);
}

TEST_F(WebViews, AFailedBannerShowLeavesTheLoadedBannerInPlace) {
    ShowBanner("first");
    AndroidJavaClass(WebViewStandIns::BannerClassName)
        .CallStatic("ShowBanner", "broken", Path("banner.html"), Content("skyhop/missing.png"));
    Frame();
    EXPECT_EQ(banners_.received, (Lines{"OnBannerShown first", "OnBannerFailedToShow broken"}));
    EXPECT_EQ(views_->LoadedBanner(), "first");
}

TEST_F(WebViews, ARewardedAdEarnsItsRewardWhenWatchedToTheEndAndNotWhenClosedBefore) {
    ShowRewarded("watched");
    EXPECT_TRUE(listener_->events.empty());  // nothing inside the call
    Frame();
    views_->TapFullScreen();
    // 2.1 seconds pass the delay of 2.0, so the ad closes itself and the reward is earned. This
    // also frees the slot for the next ad, which is closed after 1.0 second and earns nothing.
    engine_.StepSeconds(2.1);
    ShowRewarded("left");
    engine_.StepSeconds(1.0);
    views_->CloseFullScreen();
    Frame();
    EXPECT_EQ(listener_->events, (Lines{"watched shown true", "watched click ", "watched hidden true",
                                        "left shown true", "left hidden false"}));
}

TEST_F(WebViews, ASecondFullScreenAdWhileOneIsUpFailsAndLeavesTheFirstShowing) {
    ShowInterstitial("first");
    // No frame has passed since the first call, yet the slot is already taken: it is claimed by
    // the show call, not by the later answer.
    ShowRewarded("second");
    Frame();
    EXPECT_EQ(listener_->events, (Lines{"second shown false"}));
    EXPECT_EQ(views_->FullScreenAd(), "first");
    EXPECT_NE(
        std::find(views_->Journal().begin(), views_->Journal().end(), "refused second: ad first is showing"),
        views_->Journal().end());
}

TEST_F(WebViews, ARewardedShowNeedsAListenerOfTheRightInterface) {
    const AndroidJavaClass rewarded(WebViewStandIns::RewardedClassName);
    const auto host = Path("interstitial.html"), content = Content("skyhop/video.mp4");
    // Misuse of the call itself throws at once, whereas a missing file is answered on a later
    // frame. A null listener, one of another interface and a call with too few arguments are each
    // refused.
    EXPECT_THROW(rewarded.CallStatic("ShowRewarded", "r", host, content, nullptr), JavaException);
    EXPECT_THROW(rewarded.CallStatic("ShowRewarded", "r", host, content,
                                     std::make_shared<RecordingListener>("x.Other")),
                 JavaException);
    EXPECT_THROW(rewarded.CallStatic("ShowRewarded", "r", host), JavaException);
    EXPECT_EQ(views_->FullScreenAd(), std::nullopt);
}

TEST_F(WebViews, NothingIsAnsweredOnceTheStandInsAreGone) {
    ShowRewarded("late");
    // Both the registered classes and the fixture's own pointer are let go while the answer is
    // still pending. Three seconds then cover the show and the 2.0 second close, and neither may
    // reach the listener.
    scoped_.clear();
    views_.reset();
    engine_.StepSeconds(3);
    EXPECT_TRUE(listener_->events.empty());
}

TEST(WebViewSettingsFromProfile, ReadsTheDelayAndRejectsABadValue) {
    DeviceProfile profile;
    EXPECT_EQ(WebViewSettings::FromProfile(profile).closeAfterSeconds, 3.0);
    profile.plugins = nlohmann::json::parse(R"({"webView": {"closeAfterSeconds": 0.5}})");
    EXPECT_EQ(WebViewSettings::FromProfile(profile).closeAfterSeconds, 0.5);
    // Covers a number below zero and a number written as text; both raise ProfileError instead of
    // falling back to the default of 3.0.
    for (const char* bad :
         {R"({"webView": {"closeAfterSeconds": -1}})", R"({"webView": {"closeAfterSeconds": "1"}})"}) {
        profile.plugins = nlohmann::json::parse(bad);
        EXPECT_THROW(WebViewSettings::FromProfile(profile), ProfileError) << bad;
    }
}

}  // namespace
}  // namespace Platform
