/*
 * Sets up and tears down what an SDK test needs, and builds property lists to feed it. The
 * fixture's constructor clears statics, makes the resource folder and registers the desktop Java
 * classes and then the recording ones, all before a test body runs. A test then sets the native
 * answers and writes its configuration before it asks for the facade, which starts the engine and
 * loads that configuration. Messages from the native side go through the running engine, and the
 * recorded calls are read back from the doubles afterwards. The doubles look up their answers when
 * they are called, so a test can change them midway.
 */
#pragma once
// A running engine with a temporary content and data folder, the SDK's statics cleared, recording
// doubles for the native classes the SDK calls, and the engine's debug log captured.

#include <plist/plist.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Messages.h"
#include "engine/TestSupport.h"
#include "platform/DesktopJavaClasses.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"
#include "sdk/core/AndroidUtils.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/FirebaseManager.h"
#include "sdk/core/FirebaseRemoteConfig.h"
#include "sdk/core/ZKSDK.h"

namespace ZK::Testing {

using Tessel::Testing::TempFolder;

// A property list built with the library, written out in either form.
class PlistBuilder {
public:
    PlistBuilder() : root_(plist_new_dict()) {}
    // Takes over the node, which the destructor frees. Set needs this root to be a dictionary.
    explicit PlistBuilder(plist_t root) : root_(root) {}
    ~PlistBuilder() { plist_free(root_); }
    // A copy would free the same tree a second time.
    PlistBuilder(const PlistBuilder&) = delete;
    PlistBuilder& operator=(const PlistBuilder&) = delete;

    // The dictionary takes ownership of the value, so the caller must not free it. Setting a key
    // again replaces and frees the earlier value.
    PlistBuilder& Set(const char* key, plist_t value) {
        plist_dict_set_item(root_, key, value);
        return *this;
    }
    PlistBuilder& Set(const char* key, const char* text) { return Set(key, plist_new_string(text)); }

    std::string Xml() const {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(root_, &bytes, &length);
        std::string out(bytes, length);
        plist_to_xml_free(bytes);
        return out;
    }
    // A binary list contains zero bytes, so the copy goes by length and not by terminator. The
    // library's buffer is released once copied.
    std::string Binary() const {
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(root_, &bytes, &length);
        std::string out(bytes, length);
        plist_to_bin_free(bytes);
        return out;
    }

private:
    plist_t root_;
};

inline std::shared_ptr<Platform::RecordingJavaObject> RemoteConfigElement(const std::string& key,
                                                                          const std::string& value) {
    auto element = std::make_shared<Platform::RecordingJavaObject>("RemoteConfigValue");
    // The lambdas hold their own copies of the strings, because the element outlives this call's
    // arguments.
    element->On("key", [key](const Platform::JavaArgs&) -> Platform::JavaValue { return key; });
    element->On("value", [value](const Platform::JavaArgs&) -> Platform::JavaValue { return value; });
    return element;
}

class SdkTest : public ::testing::Test {
protected:
    SdkTest() {
        // Statics last as long as the process while the fixture is made anew for each test, so
        // values left by an earlier test are cleared first.
        ZKSDK::ResetStaticState();
        FirebaseRemoteConfig::ResetStaticState();
        FirebaseManager::ResetStaticState();
        AndroidUtils::ResetStaticState();
        // An output stream does not create missing folders. Without this, WriteConfiguration would
        // write nothing and report nothing.
        std::filesystem::create_directories(ResourceFolder());

        Platform::DeviceProfile profile;
        profile.packageName = "com.test.game";
        profile.locale = "en-US";
        profile.screen = {1080, 1920, 420};
        for (auto& impl : Platform::MakeDesktopJavaClasses(profile)) scoped_.emplace_back(std::move(impl));

        utils_->On("instance", [this](const Platform::JavaArgs&) -> Platform::JavaValue {
            return Platform::AndroidJavaObject(utilsObject_);
        });
        utilsObject_->On("IsHmsOnly",
                         [this](const Platform::JavaArgs&) -> Platform::JavaValue { return nativeHmsOnly_; });
        remoteConfigClass_->On("getInstance", [this](const Platform::JavaArgs&) -> Platform::JavaValue {
            return Platform::AndroidJavaObject(remoteConfig_);
        });
        // The list is rebuilt from nativeValues_ at each call, in its order and with repeated keys
        // kept.
        remoteConfig_->On("getRemoteConfigs", [this](const Platform::JavaArgs&) -> Platform::JavaValue {
            std::vector<Platform::JavaValue> items;
            for (const auto& [key, value] : nativeValues_)
                items.emplace_back(Platform::AndroidJavaObject(RemoteConfigElement(key, value)));
            return Platform::AndroidJavaObject(std::make_shared<Platform::JavaList>(std::move(items)));
        });
        // The pointers moved here are copies, so the members stay usable for reading records. The
        // two object doubles are not registered: code reaches them through instance and
        // getInstance.
        for (auto impl :
             std::vector<std::shared_ptr<Platform::JavaClassImpl>>{utils_, remoteConfigClass_, analytics_})
            scoped_.emplace_back(std::move(impl));
    }

