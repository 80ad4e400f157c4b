/*
 * Keeps the one installed social-login plug-in and implements the two kinds there are. Both append
 * each call to the record they inherit and differ in when an initialisation completes: the desktop
 * one waits for the next frame, the recording one for CompleteInit.
 */
#include "platform/SocialLogin.h"

#include <stdexcept>
#include <utility>

#include "engine/DebugLog.h"
#include "engine/Task.h"

namespace Platform {

namespace {

// Returns a reference so that Current and SetPlugin can replace the pointer itself. It is null
// until first use and after a null is installed.
std::shared_ptr<SocialLoginPlugin>& Installed() {
    static std::shared_ptr<SocialLoginPlugin> plugin;
    return plugin;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    // Two items a and b give "[a, b]"; an empty list gives "[]".
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return "[" + text + "]";
}

}  // namespace

SocialLoginPlugin& SocialLogin::Current() {
    auto& plugin = Installed();
    if (!plugin) plugin = std::make_shared<DesktopSocialLogin>();
    // The caller does not share ownership: the reference dangles once the plug-in is replaced and
    // the pointer returned by SetPlugin is dropped.
    return *plugin;
}

std::shared_ptr<SocialLoginPlugin> SocialLogin::SetPlugin(std::shared_ptr<SocialLoginPlugin> plugin) {
    return std::exchange(Installed(), std::move(plugin));
}

void DesktopSocialLogin::Init(const SocialLoginInitOptions& options, std::function<void()> onInitComplete) {
    calls_.inits.push_back(options);
    Tessel::Debug::Log("social login: initialising with app id " + options.appId + ", locale " +
                       options.javascriptSdkLocale);
    // The weak pointer is empty unless a shared_ptr owns the plug-in, and then the initialisation
    // never completes. A plug-in destroyed before the next frame drops its callback too.
    Tessel::Task<>::NextFrame().Then(
        [weak = weak_from_this(), done = std::move(onInitComplete)](const Tessel::Task<>&) {
            auto self = weak.lock();
            if (!self) return;
            // Set before the callback, which may ask IsInitialized.
            self->initialized_ = true;
            if (done) done();
        });
}

void DesktopSocialLogin::SetDataProcessingOptions(const std::vector<std::string>& options) {
    calls_.dataProcessingOptions.push_back(options);
    Tessel::Debug::Log("social login: data-processing options " + Joined(options));
}

void DesktopSocialLogin::SetAdvertiserTrackingEnabled(bool enabled) {
    calls_.advertiserTracking.push_back(enabled);
    Tessel::Debug::Log(std::string("social login: advertiser tracking ") +
                       (enabled ? "enabled" : "disabled"));
}

void RecordingSocialLogin::Init(const SocialLoginInitOptions& options, std::function<void()> onInitComplete) {
    calls_.inits.push_back(options);
    // A second Init replaces a callback still waiting, which then never runs.
    pending_ = std::move(onInitComplete);
}

void RecordingSocialLogin::SetDataProcessingOptions(const std::vector<std::string>& options) {
    calls_.dataProcessingOptions.push_back(options);
}

void RecordingSocialLogin::SetAdvertiserTrackingEnabled(bool enabled) {
    calls_.advertiserTracking.push_back(enabled);
}

void RecordingSocialLogin::CompleteInit() {
    if (calls_.inits.empty()) throw std::logic_error("CompleteInit called before any social-login Init");
    initialized_ = true;
    // Emptied before the call, so a repeated CompleteInit does not run it twice and a callback
    // that calls Init can store a new one.
    if (auto done = std::exchange(pending_, nullptr)) done();
}

}  // namespace Platform
