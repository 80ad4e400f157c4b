/*
 * Supplies the default answers of the bridge's implementation classes, which throw for each
 * member, and two ready-made objects, a string array and a list. A subclass overrides what it
 * supports and hands other names to the base method, as the list does in Call.
 */
#include "platform/bridge/JavaImpl.h"

namespace Platform {

JavaValue JavaObjectImpl::Call(std::string_view method, const JavaArgs&) {
    throw JavaException::NoSuchMethod(className_, method);
}

JavaValue JavaObjectImpl::Get(std::string_view field) {
    throw JavaException::NoSuchField(className_, field);
}

void JavaObjectImpl::Set(std::string_view field, const JavaValue&) {
    throw JavaException::NoSuchField(className_, field);
}

JavaValue JavaClassImpl::CallStatic(std::string_view method, const JavaArgs&) {
    throw JavaException::NoSuchMethod(className_, method);
}

JavaValue JavaClassImpl::GetStatic(std::string_view field) {
    throw JavaException::NoSuchField(className_, field);
}

void JavaClassImpl::SetStatic(std::string_view field, const JavaValue&) {
    throw JavaException::NoSuchField(className_, field);
}

// "<init>" is the JVM's own name for a constructor, so a class that can't be constructed reports
// it as a missing method.
std::shared_ptr<JavaObjectImpl> JavaClassImpl::Construct(const JavaArgs&) {
    throw JavaException::NoSuchMethod(className_, "<init>");
}

JavaStringArray::JavaStringArray(std::vector<std::string> values)
    : JavaObjectImpl("[Ljava.lang.String;"), values_(std::move(values)) {}

JavaList::JavaList(std::vector<JavaValue> items)
    : JavaObjectImpl("java.util.ArrayList"), items_(std::move(items)) {}

JavaValue JavaList::Call(std::string_view method, const JavaArgs& args) {
    // The signed 32-bit size matches Java's int, both as the result of size() and in the
    // comparison with the index.
    const auto size = static_cast<std::int32_t>(items_.size());
    if (method == "size") return size;
    if (method == "isEmpty") return items_.empty();
    if (method == "get") {
        const auto index = ArgumentAs<std::int32_t>(args, 0, ClassName(), method);
        // With two items, index 1 passes, while 2 and -1 throw; index 2 gives "Index 2 out of
        // bounds for length 2".
        if (index < 0 || index >= size)
            throw JavaException("java.lang.IndexOutOfBoundsException: Index " + std::to_string(index) +
                                " out of bounds for length " + std::to_string(size));
        return items_[static_cast<std::size_t>(index)];
    }
    return JavaObjectImpl::Call(method, args);
}

}  // namespace Platform
