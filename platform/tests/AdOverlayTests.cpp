// In a window the ads of the web views and of the mediation simulator are drawn over the game and
// closed by the player's click; the game sees no input while a full-screen ad is up. The window is
// SDL's offscreen one, its clicks real SDL mouse events. Each test leaves its pictures in
// ad-pictures/ of the build folder.

#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowInput.h"
#include "platform/AdOverlay.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/WebViewStandIns.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/tests/AdReceivers.h"

namespace Platform {
namespace {

using Tessel::Pixel;
using Tessel::Vector2;
using Testing::Lines;
using Testing::Receiver;
using Testing::RecordingListener;

constexpr int kWidth = 270, kHeight = 480;
// The generated interstitial is filled with this one colour, so a pixel captured inside it can be
// compared directly.
constexpr Pixel kCreative{200, 30, 160, 255};

// Lets each colour channel differ by at most 7, so 200 matches 207 but not 208. Alpha is not
// compared.
bool Near(Pixel a, Pixel b) {
    return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8;
}

// The order of the members matters, since they are initialised as declared: the folder before the
// engine whose options point into it, the window before the renderer that draws to it, and
// created_ last because it uses both window_ and engine_ and fills overlay_. The constructor body
// runs after all of them. On destruction scoped_ goes before views_ and the engine, so the Java
// classes are unregistered first.
class AdsInAWindow : public ::testing::Test {
protected:
    AdsInAWindow() {
        std::filesystem::create_directories("ad-pictures");
        // Has to come before the video file below: WritePng creates the skyhop folder, and an
        // ofstream does not create missing directories.
        WritePng("skyhop/interstitial.png", 30, 40, kCreative);
        std::ofstream(Path("page.html")) << "<html></html>";
        // Plain text under a video's name. The rewarded test gets a card for it, while the video
        // test takes its file from the content directory.
        std::ofstream(Path("skyhop/video.mp4")) << "not decoded on the desktop";
        views_->SetOverlay(overlay_);
        // Each class stays registered for as long as its entry in scoped_ lives, which is the
        // whole test.
        for (auto& impl : views_->Classes()) scoped_.emplace_back(std::move(impl));
    }

    void WritePng(const std::string& name, int width, int height, Pixel colour) {
        std::filesystem::create_directories(folder_.path() / "skyhop");
        Tessel::FrameCapture picture{width, height, {}};
        for (int i = 0; i < width * height; ++i)
            picture.rgba.insert(picture.rgba.end(), {colour.r, colour.g, colour.b, 255});
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
        // function; the caller carries on.
        ASSERT_TRUE(picture.SavePng(folder_.path() / name));
    }
    std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
    // The creative's path travels as JSON under the key the page's content uses. Going through
    // dump escapes backslashes and quotes in the path.
    std::string Content(const std::string& name) const {
        return nlohmann::json{{"$asset_path_0$", Path(name)}}.dump();
    }

