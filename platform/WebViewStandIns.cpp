/*
 * Runs banner, interstitial and rewarded ads behind three Java classes that forward to one shared
 * object. A show request first has its files checked, then replaces the current banner or becomes
 * the single full-screen ad, and goes to the overlay when there is one. Without an overlay a timer
 * closes the full-screen ad instead; either way it ends in Close. Outcomes go out as engine
 * messages, or to the listener for a rewarded ad, and the journal notes requests and answers in
 * order.
 */
#include "platform/WebViewStandIns.h"

#include <filesystem>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Messages.h"
#include "engine/Time.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

using Tessel::Task;

// One Java class of the three, handing its static methods to the shared stand-ins.
class WebViewClass : public JavaClassImpl {
public:
    WebViewClass(const char* name, std::shared_ptr<WebViewStandIns> views)
        : JavaClassImpl(name), views_(std::move(views)) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        // A missing or wrong argument throws here, before the shared object is called, so a bad
        // call leaves no trace in the journal.
        const auto text = [&](std::size_t i) {
            return ArgumentAs<std::string>(args, i, ClassName(), method);
        };
        const std::string& name = ClassName();
        // The class name is tested as well as the method, so ShowBanner on the interstitial class
        // falls through to the base class like an unknown method.
        if (name == WebViewStandIns::BannerClassName) {
            if (method == "ShowBanner") {
                views_->ShowBanner(text(0), text(1), text(2));
                return {};
            }
            if (method == "HideBanner" || method == "UnloadBanner") {
                method == "HideBanner" ? views_->HideBanner() : views_->UnloadBanner();
                return {};
            }
        } else if (name == WebViewStandIns::InterstitialClassName && method == "ShowInterstitial") {
            // The null listener is what marks an interstitial from here on: it selects engine
            // messages and shows no countdown.
            views_->ShowFullScreen(text(0), text(1), text(2), nullptr);
            return {};
        } else if (name == WebViewStandIns::RewardedClassName && method == "ShowRewarded") {
            auto listener = ArgumentAs<std::shared_ptr<AndroidJavaProxy>>(args, 3, name, method);
            // Refused here because ShowFullScreen would take a null listener for an interstitial
            // and answer the wrong receiver.
            if (!listener)
                throw JavaException("java.lang.NullPointerException: ShowRewarded of " + name +
                                    " without a listener");
            if (listener->InterfaceName() != WebViewStandIns::ListenerInterfaceName)
                throw JavaException("java.lang.ClassCastException: the listener of " + name +
                                    ".ShowRewarded implements " + listener->InterfaceName() + ", not " +
                                    WebViewStandIns::ListenerInterfaceName);
            views_->ShowFullScreen(text(0), text(1), text(2), std::move(listener));
            return {};
        }
        return JavaClassImpl::CallStatic(method, args);
    }

private:
    std::shared_ptr<WebViewStandIns> views_;
};

// The card of a creative the desktop does not decode (a video) names the folder it came in, which
// is the promoted application's.
std::string CardTitle(const std::filesystem::path& creative) {
    // "ads/puzzle/clip.mp4" gives "puzzle" above "clip.mp4". A bare "clip.mp4" has no folder, so
    // the file name fills both lines.
    const std::string folder = creative.parent_path().filename().string();
    return (folder.empty() ? creative.filename().string() : folder) + "\n" + creative.filename().string();
}

}  // namespace

WebViewSettings WebViewSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "webView");
    WebViewSettings settings;
    settings.closeAfterSeconds = plugin.NonNegativeNumber("closeAfterSeconds", settings.closeAfterSeconds);
    return settings;
}

WebViewStandIns::WebViewStandIns(WebViewSettings settings) : settings_(settings) {}

std::vector<std::shared_ptr<JavaClassImpl>> WebViewStandIns::Classes() {
    // Needs an object already owned by a shared_ptr, as RegisterWebViewStandIns makes it. Each
    // class shares that ownership, so the object lives as long as any of the three.
    auto self = shared_from_this();
    return {std::make_shared<WebViewClass>(BannerClassName, self),
            std::make_shared<WebViewClass>(InterstitialClassName, self),
            std::make_shared<WebViewClass>(RewardedClassName, self)};
}

std::optional<std::string> WebViewStandIns::FullScreenAd() const {
    if (!fullScreen_) return std::nullopt;
    return fullScreen_->id;
}

std::optional<std::string> WebViewStandIns::LoadedBanner() const {
    if (!banner_) return std::nullopt;
    return banner_->id;
}

