/*
 * Runs a whole SDK start against doubles and lets a test check, as an ordered list of strings,
 * what the SDK asked of them. The fixture writes a configuration, starts the engine, registers the
 * services with the framework core, hands over the component set and starts the facade, in that
 * order. The journal and the consent settings are static, so the fixture constructor clears them,
 * and a test sets consent settings, components and configuration before the start. Afterwards it
 * moves time forward frame by frame, answers consent through the service double and reads the
 * journal.
 */
#pragma once
// The facade under test: a framework core with a consent service the test answers and a recording
// crash-reporting service, doubles of every part the facade creates, all writing to one journal in
// order, and a recording social-login plug-in.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "framework/core/Core.h"
#include "platform/SocialLogin.h"
#include "sdk/core/AppsFlyerProvider.h"
#include "sdk/core/IFirebaseCrashlyticsService.h"
#include "sdk/core/ZKSDK.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK::Testing {

using Holmvane::Privacy::ConsentStatus;
using Holmvane::Privacy::ConsentType;

// What the doubles were asked, in order: "interstitial.Show(menu)", "provider.Initialize(a,b,c auto)".
struct Journal {
    std::vector<std::string> entries;
    // The static local gives the whole process one journal. Clearing assigns an empty Journal to
    // it, so references handed out earlier stay valid.
    static Journal& Get() {
        static Journal journal;
        return journal;
    }
    static void Add(std::string entry) { Get().entries.push_back(std::move(entry)); }
    // Compares whole entries: "interstitial.Show" does not match "interstitial.Show(menu)", so the
    // arguments have to be spelled out.
    int Count(const std::string& entry) const {
        return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
    }
    bool Has(const std::string& entry) const { return Count(entry) > 0; }
};

class TestConsentService : public Holmvane::Privacy::IConsentService, public Holmvane::IService {
public:
    // Copied into statuses_ when a service is constructed, so a later change reaches only the next
    // service, not the running one.
    static inline std::map<ConsentType, ConsentStatus> initial;  // the statuses a new service starts with
    // Read at each ask, so unlike the starting statuses it can be switched while the service runs.
    static inline bool failAsks = false;                         // every view fails to show

    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }
    ConsentStatus GetConsentStatus(ConsentType type) override {
        auto found = statuses_.find(type);
        return found == statuses_.end() ? ConsentStatus::Unknown : found->second;
    }
    void SetConsentStatus(ConsentType type, ConsentStatus status) override { statuses_[type] = status; }
    Tessel::Task<Holmvane::Privacy::ConsentViewResult> AskForConsentAsync(ConsentType type) override {
        // Journaled before the failure check, so a failed ask leaves its entry too. The number is
        // the enum's integer value.
        Journal::Add("consent.Ask(" + std::to_string(static_cast<int>(type)) + ")");
        if (failAsks)
            return Tessel::Task<Holmvane::Privacy::ConsentViewResult>::FromException(
                std::make_exception_ptr(std::runtime_error("the view could not be shown")));
        // The task is already complete and its state list is empty: asking changes no status, so a
        // test has to call Answer to supply one.
        return Tessel::Task<Holmvane::Privacy::ConsentViewResult>::FromResult(
            Holmvane::Privacy::ConsentViewResult(std::vector<Holmvane::Privacy::ConsentState>{}));
    }
    Tessel::Task<Holmvane::Privacy::ConsentViewResult> OpenConsentManagementAsync() override {
        return AskForConsentAsync(ConsentType::All);
    }
    // The user answers: the status is stored and the change announced.
    void Answer(ConsentType type, ConsentStatus status) {
        // Stored first, so that a listener reading the status back during the announcement gets
        // the new answer.
        statuses_[type] = status;
        ConsentStatusChanged(type, status);
    }

private:
    std::map<ConsentType, ConsentStatus> statuses_ = initial;
};

