// The desktop stand-ins of the publisher's remote configuration, analytics, crash reporting and
// device utility: their answers, their timing, their call logs and their profile settings.

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "platform/AnalyticsStandIn.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/DeviceUtilsStandIn.h"
#include "platform/RemoteConfigStandIn.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

// Keeps every message its object receives for the given methods, as "Method(text)".
class MessageRecorder : public Tessel::Component {
public:
    // The names come in through the constructor because Awake needs them to register its handlers.
    explicit MessageRecorder(std::vector<std::string> methods) : methods_(std::move(methods)) {}
    void Awake() override {
        for (const auto& method : methods_)
            HandleMessage(method, [this, method](const std::string& text) {
                received.push_back(method + "(" + text + ")");
            });
    }
    std::vector<std::string> received;

private:
    std::vector<std::string> methods_;
};

// Builds a profile in memory with fixed valid basics, so that a test states just the plug-in
// settings it is about.
DeviceProfile ProfileWith(nlohmann::json plugins) {
    DeviceProfile profile;
    profile.packageName = "com.test.game";
    profile.locale = "en-US";
    profile.screen = {1080, 1920, 420};
    profile.plugins = std::move(plugins);
    return profile;
}

class StandInTest : public ::testing::Test {
protected:
    StandInTest() {
        engine_.emplace(
            Tessel::EngineOptions{.persistentDataPath = folder_ / "data", .contentPath = folder_});
    }
    // scoped_ is declared last and would be destroyed before the engine. Ending the engine here,
    // ahead of the members, keeps the Java classes registered until it has shut down.
    ~StandInTest() override { engine_.reset(); }

    void Use(std::shared_ptr<JavaClassImpl> impl) { scoped_.emplace_back(std::move(impl)); }
    MessageRecorder& Receiver(const std::string& name, std::vector<std::string> methods) {
        return Tessel::GameObject::Create(name).AddComponent<MessageRecorder>(std::move(methods));
    }
    void WriteValues(const std::string& text) const { std::ofstream(folder_ / "remote-values.json") << text; }

    Tessel::DebugLogCapture log_;
    Tessel::Testing::TempFolder temp_;
    // Must follow temp_, whose path it is initialized from.
    std::filesystem::path folder_ = temp_.path();
    std::optional<Tessel::Engine> engine_;

private:
    std::vector<ScopedJavaClass> scoped_;
};

class RemoteConfigStandIn : public StandInTest {
protected:
    // The class has to be registered before getInstance is called. A test may call this again: the
    // new registration joins the earlier ones, and native_ is fetched anew so that it belongs to
    // the latest settings.
    MessageRecorder& Start(nlohmann::json settings) {
        Use(MakeRemoteConfigStandIn(
            RemoteConfigStandInSettings::FromProfile(ProfileWith({{"remoteConfig", settings}}), folder_)));
        native_ = AndroidJavaClass("com.vantorq.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig")
                      .CallStatic<AndroidJavaObject>("getInstance");
        return Receiver("FirebaseRemoteConfig", {"OnInitializeSucceeded", "OnInitializeFailed",
                                                 "OnFetchSucceeded", "OnFetchFailed", "ConfigJsonReceiver"});
    }
    // Walks the returned Java list with size and get, and reads the two fields of each element.
    // The values come as text whatever their type in the file.
    std::vector<std::pair<std::string, std::string>> NativeValues() const {
        std::vector<std::pair<std::string, std::string>> values;
        const auto list = native_.Call<AndroidJavaObject>("getRemoteConfigs");
        for (int i = 0, n = list.Call<int>("size"); i < n; ++i) {
            const auto element = list.Call<AndroidJavaObject>("get", i);
            values.emplace_back(element.Get<std::string>("key"), element.Get<std::string>("value"));
        }
        return values;
    }
    AndroidJavaObject native_;
};

