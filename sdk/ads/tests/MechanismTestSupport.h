#pragma once
// The three ad mechanisms inside a running facade, with a scripted ads provider and a stock of
// house ads the test drives. Everything the provider and the house ads are asked goes to the
// facade tests' journal in order ("provider.ShowAdWithLocation(level_end)", "house.Show(banner#1)").

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "framework/crosspromo/Rewarded.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"
#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/core/tests/FacadeTestSupport.h"

namespace ZK::Testing {

using Holmvane::CrossPromo::AdUnit;

inline const char* UnitName(AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare:
            return "square";
        case AdUnit::Banner:
            return "banner";
        case AdUnit::Interstitial:
            return "interstitial";
        case AdUnit::Rewarded:
            return "rewarded";
    }
    return "?";
}

// A house ad that answers nothing by itself: the test raises its events.
class TestHouseAd : public Holmvane::CrossPromo::IAd {
public:
    explicit TestHouseAd(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    int shows = 0;
    bool destroyed = false;

    void Show() override {
        ++shows;
        Journal::Add("house.Show(" + name_ + ")");
    }
    void Click() override { Clicked(); }
    void Hide() override { Journal::Add("house.Hide(" + name_ + ")"); }
    void Destroy() override {
        destroyed = true;
        Journal::Add("house.Destroy(" + name_ + ")");
    }
    void Impress() override {}

private:
    std::string name_;
};

// The house ads on offer, per unit; every fetch that finds one hands out a new handle: a real
// rewarded handle for the rewarded unit (its native view is the fixture's recording class), a
// TestHouseAd for the others.
struct HouseAdStock {
    std::map<AdUnit, bool> available;
    std::map<AdUnit, int> asked;
    std::vector<std::shared_ptr<TestHouseAd>> served;
    std::vector<std::shared_ptr<Holmvane::CrossPromo::Rewarded>> rewarded;

    HouseAdSource Source() {
        return [this](AdUnit unit) -> std::shared_ptr<Holmvane::CrossPromo::IAd> {
            ++asked[unit];
            if (!available[unit]) return nullptr;
            if (unit == AdUnit::Rewarded) {
                rewarded.push_back(std::make_shared<Holmvane::CrossPromo::Rewarded>(
                    "rewarded#" + std::to_string(rewarded.size() + 1), "host.html", "video.mp4",
                    Holmvane::CrossPromo::DisplayedAdInfo{}));
                return rewarded.back();
            }
            auto ad = std::make_shared<TestHouseAd>(std::string(UnitName(unit)) + "#" +
                                                    std::to_string(served.size() + 1));
            served.push_back(ad);
            return ad;
        };
    }
    std::shared_ptr<TestHouseAd> Last() const { return served.empty() ? nullptr : served.back(); }
    std::shared_ptr<Holmvane::CrossPromo::Rewarded> LastRewarded() const {
        return rewarded.empty() ? nullptr : rewarded.back();
    }
};

// An ads provider whose readiness the test sets and whose events the test raises.
class ScriptedProvider : public Tessel::Component, public IAdsProvider {
public:
    bool interstitialReady = true;
    bool videoReady = true;

