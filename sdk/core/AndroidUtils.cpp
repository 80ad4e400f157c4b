/*
 * Answers device and build questions from the native utility class, Android's system properties
 * and the application identifier. A Java exception in either bridge call ends here as a logged
 * error and a default answer. Only the Google-services answer is kept between calls; the property
 * and the storefront are read afresh each time.
 */
#include "sdk/core/AndroidUtils.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/Application.h"
#include "engine/DebugLog.h"
#include "platform/bridge/AndroidJava.h"
#include "sdk/core/ParameterKeys.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

namespace {

bool NativeHmsOnly() {
    try {
        const auto utils = Platform::AndroidJavaClass(AndroidUtils::UtilsClass)
                               .CallStatic<Platform::AndroidJavaObject>("instance");
        // Thrown into the catch below, so a missing instance takes the same path as a failing Java
        // call.
        if (utils.IsNull()) throw Platform::JavaException("instance() returned null");
        return utils.Call<bool>("IsHmsOnly");
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError(
            std::string("AndroidUtils: IsHmsOnly failed, counting Google services as present: ") +
            error.what());
        return false;
    }
}

bool ForcedHms() {
    std::string value = ZKSDK::GetLocalParameter(ParameterKeys::ForceHms);
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return value == "true";
}

}  // namespace

bool AndroidUtils::IsHmsOnly() {
    // The local parameter is read only when the native answer is false. A failed native call is
    // cached like any other answer, not tried again.
    if (cachedHmsOnly_ < 0) cachedHmsOnly_ = (NativeHmsOnly() || ForcedHms()) ? 1 : 0;
    return cachedHmsOnly_ == 1;
}

std::string AndroidUtils::GetSystemProperty(std::string_view key) {
    try {
        return Platform::AndroidJavaClass("android.os.SystemProperties").CallStatic<std::string>("get", key);
    } catch (const Platform::JavaException& error) {
        Tessel::Debug::LogError("AndroidUtils: the system property " + std::string(key) +
                                " cannot be read, counting it as unset: " + error.what());
        return {};
    }
}

Storefront AndroidUtils::GetCurrentStorefront() {
    return Tessel::Application::identifier().ends_with(".huawei") ? Storefront::AppGallery
                                                                  : Storefront::Default;
}

void AndroidUtils::ResetStaticState() {
    cachedHmsOnly_ = -1;
}

}  // namespace ZK
