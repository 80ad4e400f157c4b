/*
 * Ties one persistent receiver object to the service's lifetime and asks for the token only after
 * its handler is in place. The token then travels from the native message through the guarded
 * handler into pushToken_ and on to subscribers.
 */
#include "sdk/core/FirebaseMessagingService.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "sdk/core/PluginClass.h"

namespace ZK {

namespace {

// Carries the service's message handler on the receiver object.
class FirebaseMessagingReceiver : public Tessel::Component {};

PluginClass& Plugin() {
    // One static instance for all calls, because the missing-plug-in flag that limits the error to
    // one lives inside it.
    static PluginClass plugin(FirebaseMessagingService::MessagingClass, "FirebaseMessagingService",
                              "push-messaging plug-in", "no push token is received");
    return plugin;
}

}  // namespace

Tessel::Task<bool> FirebaseMessagingService::Initialize() {
    auto& object = Tessel::GameObject::Create(std::string(ReceiverObjectName));
    Tessel::DontDestroyOnLoad(object);
    receiver_ = &object;
    object.AddComponent<FirebaseMessagingReceiver>().HandleMessage(
        "TokenReceived", lifetime_.Token().Guard([this](const std::string& token) {
            pushToken_ = token;
            TokenReceived(token);
        }));
    Plugin().Call("requestToken");
    // True even without the plug-in: the result does not tell whether a token will come.
    return Tessel::Task<bool>::FromResult(true);
}

void FirebaseMessagingService::Deinitialize() {
    // Ended before the engine check, so the guarded handler, which captures this, is cut off on
    // both paths.
    lifetime_.End();
    if (!Tessel::Engine::Current()) return;  // the engine went first, with every object
    if (auto* object = receiver_.Get()) Tessel::Destroy(object);
}

}  // namespace ZK
