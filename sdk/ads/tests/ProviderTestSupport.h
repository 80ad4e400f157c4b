/*
 * Lets a test drive the ads provider frame by frame and compare what it did with what was
 * expected. The fixture's constructor installs the provider's replaceable parts and registers the
 * Java classes, which has to happen before a provider is made. MakeProvider then writes the
 * configuration, builds the facade and subscribes to the provider's events, and StartProvider goes
 * on through consent and start-up. After that a test steps the engine and reads three records: the
 * raised events, the plug-in's own journal and the tracker's impressions.
 */
#pragma once
// A running SDK (facade with its configuration), the desktop mediation plug-in, a recording
// data-processing switch and impression tracker, and a MoPubProvider on its own object whose
// contract events are journaled with their real time.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "platform/MediationPluginStandIn.h"
#include "sdk/ads/MoPubProvider.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK::Testing {

// The unit names appear unchanged in the plug-in's journal, as in "load rewarded-unit", so tests
// match on these strings.
inline constexpr const char* RewardedUnit = "rewarded-unit";
inline constexpr const char* InterstitialUnit = "interstitial-unit";
inline constexpr const char* BannerUnit = "banner-unit";

// A component as well as a tracker, so that it can be attached to the object the provider hands to
// the factory.
class RecordingImpressionTracker : public Tessel::Component, public IAdImpressionTracker {
public:
    struct Impression {
        nlohmann::json record;
        std::string mediation;
        std::optional<double> revenue;
    };
    // A count instead of a flag, so that a repeated initialisation would show.
    int initialized = 0;
    std::vector<Impression> impressions;
    void Initialize() override { ++initialized; }
    void TrackImpression(const nlohmann::json& record, std::string_view mediation,
                         std::optional<double> revenue) override {
        // The record and the name are copied, since the references and the view need not outlive
        // the call.
        impressions.push_back({record, std::string(mediation), revenue});
    }
};

using Parameters = std::vector<std::pair<const char*, const char*>>;

// The local configuration holding `parameters`, as a property list.
inline std::string ConfigurationOf(const Parameters& parameters) {
    PlistBuilder plist;
    for (const auto& [key, value] : parameters) plist.Set(key, value);
    return plist.Xml();
}

// One contract event with the real time it was raised at.
struct RaisedEvent {
    // For an event with an argument the argument is part of the name, as in "VideoFail(first)".
    std::string name;
    double time = 0;
};

// Base of the provider tests. Its defaults are units that load without delay and close after 1 s;
// a test changes one with plugin_->SetUnit before the load or show it should affect.
class ProviderTest : public SdkTest {
protected:
    ProviderTest() {
        // MoPub's static state would otherwise carry over from the previous test in the same
        // process.
        MoPub::ResetStaticState();
        MoPubProvider::SetParts(
            {.impressionTracker = [](Tessel::GameObject& child) -> IAdImpressionTracker* {
                 // The tracker lives on the child object it is given; the fixture keeps no pointer
                 // and finds it again through the provider.
                 return &child.AddComponent<RecordingImpressionTracker>();
             },
             .startAdRevenue = [this](std::string_view type) { revenueModules_.emplace_back(type); }});
        for (const char* unit : {RewardedUnit, InterstitialUnit, BannerUnit})
            plugin_->SetUnit(unit, {.loadDelaySeconds = 0, .closeAfterSeconds = 1});
        scoped_.emplace_back(plugin_);
        scoped_.emplace_back(adSettings_);
    }
    // The parts are static and one of them captures this fixture, so they are replaced before it
    // goes away. Otherwise a later provider would call into a destroyed object.
    ~ProviderTest() override { MoPubProvider::SetParts({}); }

