/*
 * Plays the part of an ad mediation plug-in: requests arrive as static Java calls, and answers
 * leave as messages to ReceiverObjectName. CallStatic reads the arguments, changes the state of
 * the ad unit and starts tasks that wait in real time before they answer. A full-screen ad has to
 * be loaded before it is shown, and showing uses it up. Tasks are bound to the lifetime of the
 * plug-in, or to that of the loaded ad for its expiry. The journal records calls and answers in
 * order.
 */
#include "platform/MediationPluginStandIn.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Messages.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

// 32 random hexadecimal digits.
std::string NewImpressionId() {
    // Seeded once per process; each identifier takes two 64-bit values, padded to 16 digits each,
    // and the buffer has one more place for the terminator.
    static std::mt19937_64 generator{std::random_device{}()};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    return text;
}

using Tessel::Clock;
using Tessel::Task;

// Packs the arguments of a message as a JSON array, in the order the receiver expects: Args({unit,
// 50}) for unit "b1" gives ["b1",50].
std::string Args(std::initializer_list<nlohmann::json> args) {
    return nlohmann::json(args).dump();
}

}  // namespace

MediationPluginSettings MediationPluginSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "mediation");
    MediationPluginSettings settings;
    auto& unit = settings.unitDefaults;
    // Capped at 1, so a profile value of 1.5 fills every request just as 1 does.
    unit.fillRate = std::min(1.0, plugin.NonNegativeNumber("fillRate", unit.fillRate));
    unit.loadDelaySeconds = plugin.NonNegativeNumber("loadDelaySeconds", unit.loadDelaySeconds);
    unit.expirySeconds = plugin.NonNegativeNumberOrNull("expirySeconds", unit.expirySeconds);
    unit.closeAfterSeconds = plugin.NonNegativeNumber("closeAfterSeconds", unit.closeAfterSeconds);
    unit.revenue = plugin.NonNegativeNumberOrNull("revenue", unit.revenue);
    unit.failureCode = plugin.String("failureCode", unit.failureCode);
    unit.network = plugin.String("network", unit.network);
    settings.initializeDelaySeconds =
        plugin.NonNegativeNumber("initializeDelaySeconds", settings.initializeDelaySeconds);
    return settings;
}

MediationPluginStandIn::MediationPluginStandIn(MediationPluginSettings settings)
    : JavaClassImpl(JavaClassName), settings_(std::move(settings)) {}

void MediationPluginStandIn::SetUnit(const std::string& unit, MediationUnitSettings settings) {
    // Replaces the settings only; a loaded ad, a load in flight and the request count stay as they
    // are.
    UnitOf(unit).settings = std::move(settings);
}

bool MediationPluginStandIn::IsBannerVisible(const std::string& unit) const {
    // Looks the unit up with find, so that asking does not create it. Both flags count, because
    // showBanner can set visible before anything has loaded.
    const auto found = units_.find(unit);
    return found != units_.end() && found->second->loaded && found->second->visible;
}

MediationPluginStandIn::Unit& MediationPluginStandIn::UnitOf(const std::string& unit) {
    auto& slot = units_[unit];
    // A new slot starts as a null pointer and gets the default settings on first use. The Unit
    // lives on the heap, so references held by waiting tasks stay valid when other units are
    // added.
    if (!slot) {
        slot = std::make_unique<Unit>();
        slot->settings = settings_.unitDefaults;
    }
    return *slot;
}

