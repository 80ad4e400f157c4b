#pragma once
// Stand-ins for the publisher's cross-promotion web views, three Java classes with static methods
// (every argument a String unless noted; checked as the Java signatures would, JavaException on a
// mismatch):
//   "com.vantorq.crosspromotion.WebViewBanner"        ShowBanner(id, hostPage, content), HideBanner(),
//                                                     UnloadBanner()
//   "com.vantorq.crosspromotion.WebViewInterstitial"  ShowInterstitial(id, hostPage, content)
//   "com.vantorq.crosspromotion.WebViewRewarded"      ShowRewarded(id, hostPage, content, listener), the
//       listener a proxy of "com.vantorq.crosspromotion.WebViewAdEventListner"
// `hostPage` is the local path of the page that shows the creative; `content` the JSON object the
// page is handed, whose values ("$asset_path_0$": path) are the local paths of the creatives. A
// view shows only when the host page exists and the content names at least one file, all of which
// exist; otherwise it reports the failure (the journal says which file was missing).
//
// Answers, always on a later main-thread frame, never inside the call:
//   banners       native messages to "core_CrossPromo_banners" with the banner's id: OnBannerShown or
//                 OnBannerFailedToShow, OnBannerClicked on a tap, OnBannerOverriden for the banner that
//                 a ShowBanner of another id replaced before it was unloaded, OnBannerUnloaded after
//                 UnloadBanner. One banner view at a time; HideBanner hides it and keeps it loaded.
//   interstitials native messages to "core_CrossPromo_Interstitials" with the ad's id: OnAdShown or
//                 OnAdFailedToShow, OnAdClicked on a tap, OnAdHidden when it closes.
//   rewarded      the listener's OnAdEventReceived(id, eventId, data): "shown" with "true" or "false"
//                 (shown or failed), "click" with "", "hidden" with "true" when the reward was earned.
// One full-screen ad (interstitial or rewarded) at a time: a second show while one is up fails.
//
// Without a window nobody looks at the ads: a full-screen ad closes by itself after
// closeAfterSeconds of real time, a rewarded one with its reward earned. Tests tap and close as a
// player would (TapFullScreen, TapBanner, CloseFullScreen). With an overlay (SetOverlay) the ads are
// drawn over the game and the player closes them: an interstitial at once, a rewarded ad whenever
// they like, with the reward counting down closeAfterSeconds first. From the device profile:
//   "plugins": { "webView": { "closeAfterSeconds": 3 } }
// Journal() lists every call and answer in order, one line each ("ShowInterstitial ad-1",
// "OnAdShown ad-1", "refused ad-2: no host page /tmp/x.html", "listener ad-3 hidden true", ...).
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "platform/AdOverlay.h"
#include "platform/DeviceProfile.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

struct WebViewSettings {
    double closeAfterSeconds = 3;  // a full-screen ad without a window; the rewarded countdown

    // Reads plugins.webView of `profile`; throws ProfileError naming the field when it is malformed.
    static WebViewSettings FromProfile(const DeviceProfile& profile);
};

class WebViewStandIns : public std::enable_shared_from_this<WebViewStandIns> {
public:
    static constexpr const char* BannerClassName = "com.vantorq.crosspromotion.WebViewBanner";
    static constexpr const char* InterstitialClassName = "com.vantorq.crosspromotion.WebViewInterstitial";
    static constexpr const char* RewardedClassName = "com.vantorq.crosspromotion.WebViewRewarded";
    static constexpr const char* ListenerInterfaceName = "com.vantorq.crosspromotion.WebViewAdEventListner";
    static constexpr const char* BannerReceiverName = "core_CrossPromo_banners";
    static constexpr const char* InterstitialReceiverName = "core_CrossPromo_Interstitials";

    explicit WebViewStandIns(WebViewSettings settings = {});

    // The three class implementations, to register in the Java class registry. Each keeps the
    // stand-ins alive; they must be owned by a shared_ptr.
    std::vector<std::shared_ptr<JavaClassImpl>> Classes();

    // Draws the ads from now on in `overlay` (a null Ref: back to closing them by themselves).
    void SetOverlay(Tessel::Ref<AdOverlay> overlay) { overlay_ = overlay; }

    const std::vector<std::string>& Journal() const { return journal_; }
    std::optional<std::string> FullScreenAd() const;  // the id of the one up
    std::optional<std::string> LoadedBanner() const;  // the id of the loaded banner, shown or hidden
    bool BannerVisible() const { return banner_ && banner_->visible; }

    // What a player does: taps the full-screen ad or the visible banner (a click-through), or closes
    // the full-screen ad (a rewarded one earns its reward when its countdown has run out). Nothing
    // when there is nothing to tap or close.
    void TapFullScreen();
    void TapBanner();
    void CloseFullScreen();

    // Called through the Java classes.
    void ShowBanner(const std::string& id, const std::string& hostPage, const std::string& content);
    void HideBanner();
    void UnloadBanner();
    void ShowFullScreen(const std::string& id, const std::string& hostPage, const std::string& content,
                        std::shared_ptr<AndroidJavaProxy> listener);

private:
    struct Banner {
        std::string id;
        AdCreative creative;
        bool visible = true;
        AdOverlay::Showing showing = 0;
    };
    struct FullScreen {
        std::string id;
        std::shared_ptr<AndroidJavaProxy> listener;  // null: an interstitial
        double shownAt = 0;                          // real time
        AdOverlay::Showing showing = 0;
        Tessel::Lifetime alive;  // ends when it closes
    };
    enum class Event { Shown, Failed, Click, Hidden };

    // The creative of a showable view, or the reason it cannot be shown.
    struct Checked {
        std::optional<AdCreative> creative;
        std::string problem;
    };
    static Checked Check(const std::string& hostPage, const std::string& content);
    void Answer(const std::string& id, const std::shared_ptr<AndroidJavaProxy>& rewardedListener, Event event,
                bool flag = true);
    void SendBannerMessage(const char* method, const std::string& id);
    void Close(bool earned);
    void ShowBannerView();
    Tessel::Task<> CloseLater(Tessel::LifetimeToken showing);
    Tessel::Task<> CallListenerNextFrame(std::shared_ptr<AndroidJavaProxy> listener, std::string id,
                                         std::string eventId, std::string data);

    WebViewSettings settings_;
    std::vector<std::string> journal_;
    std::optional<Banner> banner_;
    std::unique_ptr<FullScreen> fullScreen_;
    Tessel::Ref<AdOverlay> overlay_;
    Tessel::Lifetime lifetime_;  // ends with the stand-ins: nothing is answered afterwards
};

// Registers stand-ins configured from `profile` in the Java class registry and returns them.
std::shared_ptr<WebViewStandIns> RegisterWebViewStandIns(const DeviceProfile& profile);

}  // namespace Platform
