/*
 * Carries out the untemplated half of the Java bridge: the templates in the header turn C++
 * arguments into JavaValues, and the functions here pass them by name to an implementation object.
 * A class name is resolved through JavaClassRegistry once, when a class handle or a new object is
 * made; later calls go straight to the implementation held by the handle. Results travel back as
 * JavaValues, which the header converts to the type asked for, coming back here for the error text
 * when that fails. Failures detected here leave as JavaException.
 */
#include "platform/bridge/AndroidJava.h"

#include <sstream>

#include "platform/bridge/JavaClassRegistry.h"
#include "platform/bridge/JavaImpl.h"

namespace Platform {

namespace {

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text += part;
    return text;
}

// Turns the registry's empty result into an exception, so callers can use the returned pointer
// without a check.
std::shared_ptr<JavaClassImpl> FindClassOrThrow(std::string_view className) {
    auto impl = JavaClassRegistry::Find(className);
    if (!impl) throw JavaException::ClassNotFound(className);
    return impl;
}

[[noreturn]] void ThrowNullObject(std::string_view member) {
    throw JavaException(Concat({"java.lang.NullPointerException: ", member, " on a null object"}));
}

// The java.lang.Class object of a registered class.
class JavaClassObject : public JavaObjectImpl {
public:
    explicit JavaClassObject(std::string name) : JavaObjectImpl("java.lang.Class"), name_(std::move(name)) {}

    // Answers getName itself and leaves every other method to the base class.
    JavaValue Call(std::string_view method, const JavaArgs& args) override {
        if (method == "getName") return name_;
        return JavaObjectImpl::Call(method, args);
    }

private:
    std::string name_;
};

}  // namespace

JavaException JavaException::ClassNotFound(std::string_view className) {
    return JavaException(Concat({"java.lang.ClassNotFoundException: ", className}));
}

JavaException JavaException::NoSuchMethod(std::string_view className, std::string_view method) {
    return JavaException(
        Concat({"java.lang.NoSuchMethodError: no method \"", method, "\" in class ", className}));
}

JavaException JavaException::NoSuchField(std::string_view className, std::string_view field) {
    return JavaException(
        Concat({"java.lang.NoSuchFieldError: no field \"", field, "\" in class ", className}));
}

std::string_view JavaTypeName(const JavaValue& value) {
    // Indexed by the variant's position, so the order must follow the alternatives of JavaValue:
    // an int32_t has index 2 and gives "int". The assertion below compares only the counts; two
    // swapped names would still compile.
    static constexpr std::string_view names[] = {"null",   "boolean", "int",          "long",   "float",
                                                 "double", "string",  "string array", "object", "proxy"};
    static_assert(std::size(names) == std::variant_size_v<JavaValue>);
    return names[value.index()];
}

std::string DescribeJavaValue(const JavaValue& value) {
    std::ostringstream out;
    struct Describe {
        std::ostringstream& out;
        void operator()(std::monostate) const { out << "null"; }
        void operator()(bool v) const { out << (v ? "true" : "false"); }
        void operator()(std::int32_t v) const { out << v; }
        // The suffixes keep number types apart in logs: an int prints as 42, a long as 42L.
        void operator()(std::int64_t v) const { out << v << 'L'; }
        void operator()(float v) const { out << v << 'f'; }
        void operator()(double v) const { out << v << 'd'; }
        void operator()(const std::string& v) const { out << '"' << v << '"'; }
        void operator()(const std::vector<std::string>& v) const {
            out << '[';
            // Each separator also opens the next quote, so {"a", "b"} becomes ["a", "b"] and an
            // empty vector [].
            for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", \"" : "\"") << v[i] << '"';
            out << ']';
        }
        void operator()(const AndroidJavaObject& v) const {
            if (v.IsNull())
                out << "null object";
            else
                out << "object " << v.ClassName();
        }
        void operator()(const std::shared_ptr<AndroidJavaProxy>& v) const {
            if (v)
                out << "proxy " << v->InterfaceName();
            else
                out << "null proxy";
        }
    };
    std::visit(Describe{out}, value);
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const JavaValue& value) {
    return out << DescribeJavaValue(value);
}