TEST_F(RemoteConfigStandIn, AnswersAfterTheProfileDelayWithTheValuesOfTheFile) {
    WriteValues(R"({"ads_mediation":"MP","QuayInterstitialInterval":3,"flag":true})");
    auto& receiver = Start({{"answerDelaySeconds", 0.5}});
    native_.Call("initialize", 3600);
    // The delay is 0.5 s: nothing has come at 0.4 s and the answer is there by 0.6 s. The fetch
    // waits for its own delay, counted from its call, so 0.7 s more is enough.
    engine_->StepSeconds(0.4);
    EXPECT_TRUE(receiver.received.empty());
    engine_->StepSeconds(0.2);
    EXPECT_EQ(receiver.received, std::vector<std::string>{"OnInitializeSucceeded()"});

    native_.Call("fetch");
    engine_->StepSeconds(0.7);
    EXPECT_EQ(receiver.received.back(), "OnFetchSucceeded()");
    // Numbers and booleans turn into text, 3 into "3" and true into "true". The order is that of
    // the file; sorted by key, QuayInterstitialInterval would come first, because capitals sort
    // before small letters.
    EXPECT_EQ(NativeValues(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"ads_mediation", "MP"}, {"QuayInterstitialInterval", "3"}, {"flag", "true"}}));
}

TEST_F(RemoteConfigStandIn, ProfileCanFailOrDeliverJson) {
    const std::string values = R"({"ads_mediation":"MP"})";
    WriteValues(values);
    struct Case {
        nlohmann::json settings;
        std::vector<std::string> expected;
    };
    // A failed initialization makes the later fetch fail too, without failFetch being set. With
    // deliverAsJson the text of the file arrives in place of OnFetchSucceeded. An absent values
    // file does not disturb the initialization and shows up at the fetch.
    const std::vector<Case> cases{
        {{{"failInitialize", true}}, {"OnInitializeFailed()", "OnFetchFailed()"}},
        {{{"failFetch", true}}, {"OnInitializeSucceeded()", "OnFetchFailed()"}},
        {{{"deliverAsJson", true}}, {"OnInitializeSucceeded()", "ConfigJsonReceiver(" + values + ")"}},
        {{{"valuesFile", "absent.json"}}, {"OnInitializeSucceeded()", "OnFetchFailed()"}},
    };
    for (const auto& c : cases) {
        auto& receiver = Start(c.settings);
        native_.Call("initialize", 0);
        engine_->Step(1.0 / 60);
        engine_->Step(1.0 / 60);
        native_.Call("fetch");
        engine_->Step(1.0 / 60);
        engine_->Step(1.0 / 60);
        EXPECT_EQ(receiver.received, c.expected) << c.settings.dump();
        // The next case creates an object of the same name, so this one has to go first; the step
        // after it lets the destruction take effect.
        Tessel::Destroy(receiver.gameObject());
        engine_->Step(1.0 / 60);
    }
}

// The bad paths are an absolute one, one that starts by climbing out, one that enters a subfolder
// and then climbs two levels, and an empty one. They are refused while the settings are read,
// before any fetch.
TEST_F(RemoteConfigStandIn, TheValuesFileMustStayInsideTheContentFolder) {
    for (const char* path : {"/etc/passwd", "../secrets.json", "values/../../secrets.json", ""}) {
        EXPECT_THROW(RemoteConfigStandInSettings::FromProfile(
                         ProfileWith({{"remoteConfig", {{"valuesFile", path}}}}), folder_),
                     ProfileError)
            << path;
    }
    // The file does not exist, so the settings check just the path and join it to the content
    // folder.
    EXPECT_EQ(RemoteConfigStandInSettings::FromProfile(
                  ProfileWith({{"remoteConfig", {{"valuesFile", "values/remote.json"}}}}), folder_)
                  .valuesFile,
              folder_ / "values/remote.json");
}

// Content that cannot be used must end as a failed fetch plus one warning, not as an exception in
// the game's frame.
TEST_F(RemoteConfigStandIn, ValuesNestedTooDeepAreAFailedFetch) {
    Tessel::DebugLogCapture log;
    WriteValues(R"({"deep": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
    auto& receiver = Start(nlohmann::json::object());
    native_.Call("initialize", 0);
    // Called before the initialization has been answered; the two answers must still arrive in the
    // order of the calls.
    native_.Call("fetch");
    for (int frame = 0; frame < 4; ++frame) engine_->Step(1.0 / 60);
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"OnInitializeSucceeded()", "OnFetchFailed()"}));
    EXPECT_EQ(log.Count(Tessel::LogType::Warning, "nested deeper than 64 levels"), 1);
}

