/*
 * Plays a Java singleton that is initialised, told to fetch and then asked for its values. The
 * class object hands out one instance, whose answers are scheduled and arrive as engine messages.
 * A fetch reads the values file when its answer is due and stores the pairs in a state shared with
 * the pending answer; getRemoteConfigs then wraps those pairs as Java objects. Callers should
 * therefore wait for the success message before they ask for the list.
 */
#include "platform/RemoteConfigStandIn.h"

#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/Messages.h"
#include "engine/Task.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

constexpr std::string_view kClassName = "com.vantorq.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig";
constexpr std::string_view kReceiver = "FirebaseRemoteConfig";

// Holds its own copies of one pair, so a list already handed out does not change when a later
// fetch replaces the stored values.
class RemoteConfigElement : public JavaObjectImpl {
public:
    RemoteConfigElement(std::string key, std::string value)
        : JavaObjectImpl("com.vantorq.sdk.firebaseremoteconfig.RemoteConfigValue"),
          key_(std::move(key)),
          value_(std::move(value)) {}

    JavaValue Get(std::string_view field) override {
        if (field == "key") return key_;
        if (field == "value") return value_;
        return JavaObjectImpl::Get(field);
    }

private:
    std::string key_;
    std::string value_;
};

// What a pending answer needs; shared with it so that it stays valid if the class goes away first.
struct RemoteConfigState {
    RemoteConfigStandInSettings settings;
    // Guards only the fetched pairs. The settings are written once, in the constructor of
    // NativeRemoteConfig, before any answer can share this state.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> fetched;

    // The values are read when the answer is due, so edits to the file show on the next fetch.
    void Deliver() {
        std::string text;
        // The ordered type keeps the members in the order of the file, where plain json would sort
        // them by key.
        nlohmann::ordered_json values;
        try {
            text = Tessel::ReadTextFile(settings.valuesFile);
            values = Tessel::ParseJson<nlohmann::ordered_json>(text, settings.valuesFile.string());
            // Thrown into the handler just below, so that valid JSON of another type, such as a
            // list, ends in the same warning and failure message as text that does not parse.
            if (!values.is_object())
                throw Tessel::JsonError(settings.valuesFile.string() + ": is not a JSON object");
        } catch (const Tessel::JsonError& error) {
            Tessel::Debug::LogWarning(std::string("NativeFirebaseRemoteConfig: remote values file ") +
                                      error.what());
            Tessel::SendMessage(std::string(kReceiver), "OnFetchFailed", "");
            return;
        }
        // The raw text is sent only after it has parsed as an object. This path leaves the stored
        // pairs alone, so getRemoteConfigs does not show these values.
        if (settings.deliverAsJson) {
            Tessel::SendMessage(std::string(kReceiver), "ConfigJsonReceiver", text);
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Reached only after a good read: a failed fetch returns earlier and keeps the pairs
            // of the last successful one.
            fetched.clear();
            // A string is taken without quotes, which dump would add: {"a": "x", "n": 5, "b":
            // true} gives the texts x, 5 and true.
            for (const auto& [key, value] : values.items())
                fetched.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
        }
        // Sent after the lock is released, because a receiver that reacts with getRemoteConfigs
        // takes the same mutex.
        Tessel::SendMessage(std::string(kReceiver), "OnFetchSucceeded", "");
    }
};

class NativeRemoteConfig : public JavaObjectImpl {
public:
    explicit NativeRemoteConfig(RemoteConfigStandInSettings settings)
        : JavaObjectImpl(std::string(kClassName)), state_(std::make_shared<RemoteConfigState>()) {
        state_->settings = std::move(settings);
    }

    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        const auto& settings = state_->settings;
        if (method == "initialize") {
            // Read only to check that an int was passed; the value is not used.
            ArgumentAs<std::int32_t>(args, 0, ClassName(), method);
            // Set at once while the answer waits for its delay, so a fetch made right after
            // initialize is accepted before OnInitializeSucceeded arrives.
            initialized_ = !settings.failInitialize;
            Answer(initialized_ ? "OnInitializeSucceeded" : "OnInitializeFailed");
            return {};
        }
        if (method == "fetch") {
            if (!initialized_)
                Tessel::Debug::LogWarning("NativeFirebaseRemoteConfig: fetch before a successful initialize");
            // Both causes answer without touching the values file, and stored pairs stay as they
            // are.
            if (!initialized_ || settings.failFetch)
                Answer("OnFetchFailed");
            else
                Later([state = state_] { state->Deliver(); });
            return {};
        }
        if (method == "getRemoteConfigs") {
            std::lock_guard lock(state_->mutex);
            std::vector<JavaValue> items;
            for (const auto& [key, value] : state_->fetched)
                items.emplace_back(AndroidJavaObject(std::make_shared<RemoteConfigElement>(key, value)));
            return AndroidJavaObject(std::make_shared<JavaList>(std::move(items)));
        }
        return JavaObjectImpl::Call(method, args);
    }

private:
    void Answer(std::string message) {
        Later([message = std::move(message)] { Tessel::SendMessage(std::string(kReceiver), message, ""); });
    }
    // After the profile's delay of real time on the running engine; at once without one.
    void Later(std::function<void()> answer) {
        // Without an engine the answer runs inside the Java call, before it returns. Call must not
        // hold the mutex here, since Deliver locks it.
        if (!Tessel::Engine::Current()) {
            answer();
            return;
        }
        Tessel::Task<>::Later(state_->settings.answerDelaySeconds, Tessel::Clock::Realtime)
            .Then([answer = std::move(answer)](const Tessel::Task<>&) { answer(); });
    }

    std::shared_ptr<RemoteConfigState> state_;
    bool initialized_ = false;
};

class NativeRemoteConfigClass : public JavaClassImpl {
public:
    explicit NativeRemoteConfigClass(RemoteConfigStandInSettings settings)
        : JavaClassImpl(std::string(kClassName)),
          instance_(std::make_shared<NativeRemoteConfig>(std::move(settings))) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        // Each call wraps the same instance, so all callers share its initialised flag and fetched
        // values.
        if (method == "getInstance") return AndroidJavaObject(instance_);
        return JavaClassImpl::CallStatic(method, args);
    }

private:
    std::shared_ptr<NativeRemoteConfig> instance_;
};

}  // namespace

RemoteConfigStandInSettings RemoteConfigStandInSettings::FromProfile(
    const DeviceProfile& profile, const std::filesystem::path& contentFolder) {
    const PluginSettings plugin(profile, "remoteConfig");
    RemoteConfigStandInSettings settings;
    // RelativePath matters here: joined with an absolute path, the operator would drop
    // contentFolder altogether.
    settings.valuesFile = contentFolder / plugin.RelativePath("valuesFile", "remote-values.json");
    settings.answerDelaySeconds = plugin.NonNegativeNumber("answerDelaySeconds", 0);
    settings.failInitialize = plugin.Bool("failInitialize", false);
    settings.failFetch = plugin.Bool("failFetch", false);
    settings.deliverAsJson = plugin.Bool("deliverAsJson", false);
    return settings;
}

std::shared_ptr<JavaClassImpl> MakeRemoteConfigStandIn(RemoteConfigStandInSettings settings) {
    return std::make_shared<NativeRemoteConfigClass>(std::move(settings));
}

void RegisterRemoteConfigStandIn(const DeviceProfile& profile, const std::filesystem::path& contentFolder) {
    // The settings are read first, so a malformed profile throws before the class is registered.
    JavaClassRegistry::Register(
        MakeRemoteConfigStandIn(RemoteConfigStandInSettings::FromProfile(profile, contentFolder)));
}

}  // namespace Platform
