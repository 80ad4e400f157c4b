// The attribution plug-in's stand-in: its behaviour read from the device profile, answers on later
// frames to the receiver the caller named, validations refused as set or scripted, and the
// ad-revenue module recording the mediation plug-in's impressions once started.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/AttributionStandIn.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Every answer of the plug-in, as "method text".
class AnswerRecorder : public Tessel::Component {
public:
    Lines received;
    // The handlers are attached when the component wakes, before a test makes its first call.
    void Awake() override {
        for (const char* method :
             {"onConversionDataSuccess", "onConversionDataFail", "didFinishValidateReceipt",
              "didFinishValidateReceiptWithError", "onOpenStoreLinkGenerated"})
            HandleMessage(method, [this, method](const std::string& text) {
                // The handler keeps the bare pointer beyond the loop. That works because the names
                // are string literals, which last for the whole program.
                received.push_back(std::string(method) + " " + text);
            });
    }
};

// Puts the given section under plugins.attribution, where the settings are read. The file name is
// set because error messages quote it.
DeviceProfile ProfileWith(json attribution) {
    DeviceProfile profile;
    profile.file = "profile.json";
    profile.plugins = {{"attribution", std::move(attribution)}};
    return profile;
}

TEST(AttributionStandInSettings, AreReadFromTheProfileAndABadFieldNamesItself) {
    const auto settings =
        AttributionStandInSettings::FromProfile(ProfileWith({{"installationId", "id-7"},
                                                             {"conversionData", nullptr},
                                                             {"conversionError", "offline"},
                                                             {"conversionDelaySeconds", 3},
                                                             {"validationDelaySeconds", 0.25},
                                                             {"validationFailures", 2}}));
    EXPECT_EQ(settings.installationId, "id-7");
    // An explicit null means there is no conversion data at all, which is different from leaving
    // the field out.
    EXPECT_FALSE(settings.conversionData);
    EXPECT_EQ(settings.conversionError, "offline");
    EXPECT_EQ(settings.conversionDelaySeconds, 3);
    EXPECT_EQ(settings.validationDelaySeconds, 0.25);
    EXPECT_EQ(settings.validationFailures, 2);
    // With an empty section the defaults hold, and a missing conversionData then means an organic
    // install.
    EXPECT_EQ(AttributionStandInSettings::FromProfile(ProfileWith(json::object())).conversionData,
              (json{{"af_status", "Organic"}}));

    // Each section has one bad field, and the message must give that field's full path. The text
    // expected for 1.5 stops early, leaving the rest of that message open.
    const std::vector<std::pair<json, std::string>> bad = {
        {{{"conversionData", "organic"}},
         "field \"plugins.attribution.conversionData\" must be an object, got string \"organic\""},
        {{{"validationFailures", -1}},
         "field \"plugins.attribution.validationFailures\" must be an integer from 0 to 2147483647, got "
         "number -1"},
        {{{"validationFailures", 1.5}},
         "field \"plugins.attribution.validationFailures\" must be an integer"},
        {{{"conversionDelaySeconds", -1}},
         "field \"plugins.attribution.conversionDelaySeconds\" must not be negative, got -1"},
    };
    // A section that is accepted adds a failure and the loop goes on, so one run reports all the
    // bad cases. Only ProfileError is caught here; an exception of another type fails the test.
    for (const auto& [section, message] : bad) {
        try {
            AttributionStandInSettings::FromProfile(ProfileWith(section));
            ADD_FAILURE() << "accepted " << section.dump();
        } catch (const ProfileError& error) {
            const std::string expected = "device profile \"profile.json\": " + message;
            // Compares just the beginning of the message, as long as the expected text. substr
            // copes with a shorter message by returning all of it.
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
        }
    }
}

class AttributionPlugin : public ::testing::Test {
protected:
    explicit AttributionPlugin() { scoped_.emplace(plugin_); }

    static AndroidJavaClass Plugin() { return AndroidJavaClass(AttributionStandIn::JavaClassName); }
    // The last argument names the object that gets the answer, so validation works here without
    // initSDK having been called.
    static void Validate(const std::string& data) {
        Plugin().CallStatic("validateAndSendInAppPurchase", "key", "sig", data, "4.99", "EUR", "{}",
                            "Receiver");
    }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    // The object's name must match the "Receiver" passed to initSDK and to the validations, since
    // answers are addressed by it.
    AnswerRecorder& receiver_ = Tessel::GameObject::Create("Receiver").AddComponent<AnswerRecorder>();
    std::shared_ptr<AttributionStandIn> plugin_ =
        MakeAttributionStandIn({.conversionData = json{{"af_status", "Non-organic"}, {"media_source", "ads"}},
                                .conversionDelaySeconds = 1});
    // Optional so that registering can wait for the constructor body, when plugin_ exists. As the
    // last member it is destroyed first, ending the registration before the plug-in and the engine
    // go.
    std::optional<ScopedJavaClass> scoped_;
};

TEST_F(AttributionPlugin, AnswersTheConversionDataOnceAfterItsDelayToTheReceiverOfInit) {
    Plugin().CallStatic("initSDK", "dev", "app", "Receiver");
    Plugin().CallStatic("startSDK");
    // The second start is written to the journal but must not bring a second answer.
    Plugin().CallStatic("startSDK");
    engine_.StepSeconds(0.9, 0.05);
    EXPECT_TRUE(receiver_.received.empty());
    // The first stretch ended at 0.9 seconds; this one passes the delay of 1. The two seconds
    // after it would reveal a repeated answer.
    engine_.StepSeconds(0.2, 0.05);
    EXPECT_EQ(receiver_.received,
              Lines{R"(onConversionDataSuccess {"af_status":"Non-organic","media_source":"ads"})"});
    engine_.StepSeconds(2, 0.05);
    EXPECT_EQ(receiver_.received.size(), 1u);
    EXPECT_EQ(plugin_->Journal(),
              (Lines{"init dev app", "start", "start",
                     R"(conversion data {"af_status":"Non-organic","media_source":"ads"})"}));
    // The fixture sets no installation id, so this is the default one.
    EXPECT_EQ(Plugin().CallStatic<std::string>("getInstallationId"), "desktop-attribution-id");
}

