/*
 * Answers static calls addressed to a Java class, checking the arguments before anything changes
 * and recording each accepted call. The dialog itself is only a flag: showing sets it and may
 * start a timer, and both the timer and a direct call end in Close, which clears it and sends the
 * message.
 */
#include "platform/PrivacyPopupStandIn.h"

#include "engine/Messages.h"
#include "engine/Task.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

PrivacyPopupSettings PrivacyPopupSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "privacyPopup");
    PrivacyPopupSettings settings;
    // The struct's own default is passed as the fallback, so it is stated once. An explicit null
    // gives an empty value, and then no timer is started.
    settings.closeAfterSeconds =
        plugin.NonNegativeNumberOrNull("closeAfterSeconds", settings.closeAfterSeconds);
    return settings;
}

PrivacyPopupStandIn::PrivacyPopupStandIn(PrivacyPopupSettings settings)
    : JavaClassImpl(JavaClassName), settings_(settings) {}

JavaValue PrivacyPopupStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    if (method == "ConfigureTosAndPrivacyPolicyPopup") {
        ArgumentAs<bool>(args, 0, JavaClassName, method);
    } else if (method == "ShowTosAndPrivacyPolicyPopup") {
        // The values are read only for the check, so a bad argument throws before the dialog opens
        // or the call is recorded.
        for (std::size_t i = 0; i < 8; ++i) ArgumentAs<std::string>(args, i, JavaClassName, method);
        open_ = true;
        // Showing again while open restarts the wait: with a delay of 1.0, showings at 0 and 0.6
        // seconds give one close at 1.6.
        const Tessel::LifetimeToken showing = showing_.Renew();
        if (settings_.closeAfterSeconds) CloseLater(*settings_.closeAfterSeconds, showing).Forget();
    } else {
        return JavaClassImpl::CallStatic(method, args);
    }
    records_.push_back(JavaCallRecord{JavaCallKind::CallStatic, JavaClassName, std::string(method), args});
    return {};
}

Tessel::Task<> PrivacyPopupStandIn::CloseLater(double seconds, Tessel::LifetimeToken showing) {
    // Bound before the wait begins, so that a showing that ends meanwhile never reaches Close.
    co_await Tessel::BindLifetime(std::move(showing));
    co_await Tessel::Task<>::Delay(seconds);
    Close();
}

void PrivacyPopupStandIn::Close(const std::string& message) {
    if (!open_) return;
    open_ = false;
    showing_.End();
    Tessel::SendMessage(ReceiverObjectName, ClosedMethodName, message);
}

std::shared_ptr<PrivacyPopupStandIn> RegisterPrivacyPopupStandIn(const DeviceProfile& profile) {
    auto popup = std::make_shared<PrivacyPopupStandIn>(PrivacyPopupSettings::FromProfile(profile));
    JavaClassRegistry::Register(popup);
    return popup;
}

}  // namespace Platform
