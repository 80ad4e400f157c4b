/*
 * Answers a push-token request with a delayed message to the engine rather than with a return
 * value: CallStatic starts AnswerToken, which waits and then sends the token from the settings.
 */
#include "platform/MessagingStandIn.h"

#include <utility>

#include "engine/Messages.h"
#include "platform/PluginSettings.h"
#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {

MessagingStandInSettings MessagingStandInSettings::FromProfile(const DeviceProfile& profile) {
    const PluginSettings plugin(profile, "messaging");
    MessagingStandInSettings settings;
    settings.pushToken = plugin.String("pushToken", settings.pushToken);
    settings.tokenDelaySeconds = plugin.NonNegativeNumber("tokenDelaySeconds", settings.tokenDelaySeconds);
    return settings;
}

MessagingStandIn::MessagingStandIn(MessagingStandInSettings settings)
    : JavaClassImpl(JavaClassName), settings_(std::move(settings)) {}

JavaValue MessagingStandIn::CallStatic(std::string_view method, const JavaArgs& args) {
    if (method == "requestToken") {
        // The exchange marks the first request whatever the token is, so a second request, even
        // one made while the first still waits, starts nothing.
        if (!std::exchange(asked_, true) && !settings_.pushToken.empty()) AnswerToken().Forget();
        return {};
    }
    return JavaClassImpl::CallStatic(method, args);
}

Tessel::Task<> MessagingStandIn::AnswerToken() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    co_await Tessel::Task<>::Later(settings_.tokenDelaySeconds, Tessel::Clock::Realtime);
    Tessel::SendMessage(ReceiverObjectName, "TokenReceived", settings_.pushToken);
}

void RegisterMessagingStandIn(const DeviceProfile& profile) {
    JavaClassRegistry::Register(
        std::make_shared<MessagingStandIn>(MessagingStandInSettings::FromProfile(profile)));
}

}  // namespace Platform