WebViewStandIns::Checked WebViewStandIns::Check(const std::string& hostPage, const std::string& content) {
    namespace fs = std::filesystem;
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    if (hostPage.empty() || !fs::is_regular_file(hostPage, error))
        return {std::nullopt, "no host page " + hostPage};
    // Parsed without exceptions: broken text gives a discarded value, which is not an object, so
    // the next test catches bad syntax, other types and an empty {} alike.
    const auto parsed = nlohmann::json::parse(content, nullptr, false);
    if (!parsed.is_object() || parsed.empty())
        return {std::nullopt, "content is no object of creatives: " + content};
    std::optional<AdCreative> creative;
    // All members are checked even though one is shown, so a single bad path refuses the whole
    // content. Plain json sorts by key: with members "b" and "a", the creative is the one of "a".
    for (const auto& [key, value] : parsed.items()) {
        if (!value.is_string()) return {std::nullopt, "content " + key + " is no path: " + value.dump()};
        const std::string path = value.get<std::string>();
        if (path.empty() || !fs::is_regular_file(path, error))
            return {std::nullopt, "no content file " + path + " (" + key + ")"};
        if (!creative) creative = AdCreative::FromFile(path, CardTitle(path));  // the page shows the first
    }
    return {std::move(creative), {}};
}

void WebViewStandIns::Answer(const std::string& id, const std::shared_ptr<AndroidJavaProxy>& rewardedListener,
                             Event event, bool flag) {
    if (rewardedListener) {
        // A failed showing has no event id of its own: the listener gets "shown" with "false". A
        // click carries no data, and the other events carry the flag. The message route below
        // ignores the flag.
        const char* eventId = event == Event::Click ? "click" : event == Event::Hidden ? "hidden" : "shown";
        const std::string data = event == Event::Click    ? ""
                                 : event == Event::Failed ? "false"
                                 : flag                   ? "true"
                                                          : "false";
        // Noted when the answer is queued, one frame before the listener hears of it.
        journal_.push_back("listener " + id + " " + eventId + (data.empty() ? "" : " " + data));
        CallListenerNextFrame(rewardedListener, id, eventId, data).Forget();
        return;
    }
    const char* method = event == Event::Shown    ? "OnAdShown"
                         : event == Event::Failed ? "OnAdFailedToShow"
                         : event == Event::Click  ? "OnAdClicked"
                                                  : "OnAdHidden";
    journal_.push_back(std::string(method) + " " + id);
    Tessel::SendMessage(InterstitialReceiverName, method, id);  // delivered at the next frame
}

// The arguments are taken by value because the coroutine outlives the call, and with it any
// reference to the caller's strings.
Task<> WebViewStandIns::CallListenerNextFrame(std::shared_ptr<AndroidJavaProxy> listener, std::string id,
                                              std::string eventId, std::string data) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    co_await Task<>::NextFrame();
    listener->Invoke("OnAdEventReceived", JavaArgsOf(id, eventId, data));
}

void WebViewStandIns::SendBannerMessage(const char* method, const std::string& id) {
    journal_.push_back(std::string(method) + " " + id);
    Tessel::SendMessage(BannerReceiverName, method, id);
}

// ---- banners ----

void WebViewStandIns::ShowBanner(const std::string& id, const std::string& hostPage,
                                 const std::string& content) {
    journal_.push_back("ShowBanner " + id);
    Checked checked = Check(hostPage, content);
    // A refused banner leaves the one already loaded, and its view, untouched.
    if (!checked.creative) {
        journal_.push_back("refused " + id + ": " + checked.problem);
        SendBannerMessage("OnBannerFailedToShow", id);
        return;
    }
    // With a loaded, showing b sends OnBannerOverriden for a and then OnBannerShown for b. Showing
    // a again sends only OnBannerShown.
    if (banner_ && banner_->id != id) SendBannerMessage("OnBannerOverriden", banner_->id);
    // Taken down before the assignment below, which overwrites the handle of the old view.
    if (banner_ && overlay_) overlay_->HideBanner(banner_->showing);
    banner_ = Banner{id, std::move(*checked.creative)};
    ShowBannerView();
    SendBannerMessage("OnBannerShown", id);
}

// Needs a loaded banner. Without an overlay the banner still counts as visible, so TapBanner
// works.
void WebViewStandIns::ShowBannerView() {
    banner_->visible = true;
    if (AdOverlay* overlay = overlay_.Get())
        banner_->showing =
            overlay->ShowBanner(banner_->creative, lifetime_.Token().Guard([this] { TapBanner(); }));
}

void WebViewStandIns::HideBanner() {
    journal_.push_back("HideBanner");
    if (!banner_) return;
    // The banner stays loaded, so LoadedBanner still names it and UnloadBanner can still report
    // it. Unlike unloading, hiding sends no message.
    banner_->visible = false;
    if (AdOverlay* overlay = overlay_.Get()) overlay->HideBanner(banner_->showing);
}

