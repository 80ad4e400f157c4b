// The attribution provider against the attribution plug-in's desktop stand-in: conversion data and
// its time-out, the purchase validation queue with its doubling retries, unreadable receipts,
// subscriptions and the uninstall token, all on the stepped real-time clock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/KeyValueStore.h"
#include "framework/core/Core.h"
#include "platform/AttributionStandIn.h"
#include "platform/InAppPurchase.h"
#include "platform/MessagingStandIn.h"
#include "platform/PlatformSettingsStandIns.h"
#include "sdk/core/AppsFlyerProvider.h"
#include "sdk/core/FirebaseMessagingService.h"
#include "sdk/core/IFirebaseMessagingService.h"
#include "sdk/core/tests/SdkTestSupport.h"

namespace ZK {
namespace {

using nlohmann::json;
using Platform::PurchaseEventArgs;

// Step of the simulated clock. An answer may show up a frame or more after it is due, so the timed
// checks leave margins wider than one step.
constexpr double kFrame = 1.0 / 60;

// A messaging service without any delay: it is ready at once, and its token is copied from
// initialToken when the core creates it. Set initialToken before Start(), because a later change
// does not reach an existing instance.
class TestMessaging : public IFirebaseMessagingService {
public:
    static inline std::string initialToken;
    Tessel::Task<bool> Initialize() override { return Tessel::Task<bool>::FromResult(true); }
    std::string PushToken() const override { return token; }
    std::string token = initialToken;
};

class AttributionProvider : public Testing::SdkTest {
protected:
    // The token is static and would otherwise carry over from one test into the next.
    AttributionProvider() { TestMessaging::initialToken.clear(); }
    // Members are destroyed in reverse order, which would leave the core until after the plug-in
    // registration. Resetting it here ends the services while the plug-in's Java class is still
    // registered.
    ~AttributionProvider() override { core_.reset(); }

    // The facade's configuration, the plug-in's stand-in with `settings`, and the provider on the
    // facade's child object, initialised. With `withMessaging` a push-messaging service is there.
    AppsFlyerProvider& Start(Platform::AttributionStandInSettings settings = {.conversionData = std::nullopt},
                             bool withMessaging = true) {
        // Written before the facade is made, so the public key is in place by the time anything
        // reads the configuration.
        WriteConfiguration(Testing::PlistBuilder().Set("Google_PublicKey", "public-key").Xml());
        auto& sdk = MakeFacade();
        core_.emplace();
        // The device service takes precedence: with deviceMessaging_ set, withMessaging has no
        // effect.
        if (deviceMessaging_)
            core_->Register<IFirebaseMessagingService, FirebaseMessagingService>();
        else if (withMessaging)
            core_->Register<IFirebaseMessagingService, TestMessaging>();
        core_->InitializeAsync().Forget();
        // Shared with the fixture, so a test can read the journal and replace the settings while
        // the provider is running.
        plugin_ = Platform::MakeAttributionStandIn(std::move(settings));
        // The class has to be registered before Initialize, which already calls the plug-in.
        scopedPlugin_.emplace(plugin_);
        auto& child = Tessel::GameObject::Create("AppsFlyerProvider", &sdk.transform());
        auto& provider = child.AddComponent<AppsFlyerProvider>();
        // Subscribed before Initialize, so that no conversion event can be missed in the count.
        provider.ReceivedConversionData += [this] { ++conversionEvents_; };
        provider.Initialize("app.id", "dev.key");
        return provider;
    }
    // Moves the engine's clock forward frame by frame. Timers and delayed answers run only inside
    // this call, so whatever a test sees without it happened synchronously.
    void Seconds(double seconds) { StartEngine().StepSeconds(seconds, kFrame); }

    // The "setUserProperty" calls of the analytics class: name=value.
    std::vector<std::string> UserProperties() const {
        // A call with too few arguments, or with arguments that are not strings, throws here and
        // so fails the test instead of being skipped.
        std::vector<std::string> properties;
        for (const auto& call : AnalyticsCalls())
            if (call.member == "setUserProperty")
                properties.push_back(std::get<std::string>(call.args.at(0)) + "=" +
                                     std::get<std::string>(call.args.at(1)));
        return properties;
    }
    // The journal lines of the plug-in that start with `prefix`.
    std::vector<std::string> Plugin(const std::string& prefix) const {
        // The journal keeps call order, and so does this selection. The trailing space in
        // "validate " restricts the match to that one command.
        std::vector<std::string> lines;
        for (const auto& line : plugin_->Journal())
            if (line.starts_with(prefix)) lines.push_back(line);
        return lines;
    }

