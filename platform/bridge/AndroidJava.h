#pragma once
// The Java bridge: the phone's native classes reached by class and method name.
//
//     Platform::AndroidJavaClass analytics("com.vantorq.sdk.firebase.core.Analytics");
//     analytics.CallStatic("logEvent", name, bundle);
//     auto config = remoteConfigClass.CallStatic<Platform::AndroidJavaObject>("getInstance");
//     int n = list.Call<int>("size");
//
// Every argument and result is a JavaValue. Classes are looked up by name in the
// JavaClassRegistry; the implementations behind them are JavaClassImpl / JavaObjectImpl
// (JavaImpl.h). Every failure of the bridge (unknown class, method or field, a failing native
// call, a result of another type than asked for) is a JavaException. Thread-safe as far as the
// implementations behind it are.

#include <concepts>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Platform {

class JavaObjectImpl;
class JavaClassImpl;
class AndroidJavaProxy;
class AndroidJavaObject;

// What the bridge throws. Messages read like the Java exception behind them, e.g.
// "java.lang.ClassNotFoundException: com.x.Y" or "expected int, got string from com.x.Y.size".
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    static JavaException ClassNotFound(std::string_view className);
    static JavaException NoSuchMethod(std::string_view className, std::string_view method);
    static JavaException NoSuchField(std::string_view className, std::string_view field);
};

// null, boolean, int, long, float, double, String, String[], an object, or a proxy of ours.
using JavaValue =
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string,
                 std::vector<std::string>, AndroidJavaObject, std::shared_ptr<AndroidJavaProxy>>;
using JavaArgs = std::vector<JavaValue>;

// A handle to a Java object. Copies share the object; a default-constructed handle is null.
class AndroidJavaObject {
public:
    AndroidJavaObject() = default;
    explicit AndroidJavaObject(std::shared_ptr<JavaObjectImpl> impl);
    // Constructs a new object of the registered class `className` with `args`.
    template <class... Args>
    explicit AndroidJavaObject(std::string_view className, Args&&... args);

    template <class R = void, class... Args>
    R Call(std::string_view method, Args&&... args) const;
    template <class R>
    R Get(std::string_view field) const;
    template <class T>
    void Set(std::string_view field, T&& value) const;

    bool IsNull() const { return impl_ == nullptr; }
    std::string ClassName() const;  // empty for a null handle
    // Releases this handle's reference; the handle becomes null, other copies stay valid.
    void Dispose() { impl_.reset(); }
    const std::shared_ptr<JavaObjectImpl>& Impl() const { return impl_; }

    friend bool operator==(const AndroidJavaObject&, const AndroidJavaObject&) = default;  // same object

private:
    static std::shared_ptr<JavaObjectImpl> Construct(std::string_view className, const JavaArgs& args);
    JavaValue CallValue(std::string_view method, const JavaArgs& args) const;
    JavaValue GetValue(std::string_view field) const;
    void SetValue(std::string_view field, const JavaValue& value) const;

    std::shared_ptr<JavaObjectImpl> impl_;
};

// A native-side object implementing the Java interface `interfaceName` with our code: the native
// side calls Invoke for each interface method, on whatever thread it runs.
class AndroidJavaProxy {
public:
    explicit AndroidJavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}
    virtual ~AndroidJavaProxy() = default;

    const std::string& InterfaceName() const { return interfaceName_; }
    // Subclasses override this; the default throws JavaException (no such method).
    virtual JavaValue Invoke(std::string_view method, const JavaArgs& args);

private:
    std::string interfaceName_;
};

// A registered Java class. Construction throws JavaException when no class of that name exists.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string_view className);

    template <class R = void, class... Args>
    R CallStatic(std::string_view method, Args&&... args) const;
    template <class R>
    R GetStatic(std::string_view field) const;
    template <class T>
    void SetStatic(std::string_view field, T&& value) const;

    const std::string& ClassName() const { return className_; }
    // The class as a java.lang.Class object (what passing an AndroidJavaClass as an argument gives).
    AndroidJavaObject ClassObject() const;

