/*
 * Reports an impression by requesting the address carried in the ad's info; the coroutine's answer
 * tells the caller whether the next target should try.
 */
#include "framework/crosspromo/DefaultImpressionTarget.h"

#include <exception>

#include "engine/web/WebClient.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

Tessel::Task<bool> DefaultImpressionTarget::ExecuteImpression(AdUnit, DisplayedAdInfo adInfo) {
    // Ties the coroutine to the target, so it does not resume once the target is gone.
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (adInfo.impressionTrackingUrl.empty()) co_return false;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            // A failed request passes silently; only its attempt is reported below.
            auto pending = Tessel::WebClient::Get().Send({.url = adInfo.impressionTrackingUrl});
            const Tessel::WebResponse answer = co_await pending;
            if (answer.Succeeded()) co_return true;
        } catch (const std::exception& error) {
            Log::Warning(std::string("[cp] Unexpected exception when sending impression.\n") + error.what());
        }
        // A thrown attempt logs both warnings. The 3 in this text is a literal, separate from
        // kAttempts.
        Log::WarningFormat("[cp] Can't execute impression request on attempt {0} of 3.", attempt);
    }
    co_return false;
}

}  // namespace Holmvane::CrossPromo