    // Product id, transaction and receipt data all derive from `transaction`, so each purchase can
    // be recognised in the journal. The store id "store.coins" is the same for all of them, which
    // makes two subscriptions count as the same product.
    static PurchaseEventArgs Purchase(const std::string& transaction,
                                      Platform::ProductType type = Platform::ProductType::Consumable,
                                      std::optional<std::string> receipt = std::nullopt) {
        PurchaseEventArgs purchase;
        auto& product = purchase.purchasedProduct;
        product.definition = {.id = "coins." + transaction, .storeSpecificId = "store.coins", .type = type};
        product.metadata = {.localizedPrice = 4.99, .isoCurrencyCode = "EUR"};
        product.transactionID = transaction;
        // Passing a receipt replaces the well-formed one, which is how the unreadable cases get
        // in.
        product.receipt = receipt.value_or(Platform::MakeReceipt(transaction, "data-" + transaction, "sig"));
        return purchase;
    }
    // The journal line expected for a Purchase() with the same transaction: "t1" gives "validate
    // data-t1 4.99 EUR". Price and currency must match the metadata set there.
    static std::string Validate(const std::string& transaction) {
        return "validate data-" + transaction + " 4.99 EUR";
    }

    // Optional because Start() creates it only after the facade exists.
    std::optional<Holmvane::Core> core_;
    std::shared_ptr<Platform::AttributionStandIn> plugin_;
    std::optional<Platform::ScopedJavaClass> scopedPlugin_;
    int conversionEvents_ = 0;
    // Read by Start() only, so set it beforehand.
    bool deviceMessaging_ = false;  // the push-messaging service over the plug-in's stand-in
};

// ---- start and conversion data ----

TEST_F(AttributionProvider, StartsThePluginWithTheKeysTheInstanceIdAndThisObjectAsReceiver) {
    StartEngine();
    Tessel::GameObject::Create(std::string(FirebaseManager::ObjectName)).AddComponent<FirebaseManager>();
    // Delivered before the provider starts, so the id is known during Initialize and appears as
    // the customer user id between "init" and "start". Without an id that line is absent, as the
    // test-device test shows.
    Native(std::string(FirebaseManager::ObjectName), "AppInstanceIdReceived", "instance-1");
    AppsFlyerProvider& provider =
        Start({.conversionData = json{{"af_status", "Organic"}}, .conversionDelaySeconds = 0.5});
    EXPECT_EQ(plugin_->Journal(),
              (std::vector<std::string>{"init dev.key app.id", "customer user id instance-1", "start"}));
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "START APPS FLYER INITIALIZE "), 1);
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "END APPS FLYER INITIALIZE "), 1);

    // The answer comes later, to the provider's object, never inside the call.
    Seconds(0.4);
    // The delay is 0.5 s: nothing has arrived at 0.4 s, and the answer is there by 0.6 s.
    EXPECT_EQ(conversionEvents_, 0);
    Seconds(0.2);
    EXPECT_EQ(conversionEvents_, 1);

    // The plug-in's other answers are only logged.
    provider.AttributeAndOpenStore("com.vantorq.skyhop", "cross", {});
    // The store link is answered later too, so the clock has to move before the log is checked.
    Seconds(0.1);
    EXPECT_EQ(
        log_.Count(
            Tessel::LogType::Info,
            "onOpenStoreLinkGenerated: https://play.google.com/store/apps/details?id=com.vantorq.skyhop"),
        1);
}

// One row of the table: the conversion data the plug-in delivers and the effects expected from it.
struct ConversionCase {
    const char* name;
    json data;
    std::vector<std::string> properties;  // user properties set, in order
    const char* storedSource;             // "ZKSDK_ad_source"; nullptr: not stored
};

class AttributionConversion : public AttributionProvider,
                              public ::testing::WithParamInterface<ConversionCase> {};