    void Initialize(const std::vector<std::string>&, bool) override {}
    void SetConsent(bool) override {}
    void StartCachingInterstitial() override { Journal::Add("provider.StartCachingInterstitial"); }
    bool IsInterstitialReady(std::string_view) override { return interstitialReady; }
    void ShowAdWithLocation(std::string_view placement) override {
        Journal::Add("provider.ShowAdWithLocation(" + std::string(placement) + ")");
    }
    bool IsVideoAvailable(std::string_view) override { return videoReady; }
    bool IsVideoShowed() override { return false; }
    void ShowVideo(std::string_view placement) override {
        Journal::Add("provider.ShowVideo(" + std::string(placement) + ")");
    }
    void ShowBanner() override { Journal::Add("provider.ShowBanner"); }
    void HideBanner() override { Journal::Add("provider.HideBanner"); }
};

class MechanismTest : public FacadeTest {
protected:
    MechanismTest() {
        components_.interstitialMechanism = [this](Tessel::GameObject& child) {
            auto& mechanism = child.AddComponent<InterstitialMechanism>();
            mechanism.SetHouseAds(stock_.Source());
            return &mechanism;
        };
        components_.rewardedMechanism = [this](Tessel::GameObject& child) {
            auto& mechanism = child.AddComponent<RewardedMechanism>();
            mechanism.SetHouseAds(stock_.Source());
            return &mechanism;
        };
        rewardedView_->On("ShowRewarded", [](const Platform::JavaArgs& args) -> Platform::JavaValue {
            Journal::Add("house.Show(" +
                         Platform::ArgumentAs<std::string>(args, 0, "WebViewRewarded", "ShowRewarded") + ")");
            return {};
        });
        components_.bannerMechanism = [this](Tessel::GameObject& child) {
            auto& mechanism = child.AddComponent<BannerMechanism>();
            mechanism.SetHouseAds(stock_.Source());
            return &mechanism;
        };
    }

    // The facade with `local` parameters, then a remote fetch delivering `remote` when given, and
    // the scripted provider handed to the mechanisms unless `withProvider` is false. Consent stays
    // unanswered, so the facade starts no provider of its own.
    ZKSDK& StartMechanisms(const std::map<std::string, std::string>& local,
                           const std::vector<std::pair<std::string, std::string>>& remote = {},
                           bool withProvider = true) {
        auto configuration = BaseConfiguration();
        configuration.insert(local.begin(), local.end());
        ZKSDK& sdk = Start(configuration);
        if (!remote.empty()) {
            nativeValues_ = remote;
            AddRemoteConfig(sdk);
            Native("FirebaseRemoteConfig", "OnFetchSucceeded");
        }
        if (withProvider) HandProvider();
        Journal::Get() = Journal{};
        return sdk;
    }
    void HandProvider() {
        provider_ = &Tessel::GameObject::Create("ScriptedProvider").AddComponent<ScriptedProvider>();
        auto& sdk = *ZKSDK::Instance();
        if (auto* banner = sdk.BannerMechanism()) banner->SetAdsProvider(provider_);
        if (auto* interstitial = sdk.InterstitialMechanism()) interstitial->SetAdsProvider(provider_);
        if (auto* rewarded = sdk.RewardedMechanism()) rewarded->SetAdsProvider(provider_);
    }

    InterstitialMechanism& Interstitial() {
        return *dynamic_cast<InterstitialMechanism*>(ZKSDK::Instance()->InterstitialMechanism());
    }
    RewardedMechanism& Rewarded() {
        return *dynamic_cast<RewardedMechanism*>(ZKSDK::Instance()->RewardedMechanism());
    }
    BannerMechanism& Banner() {
        return *dynamic_cast<BannerMechanism*>(ZKSDK::Instance()->BannerMechanism());
    }
    // The journal entries since the last call.
    std::vector<std::string> TakeJournal() {
        auto entries = std::move(Journal::Get().entries);
        Journal::Get() = Journal{};
        return entries;
    }

    HouseAdStock stock_;
    ScriptedProvider* provider_ = nullptr;
    std::shared_ptr<Platform::RecordingJavaClass> rewardedView_ =
        std::make_shared<Platform::RecordingJavaClass>(Holmvane::CrossPromo::Rewarded::kJavaClass);
    Platform::ScopedJavaClass scopedRewardedView_{rewardedView_};
};

// Counts the raises of a facade event for the life of the counter.
class RaiseCounter {
public:
    explicit RaiseCounter(Tessel::Event<>& event) : event_(event), token_(event += [this] { ++count_; }) {}
    ~RaiseCounter() { event_ -= token_; }
    RaiseCounter(const RaiseCounter&) = delete;
    RaiseCounter& operator=(const RaiseCounter&) = delete;
    int Count() const { return count_; }

private:
    Tessel::Event<>& event_;
    Tessel::EventToken token_;
    int count_ = 0;
};

}  // namespace ZK::Testing