    // A real left click of the window's event queue at a screen point (origin bottom left).
    static void Click(Vector2 at) {
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        down.button.x = static_cast<int>(at.x);
        // SDL measures y downwards from the top, so a point 100 above the bottom is sent as 480 -
        // 100 = 380.
        down.button.y = kHeight - static_cast<int>(at.y);
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        // SDL copies both events into its queue, so nothing reacts until a later engine step reads
        // them. Tests therefore step a frame after each click.
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
    }
    // Steps a frame and answers whether the game saw a press in it.
    bool FrameSawPress() {
        engine_.Step(1.0 / 60);
        return engine_.Input().pointerPressed();
    }
    // Steps a frame before capturing, so that an ad shown just before is drawn in the picture.
    // That frame also advances timers and takes any click still queued.
    Tessel::FrameCapture Picture(const std::string& name) {
        engine_.Step(1.0 / 60);
        Tessel::FrameCapture frame = renderer_.Capture();
        EXPECT_TRUE(frame.SavePng("ad-pictures/" + name + ".png"));
        return frame;
    }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    std::shared_ptr<Tessel::Window> window_ =
        std::make_shared<Tessel::Window>(Tessel::WindowOptions{"ads", kWidth, kHeight, true});
    Tessel::Renderer& renderer_ = engine_.AddSystem<Tessel::Renderer>(window_);
    Receiver& banners_ =
        Tessel::GameObject::Create(WebViewStandIns::BannerReceiverName)
            .AddComponent<Receiver>(std::vector<const char*>{"OnBannerShown", "OnBannerClicked"});
    Receiver& interstitials_ =
        Tessel::GameObject::Create(WebViewStandIns::InterstitialReceiverName)
            .AddComponent<Receiver>(std::vector<const char*>{"OnAdShown", "OnAdClicked", "OnAdHidden"});
    std::shared_ptr<WebViewStandIns> views_ = std::make_shared<WebViewStandIns>(WebViewSettings{2.0});
    // Not owned by the fixture. It is null until created_ runs, and its initialiser must stay
    // above created_ or it would overwrite the pointer again.
    AdOverlay* overlay_ = nullptr;
    std::vector<ScopedJavaClass> scoped_;

private:
    // Created once the window's input is set, as the application does.
    int created_ = [this] {
        engine_.SetInputSource(std::make_shared<Tessel::WindowInput>(window_, engine_));
        overlay_ = &AdOverlay::Create(engine_);
        return 0;
    }();
};

// A promoted application's creatives as the file area serves them.
std::string Creative(const std::string& name) {
    // The content directory is fixed when the tests are compiled, and the tests that use these
    // creatives need the files to be there.
    return (std::filesystem::path(TOSSLINE_CONTENT_DIR) / "cdn/crosspromo/skyhop" / name).string();
}
std::string CreativeContent(const std::string& name) {
    return nlohmann::json{{"$asset_path_0$", Creative(name)}}.dump();
}

// Follows the two ads together: the banner is shown and clicked, the interstitial goes up over it,
// is clicked and then closed, and at the end the game gets its input back. After each click on an
// ad the frame must show the game no press.
TEST_F(AdsInAWindow, APictureInterstitialOverItsBannerIsClickedThroughAndClosedWhileTheGameSeesNoPress) {
    AndroidJavaClass(WebViewStandIns::BannerClassName)
        .CallStatic("ShowBanner", "banner-1", Path("page.html"), CreativeContent("banner_320x50.png"));
    const Tessel::FrameCapture bannerOnly = Picture("house-banner");
    const Tessel::Rect strip = overlay_->BannerRect();
    EXPECT_NEAR(strip.width, kWidth, 1);
    EXPECT_LT(strip.y, 1);  // along the bottom
    // A 320x50 picture scaled to a width of 270 is 270 * 50 / 320, about 42.2, high.
    EXPECT_NEAR(strip.height, kWidth * 50.0f / 320.0f, 1);
    std::ifstream in(Creative("banner_320x50.png"), std::ios::binary);
    const auto banner = Tessel::Texture2D::LoadImage(std::string{std::istreambuf_iterator<char>(in), {}});
    ASSERT_TRUE(banner);
    // The centre of the 320x50 source picture, to be compared with the centre of the strip on
    // screen.
    const std::uint32_t middle = banner->GetPixelRGBA(160, 25);
    // The packed value holds red in its top byte, then green, blue and alpha. The shifts bring
    // each channel down and the casts cut off the rest: 0xC81EA0FF gives 200, 30 and 160.
    EXPECT_TRUE(Near(bannerOnly.At(static_cast<int>(strip.center().x), static_cast<int>(strip.center().y)),
                     Pixel{static_cast<std::uint8_t>(middle >> 24), static_cast<std::uint8_t>(middle >> 16),
                           static_cast<std::uint8_t>(middle >> 8), 255}));
    Click(strip.center());
    EXPECT_FALSE(FrameSawPress());  // the banner's click, not the game's

    AndroidJavaClass(WebViewStandIns::InterstitialClassName)
        .CallStatic("ShowInterstitial", "ad-1", Path("page.html"), Content("skyhop/interstitial.png"));
    const Tessel::FrameCapture shown = Picture("house-interstitial");
    const Tessel::Rect creative = overlay_->CreativeRect();
    // The source is 30x40, so at a width of 270 it is 270 * 40 / 30 = 360 high, well above half of
    // 480.
    EXPECT_GT(creative.height, kHeight / 2);  // the creative fills the screen's width, keeping its shape
    EXPECT_TRUE(Near(shown.At(static_cast<int>(creative.center().x), static_cast<int>(creative.center().y)),
                     kCreative));
    ASSERT_TRUE(overlay_->CloseButtonShown());

    // A click on the creative counts as a click on the ad but leaves it open; only the close
    // button ends it.
    Click(creative.center());
    EXPECT_FALSE(FrameSawPress());
    engine_.StepSeconds(3);  // the window's ad waits for the player
    Click(overlay_->CloseButtonRect().center());
    EXPECT_FALSE(FrameSawPress());
    EXPECT_FALSE(overlay_->FullScreenShown());
    // The ad is gone within the frame of the click. The messages are read one frame later, so that
    // OnAdHidden has had time to arrive.
    engine_.Step(1.0 / 60);
    EXPECT_EQ(interstitials_.received, (Lines{"OnAdShown ad-1", "OnAdClicked ad-1", "OnAdHidden ad-1"}));
    EXPECT_EQ(banners_.received, (Lines{"OnBannerShown banner-1", "OnBannerClicked banner-1"}));

    // This point was under the interstitial before, and at 240 it lies well above the banner,
    // which still takes up about the lowest 42.
    Click({kWidth / 2.0f, kHeight / 2.0f});  // the game's own again
    EXPECT_TRUE(FrameSawPress());
}

TEST_F(AdsInAWindow, AVideoInterstitialPlaysItsVideoOverTheDimmedGame) {
    AndroidJavaClass(WebViewStandIns::InterstitialClassName)
        .CallStatic("ShowInterstitial", "video-1", Path("page.html"), CreativeContent("video.mp4"));
    const Tessel::FrameCapture first = Picture("house-video-interstitial");
    const Tessel::Rect creative = overlay_->CreativeRect();
    EXPECT_GT(creative.width, kWidth / 2);
    engine_.StepSeconds(0.5);
    // Captured directly, since StepSeconds has already drawn the frames in between and this
    // picture is not saved.
    const Tessel::FrameCapture later = renderer_.Capture();
    int changed = 0;
    // Compares every fourth pixel across and up, about a sixteenth of the creative, at the same
    // places in both captures. A still picture would leave the count at zero.
    for (int y = static_cast<int>(creative.y); y < static_cast<int>(creative.yMax()); y += 4)
        for (int x = static_cast<int>(creative.x); x < static_cast<int>(creative.xMax()); x += 4)
            changed += first.At(x, y) == later.At(x, y) ? 0 : 1;
    EXPECT_GT(changed, 10) << "the video's frames move on";
    const Pixel backdrop = first.At(2, kHeight / 2);
    // The limit is for the three channels added up, out of a possible 765, so the spot is nearly
    // black.
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 40);  // the game behind, dimmed
}

TEST_F(AdsInAWindow, AVideoCreativeShowsAsACardAndARewardedAdClosedBeforeItsCountdownEarnsNothing) {
    auto listener = std::make_shared<RecordingListener>();
    AndroidJavaClass(WebViewStandIns::RewardedClassName)
        .CallStatic("ShowRewarded", "r-1", Path("page.html"), Content("skyhop/video.mp4"), listener);
    const Tessel::FrameCapture card = Picture("house-rewarded-card");
    const Tessel::Rect creative = overlay_->CreativeRect();
    // Sampled at half the width but only 4 pixels above the creative's lower edge.
    const Pixel centre = card.At(static_cast<int>(creative.center().x), static_cast<int>(creative.y + 4));
    EXPECT_GT(centre.b, 150) << "the card's blue";
    ASSERT_TRUE(overlay_->CloseButtonShown());  // the player may leave at once
    // An autoplayer waits for the reward: the overlay takes every press, but its close is not due.
    const Tessel::InputFilter* taking = engine_.InputTakenBy();
    // Checked with ASSERT because the pointer is dereferenced next; it is null when nothing holds
    // the input.
    ASSERT_NE(taking, nullptr);
    EXPECT_FALSE(taking->DismissPoint());
    Click(overlay_->CloseButtonRect().center());
    engine_.StepFrames(3, 1.0 / 60);
    // The last word of each line is the event's data. The hidden event carries false because the
    // close came before the countdown ended, so no reward is due.
    EXPECT_EQ(listener->events, (Lines{"r-1 shown true", "r-1 hidden false"}));
}

TEST_F(AdsInAWindow, TheMediationSimulatorsRewardedAdCountsDownAndThenWaitsForThePlayersClose) {
    auto plugin = std::make_shared<MediationPluginStandIn>();
    const ScopedJavaClass registered(plugin);
    // The overlay is handed over before the first request, so that the plug-in's ads are drawn in
    // the window.
    plugin->SetOverlay(*overlay_);
    // The ad is ready without a wait, and its countdown lasts one second.
    plugin->SetUnit("video", {.loadDelaySeconds = 0, .closeAfterSeconds = 1});
    Receiver& manager = Tessel::GameObject::Create(MediationPluginStandIn::ReceiverObjectName)
                            .AddComponent<Receiver>(std::vector<const char*>{
                                "RewardedShown", "RewardedReceivedReward", "RewardedClosed"});
    const AndroidJavaClass mediation(MediationPluginStandIn::JavaClassName);
    mediation.CallStatic("requestRewardedVideo", "video", "", "", 0.0, 0.0, "");
    // These frames let the request finish loading before the show call asks for the ad.
    engine_.StepFrames(2, 1.0 / 60);
    mediation.CallStatic("showRewardedVideo", "video", "");
    engine_.StepFrames(2, 1.0 / 60);
    Picture("mediation-rewarded-countdown");
    ASSERT_TRUE(overlay_->FullScreenShown());
    EXPECT_FALSE(overlay_->CloseButtonShown());
    // CloseButtonRect gives a place even while the button is hidden. The click there must neither
    // close the ad nor reach the game.
    Click(overlay_->CloseButtonRect().center());  // no button there yet
    EXPECT_FALSE(FrameSawPress());

    // Two seconds are well past the one-second countdown, so the button has to be there by now.
    engine_.StepSeconds(2);
    EXPECT_TRUE(overlay_->FullScreenShown());  // past the headless delay: the player decides
    ASSERT_TRUE(overlay_->CloseButtonShown());
    ASSERT_NE(engine_.InputTakenBy(), nullptr);
    // Once closing is due, the filter offers the button's centre as the point to press. During the
    // rewarded web view's countdown above, the same call gave no point.
    EXPECT_EQ(engine_.InputTakenBy()->DismissPoint(), overlay_->CloseButtonRect().center());
    Click(overlay_->CloseButtonRect().center());
    engine_.StepFrames(3, 1.0 / 60);
    EXPECT_EQ(engine_.InputTakenBy(), nullptr);
    // The reward is reported before the close. Its "coins" and 1 are defaults, as the unit's
    // settings above name no reward.
    EXPECT_EQ(manager.received,
              (Lines{R"(RewardedShown ["video"])", R"(RewardedReceivedReward ["video","coins",1])",
                     R"(RewardedClosed ["video"])"}));
}

TEST_F(AdsInAWindow, TheMediationSimulatorsBannerIsACardNamingItsNetwork) {
    auto plugin = std::make_shared<MediationPluginStandIn>();
    const ScopedJavaClass registered(plugin);
    plugin->SetOverlay(*overlay_);
    plugin->SetUnit("strip", {.loadDelaySeconds = 0, .network = "Simulated"});
    // The capture has to begin before the request, so that errors logged while the card is built
    // are counted.
    Tessel::DebugLogCapture log;
    AndroidJavaClass(MediationPluginStandIn::JavaClassName)
        .CallStatic("requestBanner", "strip", std::int32_t{0}, 320.0f, 50.0f, "", "");
    engine_.StepFrames(3, 1.0 / 60);
    // The card and its title are looked up by object name, so renaming them in the overlay breaks
    // this test.
    ASSERT_TRUE(Tessel::GameObject::Find("AdBannerCard")->activeSelf());
    EXPECT_EQ(Tessel::GameObject::Find("AdBannerTitle")->GetComponent<Tessel::Text>()->text(),
              "Simulated banner");
    EXPECT_EQ(log.Count(Tessel::LogType::Error), 0) << "the card's title is no video to play";
}

}  // namespace
}  // namespace Platform