// Runs each row through a complete start, with the answer due after 1 s and checked at 1.1 s, well
// before the ten-second time-out could set a network of its own.
TEST_P(AttributionConversion, SetsTheAdNetworkAndCampaignFromTheData) {
    const auto& c = GetParam();
    AppsFlyerProvider& provider = Start({.conversionData = c.data, .conversionDelaySeconds = 1});
    Seconds(1.1);
    EXPECT_TRUE(provider.HasConversionData());
    EXPECT_EQ(conversionEvents_, 1);
    EXPECT_EQ(UserProperties(), c.properties);
    auto& store = Tessel::Store();
    // Data without a status must leave the key absent, not store an empty text, so the check is on
    // the key itself.
    if (c.storedSource)
        EXPECT_EQ(store.GetString(AppsFlyerProvider::AdSourceKey), c.storedSource);
    else
        EXPECT_FALSE(store.HasKey(AppsFlyerProvider::AdSourceKey));
    ASSERT_EQ(provider.ConversionOutcomes().size(), 1u);
    EXPECT_EQ(provider.ConversionOutcomes()[0].outcome, "data");
}

// The status decides the network. Non-organic data uses its media source and falls back to
// "organic" without one; organic data ignores the source, so "x" never appears. Without a status
// only the campaign is set. The boolean in that row also shows that values other than text are
// accepted. Row names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributionConversion,
    ::testing::Values(
        ConversionCase{"NonOrganicWithSource",
                       {{"af_status", "Non-organic"}, {"media_source", "tiktok_int"}, {"campaign", "winter"}},
                       {"ad_network=tiktok_int", "campaign=winter"},
                       "tiktok_int"},
        ConversionCase{
            "NonOrganicWithoutSource", {{"af_status", "Non-organic"}}, {"ad_network=organic"}, "organic"},
        ConversionCase{
            "Organic", {{"af_status", "Organic"}, {"media_source", "x"}}, {"ad_network=organic"}, "organic"},
        ConversionCase{
            "NoStatus", {{"campaign", "spring"}, {"is_first_launch", true}}, {"campaign=spring"}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The time-out only ends the waiting and does not close the provider to data. Subscribers
// therefore have to cope with a second ReceivedConversionData, here at about 10 s and again at 12
// s.
TEST_F(AttributionProvider, TheWaitEndsAfterTenSecondsAsUnknownAndLateDataStillCounts) {
    AppsFlyerProvider& provider =
        Start({.conversionData = json{{"af_status", "Non-organic"}, {"media_source", "ads"}},
               .conversionDelaySeconds = 12});
    Seconds(9.9);
    EXPECT_FALSE(provider.HasConversionData());
    EXPECT_EQ(conversionEvents_, 0);
    // Now at 10.1 s, just past the limit. HasConversionData turns true although no data came, so
    // it means that the wait is over.
    Seconds(0.2);
    EXPECT_TRUE(provider.HasConversionData());
    EXPECT_EQ(conversionEvents_, 1);
    EXPECT_EQ(UserProperties(), std::vector<std::string>{"ad_network=unknown"});

    Seconds(2);
    EXPECT_EQ(conversionEvents_, 2);
    // Both values are sent in order, so the real network follows the provisional "unknown".
    EXPECT_EQ(UserProperties(), (std::vector<std::string>{"ad_network=unknown", "ad_network=ads"}));
    ASSERT_EQ(provider.ConversionOutcomes().size(), 2u);
    EXPECT_EQ(provider.ConversionOutcomes()[0].outcome, "timeout");
    EXPECT_EQ(provider.ConversionOutcomes()[1].outcome, "data");
}

TEST_F(AttributionProvider, AFailedConversionEndsTheWaitAtOnceAndTheTimeOutAddsNothing) {
    AppsFlyerProvider& provider = Start(
        {.conversionData = std::nullopt, .conversionError = "network down", .conversionDelaySeconds = 2});
    Seconds(2.1);
    EXPECT_EQ(conversionEvents_, 1);
    EXPECT_EQ(UserProperties(), std::vector<std::string>{"ad_network=unknown"});
    // Runs on to 12.1 s, past the ten-second limit, to show that the failure has cancelled the
    // time-out's effect.
    Seconds(10);
    EXPECT_EQ(conversionEvents_, 1);
    ASSERT_EQ(provider.ConversionOutcomes().size(), 1u);
    EXPECT_EQ(provider.ConversionOutcomes()[0].outcome, "failed");
}

// ---- purchase validation ----

TEST_F(AttributionProvider, APurchaseArrivingMeanwhileWaitsAtTheFrontAndGoesOneSecondAfterTheAnswer) {
    AppsFlyerProvider& provider = Start();
    // Validation settings can be replaced after the start, since they matter only once a purchase
    // is sent.
    plugin_->SetSettings({.conversionData = std::nullopt, .validationDelaySeconds = 0.5});
    int successes = 0;
    AppsFlyerProvider::PurchaseValidateSuccess += [&] { ++successes; };
    provider.TrackAndVerifyPurchase(Purchase("t1"));
    provider.TrackAndVerifyPurchase(Purchase("t2"));
    provider.TrackAndVerifyPurchase(Purchase("t3"));
    // Only one purchase is in flight at a time; t2 and t3 stay in the list until t1 is answered.
    EXPECT_EQ(Plugin("validate "), std::vector<std::string>{Validate("t1")});
    // The newest waiting purchase goes first.
    ASSERT_EQ(provider.ValidationList().size(), 2u);
    // Newcomers are put at the front, so after t2 and t3 the list reads t3, t2.
    EXPECT_EQ(provider.ValidationList().front().purchasedProduct.transactionID, "t3");

    Seconds(0.55);  // t1 answered
    EXPECT_EQ(successes, 1);
    // At 1.45 s the pause that began with the answer at about 0.5 s is not over yet; at 1.6 s it
    // is.
    Seconds(0.9);
    EXPECT_EQ(Plugin("validate ").size(), 1u);
    Seconds(0.15);  // 1 s after the answer
    EXPECT_EQ(Plugin("validate "), (std::vector<std::string>{Validate("t1"), Validate("t3")}));
    // t3 went out at about 1.5 s and was answered at 2 s, so t2 follows at about 3 s, before this
    // step ends at 3.2 s.
    Seconds(1.6);
    EXPECT_EQ(Plugin("validate "),
              (std::vector<std::string>{Validate("t1"), Validate("t3"), Validate("t2")}));
    Seconds(0.6);
    EXPECT_EQ(successes, 3);
    EXPECT_TRUE(provider.ValidationList().empty());
    EXPECT_FALSE(provider.ActualValidatedPurchase());
    EXPECT_EQ(log_.Count(Tessel::LogType::Info, "didFinishValidateReceipt: "), 3);
}

// Each refusal doubles the wait, and the refused purchase goes to the back. Timeline: bad sent at
// 0, refused at 0.5, sent again at 2.5, refused at 3; new sent at 7, refused at 7.5; bad sent at
// 15.5.
TEST_F(AttributionProvider, ARefusedPurchaseIsRetriedAfter2_4And8SecondsBehindNewcomers) {
    AppsFlyerProvider& provider = Start();
    // A hundred failures are more than the run can use up, so every answer is a refusal.
    plugin_->SetSettings(
        {.conversionData = std::nullopt, .validationDelaySeconds = 0.5, .validationFailures = 100});
    int failures = 0;
    AppsFlyerProvider::PurchaseValidateFail += [&] { ++failures; };
    const double start = Tessel::Time::realtimeSinceStartup();
    provider.TrackAndVerifyPurchase(Purchase("bad"));

    // The plug-in's journal with the real time of each line; "new" arrives while "bad" is in flight
    // for the second time.
    std::vector<std::pair<std::string, double>> lines;
    bool newcomer = false;
    // `seen` starts behind the lines already written, so the first validation of "bad" is left
    // out. The loop ends at 16 s, before the answer to the last retry can be recorded.
    for (std::size_t seen = plugin_->Journal().size(); Tessel::Time::realtimeSinceStartup() - start < 16;) {
        Seconds(kFrame);
        const double now = Tessel::Time::realtimeSinceStartup() - start;
        for (; seen < plugin_->Journal().size(); ++seen) lines.emplace_back(plugin_->Journal()[seen], now);
        // At 2.6 s "bad" is in flight from 2.5 to 3 s. The exchange is evaluated only once that
        // time has passed and lets the newcomer in a single time.
        if (now > 2.6 && !std::exchange(newcomer, true)) {
            ASSERT_TRUE(provider.ActualValidatedPurchase());
            provider.TrackAndVerifyPurchase(Purchase("new"));
        }
    }
    // Refused, bad again 2 s later; refused, new (at the front) 4 s later; refused, bad 8 s later.
    ASSERT_EQ(lines.size(), 6u);
    const std::vector<std::pair<std::string, double>> expected = {
        {Validate("bad"), 2}, {Validate("new"), 4}, {Validate("bad"), 8}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[2 * i].first, "receipt refused");
        EXPECT_EQ(lines[2 * i + 1].first, expected[i].first);
        // The answer reaches the provider on the next frame, the retry starts on the one after.
        const double wait = lines[2 * i + 1].second - lines[2 * i].second;
        // A retry must never come early, while up to three frames (0.05 s) of lateness are
        // accepted.
        EXPECT_GE(wait, expected[i].second) << expected[i].first;
        EXPECT_LE(wait, expected[i].second + 3 * kFrame) << expected[i].first;
    }
    EXPECT_EQ(failures, 3);
    // Failures are counted across purchases, two for "bad" and one for "new". That shared count
    // sets the wait, which is why "new" had to wait 4 s before its first attempt.
    EXPECT_EQ(provider.ValidationFailNumber(), 3);
    // "bad" is in flight again and therefore not in the list.
    ASSERT_EQ(provider.ValidationList().size(), 1u);
    EXPECT_EQ(provider.ValidationList()[0].purchasedProduct.transactionID, "new");
    std::vector<std::string> outcomes;
    for (const auto& outcome : provider.ValidationOutcomes())
        outcomes.push_back(outcome.transactionId + " " + outcome.outcome);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"bad refused", "bad refused", "new refused"}));
}

