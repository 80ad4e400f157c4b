// Arguments and results crossing the bridge keep their exact Java type.

#include <gtest/gtest.h>

#include <functional>

#include "platform/bridge/AndroidJava.h"
#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/RecordingJavaClass.h"

namespace Platform {
namespace {

constexpr const char* kClass = "com.test.Conversions";

// A proxy of a derived type, so that passing a shared_ptr to it also tests the conversion to a
// shared_ptr of the AndroidJavaProxy base.
struct Listener : AndroidJavaProxy {
    Listener() : AndroidJavaProxy("com.test.Listener") {}
};

// Passes one argument of each supported C++ kind in a single call and compares what the recorder
// received. The short arrives as a 32-bit int, the literal, std::string and string_view all arrive
// as std::string, and nullptr arrives as the empty JavaValue.
TEST(JavaConversion, ArgumentsArriveWithTheirJavaType) {
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    ScopedJavaClass scoped{recorder};
    auto object = AndroidJavaObject(std::make_shared<RecordingJavaObject>("com.test.Thing"));
    auto listener = std::make_shared<Listener>();
    const std::string text = "text";

    AndroidJavaClass(kClass).CallStatic("take", true, 7, std::int64_t{8}, short{9}, 1.5f, 2.5, "literal",
                                        text, std::string_view("view"), std::vector<std::string>{"a", "b"},
                                        object, listener, nullptr);

    // Naming the alternative with in_place_type fixes the stored type of the scalars, strings and
    // proxy, so the expected list doesn't depend on the implicit conversions under test. An int
    // and a long of equal value would count as different.
    const JavaArgs expected{
        JavaValue{std::in_place_type<bool>, true},
        JavaValue{std::in_place_type<std::int32_t>, 7},
        JavaValue{std::in_place_type<std::int64_t>, 8},
        JavaValue{std::in_place_type<std::int32_t>, 9},
        JavaValue{std::in_place_type<float>, 1.5f},
        JavaValue{std::in_place_type<double>, 2.5},
        JavaValue{std::in_place_type<std::string>, "literal"},
        JavaValue{std::in_place_type<std::string>, "text"},
        JavaValue{std::in_place_type<std::string>, "view"},
        JavaValue{std::vector<std::string>{"a", "b"}},
        JavaValue{object},
        JavaValue{std::in_place_type<std::shared_ptr<AndroidJavaProxy>>, listener},
        JavaValue{},
    };
    const auto records = recorder->Records();
    // Fatal on a mismatch, because the next line indexes the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, expected);
}

// A class handle passed as an argument has to arrive as a java.lang.Class object, not as an
// instance of the class it names; getName then gives that name back.
TEST(JavaConversion, AClassArgumentIsItsClassObject) {
    auto recorder = std::make_shared<RecordingJavaClass>(kClass);
    ScopedJavaClass scoped{recorder};
    AndroidJavaClass cls(kClass);

    cls.CallStatic("take", cls);

    const auto classObject =
        JavaValueAs<AndroidJavaObject>(recorder->Records().at(0).args.at(0), kClass, "take");
    EXPECT_EQ(classObject.ClassName(), "java.lang.Class");
    EXPECT_EQ(classObject.Call<std::string>("getName"), kClass);
}

// The class answers "answer" with whatever the test put into `answer`.
class JavaResult : public ::testing::Test {
protected:
    // recorder_ is declared before scoped_, so it exists when the scope registers it, and the
    // scope unregisters it before the fixture's other members are destroyed. The handler captures
    // this and reads answer at each call, so a test can change the result between calls.
    JavaResult() : recorder_(std::make_shared<RecordingJavaClass>(kClass)), scoped_(recorder_) {
        recorder_->On("answer", [this](const JavaArgs&) { return answer; });
    }

