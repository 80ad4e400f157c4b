// What the bridge throws for classes, members and objects that are not there.

#include <gtest/gtest.h>

#include <functional>

#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Platform {
namespace {

// One failing access: act performs it, message is the exact text expected from what(), and name
// labels the case in a failure report.
struct ErrorCase {
    const char* name;
    std::function<void()> act;
    const char* message;
};

// Goes through the ways of reaching something absent and compares the whole message.
// com.test.Missing is not registered here, so its cases fail at the class lookup, whereas
// com.test.Plain is found and fails at the member.
TEST(JavaBridgeErrors, NameTheMissingClassOrMember) {
    // A bare class implementation answers nothing, as a class without such members would.
    ScopedJavaClass plain{std::make_shared<JavaClassImpl>("com.test.Plain")};
    // Wraps the implementation directly, so com.test.Bare needs no registration. Two cases capture
    // this handle by reference, so it has to outlive the loop.
    auto bare = AndroidJavaObject(std::make_shared<JavaObjectImpl>("com.test.Bare"));
    const ErrorCase cases[] = {
        {"class", [] { AndroidJavaClass("com.test.Missing"); },
         "java.lang.ClassNotFoundException: com.test.Missing"},
        {"class of a new object", [] { AndroidJavaObject("com.test.Missing", 1); },
         "java.lang.ClassNotFoundException: com.test.Missing"},
        {"static method", [] { AndroidJavaClass("com.test.Plain").CallStatic("run", 1); },
         "java.lang.NoSuchMethodError: no method \"run\" in class com.test.Plain"},
        {"static field", [] { AndroidJavaClass("com.test.Plain").GetStatic<int>("count"); },
         "java.lang.NoSuchFieldError: no field \"count\" in class com.test.Plain"},
        {"constructor", [] { AndroidJavaObject("com.test.Plain"); },
         "java.lang.NoSuchMethodError: no method \"<init>\" in class com.test.Plain"},
        {"object method", [&] { bare.Call<int>("size"); },
         "java.lang.NoSuchMethodError: no method \"size\" in class com.test.Bare"},
        {"object field", [&] { bare.Set("key", 1); },
         "java.lang.NoSuchFieldError: no field \"key\" in class com.test.Bare"},
        {"null object", [] { AndroidJavaObject().Call("size"); },
         "java.lang.NullPointerException: size on a null object"},
        {"proxy method", [] { AndroidJavaProxy("com.test.Listener").Invoke("onEvent", {}); },
         "java.lang.NoSuchMethodError: no method \"onEvent\" in class com.test.Listener"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            // Reached only when act returned normally. The failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& error) {
            // Compares the characters; comparing the two const char* values directly would compare
            // addresses.
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The handler's exception has to pass through both the recording class and the bridge's static
// call without being swallowed or turned into a null result.
TEST(JavaBridgeErrors, AFailingNativeCallReachesTheCaller) {
    auto recorder = std::make_shared<RecordingJavaClass>("com.test.Failing");
    recorder->On("show", [](const JavaArgs&) -> JavaValue {
        throw JavaException("java.lang.IllegalStateException: busy");
    });
    ScopedJavaClass scoped{recorder};

    EXPECT_THROW(AndroidJavaClass("com.test.Failing").CallStatic("show"), JavaException);
}

// Two handles share one object. Disposing of the first makes it null with an empty class name,
// while the copy still reaches the object.
TEST(JavaBridge, DisposeReleasesOnlyThatHandle) {
    auto object = AndroidJavaObject(std::make_shared<RecordingJavaObject>("com.test.Thing"));
    auto copy = object;

    object.Dispose();

    EXPECT_TRUE(object.IsNull());
    EXPECT_EQ(object.ClassName(), "");
    EXPECT_FALSE(copy.IsNull());
    // The recording object has no handler for "touch" and answers null, so an exception here could
    // only mean that the copy had lost its object.
    EXPECT_NO_THROW(copy.Call("touch"));
}

}  // namespace
}  // namespace Platform