TEST_F(AttributionProvider, AnUnreadableReceiptIsLoggedAndDroppedAndTheQueueGoesOn) {
    AppsFlyerProvider& provider = Start();
    plugin_->SetSettings({.conversionData = std::nullopt, .validationDelaySeconds = 0});
    // Payload is itself JSON held as text, so a receipt is parsed twice. Each row fails one step
    // later than the row before it, and the second value is the reason expected in the log.
    const std::vector<std::pair<std::string, std::string>> unreadable = {
        {"not-json", "is not a JSON object"},
        {R"({"Store":"GooglePlay"})", "has no \"Payload\" text"},
        {R"({"Payload":"[1]"})", "has a \"Payload\" that is not a JSON object"},
        {R"({"Payload":"{\"signature\":\"s\"}"})", "has no \"json\" text in its \"Payload\""},
        {R"({"Payload":"{\"json\":\"d\"}"})", "has no \"signature\" text in its \"Payload\""},
    };
    // One valid purchase in flight, the unreadable ones queued before another valid one.
    provider.TrackAndVerifyPurchase(Purchase("first"));
    // Queued first and so ends up last: each later purchase goes in front of it, giving r4, r3,
    // r2, r1, r0, last.
    provider.TrackAndVerifyPurchase(Purchase("last"));
    for (std::size_t i = 0; i < unreadable.size(); ++i)
        provider.TrackAndVerifyPurchase(Purchase("r" + std::to_string(i), {}, unreadable[i].first));
    // Long enough for all seven purchases even if each dropped one costs the one-second pause as
    // well.
    Seconds(10);
    EXPECT_EQ(Plugin("validate "), (std::vector<std::string>{Validate("first"), Validate("last")}));
    // A dropped purchase is not queued again, unlike a refused one, since its receipt would be
    // just as unreadable next time.
    EXPECT_TRUE(provider.ValidationList().empty());
    EXPECT_FALSE(provider.ActualValidatedPurchase());
    for (std::size_t i = 0; i < unreadable.size(); ++i) {
        const std::string id = "r" + std::to_string(i);
        EXPECT_EQ(
            log_.Count(Tessel::LogType::Error, "the receipt of purchase " + id + " of coins." + id + " " +
                                                   unreadable[i].second + "; the purchase is not validated"),
            1)
            << unreadable[i].first;
    }
    std::vector<std::string> outcomes;
    for (const auto& outcome : provider.ValidationOutcomes())
        outcomes.push_back(outcome.transactionId + " " + outcome.outcome);
    // The dropped purchases appear newest first, and "last" is still validated after five failures
    // in a row.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first validated", "r4 dropped", "r3 dropped", "r2 dropped",
                                                  "r1 dropped", "r0 dropped", "last validated"}));
}

