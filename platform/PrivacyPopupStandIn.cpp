#include "platform/PrivacyPopupStandIn.h"

#include "engine/Messages.h"
#include "engine/Task.h"
#include "platform/JavaClassRegistry.h"

namespace Platform {

PrivacyPopupSettings PrivacyPopupSettings::FromProfile(const DeviceProfile& profile) {
    PrivacyPopupSettings settings;
    auto popup = profile.plugins.find("privacyPopup");
    if (popup == profile.plugins.end()) return settings;
    auto delay = popup->find("closeAfterSeconds");
    if (delay == popup->end()) return settings;
    if (delay->is_null()) {
        settings.closeAfterSeconds.reset();
    } else if (delay->is_number() && delay->get<double>() >= 0) {
        settings.closeAfterSeconds = delay->get<double>();
    } else {
        throw ProfileError(
            "device profile: field \"plugins.privacyPopup.closeAfterSeconds\" must be a number of seconds "
            "(not "
            "negative) or null, got " +
            delay->dump());
    }
    return settings;
}

PrivacyPopupStandIn::PrivacyPopupStandIn(PrivacyPopupSettings settings)
    : JavaClassImpl(JavaClassName), settings_(settings) {}

JavaValue PrivacyPopupStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    if (method == "ConfigureTosAndPrivacyPolicyPopup") {
        ArgumentAs<bool>(args, 0, JavaClassName, method);
    } else if (method == "ShowTosAndPrivacyPolicyPopup") {
        for (std::size_t i = 0; i < 8; ++i) ArgumentAs<std::string>(args, i, JavaClassName, method);
        open_ = true;
        int showing = ++showing_;
        if (settings_.closeAfterSeconds) {
            Tessel::Task<>::Delay(*settings_.closeAfterSeconds)
                .Then([weak = weak_from_this(), showing](const Tessel::Task<>&) {
                    auto self = weak.lock();
                    if (self && self->showing_ == showing) self->Close();
                });
        }
    } else {
        return JavaClassImpl::CallStatic(method, args);
    }
    records_.push_back(JavaCallRecord{JavaCallKind::CallStatic, JavaClassName, std::string(method), args});
    return {};
}

void PrivacyPopupStandIn::Close(const std::string& message) {
    if (!open_) return;
    open_ = false;
    Tessel::SendMessage(ReceiverObjectName, ClosedMethodName, message);
}

std::shared_ptr<PrivacyPopupStandIn> RegisterPrivacyPopupStandIn(const DeviceProfile& profile) {
    auto popup = std::make_shared<PrivacyPopupStandIn>(PrivacyPopupSettings::FromProfile(profile));
    JavaClassRegistry::Register(popup);
    return popup;
}

}  // namespace Platform