    // The facade with `parameters` as its local configuration, and a provider not yet initialised.
    MoPubProvider& MakeProvider(const Parameters& parameters = {}) {
        WriteConfiguration(ConfigurationOf(parameters));
        MakeFacade();
        auto& provider = Tessel::GameObject::Create("MoPubProvider").AddComponent<MoPubProvider>();
        // Subscribes before the provider is handed out, so even events raised during Initialize
        // are recorded.
        Journal(provider);
        return provider;
    }
    // A provider started with the three units, its consent granted, and the plug-in's SDK up.
    MoPubProvider& StartProvider(bool autoInterstitialCaching = true) {
        auto& provider = MakeProvider();
        provider.SetConsent(true);
        provider.Initialize({RewardedUnit, InterstitialUnit, BannerUnit}, autoInterstitialCaching);
        // Covers the SDK's 0.1 s start and the loads that have no delay. A unit given more than
        // about 0.2 s is still loading when this returns.
        Engine().StepSeconds(0.3, Frame);
        // Only the events are cleared. The plug-in's journal keeps its start-up entries, so a
        // count of "load rewarded-unit" includes the first load.
        events_.clear();
        return provider;
    }

    Tessel::Engine& Engine() { return StartEngine(); }
    // The events' names, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        for (const auto& event : events_) names.push_back(event.name);
        return names;
    }
    // The real times at which `name` was raised.
    std::vector<double> TimesOf(const std::string& name) const {
        std::vector<double> times;
        for (const auto& event : events_)
            if (event.name == name) times.push_back(event.time);
        return times;
    }
    // Gives null when the provider has no tracker or one of another type, so a test can check for
    // its presence.
    RecordingImpressionTracker* Tracker(MoPubProvider& provider) {
        return dynamic_cast<RecordingImpressionTracker*>(provider.ImpressionTracker());
    }

    // Seconds per frame: StepFrames(3, Frame) advances 0.03 s.
    static constexpr double Frame = 0.01;
    // Shared with the registration in scoped_, so a test can change units and read the journal
    // while the provider uses the same object.
    std::shared_ptr<Platform::MediationPluginStandIn> plugin_ =
        std::make_shared<Platform::MediationPluginStandIn>(
            Platform::MediationPluginSettings{.initializeDelaySeconds = 0.1});
    std::shared_ptr<Platform::RecordingJavaClass> adSettings_ =
        std::make_shared<Platform::RecordingJavaClass>("com.facebook.ads.AdSettings");
    std::vector<std::string> revenueModules_;
    std::vector<RaisedEvent> events_;

private:
    void Journal(IAdsProvider& provider) {
        // Captures the fixture and is copied into each handler, so the provider must not raise
        // events after the fixture is gone.
        const auto add = [this](std::string name) {
            events_.push_back({std::move(name), Tessel::Time::realtimeSinceStartup()});
        };
        // This helper and the next capture by reference, which is enough as they run only inside
        // Journal. The handlers they register take copies of `add` and of the name pointer, which
        // refers to a string literal.
        const auto plain = [&](Tessel::Event<>& event, const char* name) {
            event += [add, name] { add(name); };
        };
        const auto text = [&](Tessel::Event<const std::string&>& event, const char* name) {
            event += [add, name](const std::string& value) { add(std::string(name) + "(" + value + ")"); };
        };
        plain(provider.AdFailEvent, "AdFail");
        plain(provider.EndOfAdEvent, "EndOfAd");
        plain(provider.InterstitialCachedSuccessfulEvent, "InterstitialCached");
        plain(provider.InterstitialCachedFailEvent, "InterstitialCachedFail");
        text(provider.InterstitialDisplayEvent, "InterstitialDisplay");
        plain(provider.InterstitialClickedEvent, "InterstitialClicked");
        plain(provider.GetInterstitialRequestEvent, "GetInterstitialRequest");
        plain(provider.VideoCachedSuccessfulEvent, "VideoCached");
        plain(provider.VideoCachedFailEvent, "VideoCachedFail");
        text(provider.VideoDisplayEvent, "VideoDisplay");
        plain(provider.VideoSuccessEvent, "VideoSuccess");
        text(provider.VideoFailEvent, "VideoFail");
        plain(provider.VideoCaneceledEvent, "VideoCanceled");
        plain(provider.GetVideoRequestEvent, "GetVideoRequest");
        plain(provider.BannerShowEvent, "BannerShow");
        plain(provider.BannerHideEvent, "BannerHide");
        plain(provider.BannerIsNotShownEvent, "BannerIsNotShown");
        text(provider.ClickOnBannerEvent, "ClickOnBanner");
    }

    // Declared last and therefore destroyed first: the registrations end while the plug-in and the
    // recorded class still exist.
    std::vector<Platform::ScopedJavaClass> scoped_;
};

}  // namespace ZK::Testing