class RecordingCrashlytics : public IFirebaseCrashlyticsService {
public:
    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }
    void SetCustomKey(std::string_view key, std::string_view value) override {
        Journal::Add("crash.SetCustomKey(" + std::string(key) + "," + std::string(value) + ")");
    }
    // The value is left out and only the chosen overload recorded: key "level" with an int32 3
    // gives "crash.SetCustomKey(level,int)".
    void SetCustomKey(std::string_view key, std::int32_t) override {
        Journal::Add("crash.SetCustomKey(" + std::string(key) + ",int)");
    }
    void SetCustomKey(std::string_view key, float) override {
        Journal::Add("crash.SetCustomKey(" + std::string(key) + ",float)");
    }
    void SetCustomKey(std::string_view key, bool) override {
        Journal::Add("crash.SetCustomKey(" + std::string(key) + ",bool)");
    }
    void LogMessage(std::string_view message) override {
        Journal::Add("crash.LogMessage(" + std::string(message) + ")");
    }
    void SetUserId(std::string_view id) override { Journal::Add("crash.SetUserId(" + std::string(id) + ")"); }
    void LogException(std::string_view text) override {
        Journal::Add("crash.LogException(" + std::string(text) + ")");
    }
    void SetCrashlyticsCollectionEnabled(bool enabled) override {
        Journal::Add(std::string("crash.Collection(") + (enabled ? "on" : "off") + ")");
    }
    void CrashTest() override {}
};

class TestInterstitialMechanism : public IInterstitialMechanism {
public:
    bool ready = true;
    void Initialize() override { Journal::Add("interstitial.Initialize"); }
    void SetAdsProvider(IAdsProvider*) override { Journal::Add("interstitial.SetAdsProvider"); }
    bool IsInterstitialReady(std::string_view) override { return ready; }
    // Recorded whatever ready says, so with ready set to false an entry here means the caller went
    // ahead without a ready ad.
    void ShowInterstitial(std::string_view placement) override {
        Journal::Add("interstitial.Show(" + std::string(placement) + ")");
    }
};

class TestRewardedMechanism : public IRewardedMechanism {
public:
    void Initialize() override { Journal::Add("rewarded.Initialize"); }
    void SetAdsProvider(IAdsProvider*) override { Journal::Add("rewarded.SetAdsProvider"); }
    bool IsRewardedReady(std::string_view) override { return true; }
    void ShowRewarded(std::string_view placement) override {
        Journal::Add("rewarded.Show(" + std::string(placement) + ")");
    }
    bool IsRewardedShowed() override { return true; }
};

class TestBannerMechanism : public IBannerMechanism {
public:
    void SetAdsProvider(IAdsProvider*) override { Journal::Add("banner.SetAdsProvider"); }
    void ShowBanner() override { Journal::Add("banner.Show"); }
    void HideBanner(bool userAction) override {
        Journal::Add(std::string("banner.Hide(") + (userAction ? "user" : "auto") + ")");
    }
    void FullscreenAdShowed() override { Journal::Add("banner.FullscreenAdShowed"); }
};

// Fills all three ad provider slots, and its entries carry no provider name, so the journal alone
// can't tell which one was called; Provider() tells them apart by game object. The empty show and
// hide methods leave no entries.
class TestAdsProvider : public Tessel::Component, public IAdsProvider {
public:
    double initializedAt = -1;  // real time of Initialize
    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override {
        initializedAt = Tessel::Time::realtimeSinceStartup();
        std::string joined;
        // The comma goes in front of an id once joined has text. An empty list with automatic
        // caching gives "provider.Initialize( auto)".
        for (const auto& id : ids) joined += (joined.empty() ? "" : ",") + id;
        Journal::Add("provider.Initialize(" + joined + (autoInterstitialCaching ? " auto" : " manual") + ")");
    }
    void SetConsent(bool hasConsent) override {
        Journal::Add(std::string("provider.SetConsent(") + (hasConsent ? "true" : "false") + ")");
    }
    void StartCachingInterstitial() override { Journal::Add("provider.StartCachingInterstitial"); }
    bool IsInterstitialReady(std::string_view) override { return true; }
    void ShowAdWithLocation(std::string_view) override {}
    bool IsVideoAvailable(std::string_view) override { return true; }
    bool IsVideoShowed() override { return false; }
    void ShowVideo(std::string_view) override {}
    void ShowBanner() override {}
    void HideBanner() override {}
};