private:
    JavaValue CallStaticValue(std::string_view method, const JavaArgs& args) const;
    JavaValue GetStaticValue(std::string_view field) const;
    void SetStaticValue(std::string_view field, const JavaValue& value) const;

    std::string className_;
    std::shared_ptr<JavaClassImpl> impl_;
};

// "null", "boolean", "int", "long", "float", "double", "string", "string array", "object", "proxy".
std::string_view JavaTypeName(const JavaValue& value);
// Readable form for logs and test output: 42, 2.5f, "text", ["a", "b"], object android.os.Bundle.
std::string DescribeJavaValue(const JavaValue& value);
std::ostream& operator<<(std::ostream& out, const JavaValue& value);

namespace detail {
template <class T>
inline constexpr bool isProxyPointer = false;
template <class P>
inline constexpr bool isProxyPointer<std::shared_ptr<P>> = std::is_base_of_v<AndroidJavaProxy, P>;

template <class>
inline constexpr bool unsupportedType = false;

template <class R>
constexpr std::string_view JavaTypeNameOf() {
    if constexpr (std::is_same_v<R, bool>)
        return "boolean";
    else if constexpr (std::is_same_v<R, std::int32_t>)
        return "int";
    else if constexpr (std::is_same_v<R, std::int64_t>)
        return "long";
    else if constexpr (std::is_same_v<R, float>)
        return "float";
    else if constexpr (std::is_same_v<R, double>)
        return "double";
    else if constexpr (std::is_same_v<R, std::string>)
        return "string";
    else if constexpr (std::is_same_v<R, std::vector<std::string>>)
        return "string array";
    else if constexpr (std::is_same_v<R, AndroidJavaObject>)
        return "object";
    else if constexpr (std::is_same_v<R, std::shared_ptr<AndroidJavaProxy>>)
        return "proxy";
    else
        static_assert(unsupportedType<R>, "not a type the Java bridge can return");
}

// `position` is empty for a result, or e.g. "as argument 2 of ".
[[noreturn]] void ThrowTypeMismatch(std::string_view expected, const JavaValue& got,
                                    std::string_view position, std::string_view className,
                                    std::string_view member);
[[noreturn]] void ThrowMissingArgument(std::size_t index, std::size_t count, std::string_view className,
                                       std::string_view method);
// The strings of a String[] value or of a Java string-array object; nullptr for anything else.
const std::vector<std::string>* StringArrayOf(const JavaValue& value);

template <class R>
R ConvertJavaValue(const JavaValue& value, std::string_view position, std::string_view className,
                   std::string_view member) {
    if constexpr (std::is_same_v<R, JavaValue>) {
        return value;
    } else {
        if constexpr (std::is_same_v<R, AndroidJavaObject> ||
                      std::is_same_v<R, std::shared_ptr<AndroidJavaProxy>>) {
            if (std::holds_alternative<std::monostate>(value)) return R{};  // Java null is a null handle
        }
        if constexpr (std::is_same_v<R, std::vector<std::string>>) {
            if (const auto* strings = StringArrayOf(value)) return *strings;
        } else if (const auto* exact = std::get_if<R>(&value)) {
            return *exact;
        }
        ThrowTypeMismatch(JavaTypeNameOf<R>(), value, position, className, member);
    }
}
}  // namespace detail