    std::filesystem::path ContentFolder() const { return folder_.path() / "content"; }
    std::filesystem::path ResourceFolder() const { return ContentFolder() / "Resources" / "Android"; }
    std::filesystem::path DataFolder() const { return folder_.path() / "data"; }

    void WriteConfiguration(const std::string& bytes) const {
        std::ofstream(ResourceFolder() / "AndroidConfiguration.plist", std::ios::binary) << bytes;
    }

    // Starts the engine (the first call) and returns it.
    Tessel::Engine& StartEngine() {
        // Folders and identifier are read only when an engine is built, so change identifier_
        // before the first call. After StopEngine the next call builds a new engine over the same
        // folders, which imitates a restart.
        if (!engine_)
            engine_.emplace(Tessel::EngineOptions{.persistentDataPath = DataFolder(),
                                                  .contentPath = ContentFolder(),
                                                  .identifier = identifier_});
        return *engine_;
    }
    void StopEngine() { engine_.reset(); }

    // The facade object with its configuration loaded.
    ZKSDK& MakeFacade() {
        StartEngine();
        auto& object = Tessel::GameObject::Create("ZKSDK");
        Tessel::DontDestroyOnLoad(object);
        auto& sdk = object.AddComponent<ZKSDK>();
        sdk.LoadConfiguration();
        return sdk;
    }
    FirebaseRemoteConfig& AddRemoteConfig(ZKSDK& sdk) {
        auto& child =
            Tessel::GameObject::Create(std::string(FirebaseRemoteConfig::ObjectName), &sdk.transform());
        return child.AddComponent<FirebaseRemoteConfig>();
    }
    // Delivers a native message the way the plug-in does (at the start of the next frame).
    void Native(const std::string& object, const std::string& method, const std::string& text = {}) {
        // The message waits for the next frame, so the step is what delivers it. The engine must
        // already be started, since engine_ is used without a check.
        Tessel::SendMessage(object, method, text);
        engine_->Step(1.0 / 60);
    }

    // Every static call of the analytics class, by method name and arguments.
    std::vector<Platform::JavaCallRecord> AnalyticsCalls() const { return analytics_->Records(); }
    // The methods called on the native remote-configuration object, with their first argument.
    std::vector<std::string> RemoteConfigCalls() const {
        std::vector<std::string> calls;
        // A call without arguments is listed by its bare name; otherwise the first argument
        // follows in brackets and later ones are dropped.
        for (const auto& record : remoteConfig_->Records())
            calls.push_back(record.member + (record.args.empty()
                                                 ? ""
                                                 : "(" + Platform::DescribeJavaValue(record.args[0]) + ")"));
        return calls;
    }

    // Declared first, so it is built before the other members and outlives them, the engine's
    // shutdown included.
    Tessel::DebugLogCapture log_;
    TempFolder folder_;
    std::string identifier_ = Tessel::EngineOptions{}.identifier;  // the application identifier
    bool nativeHmsOnly_ = false;
    std::vector<std::pair<std::string, std::string>> nativeValues_;
    std::shared_ptr<Platform::RecordingJavaClass> utils_ =
        std::make_shared<Platform::RecordingJavaClass>(std::string(AndroidUtils::UtilsClass));
    std::shared_ptr<Platform::RecordingJavaObject> utilsObject_ =
        std::make_shared<Platform::RecordingJavaObject>(std::string(AndroidUtils::UtilsClass));
    std::shared_ptr<Platform::RecordingJavaClass> remoteConfigClass_ =
        std::make_shared<Platform::RecordingJavaClass>(std::string(FirebaseRemoteConfig::NativeClass));
    std::shared_ptr<Platform::RecordingJavaObject> remoteConfig_ =
        std::make_shared<Platform::RecordingJavaObject>(std::string(FirebaseRemoteConfig::NativeClass));
    std::shared_ptr<Platform::RecordingJavaClass> analytics_ =
        std::make_shared<Platform::RecordingJavaClass>(std::string(FirebaseBinding::AnalyticsClass));

private:
    std::vector<Platform::ScopedJavaClass> scoped_;
    // Declared last and so destroyed first, while the registered classes, the doubles and the
    // folders still exist.
    std::optional<Tessel::Engine> engine_;
};

}  // namespace ZK::Testing