JavaValue MediationPluginStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    const auto text = [&](std::size_t i) { return ArgumentAs<std::string>(args, i, JavaClassName, method); };
    if (method == "initializeSdk") {
        const std::string unit = text(0);
        // The value is not used; the read is there to check the argument. The same goes for the
        // other discarded reads in this method.
        ArgumentAs<std::int32_t>(args, 1, JavaClassName, method);
        networksJson_ = text(2);
        journal_.push_back("initialize " + unit);
        // The call returns at once; isSdkInitialized stays false until the delay has passed.
        InitializeLater(unit).Forget();
        return {};
    }
    if (method == "isSdkInitialized") return initialized_;
    if (method == "loadPluginsForAdUnits") {
        for (const auto& unit : ArgumentAs<std::vector<std::string>>(args, 0, JavaClassName, method))
            journal_.push_back("prepare " + unit);
        return {};
    }
    if (method == "grantConsent" || method == "revokeConsent") {
        // consent_ is an optional, so "not asked yet" stays distinct from a refusal.
        consent_ = method == "grantConsent";
        journal_.push_back(*consent_ ? "consent granted" : "consent revoked");
        return {};
    }
    if (method == "requestInterstitial" || method == "requestBanner" || method == "requestRewardedVideo") {
        const std::string unit = text(0);
        if (method == "requestBanner") {
            ArgumentAs<std::int32_t>(args, 1, JavaClassName, method);
            ArgumentAs<float>(args, 2, JavaClassName, method);
            ArgumentAs<float>(args, 3, JavaClassName, method);
            text(4), text(5);
        } else if (method == "requestRewardedVideo") {
            text(1), text(2), text(5);
            ArgumentAs<double>(args, 3, JavaClassName, method);
            ArgumentAs<double>(args, 4, JavaClassName, method);
        } else {
            text(1), text(2);
        }
        Request(unit, method == "requestBanner"          ? Kind::Banner
                      : method == "requestRewardedVideo" ? Kind::Rewarded
                                                         : Kind::Interstitial);
        return {};
    }
    if (method == "isInterstitialReady" || method == "hasRewardedVideo") return UnitOf(text(0)).loaded;
    if (method == "showInterstitial" || method == "showRewardedVideo") {
        const std::string unit = text(0);
        if (method == "showRewardedVideo") text(1);
        Show(unit, method == "showRewardedVideo" ? Kind::Rewarded : Kind::Interstitial);
        return {};
    }
    if (method == "showBanner") {
        const std::string unit = text(0);
        auto& state = UnitOf(unit);
        // Stored even while nothing is loaded, but the next fill sets visible to true again, so
        // hiding a banner lasts until then at most.
        state.visible = ArgumentAs<bool>(args, 1, JavaClassName, method);
        journal_.push_back((state.visible ? "banner visible " : "banner hidden ") + unit);
        ShowBannerView(unit, state);
        return {};
    }
    if (method == "destroyBanner") {
        const std::string unit = text(0);
        auto& state = UnitOf(unit);
        // The flags have to change before ShowBannerView, which decides from them whether to show
        // or hide. Ending loadedAd stops the expiry timer of the banner.
        state.loaded = state.visible = false;
        state.loadedAd.End();
        journal_.push_back("destroy banner " + unit);
        ShowBannerView(unit, state);
        return {};
    }
    return JavaClassImpl::CallStatic(method, args);
}

// The unit name is taken by value here and in the other tasks, because they go on after the
// caller's string may be gone.
Task<> MediationPluginStandIn::InitializeLater(std::string unit) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    co_await Task<>::Later(settings_.initializeDelaySeconds, Clock::Realtime);
    initialized_ = true;
    Send("SdkInitialized", Args({unit}), "initialized");
}

void MediationPluginStandIn::Request(const std::string& unit, Kind kind) {
    auto& state = UnitOf(unit);
    journal_.push_back("load " + unit);
    if (state.loading) return;  // one answer per load in flight, as the plug-in does
    const double rate = state.settings.fillRate;
    // Counted after the early return above, so a request made while a load is in flight does not
    // use up a turn.
    const int n = state.requests++;
    // Spreads the fills evenly and without chance: a request fills when the running total n * rate
    // passes a whole number. With a rate of 0.5, n = 0 goes from 0 to 0.5 and fails, n = 1 goes
    // from 0.5 to 1 and fills, so every second request fills. A rate of 1 always fills and 0 never
    // does.
    const bool fills = std::floor((n + 1) * rate) > std::floor(n * rate);
    state.loading = true;
    AnswerLoad(unit, kind, fills).Forget();
}