// Subscriptions skip the validation queue and are sent within the call. The first purchase of a
// store id stores a "SUB_" flag; a later one finds the flag and is reported as a renewal, even
// with a different transaction.
TEST_F(AttributionProvider, SubscriptionsAreReportedAsEventsWithTheirRenewalFlag) {
    AppsFlyerProvider& provider = Start();
    provider.TrackAndVerifyPurchase(Purchase("s1", Platform::ProductType::Subscription));
    provider.TrackAndVerifyPurchase(Purchase("s2", Platform::ProductType::Subscription));
    // The common start of both events, cut off before the renewal flag. The comparison is on exact
    // text, so key order matters, and both price and flag are strings.
    const std::string values =
        R"({"af_content_id":"store.coins","af_currency":"EUR","af_revenue":"4.99","renewal":)";
    EXPECT_EQ(Plugin("event"), (std::vector<std::string>{"event af_subscribe " + values + "\"false\"}",
                                                         "event af_subscribe " + values + "\"true\"}"}));
    EXPECT_EQ(Tessel::Store().GetInt("SUB_store.coins"), 1);
    EXPECT_TRUE(Plugin("validate ").empty());
}

TEST_F(AttributionProvider, OnATestDeviceNoPurchaseReachesThePlugin) {
    // Registered before the start and kept to the end of the test, so the provider finds the
    // property whenever it asks for it.
    Platform::ScopedJavaClass properties(std::make_shared<Platform::SystemPropertiesStandIn>(
        std::map<std::string, std::string>{{"debug.purchase.zksdk", "enabled"}}));
    AppsFlyerProvider& provider = Start();
    provider.TrackAndVerifyPurchase(Purchase("t1"));
    provider.TrackAndVerifyPurchase(Purchase("s1", Platform::ProductType::Subscription));
    // Gives anything queued or delayed time to show up in the journal before it is compared.
    Seconds(3);
    EXPECT_EQ(plugin_->Journal(),
              (std::vector<std::string>{"init dev.key app.id", "start", "no conversion answer"}));
    // The renewal flag is not stored either, so a purchase on a test device cannot turn a later
    // real one into a renewal.
    EXPECT_FALSE(Tessel::Store().HasKey("SUB_store.coins"));
}

