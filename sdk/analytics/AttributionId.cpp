/*
 * Fetches the installation id through a static call on the plug-in's Java class and turns a Java
 * exception into a warning and an empty string, so callers need no error handling.
 */
#include "sdk/analytics/AttributionId.h"

#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"

namespace ZK {

namespace {
constexpr std::string_view kAttributionClass = "com.tracelane.attribution.TracelaneLib";
}

std::string AttributionInstallationId() {
    try {
        return Platform::AndroidJavaClass(kAttributionClass).CallStatic<std::string>("getInstallationId");
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogWarning(std::string("attribution: no installation id: ") + error.what());
        return {};
    }
}

}  // namespace ZK
