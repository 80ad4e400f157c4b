/*
 * Runs Java class and object calls against a recording implementation and checks both the records
 * it keeps and the values the caller gets back. Each test makes a recorder, registers it for its
 * own scope through ScopedJavaClass and only then calls through AndroidJavaClass or
 * AndroidJavaObject, which reach it by the class name. Handlers set with On or OnConstruct supply
 * answers, and the prepared objects they hand out keep records apart from the class's own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Platform {
namespace {

constexpr const char* kClass = "com.test.Remote";

TEST(JavaRecording, RecordsClassAndObjectAccessInOrder) {
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    ScopedJavaClass scoped{recorder};
    AndroidJavaClass cls(kClass);

    cls.CallStatic("initialize", 3600);
    cls.SetStatic("mode", std::string("debug"));
    cls.GetStatic<JavaValue>("mode");
    // No handler prepares an object here, so the calls on the constructed object land in the
    // class's own record, in one sequence with the static ones.
    AndroidJavaObject object(kClass, true);
    object.Call("fetch");
    object.Set("key", 2);
    object.Get<JavaValue>("key");

    using K = JavaCallKind;
    const std::vector<JavaCallRecord> expected{
        {K::CallStatic, kClass, "initialize", JavaArgsOf(3600)},
        {K::SetStatic, kClass, "mode", JavaArgsOf("debug")},
        {K::GetStatic, kClass, "mode", {}},
        {K::Construct, kClass, "", JavaArgsOf(true)},
        {K::Call, kClass, "fetch", {}},
        {K::Set, kClass, "key", JavaArgsOf(2)},
        {K::Get, kClass, "key", {}},
    };
    EXPECT_EQ(recorder->Records(), expected);
}

TEST(JavaRecording, HandlersAnswerAndUnhandledMembersGiveNullOrTheValueSet) {
    auto config = std::make_shared<RecordingJavaObject>("com.test.Config");
    config->On("getValue", [](const JavaArgs& args) -> JavaValue {
        return "value of " + ArgumentAs<std::string>(args, 0, "com.test.Config", "getValue");
    });
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    // The handler shares ownership of config, so the test can still read that object's records
    // after the calls.
    recorder->On("getInstance", [config](const JavaArgs&) -> JavaValue { return AndroidJavaObject(config); });
    ScopedJavaClass scoped{recorder};
    AndroidJavaClass cls(kClass);

    auto instance = cls.CallStatic<AndroidJavaObject>("getInstance");
    EXPECT_EQ(instance.Call<std::string>("getValue", "a"), "value of a");
    EXPECT_TRUE(instance.Call<AndroidJavaObject>("unhandled").IsNull());
    EXPECT_EQ(instance.Get<JavaValue>("never set"), JavaValue{});
    instance.Set("count", 4);
    EXPECT_EQ(instance.Get<int>("count"), 4);

    // The five are two Calls, the Get of a member never set, and the Set and Get of "count"; the
    // class itself saw only getInstance.
    EXPECT_EQ(config->Records().size(), 5u);  // the object keeps its own record
    EXPECT_EQ(recorder->Records().size(), 1u);
}

TEST(JavaRecording, OnConstructHandsOutThePreparedObject) {
    auto prepared = std::make_shared<RecordingJavaObject>(kClass);
    prepared->On("size", [](const JavaArgs&) -> JavaValue { return 2; });
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    recorder->OnConstruct([prepared](const JavaArgs&) { return prepared; });
    ScopedJavaClass scoped{recorder};

    EXPECT_EQ(AndroidJavaObject(kClass).Call<int>("size"), 2);
}

TEST(JavaRecording, KeepsEveryCallFromConcurrentThreads) {
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    recorder->On("echo", [](const JavaArgs& args) { return args.at(0); });
    ScopedJavaClass scoped{recorder};
    constexpr int kThreads = 4, kCalls = 200;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([t] {
            AndroidJavaClass cls(kClass);
            // Each call sends a number of its own: thread 2 at i = 5 sends 2 * 200 + 5 = 405, so
            // together the threads cover 0 to 799 once.
            for (int i = 0; i < kCalls; ++i)
                EXPECT_EQ(cls.CallStatic<int>("echo", t * kCalls + i), t * kCalls + i);
        });
    }
    for (auto& thread : threads) thread.join();

    // One slot for each number sent. A lost record leaves its slot false and lowers the count
    // below 800.
    std::vector<bool> seen(kThreads * kCalls);
    for (const auto& record : recorder->Records())
        seen.at(JavaValueAs<int>(record.args.at(0), kClass, "echo")) = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kThreads * kCalls);
}

}  // namespace
}  // namespace Platform
