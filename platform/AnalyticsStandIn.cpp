/*
 * Stands in for two Java plug-in classes by writing their static calls to log files. A call passes
 * from CallStatic, which tests the method name against a fixed set, to CallLog, which turns the
 * arguments into typed JSON and appends one line, and then to the Answer hook. The analytics class
 * uses that hook to send the two requested values back as messages; the crash-reporting class
 * leaves it empty. The values come from the device profile, or from built-in defaults.
 */
#include "platform/AnalyticsStandIn.h"

#include <fstream>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Messages.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

namespace {

using Json = nlohmann::ordered_json;

// Declared ahead because Typed and BundleEntries call each other: a bundle inside a bundle is
// written out to its full depth.
Json Typed(const JavaValue& value);

Json BundleEntries(const JavaBundle& bundle) {
    Json entries = Json::array();
    for (const auto& [key, value] : bundle.Entries()) {
        Json entry{{"key", key}};
        // Merges type and value into the object that already holds the key; the ordered JSON type
        // keeps the key in front, as in {"key":"score","type":"int","value":7}.
        entry.update(Typed(value));
        entries.push_back(std::move(entry));
    }
    return entries;
}

Json Typed(const JavaValue& value) {
    return std::visit(
        [&](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return {{"type", "null"}};
            } else if constexpr (std::is_same_v<T, AndroidJavaObject>) {
                // From gives null for an object that is not a bundle, and that object is then
                // logged by class name alone, without its contents.
                if (const auto bundle = JavaBundle::From(v))
                    return {{"type", "android.os.Bundle"}, {"value", BundleEntries(*bundle)}};
                return {{"type", "object"}, {"class", v.ClassName()}};
            } else if constexpr (std::is_same_v<T, std::shared_ptr<AndroidJavaProxy>>) {
                return {{"type", "proxy"}, {"interface", v ? v->InterfaceName() : ""}};
            } else {
                return {{"type", std::string(JavaTypeName(value))}, {"value", v}};
            }
        },
        value);
}

// Appends one line per call to a file; the file is opened per line so it can be read at any time.
class CallLog {
public:
    explicit CallLog(std::filesystem::path file) : file_(std::move(file)) {}

    void Append(std::string_view className, std::string_view method, const JavaArgs& args) {
        Json line{{"class", className}, {"method", method}, {"args", Json::array()}};
        for (const auto& arg : args) line["args"].push_back(Typed(arg));
        // The line is built before the lock, so the mutex covers just the file work and keeps
        // lines from two threads from mixing.
        std::lock_guard lock(mutex_);
        // A folder that cannot be made is not reported here: the open below then fails, and the
        // check after the write logs it.
        std::error_code ignored;
        std::filesystem::create_directories(file_.parent_path(), ignored);
        // Binary mode keeps the line end a single '\n' on Windows too.
        std::ofstream out(file_, std::ios::app | std::ios::binary);
        out << line.dump() << '\n';
        if (!out) Tessel::Debug::LogWarning("Analytics stand-in: could not append to " + file_.string());
    }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

class RecordingPluginClass : public JavaClassImpl {
public:
    RecordingPluginClass(std::string className, std::set<std::string, std::less<>> methods,
                         std::filesystem::path logFile)
        : JavaClassImpl(std::move(className)), methods_(std::move(methods)), log_(std::move(logFile)) {}

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override {
        // Names outside the set go to the base class and are not logged.
        if (!methods_.contains(method)) return JavaClassImpl::CallStatic(method, args);
        log_.Append(ClassName(), method, args);
        Answer(method);
        // The get methods return null here too; their values travel by message.
        return {};
    }

protected:
    virtual void Answer(std::string_view /*method*/) {}

private:
    // std::less<> lets a string_view be looked up without building a string first.
    std::set<std::string, std::less<>> methods_;
    CallLog log_;
};

class AnalyticsClass : public RecordingPluginClass {
public:
    explicit AnalyticsClass(const AnalyticsStandInSettings& settings)
        : RecordingPluginClass("com.vantorq.sdk.firebase.core.Analytics",
                               {"logEvent", "setConsent", "setUserProperty", "getAppInstanceId",
                                "getFirebaseInstallationAuthToken"},
                               settings.folder / kAnalyticsCallLog),
          appInstanceId_(settings.appInstanceId),
          installationAuthToken_(settings.installationAuthToken) {}

private:
    // Runs after the call was logged. Methods other than these two send nothing.
    void Answer(std::string_view method) override {
        if (method == "getAppInstanceId")
            Tessel::SendMessage("FirebaseManager", "AppInstanceIdReceived", appInstanceId_);
        if (method == "getFirebaseInstallationAuthToken")
            Tessel::SendMessage("FirebaseManager", "FirebaseInstallationAuthTokenReceived",
                                installationAuthToken_);
    }

    std::string appInstanceId_;
    std::string installationAuthToken_;
};

}  // namespace

AnalyticsStandInSettings AnalyticsStandInSettings::FromProfile(
    const DeviceProfile& profile, const std::filesystem::path& persistentDataFolder) {
    const PluginSettings plugin(profile, "analytics");
    return AnalyticsStandInSettings{
        .folder = persistentDataFolder,
        .appInstanceId = plugin.String("appInstanceId", "desktop-app-instance"),
        .installationAuthToken = plugin.String("installationAuthToken", "desktop-installation-token"),
    };
}

// The crash-reporting class needs no subclass, as none of its methods has an answer; crashTest is
// logged like the rest and crashes nothing.
std::vector<std::shared_ptr<JavaClassImpl>> MakeAnalyticsStandIns(AnalyticsStandInSettings settings) {
    return {
        std::make_shared<AnalyticsClass>(settings),
        std::make_shared<RecordingPluginClass>(
            "com.vantorq.sdk.firebase.FCrashlytics",
            std::set<std::string, std::less<>>{"setCustomKey", "logMessage", "setUserId", "logException",
                                               "setCrashlyticsCollectionEnabled", "crashTest"},
            settings.folder / kCrashlyticsCallLog),
    };
}

void RegisterAnalyticsStandIns(const DeviceProfile& profile,
                               const std::filesystem::path& persistentDataFolder) {
    for (auto& impl :
         MakeAnalyticsStandIns(AnalyticsStandInSettings::FromProfile(profile, persistentDataFolder)))
        JavaClassRegistry::Register(std::move(impl));
}

}  // namespace Platform
