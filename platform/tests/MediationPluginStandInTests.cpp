// The mediation plug-in stand-in answers on later frames, fills a set share of its requests, plays
// each show to its outcome and keeps a journal of what happened.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "platform/MediationPluginStandIn.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

// Every message of the plug-in, as "Method text".
class MessageRecorder : public Tessel::Component {
public:
    std::vector<std::string> received;
    void Awake() override {
        // The names are string literals, so the pointer each handler captures stays valid for as
        // long as the handler exists.
        for (const char* method :
             {"SdkInitialized", "ImpressionTracked", "RewardedShown", "RewardedReceivedReward",
              "RewardedClosed", "RewardedExpired", "RewardedLoaded", "RewardedFailedToLoad",
              "RewardedFailedToPlay", "InterstitialLoaded", "InterstitialDismissed", "InterstitialShown",
              "InterstitialClicked", "InterstitialFailed", "InterstitialExpired", "BannerLoaded",
              "BannerFailed", "BannerClicked"})
            HandleMessage(method, [this, method](const std::string& text) {
                received.push_back(std::string(method) + " " + text);
            });
    }
    // The messages' methods only.
    std::vector<std::string> Methods() const {
        std::vector<std::string> methods;
        // Cuts at the first space, which the recorder itself put after the method name:
        // "RewardedLoaded ["half"]" becomes "RewardedLoaded".
        for (const auto& entry : received) methods.push_back(entry.substr(0, entry.find(' ')));
        return methods;
    }
};

using Methods = std::vector<std::string>;

// Runs an engine with the plug-in registered and a recorder in place. The order of the members
// matters: the engine needs the folder, and the receiver's object is created with the engine
// already there. Destruction goes the other way, so the registration ends first and the engine
// outlives the plug-in pointer.
class MediationPlugin : public ::testing::Test {
protected:
    MediationPlugin() { scoped_.emplace(plugin_); }

    static AndroidJavaClass Plugin() { return AndroidJavaClass(MediationPluginStandIn::JavaClassName); }
    // The tests vary just the unit; the other five arguments stay fixed.
    static void RequestRewarded(const std::string& unit) {
        Plugin().CallStatic("requestRewardedVideo", unit, "", "", 99999.0, 99999.0, "");
    }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{Tessel::Testing::OptionsIn(folder_)};
    // The plug-in is never handed this object, so its messages have to find it by this name.
    MessageRecorder& receiver_ = Tessel::GameObject::Create("MoPubManager").AddComponent<MessageRecorder>();
    std::shared_ptr<MediationPluginStandIn> plugin_ = std::make_shared<MediationPluginStandIn>();
    std::optional<ScopedJavaClass> scoped_;
};

TEST_F(MediationPlugin, AHeadlessRunIsJournaledInOrderAndEveryAnswerComesOnALaterFrame) {
    auto plugin = Plugin();
    plugin.CallStatic("initializeSdk", "rewarded-unit", std::int32_t{70}, "[]");
    // Initialization is not finished inside the call; it takes the frames stepped below.
    EXPECT_FALSE(plugin.CallStatic<bool>("isSdkInitialized"));
    engine_.StepSeconds(0.2, 0.05);
    EXPECT_TRUE(plugin.CallStatic<bool>("isSdkInitialized"));

    plugin.CallStatic("requestInterstitial", "inter", "", "");
    EXPECT_FALSE(plugin.CallStatic<bool>("isInterstitialReady", "inter"));
    engine_.StepSeconds(0.6, 0.05);
    ASSERT_TRUE(plugin.CallStatic<bool>("isInterstitialReady", "inter"));

    plugin.CallStatic("showInterstitial", "inter");
    // The ad is ready, yet showing it sends no message before the next frame. Code that calls show
    // can therefore finish its own work before any answer arrives.
    EXPECT_EQ(receiver_.Methods(),
              (Methods{"SdkInitialized", "InterstitialLoaded"}));  // nothing inside the call
    engine_.StepSeconds(2.2, 0.05);

    EXPECT_EQ(receiver_.Methods(), (Methods{"SdkInitialized", "InterstitialLoaded", "InterstitialShown",
                                            "ImpressionTracked", "InterstitialDismissed"}));
    // The journal mixes the calls made by the game with their results, so it has eight entries
    // where the receiver got five messages. "load inter" and "show inter", for instance, have no
    // message of their own.
    EXPECT_EQ(plugin_->Journal(),
              (Methods{"initialize rewarded-unit", "initialized", "load inter", "fill inter", "show inter",
                       "shown inter", "impression inter 0.002", "close inter"}));
    // Index 3 is ImpressionTracked, after SdkInitialized, InterstitialLoaded and
    // InterstitialShown.
    EXPECT_NE(receiver_.received[3].find(R"("publisher_revenue":0.002)"), std::string::npos)
        << receiver_.received[3];
    EXPECT_FALSE(plugin.CallStatic<bool>("isInterstitialReady", "inter"));  // a shown ad is used up
}

TEST_F(MediationPlugin, EveryImpressionRecordCarriesItsOwnIdentifier) {
    std::vector<nlohmann::json> records;
    // The observer refers to the local list, so no frame may be stepped after the test body ends.
    plugin_->SetImpressionObserver([&](const nlohmann::json& record) { records.push_back(record); });
    auto plugin = Plugin();
    plugin.CallStatic("initializeSdk", "rewarded-unit", std::int32_t{70}, "[]");
    engine_.StepSeconds(0.2, 0.05);
    // A pass steps 0.6 s for the load and 0.1 s for the show, so the impressions lie about 0.7 s
    // apart. An identifier made from the unit and the whole second could repeat here.
    for (int show = 0; show < 2; ++show) {  // two impressions of one unit within a second
        plugin.CallStatic("requestInterstitial", "inter", "", "");
        engine_.StepSeconds(0.6, 0.05);
        plugin.CallStatic("showInterstitial", "inter");
        engine_.StepSeconds(0.1, 0.05);
    }
    // Stops the test on a wrong count, because the lines below index both records.
    ASSERT_EQ(records.size(), 2u);
    // A record without an identifier yields the empty default, whose length 0 fails the check with
    // the record printed.
    for (const auto& record : records) EXPECT_EQ(record.value("id", std::string()).size(), 32u) << record;
    EXPECT_NE(records[0]["id"], records[1]["id"]);
    EXPECT_NE(receiver_.received[3].find(records[0]["id"].get<std::string>()), std::string::npos)
        << "the record the adapter receives carries the same identifier";
}

// The exact sequence fail, load, fail, load is expected, so the share must be spread evenly over
// the requests; a random draw could not promise it. Nothing is shown in between, so the third
// request is judged afresh although the second one loaded an ad.
TEST_F(MediationPlugin, FillsTheConfiguredShareOfRequestsAndNamesTheFailure) {
    plugin_->SetUnit("half", {.fillRate = 0.5, .failureCode = "NETWORK_NO_FILL", .loadDelaySeconds = 0});
    for (int i = 0; i < 4; ++i) {
        RequestRewarded("half");
        // Even with no load delay the answer needs a later frame, hence the steps before the next
        // request.
        engine_.StepFrames(2, 0.01);
    }
    EXPECT_EQ(receiver_.received,
              (Methods{R"(RewardedFailedToLoad ["half","NETWORK_NO_FILL"])", R"(RewardedLoaded ["half"])",
                       R"(RewardedFailedToLoad ["half","NETWORK_NO_FILL"])", R"(RewardedLoaded ["half"])"}));
}

TEST_F(MediationPlugin, ALoadedAdExpiresAfterItsTime) {
    plugin_->SetUnit("short", {.loadDelaySeconds = 0, .expirySeconds = 1.0});
    RequestRewarded("short");
    engine_.StepFrames(2, 0.01);
    EXPECT_TRUE(Plugin().CallStatic<bool>("hasRewardedVideo", "short"));
    // 1.1 s in steps of 0.05 s passes the expiry time of 1.0 s with a little to spare.
    engine_.StepSeconds(1.1, 0.05);
    EXPECT_FALSE(Plugin().CallStatic<bool>("hasRewardedVideo", "short"));
    EXPECT_EQ(receiver_.Methods(), (Methods{"RewardedLoaded", "RewardedExpired"}));
}

struct OutcomeCase {
    const char* name;
    AdShowOutcome outcome;
    Methods messages;  // after the load
    // Lets the test library print the case by its name instead of dumping its bytes.
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
};

// Adds just the parameter interface, since MediationPlugin already derives from Test;
// TestWithParam would bring in a second Test base.
class MediationPluginOutcome : public MediationPlugin, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(MediationPluginOutcome, ARewardedShowEndsAsItsOutcomeSays) {
    plugin_->SetUnit("video", {.loadDelaySeconds = 0, .outcome = GetParam().outcome, .closeAfterSeconds = 1});
    RequestRewarded("video");
    engine_.StepFrames(2, 0.01);
    Plugin().CallStatic("showRewardedVideo", "video", "");
    // The show closes after 1 s, so 2 s leave room for a reward that comes after the close.
    engine_.StepSeconds(2, 0.05);
    Methods expected{"RewardedLoaded"};
    expected.insert(expected.end(), GetParam().messages.begin(), GetParam().messages.end());
    EXPECT_EQ(receiver_.Methods(), expected);
}

// The two reward cases differ only in whether the reward comes before or after the close, and a
// failed show reports neither an impression nor a close. The lambda turns the case names into test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MediationPluginOutcome,
    ::testing::Values(
        OutcomeCase{
            "Dismissed", AdShowOutcome::Dismissed, {"RewardedShown", "ImpressionTracked", "RewardedClosed"}},
        OutcomeCase{"RewardBeforeClose",
                    AdShowOutcome::RewardBeforeClose,
                    {"RewardedShown", "ImpressionTracked", "RewardedReceivedReward", "RewardedClosed"}},
        OutcomeCase{"RewardAfterClose",
                    AdShowOutcome::RewardAfterClose,
                    {"RewardedShown", "ImpressionTracked", "RewardedClosed", "RewardedReceivedReward"}},
        OutcomeCase{"FailedToPlay", AdShowOutcome::FailedToPlay, {"RewardedFailedToPlay"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediationPlugin, ShowingWithNothingLoadedFailsAfterTheCall) {
    Plugin().CallStatic("showInterstitial", "empty");
    // Even this failure, known at once, is not reported inside the call.
    EXPECT_TRUE(receiver_.received.empty());
    engine_.Step(0.01);
    EXPECT_EQ(receiver_.received, (Methods{R"(InterstitialFailed ["empty","NOT_READY"])"}));
}

TEST_F(MediationPlugin, ReadsItsDefaultsFromTheDeviceProfileAndNamesABadField) {
    DeviceProfile profile;
    // A null revenue is read as no revenue at all, which differs from a revenue of 0.
    profile.plugins = {{"mediation", {{"fillRate", 0.25}, {"closeAfterSeconds", 3}, {"revenue", nullptr}}}};
    const auto settings = MediationPluginSettings::FromProfile(profile);
    EXPECT_EQ(settings.unitDefaults.fillRate, 0.25);
    EXPECT_EQ(settings.unitDefaults.closeAfterSeconds, 3);
    EXPECT_FALSE(settings.unitDefaults.revenue);

    profile.plugins = {{"mediation", {{"loadDelaySeconds", "soon"}}}};
    try {
        MediationPluginSettings::FromProfile(profile);
        ADD_FAILURE() << "a text delay was accepted";
    } catch (const ProfileError& error) {
        // This profile was built in memory, so the check looks for the path of the field and not
        // for a file name.
        EXPECT_NE(std::string(error.what()).find("plugins.mediation.loadDelaySeconds"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace Platform
