#pragma once
// The crash-reporting service, reached through Holmvane::Core::GetService<IFirebaseCrashlyticsService>().

#include <cstdint>
#include <string_view>

#include "framework/core/Service.h"

namespace ZK {

class IFirebaseCrashlyticsService : public Holmvane::IService {
public:
    virtual void SetCustomKey(std::string_view key, std::string_view value) = 0;
    virtual void SetCustomKey(std::string_view key, std::int32_t value) = 0;
    virtual void SetCustomKey(std::string_view key, float value) = 0;
    virtual void SetCustomKey(std::string_view key, bool value) = 0;
    virtual void LogMessage(std::string_view message) = 0;
    virtual void SetUserId(std::string_view userId) = 0;
    // `exceptionText`: the exception's type and message as one text.
    virtual void LogException(std::string_view exceptionText) = 0;
    virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
    virtual void CrashTest() = 0;
};

}  // namespace ZK