TEST_F(AttributionPlugin, AConversionErrorFailsAndNoDataNeverAnswers) {
    // Replaces the fixture's settings before startSDK, so the start below already works with the
    // error and the zero delay.
    plugin_->SetSettings(
        {.conversionData = std::nullopt, .conversionError = "offline", .conversionDelaySeconds = 0});
    Plugin().CallStatic("initSDK", "dev", "app", "Receiver");
    Plugin().CallStatic("startSDK");
    // Even with no delay the answer does not arrive inside startSDK; it takes a later frame.
    EXPECT_TRUE(receiver_.received.empty());
    engine_.StepFrames(2, 0.05);
    EXPECT_EQ(receiver_.received, Lines{"onConversionDataFail offline"});

    auto silent = MakeAttributionStandIn({.conversionData = std::nullopt});
    // Registered over the fixture's plug-in under the same name, so the calls below go to the
    // silent one.
    ScopedJavaClass scoped(silent);
    Plugin().CallStatic("initSDK", "dev", "app", "Receiver");
    Plugin().CallStatic("startSDK");
    engine_.StepSeconds(30, 0.5);
    // The one line is still the failure from the first half. The journal of the silent plug-in
    // notes that no answer is coming.
    EXPECT_EQ(receiver_.received.size(), 1u);
    EXPECT_EQ(silent->Journal().back(), "no conversion answer");
}

TEST_F(AttributionPlugin, RefusesTheFirstValidationsAsSetUnlessAnAnswerIsScripted) {
    // One refusal is set, so "a" is refused and "b" accepted. The answer scripted before "c" then
    // refuses it, although the set refusals are used up.
    plugin_->SetSettings({.validationDelaySeconds = 0.5, .validationFailures = 1});
    Validate("a");
    Validate("b");
    plugin_->ScriptValidation(false);
    Validate("c");
    EXPECT_TRUE(receiver_.received.empty());
    // All three were asked at the same moment with a delay of 0.5, so 0.6 seconds bring all the
    // answers, in the order asked.
    engine_.StepSeconds(0.6, 0.05);
    ASSERT_EQ(receiver_.received.size(), 3u);
    // Cuts the line at its first space to compare the method alone, leaving the wording of the
    // error free.
    EXPECT_EQ(receiver_.received[0].substr(0, receiver_.received[0].find(' ')),
              "didFinishValidateReceiptWithError");
    EXPECT_EQ(receiver_.received[1], R"(didFinishValidateReceipt {"status":"valid"})");
    EXPECT_EQ(receiver_.received[2].substr(0, receiver_.received[2].find(' ')),
              "didFinishValidateReceiptWithError");
    // Too few arguments throw at the call itself instead of being answered later.
    EXPECT_THROW(Plugin().CallStatic("validateAndSendInAppPurchase", "key", "sig", "data"), JavaException);
}

TEST_F(AttributionPlugin, TheAdRevenueModuleRecordsMediationImpressionsOnceStarted) {
    auto mediation = std::make_shared<MediationPluginStandIn>(MediationPluginSettings{
        .unitDefaults = {.loadDelaySeconds = 0, .closeAfterSeconds = 0.1, .revenue = 0.004},
        .initializeDelaySeconds = 0});
    ScopedJavaClass scopedMediation(mediation);
    // Joins the two plug-ins: each impression of the mediation one is passed to the attribution
    // one. The lambda holds this, and the mediation plug-in is local to the test, so the fixture
    // outlives it.
    mediation->SetImpressionObserver([this](const json& record) { plugin_->RecordImpression(record); });
    // Runs one ad from request to close: three frames for the load, then half a second, which is
    // well past its closing time of 0.1.
    const auto showInterstitial = [&] {
        AndroidJavaClass ads(MediationPluginStandIn::JavaClassName);
        ads.CallStatic("requestInterstitial", "inter", "", "");
        engine_.StepFrames(3, 0.05);
        ads.CallStatic("showInterstitial", "inter");
        engine_.StepSeconds(0.5, 0.05);
    };
    showInterstitial();
    EXPECT_TRUE(plugin_->AdRevenue().empty());  // not started yet

    Plugin().CallStatic("startAdRevenue", "MoPub");
    showInterstitial();
    // Two ads have been shown but only the second is recorded; the impression from before the
    // start is not made up for.
    ASSERT_EQ(plugin_->AdRevenue().size(), 1u);
    const auto& revenue = plugin_->AdRevenue()[0];
    EXPECT_EQ(revenue.mediationNetwork, "MoPub");
    EXPECT_EQ(revenue.adUnit, "inter");
    EXPECT_EQ(revenue.network, "Simulated");
    EXPECT_EQ(revenue.revenue, 0.004);
    EXPECT_EQ(revenue.currency, "USD");
    // The journal has no init or start line, as the module runs without either call, and no entry
    // for the first impression.
    EXPECT_EQ(plugin_->Journal(), (Lines{"ad revenue module MoPub", "ad revenue inter 0.004 USD"}));
}

}  // namespace
}  // namespace Platform
