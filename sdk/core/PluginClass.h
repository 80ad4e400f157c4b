#pragma once
// Static calls into one plug-in's Java class, the way the SDK reaches another firm's plug-in: a call
// the plug-in refuses writes one error naming the call and answers R's default; a build without the
// plug-in answers the default too, with one error for the whole run saying what is lost. Main thread.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace ZK {

class PluginClass {
public:
    // `logName` starts each error ("MoPub"), `kind` names the plug-in ("mediation plug-in") and
    // `withoutIt` says what a build without it loses.
    PluginClass(std::string_view className, std::string_view logName, std::string_view kind,
                std::string_view withoutIt)
        : className_(className), logName_(logName), kind_(kind), withoutIt_(withoutIt) {}

    template <class R = void, class... Args>
    R Call(std::string_view method, Args&&... args) {
        if (!Platform::JavaClassRegistry::Find(className_)) {
            if (!std::exchange(missingReported_, true))
                Tessel::Debug::LogError(logName_ + ": the " + kind_ + " " + className_ +
                                        " is not in this build; " + withoutIt_);
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        try {
            return Platform::AndroidJavaClass(className_).CallStatic<R>(method, std::forward<Args>(args)...);
        } catch (const Platform::JavaException& error) {
            Tessel::Debug::LogError(logName_ + ": " + std::string(method) + " failed: " + error.what());
            if constexpr (!std::is_void_v<R>) return R{};
        }
    }

    const std::string& ClassName() const { return className_; }
    // The missing-plug-in report belongs to one run; a test starting a new run clears it.
    void ResetMissingReport() { missingReported_ = false; }

private:
    std::string className_;
    std::string logName_;
    std::string kind_;
    std::string withoutIt_;
    bool missingReported_ = false;
};

}  // namespace ZK