// The attribution provider of the build, with its purchases and start recorded.
class RecordingAttribution : public AppsFlyerProvider {
public:
    void Initialize(const std::string& appId, const std::string& devKey) override {
        // Written before the real Initialize runs, so it precedes anything that call journals and
        // shows the consent state as the caller left it. With consent the entry reads
        // "attribution.Initialize(app.id,dev.key gdpr)".
        Journal::Add("attribution.Initialize(" + appId + "," + devKey + (HasGdprConsent() ? " gdpr" : "") +
                     ")");
        AppsFlyerProvider::Initialize(appId, devKey);
    }
    // Does not pass the purchase on to the base class, so its tracking and verification do not
    // run; Initialize above does pass through.
    void TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) override {
        Journal::Add("attribution.Purchase(" + purchase.purchasedProduct.transactionID + ")");
    }
};

class TestTracker : public IAnalyticsTracker {
public:
    void TrackDisplay(AdType type, std::string_view placement) override {
        Journal::Add("track.Display(" + std::string(ToString(type)) + "," + std::string(placement) + ")");
    }
    void TrackFill(AdType type) override { Journal::Add("track.Fill(" + std::string(ToString(type)) + ")"); }
    void TrackAdFail(AdType type, std::string_view placement) override {
        Journal::Add("track.Fail(" + std::string(ToString(type)) + "," + std::string(placement) + ")");
    }
    void TrackNoTablet() override { Journal::Add("track.NoTablet"); }
};

class TestReporter : public ISubscriptionReporter {
public:
    void TrackSubscription(const Platform::PurchaseEventArgs& purchase) override {
        Journal::Add("reporter.Subscription(" + purchase.purchasedProduct.transactionID + ")");
    }
};

inline ZKSDKComponents TestComponents() {
    ZKSDKComponents components;
    components.interstitialMechanism = ZKSDKComponents::Add<TestInterstitialMechanism>();
    components.rewardedMechanism = ZKSDKComponents::Add<TestRewardedMechanism>();
    components.bannerMechanism = ZKSDKComponents::Add<TestBannerMechanism>();
    components.subscriptionReporter = ZKSDKComponents::Add<TestReporter>();
    components.attributionProvider = ZKSDKComponents::Add<RecordingAttribution>();
    components.analyticsTracker = [] { return std::make_unique<TestTracker>(); };
    components.moPubProvider = ZKSDKComponents::Add<TestAdsProvider>();
    components.ironSourceProvider = ZKSDKComponents::Add<TestAdsProvider>();
    components.huaweiAdsService = ZKSDKComponents::Add<TestAdsProvider>();
    return components;
}

// The transaction id goes into both the receipt and the product, so the two agree.
// PurchaseOf("t1") gives the consumable "coins" with the store id "store.coins" at 4.99 EUR.
inline Platform::PurchaseEventArgs PurchaseOf(const std::string& transaction,
                                              Platform::ProductType type = Platform::ProductType::Consumable,
                                              const std::string& productId = "coins") {
    return Platform::PurchaseEventArgs{Platform::Product{{productId, "store." + productId, type},
                                                         {4.99, "EUR"},
                                                         Platform::MakeReceipt(transaction, "{}", "sig"),
                                                         transaction}};
}

// The configuration every facade test starts from: the required keys, nothing that waits.
inline std::map<std::string, std::string> BaseConfiguration() {
    return {{"AppsFlyer_appId", "app.id"}, {"AppsFlyer_devKey", "dev.key"}, {"Facebook_appId", "fb.id"},
            {"ads_mediation", "MP"},       {"MoPub_rewarded", "r"},         {"MoPub_interstitial", "i"},
            {"MoPub_banner", "b"},         {"IronSource_id", "is"},         {"appId", "com.test.game"}};
}

class FacadeTest : public SdkTest {
protected:
    // The statics outlive each test object, so what an earlier test left is cleared here. Consent
    // settings made before this constructor would be lost.
    FacadeTest() {
        Journal::Get() = Journal{};
        TestConsentService::initial = {};
        TestConsentService::failAsks = false;
    }
    ~FacadeTest() override {
        // The core and its services go while the engine still runs. The fixture's members and the
        // SdkTest base are destroyed only after this body.
        core_.reset();
        StopEngine();
    }