namespace detail {

void ThrowTypeMismatch(std::string_view expected, const JavaValue& got, std::string_view position,
                       std::string_view className, std::string_view member) {
    std::string_view gotName = JavaTypeName(got);
    // Names the class of a non-null object in the message. The string must outlive the Concat
    // call, which only views it.
    std::string objectClass;
    if (const auto* object = std::get_if<AndroidJavaObject>(&got); object && !object->IsNull())
        objectClass = " " + object->ClassName();
    // `position` brings its own trailing space: "as argument 2 of " gives "expected int, got
    // string as argument 2 of com.x.Y.show", an empty one "... got string from com.x.Y.show".
    throw JavaException(Concat({"expected ", expected, ", got ", gotName, objectClass, " ",
                                position.empty() ? "from " : position, className, ".", member}));
}

// `index` counts from 0 and the message from 1: index 1 with one argument given reads "needs
// argument 2, was given 1".
void ThrowMissingArgument(std::size_t index, std::size_t count, std::string_view className,
                          std::string_view method) {
    throw JavaException(Concat({"java.lang.NoSuchMethodError: ", className, ".", method, " needs argument ",
                                std::to_string(index + 1), ", was given ", std::to_string(count)}));
}

// The result points into `value` or into the Java array object it refers to, so copy the strings
// before either goes away. A null handle ends in nullptr too, since dynamic_cast of a null pointer
// yields null.
const std::vector<std::string>* StringArrayOf(const JavaValue& value) {
    if (const auto* strings = std::get_if<std::vector<std::string>>(&value)) return strings;
    if (const auto* object = std::get_if<AndroidJavaObject>(&value)) {
        if (const auto* array = dynamic_cast<const JavaStringArray*>(object->Impl().get()))
            return &array->Values();
    }
    return nullptr;
}

}  // namespace detail

AndroidJavaObject::AndroidJavaObject(std::shared_ptr<JavaObjectImpl> impl) : impl_(std::move(impl)) {}

std::string AndroidJavaObject::ClassName() const {
    return impl_ ? impl_->ClassName() : std::string();
}

std::shared_ptr<JavaObjectImpl> AndroidJavaObject::Construct(std::string_view className,
                                                             const JavaArgs& args) {
    return FindClassOrThrow(className)->Construct(args);
}

JavaValue AndroidJavaObject::CallValue(std::string_view method, const JavaArgs& args) const {
    // Default-constructed and disposed handles stop here, before the null pointer is dereferenced;
    // the message names the member asked for.
    if (!impl_) ThrowNullObject(method);
    return impl_->Call(method, args);
}

JavaValue AndroidJavaObject::GetValue(std::string_view field) const {
    if (!impl_) ThrowNullObject(field);
    return impl_->Get(field);
}

void AndroidJavaObject::SetValue(std::string_view field, const JavaValue& value) const {
    if (!impl_) ThrowNullObject(field);
    impl_->Set(field, value);
}

JavaValue AndroidJavaProxy::Invoke(std::string_view method, const JavaArgs&) {
    throw JavaException::NoSuchMethod(interfaceName_, method);
}

// An unknown name throws from the initializer, so no handle comes to exist without an
// implementation. That is why the static calls below have no null check.
AndroidJavaClass::AndroidJavaClass(std::string_view className)
    : className_(className), impl_(FindClassOrThrow(className)) {}

// Makes a new object on each call. Handles compare by object identity, so two results for the same
// class are not equal; compare their getName instead.
AndroidJavaObject AndroidJavaClass::ClassObject() const {
    return AndroidJavaObject(std::make_shared<JavaClassObject>(className_));
}

JavaValue AndroidJavaClass::CallStaticValue(std::string_view method, const JavaArgs& args) const {
    return impl_->CallStatic(method, args);
}

JavaValue AndroidJavaClass::GetStaticValue(std::string_view field) const {
    return impl_->GetStatic(field);
}

void AndroidJavaClass::SetStaticValue(std::string_view field, const JavaValue& value) const {
    impl_->SetStatic(field, value);
}

}  // namespace Platform