    // Null until a test assigns it.
    JavaValue answer;
    std::shared_ptr<RecordingJavaClass> recorder_;
    ScopedJavaClass scoped_;
};

// Stores a value of each type and reads it back as that same type, with no conversion between
// numeric types.
TEST_F(JavaResult, EachTypeReadsBack) {
    AndroidJavaClass cls(kClass);
    // Sets the answer and returns the class handle, so that storing the value and calling the
    // method fit in one expression; the lambda has to finish before CallStatic can run on its
    // result.
    auto read = [&](JavaValue value) -> const AndroidJavaClass& {
        answer = std::move(value);
        return cls;
    };
    EXPECT_EQ(read(true).CallStatic<bool>("answer"), true);
    EXPECT_EQ(read(std::int32_t{-3}).CallStatic<int>("answer"), -3);
    // 2 to the power of 40 doesn't fit in 32 bits, so a long cut down to an int on the way would
    // show up.
    EXPECT_EQ(read(std::int64_t{1} << 40).CallStatic<std::int64_t>("answer"), std::int64_t{1} << 40);
    // 0.25 and 0.125 are exact in binary, so plain equality is enough for the float and the
    // double.
    EXPECT_EQ(read(0.25f).CallStatic<float>("answer"), 0.25f);
    EXPECT_EQ(read(0.125).CallStatic<double>("answer"), 0.125);
    EXPECT_EQ(read(std::string("hi")).CallStatic<std::string>("answer"), "hi");
    EXPECT_EQ(read(std::vector<std::string>{"x"}).CallStatic<std::vector<std::string>>("answer"),
              std::vector<std::string>{"x"});
    // Asking for JavaValue itself takes the result as it came, still holding a long.
    EXPECT_EQ(read(std::int64_t{5}).CallStatic<JavaValue>("answer"), JavaValue{std::int64_t{5}});

    auto thing = AndroidJavaObject(std::make_shared<RecordingJavaObject>("com.test.Thing"));
    EXPECT_EQ(read(thing).CallStatic<AndroidJavaObject>("answer"), thing);
}

// The fixture's answer stays null here. Objects and proxies have a null state to return, unlike a
// string, for which the mismatch test expects an exception.
TEST_F(JavaResult, NullReadsAsANullObjectOrProxy) {
    AndroidJavaClass cls(kClass);
    EXPECT_TRUE(cls.CallStatic<AndroidJavaObject>("answer").IsNull());
    EXPECT_EQ(cls.CallStatic<std::shared_ptr<AndroidJavaProxy>>("answer"), nullptr);
}

// One failing read: answer is what the class returns, read asks for it as another type, and
// message is the exact error expected.
struct MismatchCase {
    const char* name;
    JavaValue answer;
    std::function<void(const AndroidJavaClass&)> read;
    const char* message;
};

// Numeric types have to match exactly in both directions: a long of 7 is refused as an int though
// it would fit, and an int is refused as a long though nothing would be lost. For an object the
// message gives its class as well.
TEST_F(JavaResult, AMismatchNamesBothTypesAndTheMethod) {
    auto bundle = AndroidJavaObject(std::make_shared<RecordingJavaObject>("android.os.Bundle"));
    // The lambdas take auto&, which makes the type of c dependent, so the template keyword is
    // needed before CallStatic<...>.
    const MismatchCase cases[] = {
        {"string as int", std::string("7"), [](auto& c) { c.template CallStatic<int>("answer"); },
         "expected int, got string from com.test.Conversions.answer"},
        {"long is not narrowed", std::int64_t{7}, [](auto& c) { c.template CallStatic<int>("answer"); },
         "expected int, got long from com.test.Conversions.answer"},
        {"int is not widened", std::int32_t{7},
         [](auto& c) { c.template CallStatic<std::int64_t>("answer"); },
         "expected long, got int from com.test.Conversions.answer"},
        {"null as string", JavaValue{}, [](auto& c) { c.template CallStatic<std::string>("answer"); },
         "expected string, got null from com.test.Conversions.answer"},
        {"object as string", bundle, [](auto& c) { c.template CallStatic<std::string>("answer"); },
         "expected string, got object android.os.Bundle from com.test.Conversions.answer"},
        {"double as float", 1.0, [](auto& c) { c.template CallStatic<float>("answer"); },
         "expected float, got double from com.test.Conversions.answer"},
    };
    AndroidJavaClass cls(kClass);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the read, since the fixture's handler returns whatever answer holds at
        // that moment.
        answer = c.answer;
        try {
            c.read(cls);
            ADD_FAILURE() << "no exception";
        } catch (const JavaException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// Indexes passed to ArgumentAs start at 0, while its messages count from 1. Index 1 holds the
// double 3.0 and is reported as argument 2; index 2 is past the two given arguments and is
// reported as a missing argument 3.
TEST(JavaConversion, ArgumentAsNamesThePositionOrTheMissingArgument) {
    const JavaArgs args = JavaArgsOf(std::string("key"), 3.0);
    EXPECT_EQ(ArgumentAs<std::string>(args, 0, "com.x.Y", "put"), "key");
    try {
        ArgumentAs<int>(args, 1, "com.x.Y", "put");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& error) {
        EXPECT_STREQ(error.what(), "expected int, got double as argument 2 of com.x.Y.put");
    }
    try {
        ArgumentAs<int>(args, 2, "com.x.Y", "put");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& error) {
        EXPECT_STREQ(error.what(), "java.lang.NoSuchMethodError: com.x.Y.put needs argument 3, was given 2");
    }
}

}  // namespace
}  // namespace Platform
