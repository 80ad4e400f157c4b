#pragma once
// The crash-reporting service over the native plug-in's static methods of
// "com.vantorq.sdk.firebase.FCrashlytics". Initialising writes the SDK version ("ZKSDK Version") and
// every entry of ZKCoreModules::Modules() as custom keys; a second initialisation only warns. A
// native call that fails is logged as an error and otherwise ignored.

#include "sdk/core/IFirebaseCrashlyticsService.h"

namespace ZK {

class FirebaseCrashlyticsService : public IFirebaseCrashlyticsService {
public:
    static constexpr std::string_view CrashlyticsClass = "com.vantorq.sdk.firebase.FCrashlytics";

    Tessel::Task<bool> Initialize() override;

    void SetCustomKey(std::string_view key, std::string_view value) override;
    void SetCustomKey(std::string_view key, std::int32_t value) override;
    void SetCustomKey(std::string_view key, float value) override;
    void SetCustomKey(std::string_view key, bool value) override;
    void LogMessage(std::string_view message) override;
    void SetUserId(std::string_view userId) override;
    void LogException(std::string_view exceptionText) override;
    void SetCrashlyticsCollectionEnabled(bool enabled) override;
    void CrashTest() override;

private:
    bool initialized_ = false;
};

}  // namespace ZK