void WebViewStandIns::UnloadBanner() {
    journal_.push_back("UnloadBanner");
    if (!banner_) return;
    if (AdOverlay* overlay = overlay_.Get()) overlay->HideBanner(banner_->showing);
    // Copied because the reset destroys the banner that holds it.
    const std::string id = banner_->id;
    banner_.reset();
    SendBannerMessage("OnBannerUnloaded", id);
}

void WebViewStandIns::TapBanner() {
    // A hidden banner is still loaded, so both tests are needed to keep it from reporting clicks.
    if (banner_ && banner_->visible) SendBannerMessage("OnBannerClicked", banner_->id);
}

// ---- interstitials and rewarded ads ----

void WebViewStandIns::ShowFullScreen(const std::string& id, const std::string& hostPage,
                                     const std::string& content, std::shared_ptr<AndroidJavaProxy> listener) {
    journal_.push_back((listener ? "ShowRewarded " : "ShowInterstitial ") + id);
    Checked checked = Check(hostPage, content);
    // Only a request that passed the check can be refused for this reason; otherwise its own
    // problem is reported. The ad on show carries on.
    if (checked.creative && fullScreen_) checked = {std::nullopt, "ad " + fullScreen_->id + " is showing"};
    if (!checked.creative) {
        journal_.push_back("refused " + id + ": " + checked.problem);
        Answer(id, listener, Event::Failed);
        return;
    }
    fullScreen_ = std::make_unique<FullScreen>();
    fullScreen_->id = id;
    fullScreen_->listener = listener;
    fullScreen_->shownAt = Tessel::Time::unscaledTime();
    // Queued before the overlay receives the ad, so it comes ahead of any click or hidden answer.
    Answer(id, listener, Event::Shown);
    if (AdOverlay* overlay = overlay_.Get()) {
        Platform::FullScreenAd ad;
        ad.creative = std::move(*checked.creative);
        if (listener) {  // the reward counts down; the player may leave before and go without
            ad.countdownSeconds = settings_.closeAfterSeconds;
            ad.countdownLabel = "Reward in";
        }
        ad.onClick = lifetime_.Token().Guard([this] { TapFullScreen(); });
        // The countdown the player saw decides the reward.
        ad.onClose = lifetime_.Token().Guard([this](bool countdownDone) { Close(countdownDone); });
        fullScreen_->showing = overlay->ShowFullScreen(std::move(ad));
    } else {
        // The token belongs to this ad alone. Closing the ad destroys it and ends the token, so
        // the timer cannot close a later one.
        CloseLater(fullScreen_->alive.Token()).Forget();
    }
}

Task<> WebViewStandIns::CloseLater(Tessel::LifetimeToken showing) {
    co_await Tessel::BindLifetime(std::move(showing));
    co_await Task<>::Later(settings_.closeAfterSeconds, Tessel::Clock::Realtime);
    // The full time has passed, so the reward counts as earned.
    Close(true);
}

void WebViewStandIns::TapFullScreen() {
    // Reports the click and leaves the ad up, so each tap gives its own answer.
    if (fullScreen_) Answer(fullScreen_->id, fullScreen_->listener, Event::Click);
}

void WebViewStandIns::CloseFullScreen() {
    if (!fullScreen_) return;
    // Closing from code has no countdown to go by, so elapsed time decides: with a limit of 5 and
    // an ad shown at 10, closing at 14 earns nothing and closing at 15 earns the reward.
    Close(Tessel::Time::unscaledTime() - fullScreen_->shownAt >= settings_.closeAfterSeconds);
}

void WebViewStandIns::Close(bool earned) {
    // Needs an ad on show. Moving it out first makes a CloseFullScreen called from the overlay
    // return at once, while the local pointer keeps the handle, id and listener for the lines
    // below.
    const auto closing = std::move(fullScreen_);
    if (AdOverlay* overlay = overlay_.Get()) overlay->CloseFullScreen(closing->showing);
    Answer(closing->id, closing->listener, Event::Hidden, earned);
}

std::shared_ptr<WebViewStandIns> RegisterWebViewStandIns(const DeviceProfile& profile) {
    auto views = std::make_shared<WebViewStandIns>(WebViewSettings::FromProfile(profile));
    // Moving from the loop variable is fine because Classes returns a temporary vector that
    // nothing else uses.
    for (auto& impl : views->Classes()) JavaClassRegistry::Register(std::move(impl));
    return views;
}

}  // namespace Platform
