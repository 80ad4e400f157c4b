/*
 * Records each access to a fake Java class or object and then answers it from a handler, a stored
 * field value or null. The class and object types forward to a RecordingMembers, which adds to the
 * log first and then looks up the answer. Objects constructed by default share their class's log,
 * so one list shows the order of accesses across both. The log, the members and the constructor
 * each have a mutex of their own.
 */
#include "platform/bridge/RecordingJavaClass.h"

namespace Platform {

namespace {
std::string_view KindName(JavaCallKind kind) {
    switch (kind) {
        case JavaCallKind::CallStatic:
            return "CallStatic";
        case JavaCallKind::GetStatic:
            return "GetStatic";
        case JavaCallKind::SetStatic:
            return "SetStatic";
        case JavaCallKind::Construct:
            return "Construct";
        case JavaCallKind::Call:
            return "Call";
        case JavaCallKind::Get:
            return "Get";
        case JavaCallKind::Set:
            return "Set";
    }
    // Reached only if kind holds a value outside the enumerators.
    return "?";
}
}  // namespace

// A static call of run without arguments on com.x.A prints as "CallStatic com.x.A.run()". A
// construction has an empty member, so it prints as "Construct com.x.A.()".
std::ostream& operator<<(std::ostream& out, const JavaCallRecord& record) {
    out << KindName(record.kind) << ' ' << record.className << '.' << record.member << '(';
    for (std::size_t i = 0; i < record.args.size(); ++i) out << (i ? ", " : "") << record.args[i];
    return out << ')';
}

void JavaCallLog::Add(JavaCallRecord record) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
}

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// adding.
std::vector<JavaCallRecord> JavaCallLog::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void JavaCallLog::Clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

namespace detail {

RecordingMembers::RecordingMembers(std::string className, std::shared_ptr<JavaCallLog> log)
    : className_(std::move(className)), log_(std::move(log)) {}

void RecordingMembers::On(std::string member, JavaHandler handler) {
    std::lock_guard lock(mutex_);
    // A second handler for the same member replaces the first. Methods and fields share this map,
    // so one name serves both.
    handlers_[std::move(member)] = std::move(handler);
}

// Hands out a copy, so the handler stays valid after the lock is released even if On replaces it
// meanwhile. An empty function means that there is none.
JavaHandler RecordingMembers::HandlerFor(std::string_view member) const {
    std::lock_guard lock(mutex_);
    auto found = handlers_.find(member);
    return found == handlers_.end() ? JavaHandler{} : found->second;
}

// Handlers run outside the lock, so that they may call back into the bridge.
JavaValue RecordingMembers::Call(JavaCallKind kind, std::string_view method, const JavaArgs& args) {
    // Logged before the handler runs, so a call whose handler throws is still on record.
    log_->Add({kind, className_, std::string(method), args});
    auto handler = HandlerFor(method);
    return handler ? handler(args) : JavaValue{};
}

JavaValue RecordingMembers::Get(JavaCallKind kind, std::string_view field) {
    log_->Add({kind, className_, std::string(field), {}});
    // A handler takes precedence over a stored value and gets no arguments. The lock for fields_
    // is taken only after this, so the handler runs without it.
    if (auto handler = HandlerFor(field)) return handler({});
    std::lock_guard lock(mutex_);
    auto found = fields_.find(field);
    return found == fields_.end() ? JavaValue{} : found->second;
}

// Handlers are not consulted for writes: the value is logged as the single argument and stored,
// even when a handler will answer later reads.
void RecordingMembers::Set(JavaCallKind kind, std::string_view field, const JavaValue& value) {
    log_->Add({kind, className_, std::string(field), {value}});
    std::lock_guard lock(mutex_);
    fields_.insert_or_assign(std::string(field), value);
}

}  // namespace detail

// The base is initialized first and copies the name, so moving it into members_ afterwards is
// fine.
RecordingJavaObject::RecordingJavaObject(std::string className, std::shared_ptr<JavaCallLog> log)
    : JavaObjectImpl(className), members_(std::move(className), std::move(log)) {}

RecordingJavaObject& RecordingJavaObject::On(std::string member, JavaHandler handler) {
    members_.On(std::move(member), std::move(handler));
    return *this;
}

JavaValue RecordingJavaObject::Call(std::string_view method, const JavaArgs& args) {
    return members_.Call(JavaCallKind::Call, method, args);
}

JavaValue RecordingJavaObject::Get(std::string_view field) {
    return members_.Get(JavaCallKind::Get, field);
}

void RecordingJavaObject::Set(std::string_view field, const JavaValue& value) {
    members_.Set(JavaCallKind::Set, field, value);
}

RecordingJavaClass::RecordingJavaClass(std::string className)
    : JavaClassImpl(className), members_(std::move(className), std::make_shared<JavaCallLog>()) {}

RecordingJavaClass& RecordingJavaClass::On(std::string member, JavaHandler handler) {
    members_.On(std::move(member), std::move(handler));
    return *this;
}

RecordingJavaClass& RecordingJavaClass::OnConstruct(Constructor constructor) {
    std::lock_guard lock(constructorMutex_);
    constructor_ = std::move(constructor);
    return *this;
}

JavaValue RecordingJavaClass::CallStatic(std::string_view method, const JavaArgs& args) {
    return members_.Call(JavaCallKind::CallStatic, method, args);
}

JavaValue RecordingJavaClass::GetStatic(std::string_view field) {
    return members_.Get(JavaCallKind::GetStatic, field);
}

void RecordingJavaClass::SetStatic(std::string_view field, const JavaValue& value) {
    members_.Set(JavaCallKind::SetStatic, field, value);
}

std::shared_ptr<JavaObjectImpl> RecordingJavaClass::Construct(const JavaArgs& args) {
    members_.Log()->Add({JavaCallKind::Construct, ClassName(), {}, args});
    // Copied under the lock and called outside it, so that a constructor function may itself call
    // OnConstruct or construct another object.
    Constructor constructor;
    {
        std::lock_guard lock(constructorMutex_);
        constructor = constructor_;
    }
    if (constructor) return constructor(args);
    // Passing on the class's log puts the new object's accesses into the class's records.
    return std::make_shared<RecordingJavaObject>(ClassName(), members_.Log());
}

}  // namespace Platform