Task<> MediationPluginStandIn::AnswerLoad(std::string unit, Kind kind, bool fills) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    auto& state = UnitOf(unit);
    co_await Task<>::Later(state.settings.loadDelaySeconds, Clock::Realtime);
    // Cleared before any message goes out, so that a new request made in reply to the answer is
    // not turned away.
    state.loading = false;
    const char* prefix = kind == Kind::Banner     ? "Banner"
                         : kind == Kind::Rewarded ? "Rewarded"
                                                  : "Interstitial";
    // A failed load leaves the loaded flag alone, so an ad from an earlier load stays ready.
    if (!fills) {
        const std::string failed = kind == Kind::Rewarded ? "FailedToLoad" : "Failed";
        Send(prefix + failed, Args({unit, state.settings.failureCode}),
             "no fill " + unit + " " + state.settings.failureCode);
        co_return;
    }
    state.loaded = true;
    // Each loaded ad gets a token of its own, so the expiry timer of an earlier ad cannot clear
    // this one.
    const Tessel::LifetimeToken ad = state.loadedAd.Renew();
    if (kind == Kind::Banner) {
        state.visible = true;  // a banner appears as it loads; the caller hides it when unwanted
        ShowBannerView(unit, state);
        Send("BannerLoaded", Args({unit, 50}), "fill " + unit);
        // A banner has no separate show step, so its impression is sent with the load; full-screen
        // ads send theirs in Play.
        SendImpression(unit, {{"adunit_id", unit}, {"adunit_format", "Banner"}}, "impression " + unit);
    } else {
        Send(std::string(prefix) + "Loaded", Args({unit}), "fill " + unit);
    }
    // Empty expirySeconds means that the ad stays loaded until it is shown or destroyed.
    if (state.settings.expirySeconds) Expire(unit, kind, *state.settings.expirySeconds, ad).Forget();
}

Task<> MediationPluginStandIn::Expire(std::string unit, Kind kind, double seconds, Tessel::LifetimeToken ad) {
    // Bound to the ad and not to the plug-in: showing, destroying or replacing the ad ends the
    // token and with it this timer.
    co_await Tessel::BindLifetime(std::move(ad));
    co_await Task<>::Later(seconds, Clock::Realtime);
    auto& state = UnitOf(unit);
    state.loaded = false;
    // This ends the token the task itself is bound to, so the remaining steps are done without
    // another wait.
    state.loadedAd.End();
    if (kind == Kind::Banner) ShowBannerView(unit, state);  // an expired banner leaves the strip
    // A banner expires without a message or a journal line.
    if (kind != Kind::Banner)
        Send(kind == Kind::Rewarded ? "RewardedExpired" : "InterstitialExpired", Args({unit}),
             "expire " + unit);
}

void MediationPluginStandIn::Show(const std::string& unit, Kind kind) {
    auto& state = UnitOf(unit);
    journal_.push_back("show " + unit);
    if (!state.loaded) {
        // Showing with nothing loaded fails the show, after the call like every answer.
        Send(kind == Kind::Rewarded ? "RewardedFailedToPlay" : "InterstitialFailed",
             Args({unit, "NOT_READY"}), "failed to play " + unit + " NOT_READY");
        return;
    }
    // The ad is used up before it plays: a second show gets NOT_READY, and the next ad can load
    // meanwhile. Ending the token keeps the expiry from firing during playback.
    state.loaded = false;
    state.loadedAd.End();
    // Play receives a copy of the settings, so a SetUnit during the ad affects the next one.
    Play(unit, kind, state.settings).Forget();
}

Task<> MediationPluginStandIn::Play(std::string unit, Kind kind, MediationUnitSettings settings) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    // Waits a frame so that the outcome is reported after the show call has returned, not from
    // inside it.
    co_await Task<>::NextFrame();
    const bool rewarded = kind == Kind::Rewarded;
    const std::string prefix = rewarded ? "Rewarded" : "Interstitial";
    if (settings.outcome == AdShowOutcome::FailedToPlay) {
        Send(prefix + (rewarded ? "FailedToPlay" : "Failed"), Args({unit, "PLAYBACK_ERROR"}),
             "failed to play " + unit + " PLAYBACK_ERROR");
        co_return;
    }
    Send(prefix + "Shown", Args({unit}), "shown " + unit);
    nlohmann::json record = {
        {"adunit_id", unit},
        {"adunit_name", unit},
        {"adunit_format",
         settings.format.empty() ? (rewarded ? "Rewarded Video" : "Interstitial") : settings.format},
        {"network_name", settings.network},
        {"currency", "USD"}};
    // With no revenue set the field is left out, which a receiver can tell apart from a revenue of
    // 0.
    if (settings.revenue) record["publisher_revenue"] = *settings.revenue;
    SendImpression(unit, record,
                   "impression " + unit +
                       (settings.revenue ? " " + nlohmann::json(*settings.revenue).dump() : " no revenue"));

    // UntilClosed takes references; they point into this coroutine's frame, which lives on while
    // it waits.
    co_await UntilClosed(unit, kind, settings);
    const auto reward = [&] { Send("RewardedReceivedReward", Args({unit, "coins", 1}), "reward " + unit); };
    // The outcome decides where the reward falls: before the close message, after it with a delay,
    // or not at all. Interstitials never give one.
    if (rewarded && settings.outcome == AdShowOutcome::RewardBeforeClose) reward();
    Send(prefix + (rewarded ? "Closed" : "Dismissed"), Args({unit}), "close " + unit);
    if (rewarded && settings.outcome == AdShowOutcome::RewardAfterClose) {
        co_await Task<>::Later(settings.rewardDelaySeconds, Clock::Realtime);
        reward();
    }
}

