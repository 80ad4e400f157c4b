// The remote-configuration component: native calls, the reaction to each native message, the copy
// of the native value list and the JSON delivery, and the no-Google-services switch.

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

// Counts the raises of each static event for the life of a test.
struct EventCounts {
    int initialized = 0, fetched = 0, forceFetched = 0, failed = 0;
    EventCounts() = default;
    // A counter added above has to join both ties, or a difference in it goes unnoticed.
    friend bool operator==(const EventCounts& a, const EventCounts& b) {
        return std::tie(a.initialized, a.fetched, a.forceFetched, a.failed) ==
               std::tie(b.initialized, b.fetched, b.forceFetched, b.failed);
    }
};

// Subscribes to the four events for its lifetime.
class EventCounter {
public:
    EventCounter() {
        // A braced list is evaluated left to right, so token 0 belongs to Initialized and token 3
        // to Failed; the destructor relies on these positions.
        tokens_ = {Initialized().Subscribe([this] { ++counts_.initialized; }),
                   Fetched().Subscribe([this] { ++counts_.fetched; }),
                   ForceFetched().Subscribe([this] { ++counts_.forceFetched; }),
                   Failed().Subscribe([this] { ++counts_.failed; })};
    }
    ~EventCounter() {
        // The events are static and outlive the counter, so a handler left behind would write
        // through a dangling this.
        Initialized() -= tokens_[0];
        Fetched() -= tokens_[1];
        ForceFetched() -= tokens_[2];
        Failed() -= tokens_[3];
    }
    // The handlers hold this, so a copy would receive no counts of its own, yet its destructor
    // would unsubscribe the original.
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    const EventCounts& Counts() const { return counts_; }

private:
    static Tessel::Event<>& Initialized() {
        return FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent;
    }
    static Tessel::Event<>& Fetched() {
        return FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent;
    }
    static Tessel::Event<>& ForceFetched() {
        return FirebaseRemoteConfig::FirebaseRemoteConfigForceFetchedSuccessfulEvent;
    }
    static Tessel::Event<>& Failed() { return FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent; }
    EventCounts counts_;
    std::array<Tessel::EventToken, 4> tokens_;
};
std::ostream& operator<<(std::ostream& out, const EventCounts& c) {
    return out << "{initialized " << c.initialized << ", fetched " << c.fetched << ", forceFetched "
               << c.forceFetched << ", failed " << c.failed << "}";
}
// Takes the counts in field order: Counts(0, 0, 0, 1) is one failure and nothing else.
EventCounts Counts(int initialized, int fetched, int forceFetched, int failed) {
    EventCounts c;
    c.initialized = initialized, c.fetched = fetched, c.forceFetched = forceFetched, c.failed = failed;
    return c;
}

class SdkRemoteConfig : public Testing::SdkTest {
protected:
    FirebaseRemoteConfig& Start(const char* forceHms = nullptr) {
        Testing::PlistBuilder plist;
        // With nullptr the key is left out altogether, which is how a test runs without the
        // override.
        if (forceHms) plist.Set("FORCE_HMS", forceHms);
        WriteConfiguration(plist.Xml());
        return AddRemoteConfig(MakeFacade());
    }
    void Deliver(const std::string& method, const std::string& text = {}) {
        Native("FirebaseRemoteConfig", method, text);
    }
};

TEST_F(SdkRemoteConfig, InitializeAndFetchCallTheNativeSide) {
    Start();
    EXPECT_FALSE(FirebaseRemoteConfig::FirebaseConfigInitialized());
    FirebaseRemoteConfig::Initialize();
    // The flag is set by the call itself; no native answer has been delivered at this point.
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigInitialized());
    FirebaseRemoteConfig::FetchFirebaseRemoteConfig();
    FirebaseRemoteConfig::TestMode();
    // TestMode goes through the same native initialize as Initialize, with 0 in place of 3600.
    EXPECT_EQ(RemoteConfigCalls(), (std::vector<std::string>{"initialize(3600)", "fetch", "initialize(0)"}));
    // The native object comes from the class's getInstance, which therefore heads the class
    // records.
    EXPECT_EQ(remoteConfigClass_->Records().front().member, "getInstance");
}

struct MessageCase {
    const char* method;
    EventCounts events;
    bool ready;
    bool valuesCopied;
    friend void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.method; }
};
class SdkRemoteConfigMessages : public SdkRemoteConfig, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SdkRemoteConfigMessages, EachMessageSetsTheFlagsAndRaisesItsEvent) {
    const MessageCase& c = GetParam();
    Start();
    // Set after Start and before the message, so a value that reads back below can only have come
    // from handling this message.
    nativeValues_ = {{"QuayInterstitialInterval", "3"}};
    EventCounter counter;
    Deliver(c.method);
    EXPECT_EQ(counter.Counts(), c.events);
    EXPECT_EQ(FirebaseRemoteConfig::FirebaseConfigReady(), c.ready);
    // Fetched means that the attempt is over, not that it worked: for OnFetchFailed 0 + 0 + 1 > 0
    // gives true, for OnInitializeSucceeded the sum is 0 and the flag stays false.
    EXPECT_EQ(FirebaseRemoteConfig::FirebaseConfigFetched(),
              c.events.fetched + c.events.forceFetched + c.events.failed > 0);
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("QuayInterstitialInterval"), c.valuesCopied ? "3" : "");
}

