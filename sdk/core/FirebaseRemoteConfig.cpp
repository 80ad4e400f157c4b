/*
 * Turns native messages into stored values, status flags and static events. The static entry
 * points forward to the component that Awake recorded in instance_, which holds the Java object
 * and the value map. Values arrive either as a Java list, copied when a fetch succeeds, or as one
 * JSON text, and both routes replace the whole map and end in ReportFetchSuccess. Failures,
 * including Java exceptions, end in ReportFetchFailure. Initialisation and fetching are separate
 * requests: nothing here asks for a fetch once initialisation has succeeded.
 */
#include "sdk/core/FirebaseRemoteConfig.h"

#include <nlohmann/json.hpp>

#include "engine/JsonText.h"

#include "engine/DebugLog.h"
#include "sdk/core/AndroidUtils.h"

namespace ZK {

namespace {

void LogError(const std::string& message) {
    Tessel::Debug::LogError("FirebaseRemoteConfig: " + message);
}

// Strings as they are, null as the empty text (no value), booleans and numbers in the text form
// the local configuration gives them; arrays and objects as their JSON text.
std::string TextOf(const nlohmann::json& value) {
    // The JSON library keeps signed and unsigned integers apart: a parsed 5 is number_unsigned and
    // -5 is number_integer. Both cases are needed, and the unsigned one keeps values above the
    // signed 64-bit range intact.
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::null:
            return {};
        case nlohmann::json::value_t::boolean:
            return BooleanText(value.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return IntegerText(value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned:
            return IntegerText(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float:
            return RealText(value.get<double>());
        default:
            return value.dump();
    }
}

}  // namespace

void FirebaseRemoteConfig::Awake() {
    instance_ = this;
    // Both success messages raise the same event, and nothing merges them: if the native side
    // sends both, subscribers are called twice.
    HandleMessage("OnInitializeSucceeded",
                  [](const std::string&) { FirebaseRemoteConfigInitializedSuccessfulEvent(); });
    HandleMessage("ConfigInitialized",
                  [](const std::string&) { FirebaseRemoteConfigInitializedSuccessfulEvent(); });
    // A failed initialisation is reported as a failed fetch, so code waiting for the first attempt
    // needs to watch only one failure event.
    for (const char* failure : {"OnInitializeFailed", "ConfigLoadFailed", "OnFetchFailed"})
        HandleMessage(failure, [this](const std::string&) { ReportFetchFailure(); });
    HandleMessage("OnFetchSucceeded", [this](const std::string&) { GetRemoteConfigData(false); });
    HandleMessage("OnForceFetchSucceeded", [this](const std::string&) { GetRemoteConfigData(true); });
    HandleMessage("ConfigJsonReceiver", [this](const std::string& json) { ReceiveConfigJson(json); });

    // The handlers are registered before this return. From here on remoteConfigJava_ stays null if
    // Google services are absent or getInstance throws, and the later native calls test for that.
    if (AndroidUtils::IsHmsOnly()) return;
    try {
        remoteConfigJava_ =
            Platform::AndroidJavaClass(NativeClass).CallStatic<Platform::AndroidJavaObject>("getInstance");
    } catch (const Platform::JavaException& error) {
        LogError(std::string("getInstance failed: ") + error.what());
    }
}

void FirebaseRemoteConfig::ResetStaticState() {
    instance_ = nullptr;
    // The flags and events are static and outlive the component, so a new run would otherwise
    // start with the old outcome and old subscribers.
    firebaseConfigInitialized_ = firebaseConfigReady_ = firebaseConfigFetched_ = false;
    for (auto* event :
         {&FirebaseRemoteConfigInitializedSuccessfulEvent, &FirebaseRemoteConfigInitializedFailEvent,
          &FirebaseRemoteConfigFetchedSuccessfulEvent, &FirebaseRemoteConfigForceFetchedSuccessfulEvent,
          &FirebaseRemoteConfigFetchedFailEvent})
        event->Clear();
}

void FirebaseRemoteConfig::Initialize() {
    // Set before any check, so it records the request and not its outcome.
    firebaseConfigInitialized_ = true;
    if (AndroidUtils::IsHmsOnly()) {
        // No fetch will ever end: whoever waits for the first attempt is released now.
        Tessel::Debug::Log(
            "FirebaseRemoteConfig: no Google services, remote configuration skipped; "
            "counted as a failed fetch");
        ReportFetchFailure();
        return;
    }
    if (auto* config = instance_.Get()) config->InitializeNative(MinimumFetchIntervalSeconds);
}

// Leaves FirebaseConfigInitialized untouched. Where only HMS is present it ends silently, because
// InitializeNative returns before reporting anything.
void FirebaseRemoteConfig::TestMode() {
    if (auto* config = instance_.Get()) config->InitializeNative(0);
}

void FirebaseRemoteConfig::FetchFirebaseRemoteConfig() {
    if (auto* config = instance_.Get()) config->FetchRemoteConfig();
}

// A native call that throws ends the attempt like a failure the native side reported, so that
// whoever waits for the attempt to end is released.
void FirebaseRemoteConfig::InitializeNative(int minimumFetchIntervalSeconds) {
    if (AndroidUtils::IsHmsOnly()) return;
    try {
        // Thrown here so that a missing Java object takes the same path as a failing call: one log
        // line and one failed fetch.
        if (remoteConfigJava_.IsNull()) throw Platform::JavaException("no native remote configuration");
        remoteConfigJava_.Call("initialize", minimumFetchIntervalSeconds);
    } catch (const Platform::JavaException& error) {
        LogError(std::string("initialize failed: ") + error.what());
        ReportFetchFailure();
    }
}

void FirebaseRemoteConfig::FetchRemoteConfig() {
    if (AndroidUtils::IsHmsOnly()) return;
    try {
        if (remoteConfigJava_.IsNull()) throw Platform::JavaException("no native remote configuration");
        remoteConfigJava_.Call("fetch");
    } catch (const Platform::JavaException& error) {
        LogError(std::string("fetch failed: ") + error.what());
        ReportFetchFailure();
    }
}

std::string FirebaseRemoteConfig::GetValueForKey(std::string_view key) {
    const FirebaseRemoteConfig* config = instance_.Get();
    if (!config) return {};
    const auto found = config->remoteConfigs_.find(key);
    // An absent key and a key stored with empty text give the same answer, so a caller cannot tell
    // them apart.
    return found == config->remoteConfigs_.end() ? std::string() : found->second;
}

// The values are collected apart and replace the earlier ones only when the whole list was read, so
// a broken list (a repeated key, a failing native call) keeps the values of the last success.
void FirebaseRemoteConfig::GetRemoteConfigData(bool forced) {
    Configuration values;
    try {
        if (remoteConfigJava_.IsNull()) throw Platform::JavaException("no native remote configuration");
        auto list = remoteConfigJava_.Call<Platform::AndroidJavaObject>("getRemoteConfigs");
        if (list.IsNull()) throw Platform::JavaException("getRemoteConfigs returned null");
        const int count = list.Call<int>("size");
        for (int i = 0; i < count; ++i) {
            auto element = list.Call<Platform::AndroidJavaObject>("get", i);
            if (element.IsNull()) throw Platform::JavaException("element " + std::to_string(i) + " is null");
            auto key = element.Get<std::string>("key");
            // emplace refuses a key already present. For the list a=1, b=2, a=3 it fails at i = 2,
            // and the function returns with remoteConfigs_ still untouched.
            if (!values.emplace(key, element.Get<std::string>("value")).second) {
                LogError("the fetched values repeat the key '" + key +
                         "'; the fetch counts as failed and the earlier values stay");
                ReportFetchFailure();
                return;
            }
            element.Dispose();
        }
        list.Dispose();
    } catch (const Platform::JavaException& error) {
        LogError(std::string("reading the fetched values failed: ") + error.what());
        ReportFetchFailure();
        return;
    }
    // Replaced before the report, so subscribers to the success event already read the new values
    // through GetValueForKey.
    remoteConfigs_ = std::move(values);
    ReportFetchSuccess(forced);
}

void FirebaseRemoteConfig::ReceiveConfigJson(const std::string& json) {
    // An empty text skips parsing and still counts as a success: the earlier values stay and the
    // fetched event is raised.
    if (!json.empty()) {
        // Starts as JSON null, so a text that fails to parse is caught by the same is_object check
        // as valid JSON of another kind, such as [1,2]. Only the parse failure adds a reason to
        // the log.
        nlohmann::json parsed;
        std::string problem;
        try {
            parsed = Tessel::ParseJson(json, "the received text");
        } catch (const Tessel::JsonError& error) {
            problem = std::string(" (") + error.what() + ")";
        }
        if (!parsed.is_object()) {
            LogError("ConfigJsonReceiver needs a JSON object, got: " + json.substr(0, 200) + problem);
            ReportFetchFailure();
            return;
        }
        Configuration values;
        // For {"a":null,"b":7} this stores a as empty text and b as the text of 7. Keys missing
        // from the object are gone afterwards, since the map is replaced and not merged.
        for (const auto& [key, value] : parsed.items()) values[key] = TextOf(value);
        remoteConfigs_ = std::move(values);
    }
    ReportFetchSuccess(false);
}

void FirebaseRemoteConfig::ReportFetchSuccess(bool forced) {
    // Both flags are set before the event, so a subscriber that checks them sees the attempt as
    // finished.
    firebaseConfigReady_ = true;
    firebaseConfigFetched_ = true;
    (forced ? FirebaseRemoteConfigForceFetchedSuccessfulEvent : FirebaseRemoteConfigFetchedSuccessfulEvent)();
}

// Static because Initialize reports a failure even when no component exists. FirebaseConfigReady
// is left alone: after an earlier success it stays true, matching the values that are still kept.
void FirebaseRemoteConfig::ReportFetchFailure() {
    firebaseConfigFetched_ = true;
    FirebaseRemoteConfigFetchedFailEvent();
}

}  // namespace ZK