// Converts a C++ argument: bool; signed integers up to 32 bits to int, 64-bit ones to long;
// float; double; anything viewable as a string; std::vector<std::string>; AndroidJavaObject;
// AndroidJavaClass (as its java.lang.Class object); shared pointers to proxies; nullptr; JavaValue.
template <class T>
JavaValue ToJavaValue(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, JavaValue>)
        return std::forward<T>(value);
    else if constexpr (std::is_same_v<D, std::nullptr_t>)
        return JavaValue{};
    else if constexpr (std::is_same_v<D, bool>)
        return JavaValue{std::in_place_type<bool>, value};
    else if constexpr (std::signed_integral<D> && sizeof(D) <= sizeof(std::int32_t))
        return JavaValue{std::in_place_type<std::int32_t>, value};
    else if constexpr (std::signed_integral<D>)
        return JavaValue{std::in_place_type<std::int64_t>, value};
    else if constexpr (std::is_same_v<D, float>)
        return JavaValue{std::in_place_type<float>, value};
    else if constexpr (std::is_same_v<D, double>)
        return JavaValue{std::in_place_type<double>, value};
    else if constexpr (std::is_same_v<D, std::string>)
        return JavaValue{std::in_place_type<std::string>, std::forward<T>(value)};
    else if constexpr (std::is_convertible_v<const D&, std::string_view>)
        return JavaValue{std::in_place_type<std::string>, std::string_view(value)};
    else if constexpr (std::is_same_v<D, std::vector<std::string>>)
        return JavaValue{std::in_place_type<std::vector<std::string>>, std::forward<T>(value)};
    else if constexpr (std::is_same_v<D, AndroidJavaObject>)
        return JavaValue{std::in_place_type<AndroidJavaObject>, std::forward<T>(value)};
    else if constexpr (std::is_same_v<D, AndroidJavaClass>)
        return JavaValue{std::in_place_type<AndroidJavaObject>, value.ClassObject()};
    else if constexpr (detail::isProxyPointer<D>)
        return JavaValue{std::in_place_type<std::shared_ptr<AndroidJavaProxy>>, std::forward<T>(value)};
    else
        static_assert(detail::unsupportedType<D>, "not a type the Java bridge can pass");
}

template <class... Args>
JavaArgs JavaArgsOf(Args&&... args) {
    return JavaArgs{ToJavaValue(std::forward<Args>(args))...};
}

// Reads a value as R (bool, int32_t, int64_t, float, double, std::string, std::vector<std::string>,
// AndroidJavaObject, std::shared_ptr<AndroidJavaProxy> or JavaValue). Types must match exactly;
// null reads as a null object or proxy. A mismatch throws JavaException
// "expected int, got string from <className>.<member>".
template <class R>
R JavaValueAs(const JavaValue& value, std::string_view className, std::string_view member) {
    return detail::ConvertJavaValue<R>(value, {}, className, member);
}

// Reads argument `index` (0-based) of a call as R, for implementations behind the bridge. Throws
// JavaException when the argument is missing or of another type.
template <class R>
R ArgumentAs(const JavaArgs& args, std::size_t index, std::string_view className, std::string_view method) {
    if (index >= args.size()) detail::ThrowMissingArgument(index, args.size(), className, method);
    return detail::ConvertJavaValue<R>(args[index], "as argument " + std::to_string(index + 1) + " of ",
                                       className, method);
}

template <class... Args>
AndroidJavaObject::AndroidJavaObject(std::string_view className, Args&&... args)
    : impl_(Construct(className, JavaArgsOf(std::forward<Args>(args)...))) {}

template <class R, class... Args>
R AndroidJavaObject::Call(std::string_view method, Args&&... args) const {
    [[maybe_unused]] JavaValue result = CallValue(method, JavaArgsOf(std::forward<Args>(args)...));
    if constexpr (!std::is_void_v<R>) return JavaValueAs<R>(result, ClassName(), method);
}

template <class R>
R AndroidJavaObject::Get(std::string_view field) const {
    return JavaValueAs<R>(GetValue(field), ClassName(), field);
}

template <class T>
void AndroidJavaObject::Set(std::string_view field, T&& value) const {
    SetValue(field, ToJavaValue(std::forward<T>(value)));
}

template <class R, class... Args>
R AndroidJavaClass::CallStatic(std::string_view method, Args&&... args) const {
    [[maybe_unused]] JavaValue result = CallStaticValue(method, JavaArgsOf(std::forward<Args>(args)...));
    if constexpr (!std::is_void_v<R>) return JavaValueAs<R>(result, className_, method);
}

template <class R>
R AndroidJavaClass::GetStatic(std::string_view field) const {
    return JavaValueAs<R>(GetStaticValue(field), className_, field);
}

template <class T>
void AndroidJavaClass::SetStatic(std::string_view field, T&& value) const {
    SetStaticValue(field, ToJavaValue(std::forward<T>(value)));
}

}  // namespace Platform
