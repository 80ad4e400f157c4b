#pragma once
// What the system puts at the other end of the ad stand-ins, recording what arrives: a receiver
// object's messages and the rewarded web view's listener calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Component.h"
#include "platform/WebViewStandIns.h"
#include "platform/bridge/AndroidJava.h"

namespace Platform::Testing {

using Lines = std::vector<std::string>;

// Every message of `methods` the object gets, as "Method text".
class Receiver : public Tessel::Component {
public:
    explicit Receiver(std::vector<const char*> methods) : methods_(std::move(methods)) {}
    Lines received;
    void Awake() override {
        for (const char* method : methods_)
            HandleMessage(method, [this, method](const std::string& text) {
                received.push_back(std::string(method) + " " + text);
            });
    }

private:
    std::vector<const char*> methods_;
};

// The rewarded listener as the cross-promotion code implements it, recording "adId eventId data".
class RecordingListener : public AndroidJavaProxy {
public:
    explicit RecordingListener(std::string interfaceName = WebViewStandIns::ListenerInterfaceName)
        : AndroidJavaProxy(std::move(interfaceName)) {}
    Lines events;
    JavaValue Invoke(std::string_view method, const JavaArgs& args) override {
        EXPECT_EQ(method, "OnAdEventReceived");
        events.push_back(ArgumentAs<std::string>(args, 0, "listener", method) + " " +
                         ArgumentAs<std::string>(args, 1, "listener", method) + " " +
                         ArgumentAs<std::string>(args, 2, "listener", method));
        return {};
    }
};

}  // namespace Platform::Testing