// Seven messages lead to four outcomes. The two initialize successes count alike, as do the three
// failures; only the two fetch successes make the configuration ready and copy the values, and
// they raise different events.
INSTANTIATE_TEST_SUITE_P(
    Table, SdkRemoteConfigMessages,
    ::testing::Values(MessageCase{"OnInitializeSucceeded", Counts(1, 0, 0, 0), false, false},
                      MessageCase{"ConfigInitialized", Counts(1, 0, 0, 0), false, false},
                      MessageCase{"OnInitializeFailed", Counts(0, 0, 0, 1), false, false},
                      MessageCase{"ConfigLoadFailed", Counts(0, 0, 0, 1), false, false},
                      MessageCase{"OnFetchFailed", Counts(0, 0, 0, 1), false, false},
                      MessageCase{"OnFetchSucceeded", Counts(0, 1, 0, 0), true, true},
                      MessageCase{"OnForceFetchSucceeded", Counts(0, 0, 1, 0), true, true}),
    [](const auto& info) { return std::string(info.param.method); });

TEST_F(SdkRemoteConfig, FailedFetchKeepsTheValuesOfTheLastSuccess) {
    FirebaseRemoteConfig& config = Start();
    nativeValues_ = {{"a", "1"}, {"b", "2"}};
    Deliver("OnFetchSucceeded");
    nativeValues_ = {{"a", "9"}};
    // The native list now says a = 9, but a failure does not copy it, so a = 1 and b = 2 remain.
    Deliver("OnFetchFailed");
    EXPECT_EQ(config.remoteConfigs(), (Configuration{{"a", "1"}, {"b", "2"}}));
    nativeValues_ = {{"c", "3"}};
    Deliver("OnFetchSucceeded");
    EXPECT_EQ(config.remoteConfigs(), (Configuration{{"c", "3"}}));  // a success replaces the whole set
}

TEST_F(SdkRemoteConfig, RepeatedKeyCountsAsAFailedFetch) {
    FirebaseRemoteConfig& config = Start();
    nativeValues_ = {{"a", "1"}};
    Deliver("OnFetchSucceeded");
    EventCounter counter;
    // The repeat comes last, after a usable key. Neither a = 2 nor the banner interval may be
    // kept, so the list has to be read in full before it replaces the old one.
    nativeValues_ = {{"a", "2"}, {"QuayBannerInterval", "4"}, {"a", "3"}};
    Deliver("OnFetchSucceeded");
    EXPECT_EQ(counter.Counts(), Counts(0, 0, 0, 1));
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigFetched());
    EXPECT_EQ(config.remoteConfigs(), (Configuration{{"a", "1"}}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "repeat the key 'a'"), 1);
}

TEST_F(SdkRemoteConfig, FailingNativeCallEndsTheAttemptAsAFailure) {
    Start();
    // fetch throws and no native message follows, so the component itself has to raise the
    // failure; otherwise code waiting for the end of the fetch would wait on.
    remoteConfig_->On("fetch", [](const Platform::JavaArgs&) -> Platform::JavaValue {
        throw Platform::JavaException("java.lang.IllegalStateException: not initialised");
    });
    EventCounter counter;
    FirebaseRemoteConfig::FetchFirebaseRemoteConfig();
    EXPECT_EQ(counter.Counts(), Counts(0, 0, 0, 1));
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigFetched());
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "not initialised"), 1);
}

TEST_F(SdkRemoteConfig, JsonDeliveryTakesEveryMemberAsText) {
    FirebaseRemoteConfig& config = Start();
    EventCounter counter;
    // One member of each JSON kind: true becomes "True", null becomes an empty text, and objects
    // and arrays keep their compact JSON form.
    Deliver("ConfigJsonReceiver", R"({"s":"MP","i":5,"r":0.5,"b":true,"n":null,"o":{"k":1},"a":[1,"x"]})");
    EXPECT_EQ(config.remoteConfigs(), (Configuration{{"s", "MP"},
                                                     {"i", "5"},
                                                     {"r", "0.5"},
                                                     {"b", "True"},
                                                     {"n", ""},
                                                     {"o", R"({"k":1})"},
                                                     {"a", R"([1,"x"])"}}));
    EXPECT_EQ(counter.Counts(), Counts(0, 1, 0, 0));
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigReady());

    Deliver("ConfigJsonReceiver", "");  // empty: the values stay, the success is still reported
    EXPECT_EQ(config.remoteConfigs().size(), 7u);
    EXPECT_EQ(counter.Counts(), Counts(0, 2, 0, 0));
}

