#pragma once
// Test doubles behind the Java bridge: they record every member access in order and answer from
// handlers installed per member name. Register one with ScopedJavaClass:
//
//     auto analytics = std::make_shared<Platform::RecordingJavaClass>("com.x.Analytics");
//     analytics->On("getAppInstanceId", [](const Platform::JavaArgs&) -> Platform::JavaValue {
//         return std::string("id");
//     });
//     Platform::ScopedJavaClass scoped{analytics};
//     ... code under test ...
//     EXPECT_EQ(analytics->Records(), (std::vector<Platform::JavaCallRecord>{...}));
//
// A call or read without a handler answers null; a field that was set reads back its last value
// unless a handler is installed for it. Handlers may throw JavaException to play a failing native
// call. All of it is thread-safe.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/JavaImpl.h"

namespace Platform {

enum class JavaCallKind { CallStatic, GetStatic, SetStatic, Construct, Call, Get, Set };

struct JavaCallRecord {
    JavaCallKind kind = JavaCallKind::CallStatic;
    std::string className;
    std::string member;  // method or field name; empty for Construct
    JavaArgs args;       // the call's arguments, or the one value set

    friend bool operator==(const JavaCallRecord&, const JavaCallRecord&) = default;
};
std::ostream& operator<<(std::ostream& out, const JavaCallRecord& record);

using JavaHandler = std::function<JavaValue(const JavaArgs& args)>;

// The ordered record shared by a recording class and the objects it constructs.
class JavaCallLog {
public:
    void Add(JavaCallRecord record);
    std::vector<JavaCallRecord> Records() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<JavaCallRecord> records_;
};

namespace detail {
// Handlers and field values of one recording class or object, writing to its log.
class RecordingMembers {
public:
    RecordingMembers(std::string className, std::shared_ptr<JavaCallLog> log);

    void On(std::string member, JavaHandler handler);
    JavaValue Call(JavaCallKind kind, std::string_view method, const JavaArgs& args);
    JavaValue Get(JavaCallKind kind, std::string_view field);
    void Set(JavaCallKind kind, std::string_view field, const JavaValue& value);
    const std::shared_ptr<JavaCallLog>& Log() const { return log_; }

private:
    JavaHandler HandlerFor(std::string_view member) const;

    std::string className_;
    std::shared_ptr<JavaCallLog> log_;
    mutable std::mutex mutex_;
    std::map<std::string, JavaHandler, std::less<>> handlers_;
    std::map<std::string, JavaValue, std::less<>> fields_;
};
}  // namespace detail

class RecordingJavaObject : public JavaObjectImpl {
public:
    explicit RecordingJavaObject(std::string className,
                                 std::shared_ptr<JavaCallLog> log = std::make_shared<JavaCallLog>());

    // Answers calls of method `member`, and reads of field `member`, from now on.
    RecordingJavaObject& On(std::string member, JavaHandler handler);
    std::vector<JavaCallRecord> Records() const { return members_.Log()->Records(); }

    JavaValue Call(std::string_view method, const JavaArgs& args) override;
    JavaValue Get(std::string_view field) override;
    void Set(std::string_view field, const JavaValue& value) override;

private:
    detail::RecordingMembers members_;
};

class RecordingJavaClass : public JavaClassImpl {
public:
    using Constructor = std::function<std::shared_ptr<JavaObjectImpl>(const JavaArgs& args)>;

    explicit RecordingJavaClass(std::string className);

    // Answers static calls of method `member`, and static reads of field `member`, from now on.
    RecordingJavaClass& On(std::string member, JavaHandler handler);
    // Makes construction return what `constructor` gives. By default it gives a new
    // RecordingJavaObject of this class that writes to this class's record.
    RecordingJavaClass& OnConstruct(Constructor constructor);

    // Everything done to the class and to the objects it constructed by default, in order.
    std::vector<JavaCallRecord> Records() const { return members_.Log()->Records(); }
    void ClearRecords() { members_.Log()->Clear(); }

    JavaValue CallStatic(std::string_view method, const JavaArgs& args) override;
    JavaValue GetStatic(std::string_view field) override;
    void SetStatic(std::string_view field, const JavaValue& value) override;
    std::shared_ptr<JavaObjectImpl> Construct(const JavaArgs& args) override;

private:
    detail::RecordingMembers members_;
    mutable std::mutex constructorMutex_;
    Constructor constructor_;
};

}  // namespace Platform