    // Writes the configuration, starts the engine, the framework core and the SDK.
    ZKSDK& Start(const std::map<std::string, std::string>& configuration = BaseConfiguration(),
                 bool withConsentService = true) {
        PlistBuilder plist;
        // Each value is written as text; a real property-list boolean or number has to go through
        // StartWithPlist.
        for (const auto& [key, value] : configuration) plist.Set(key.c_str(), value.c_str());
        return StartWithPlist(plist.Xml(), withConsentService);
    }
    ZKSDK& StartWithPlist(const std::string& configuration, bool withConsentService = true) {
        WriteConfiguration(configuration);
        StartEngine();
        core_.emplace();
        // Consent() and AnswerConsent() rely on this registration, so a test that passes false
        // can't use them.
        if (withConsentService) core_->Register<Holmvane::Privacy::IConsentService, TestConsentService>();
        core_->Register<IFirebaseCrashlyticsService, RecordingCrashlytics>();
        core_->InitializeAsync().Forget();
        // Has to come before StartZKSDK, which creates its parts from this set. The fixture keeps
        // its own set for a start after Restart.
        ZKSDK::SetComponents(components_);
        ZKSDK::StartZKSDK();
        return *ZKSDK::Instance();
    }
    TestConsentService& Consent() {
        return *dynamic_cast<TestConsentService*>(
            Holmvane::Core::GetService<Holmvane::Privacy::IConsentService>());
    }
    // Both analytics-gating answers at once, as the privacy popup gives them.
    void AnswerConsent(ConsentStatus status) {
        // Two separate announcements: a listener to the first one still sees the old Analytics
        // status.
        Consent().Answer(ConsentType::PrivacyPolicy, status);
        Consent().Answer(ConsentType::Analytics, status);
    }
    static void GrantAtStart() {
        // Replaces the whole starting map. Call it before the start; Restart leaves the map alone,
        // so the grant holds for the next start too.
        TestConsentService::initial = {{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                       {ConsentType::Analytics, ConsentStatus::Granted}};
    }
    void Frames(int count) { StartEngine().StepFrames(count, 1.0 / 60); }
    void Seconds(double seconds) { StartEngine().StepSeconds(seconds, 1.0 / 60); }
    // A process restart: the engine and the statics go, the data folder stays.
    void Restart() {
        // Statuses given through Answer go with the core, so the next service begins from the
        // starting map again. References from Start, Consent() and Provider() are dead after this,
        // and the test has to call Start itself.
        core_.reset();
        StopEngine();
        ZKSDK::ResetStaticState();
        FirebaseRemoteConfig::ResetStaticState();
        FirebaseManager::ResetStaticState();
        AndroidUtils::ResetStaticState();
        // Clearing the journal makes later counts cover the new run only.
        Journal::Get() = Journal{};
    }
    TestAdsProvider* Provider(const char* name = "MoPubProvider") {
        auto* object = Tessel::GameObject::Find(name);
        // Null when the object or the component is missing, so a test can also check that a
        // provider was not created.
        return object ? object->GetComponent<TestAdsProvider>() : nullptr;
    }
    AppsFlyerProvider* Attribution() {
        auto* object = Tessel::GameObject::Find("AppsFlyerProvider");
        return object ? object->GetComponent<AppsFlyerProvider>() : nullptr;
    }
    const Journal& journal() const { return Journal::Get(); }

    std::optional<Holmvane::Core> core_;
    ZKSDKComponents components_ = TestComponents();  // what the next start creates
    // Declared before scopedSocial_, which is built from it and, in reverse order, destroyed
    // first. A test can reach the plug-in through this pointer.
    std::shared_ptr<Platform::RecordingSocialLogin> social_ =
        std::make_shared<Platform::RecordingSocialLogin>();
    Platform::ScopedSocialLogin scopedSocial_{social_};
};

}  // namespace ZK::Testing