TEST_F(RemoteConfigStandIn, SettingOfTheWrongTypeNamesTheField) {
    try {
        RemoteConfigStandInSettings::FromProfile(
            ProfileWith({{"remoteConfig", {{"answerDelaySeconds", "soon"}}}}), folder_);
        FAIL() << "no ProfileError";
    } catch (const ProfileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"plugins.remoteConfig.answerDelaySeconds\""),
                  std::string::npos)
            << error.what();
    }
}

class AnalyticsStandIn : public StandInTest {};

TEST_F(AnalyticsStandIn, WritesEveryCallAsATypedJsonLineAndAnswersThroughFirebaseManager) {
    for (auto& impl : MakeDesktopJavaClasses(ProfileWith({}))) Use(std::move(impl));
    for (auto& impl : MakeAnalyticsStandIns(AnalyticsStandInSettings::FromProfile(
             ProfileWith({{"analytics", {{"appInstanceId", "id-7"}, {"installationAuthToken", "tok-7"}}}}),
             folder_ / "data")))
        Use(std::move(impl));
    auto& manager =
        Receiver("FirebaseManager", {"AppInstanceIdReceived", "FirebaseInstallationAuthTokenReceived"});

    AndroidJavaObject bundle("android.os.Bundle");
    bundle.Call("putString", "ad_type", "banner");
    bundle.Call("putDouble", "value", 0.25);
    AndroidJavaClass analytics("com.vantorq.sdk.firebase.core.Analytics");
    analytics.CallStatic("logEvent", "ad", bundle);
    analytics.CallStatic("getAppInstanceId");
    analytics.CallStatic("getFirebaseInstallationAuthToken");
    AndroidJavaClass("com.vantorq.sdk.firebase.FCrashlytics").CallStatic("setCustomKey", "level", 3);
    // A misspelt method name has to throw, so that a wrong call from the game is noticed.
    EXPECT_THROW(analytics.CallStatic("logEvnt", "ad"), JavaException);
    // Both identifiers were asked for above, and one frame is enough to deliver the two answers.
    engine_->Step(1.0 / 60);

    EXPECT_EQ(manager.received, (std::vector<std::string>{"AppInstanceIdReceived(id-7)",
                                                          "FirebaseInstallationAuthTokenReceived(tok-7)"}));
    std::ifstream lines(folder_ / "data" / kAnalyticsCallLog);
    std::string first;
    std::getline(lines, first);
    // Comparing parsed JSON ignores spacing and the order of the keys in an object. The bundle is
    // logged as an array, so the order of its entries does count: ad_type was put first.
    EXPECT_EQ(nlohmann::json::parse(first), nlohmann::json::parse(R"({
        "class": "com.vantorq.sdk.firebase.core.Analytics", "method": "logEvent", "args": [
          {"type": "string", "value": "ad"},
          {"type": "android.os.Bundle", "value": [
            {"key": "ad_type", "type": "string", "value": "banner"},
            {"key": "value", "type": "double", "value": 0.25}]}]})"));
    std::ifstream crash(folder_ / "data" / kCrashlyticsCallLog);
    std::string crashLine;
    std::getline(crash, crashLine);
    // Index 0 holds the key "level" and index 1 its value, which is logged as an int because the
    // call passed a C++ int.
    EXPECT_EQ(nlohmann::json::parse(crashLine)["args"][1],
              nlohmann::json::parse(R"({"type":"int","value":3})"));
}

// Needs no engine, because these answers are returned by the calls themselves and not sent as
// messages on a later frame.
TEST(DeviceUtilsStandIn, AnswersFromTheProfile) {
    ScopedJavaClass utils(MakeDeviceUtilsStandIn(DeviceUtilsStandInSettings::FromProfile(
        ProfileWith({{"deviceUtils", {{"hmsOnly", true}, {"isoCountry", "DEU"}}}}))));
    const auto instance =
        AndroidJavaClass("com.viz.ridurovarizazuzave.Utils").CallStatic<AndroidJavaObject>("instance");
    EXPECT_TRUE(instance.Call<bool>("IsHmsOnly"));
    EXPECT_EQ(instance.Call<std::string>("getISOCountry"), "DEU");
    // Without a deviceUtils section the flag falls back to false.
    EXPECT_FALSE(DeviceUtilsStandInSettings::FromProfile(ProfileWith({})).hmsOnly);
}

}  // namespace
}  // namespace Platform