// ---- uninstall measurement ----

TEST_F(AttributionProvider, APushTokenKnownAtStartGoesToThePluginAtOnce) {
    // Must precede Start(), where the service is created and takes its copy.
    TestMessaging::initialToken = "token-at-start";
    Start();
    EXPECT_EQ(Plugin("uninstall"), std::vector<std::string>{"uninstall token token-at-start"});
}

TEST_F(AttributionProvider, ALaterPushTokenIsPassedOnEachTimeItChanges) {
    Start();
    // An empty token is not passed on.
    EXPECT_TRUE(Plugin("uninstall").empty());
    auto* messaging = Holmvane::Core::GetService<IFirebaseMessagingService>();
    ASSERT_NE(messaging, nullptr);
    // Raises the event without changing the service's own token, which stays empty. The provider
    // therefore has to take the token from the event, not from PushToken().
    messaging->TokenReceived("token-1");
    messaging->TokenReceived("token-2");
    EXPECT_EQ(Plugin("uninstall"),
              (std::vector<std::string>{"uninstall token token-1", "uninstall token token-2"}));
}

TEST_F(AttributionProvider, TheDevicesPushTokenReachesThePluginWhenThePushPluginAnswers) {
    // Registered before Start(), because the messaging service is initialised there and needs the
    // push plug-in.
    Platform::ScopedJavaClass messaging(std::make_shared<Platform::MessagingStandIn>(
        Platform::MessagingStandInSettings{.pushToken = "device-token", .tokenDelaySeconds = 0.5}));
    deviceMessaging_ = true;
    Start();
    // The token is due after 0.5 s, so the check at 0.4 s must find nothing and the one at 0.6 s
    // must find it.
    Seconds(0.4);
    EXPECT_TRUE(Plugin("uninstall").empty());
    Seconds(0.2);
    EXPECT_EQ(Plugin("uninstall"), std::vector<std::string>{"uninstall token device-token"});
    // The service also remembers the token, so a provider that starts later can still read it.
    EXPECT_EQ(Holmvane::Core::GetService<IFirebaseMessagingService>()->PushToken(), "device-token");
}

// The messaging service is optional: the start completes without it, and only the uninstall token
// is missing.
TEST_F(AttributionProvider, WithoutAPushServiceUninstallsAreSkippedWithAWarning) {
    Start({.conversionData = std::nullopt}, /*withMessaging=*/false);
    EXPECT_EQ(log_.Count(Tessel::LogType::Warning, "no push-messaging service is registered"), 1);
    EXPECT_TRUE(Plugin("uninstall").empty());
}

}  // namespace
}  // namespace ZK