// Not a coroutine itself: it picks the task that Play waits for, either a plain timer or one
// completed when the user closes the ad. The timer also serves when there is no overlay.
Task<> MediationPluginStandIn::UntilClosed(const std::string& unit, Kind kind,
                                           const MediationUnitSettings& settings) {
    AdOverlay* overlay = overlay_.Get();
    if (!overlay) return Task<>::Later(settings.closeAfterSeconds, Clock::Realtime);
    const bool rewarded = kind == Kind::Rewarded;
    Tessel::TaskCompletionSource<> closed;
    FullScreenAd ad;
    ad.creative.title = settings.network + "\n" + (rewarded ? "Rewarded Video" : "Interstitial");
    ad.countdownSeconds = settings.closeAfterSeconds;
    ad.countdownLabel = rewarded ? "Reward in" : "Close in";
    // The ad cannot be closed before the countdown ends, so closeAfterSeconds is the shortest time
    // on screen here and the exact wait with the timer.
    ad.closableDuringCountdown = false;
    if (!rewarded)
        ad.onClick = lifetime_.Token().Guard(
            [this, unit] { Send("InterstitialClicked", Args({unit}), "click " + unit); });
    // The lambda holds a copy of the completion source, which completes the task returned below
    // although the local one is gone by then. It ignores its argument, so any way of closing
    // counts the same.
    ad.onClose = [closed](bool) mutable { closed.TrySetResult(); };
    // Another full-screen ad is up (a house ad): this one plays unseen and closes by itself.
    if (!overlay->ShowFullScreen(std::move(ad)))
        return Task<>::Later(settings.closeAfterSeconds, Clock::Realtime);
    return closed.GetTask();
}

// Brings the overlay in line with the unit's flags, so callers change loaded and visible first and
// then call this. Without an overlay only the flags change.
void MediationPluginStandIn::ShowBannerView(const std::string& unit, Unit& state) {
    AdOverlay* overlay = overlay_.Get();
    if (!overlay) return;
    if (state.loaded && state.visible) {
        AdCreative creative;
        creative.title = state.settings.network + " banner";
        // The returned value is kept so that the later HideBanner refers to this banner; 0 stands
        // for none.
        state.bannerShowing = overlay->ShowBanner(std::move(creative), lifetime_.Token().Guard([this, unit] {
            Send("BannerClicked", Args({unit}), "click " + unit);
        }));
    } else {
        overlay->HideBanner(state.bannerShowing);
        state.bannerShowing = 0;
    }
}

void MediationPluginStandIn::Send(const std::string& method, const std::string& argsJson, std::string line) {
    // Written before the message is sent, so the journal shows an answer ahead of anything the
    // receiver does in response.
    journal_.push_back(std::move(line));
    Tessel::SendMessage(ReceiverObjectName, method, argsJson);
}

void MediationPluginStandIn::SendImpression(const std::string& unit, nlohmann::json record,
                                            std::string line) {
    // Each impression carries its own identifier, as the plug-in's records do, so that two
    // impressions of one unit within a second stay two records.
    record["id"] = NewImpressionId();
    Send("ImpressionTracked", Args({unit, record}), std::move(line));
    // The observer, when set, gets the same record as the receiver, including the new id, after
    // the message has been handed over.
    if (impressionObserver_) impressionObserver_(record);
}

std::shared_ptr<MediationPluginStandIn> RegisterMediationPluginStandIn(const DeviceProfile& profile) {
    // The registry and the caller share this one object, so settings changed through the returned
    // pointer apply to the calls made from the Java side.
    auto plugin = std::make_shared<MediationPluginStandIn>(MediationPluginSettings::FromProfile(profile));
    JavaClassRegistry::Register(plugin);
    return plugin;
}

}  // namespace Platform