// A boolean or a number reads the same whether the property list or the remote JSON delivered it.
TEST_F(SdkRemoteConfig, JsonValuesReadLikeTheSameLocalValues) {
    FirebaseRemoteConfig& config = Start();
    Deliver("ConfigJsonReceiver",
            R"({"on":true,"off":false,"count":42,"negative":-7,"ratio":0.1,"whole":3.0,"big":1e20,)"
            R"("tiny":-2.5e-8})");
    Testing::PlistBuilder plist;
    // The -7 passes through the unsigned call as 18446744073709551609 and has to read back as the
    // same text as the JSON -7.
    plist.Set("on", plist_new_bool(1))
        .Set("off", plist_new_bool(0))
        .Set("count", plist_new_uint(42))
        .Set("negative", plist_new_uint(static_cast<std::uint64_t>(-7)))  // two's complement
        .Set("ratio", plist_new_real(0.1))
        .Set("whole", plist_new_real(3.0))
        .Set("big", plist_new_real(1e20))
        .Set("tiny", plist_new_real(-2.5e-8));
    // Compares the two results with each other and not with fixed texts, so the number format of
    // one side may change only together with the other. 3.0, 1e20 and -2.5e-8 are values on which
    // formatters easily differ.
    EXPECT_EQ(config.remoteConfigs(), ParseConfiguration(plist.Binary()));
}

TEST_F(SdkRemoteConfig, JsonThatIsNotAnObjectCountsAsAFailedFetch) {
    FirebaseRemoteConfig& config = Start();
    Deliver("ConfigJsonReceiver", R"({"s":"MP"})");
    EventCounter counter;
    // A valid array, an object cut short and bare text that is not JSON. Each one raises one
    // failure and logs one error, and the values of the earlier delivery stay.
    for (const char* json : {"[1,2]", "{\"s\":", "MP"}) Deliver("ConfigJsonReceiver", json);
    EXPECT_EQ(counter.Counts(), Counts(0, 0, 0, 3));
    EXPECT_EQ(config.remoteConfigs(), (Configuration{{"s", "MP"}}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Error, "ConfigJsonReceiver"), 3);
}

struct HmsCase {
    const char* name;
    // Either source can switch the services off: nativeHmsOnly is the native answer, forceHms the
    // configuration text, null for no such key. disabled is the expected outcome.
    bool nativeHmsOnly;
    const char* forceHms;
    bool disabled;
    friend void PrintTo(const HmsCase& c, std::ostream* out) { *out << c.name; }
};
class SdkNoGoogleServices : public SdkRemoteConfig, public ::testing::WithParamInterface<HmsCase> {};

TEST_P(SdkNoGoogleServices, DisableRemoteConfigurationAndAnalytics) {
    const HmsCase& c = GetParam();
    // Has to be set before anything asks, since the answer is fetched once and kept for the run.
    nativeHmsOnly_ = c.nativeHmsOnly;
    Start(c.forceHms);
    FirebaseRemoteConfig::Initialize();
    FirebaseRemoteConfig::FetchFirebaseRemoteConfig();
    FirebaseBinding::LogEvent("level_end");
    FirebaseBinding::LogEvent("ad", {{"ad_type", std::string("banner")}});
    FirebaseBinding::SetConsent(true);
    FirebaseBinding::SetProperty("campaign", "x");
    FirebaseBinding::RequestAppInstanceId();

    EXPECT_EQ(AndroidUtils::IsHmsOnly(), c.disabled);
    // Holds in the disabled cases too, although no native initialize took place, so the flag does
    // not prove that the native side was reached.
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigInitialized());
    const std::vector<std::string> expectedNative =
        c.disabled ? std::vector<std::string>{} : std::vector<std::string>{"initialize(3600)", "fetch"};
    EXPECT_EQ(RemoteConfigCalls(), expectedNative);
    std::vector<std::string> analytics;
    for (const auto& record : AnalyticsCalls()) analytics.push_back(record.member);
    // The instance id request still goes out when the other analytics calls are held back.
    const std::vector<std::string> expectedAnalytics =
        c.disabled ? std::vector<std::string>{"getAppInstanceId"}
                   : std::vector<std::string>{"logEvent", "logEvent", "setConsent", "setUserProperty",
                                              "getAppInstanceId"};
    EXPECT_EQ(analytics, expectedAnalytics);
    // The configuration override does not spare the native question: the count is one in the
    // forced case as well.
    EXPECT_EQ(utilsObject_->Records().size(), 1u);  // asked once per run
}

// The configured text is compared without regard to case, so "True" disables, while "yes" counts
// as no override. The native answer alone is enough in the last case.
INSTANTIATE_TEST_SUITE_P(Cases, SdkNoGoogleServices,
                         ::testing::Values(HmsCase{"GoogleServices", false, nullptr, false},
                                           HmsCase{"ForcedTrueAnyCase", false, "True", true},
                                           HmsCase{"ForcedOtherText", false, "yes", false},
                                           HmsCase{"NativeHmsOnly", true, nullptr, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZK
