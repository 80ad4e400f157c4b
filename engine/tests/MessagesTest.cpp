/*
 * Checks two ways of passing notifications. Messages addressed by object and handler name may be
 * sent from another thread, wait in a queue, and are delivered or warned about when the engine
 * steps. Events call their subscribers directly when raised, so those tests need no engine and
 * compare the recorded calls.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/Messages.h"
#include "engine/TestSupport.h"

using namespace Tessel;

namespace {

class Receiver : public Component {
public:
    std::vector<std::string> received;
    void Awake() override {
        // The handler captures this and only records the text, so the test can read back what
        // arrived.
        HandleMessage("OnNativeAnswer", [this](const std::string& text) { received.push_back(text); });
    }
};

TEST(Messages, DeliveredOnTheMainThreadToTheNamedObjectOrWarned) {
    Testing::TempFolder folder;
    Engine engine{Testing::OptionsIn(folder)};
    DebugLogCapture log;
    auto& receiver = GameObject::Create("NativeReceiver").AddComponent<Receiver>();

    std::thread worker([] { SendMessage("NativeReceiver", "OnNativeAnswer", "from a worker"); });
    // Joining first ensures that the worker's message is already queued when the checks below run.
    worker.join();
    // Two ways to miss: the object exists but has no such handler, or no object has that name.
    SendMessage("NativeReceiver", "Unknown", "x");
    SendMessage("Nobody", "OnNativeAnswer", "y");
    EXPECT_TRUE(receiver.received.empty());  // queued until the next frame

    engine.Step(0.01);
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"from a worker"}));
    EXPECT_EQ(log.Count(LogType::Warning, "Unknown"), 1);
    EXPECT_EQ(log.Count(LogType::Warning, "Nobody"), 1);
}

TEST(Events, HandlersMayUnsubscribeWhileRaised) {
    Event<int> event;
    std::vector<std::string> calls;
    // Declared before the first handler so that its lambda can capture it; the token is filled in
    // further down, before the first raise.
    EventToken second;
    event.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Unsubscribe(second);  // removed during the raise: not called afterwards
    });
    second = event.Subscribe([&](int) { calls.push_back("second"); });
    event.Subscribe([&](int) { calls.push_back("third"); });
    event.Raise(1);
    // The first handler unsubscribes the same token again here, which must have no further effect.
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third", "first 2", "third"}));
}

TEST(Events, SceneEventRemovesOnlyRuntimeListeners) {
    SceneEvent<int, int> event;
    std::vector<int> seen;
    // The persistent listener records the first argument and the runtime one the second, so the
    // values show who ran: 1 and 2, then only 3 after the removal.
    event.AddPersistentListener([&](int a, int) { seen.push_back(a); });
    event.AddListener([&](int, int b) { seen.push_back(b); });
    event.Invoke(1, 2);
    event.RemoveAllListeners();
    event.Invoke(3, 4);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

}  // namespace
