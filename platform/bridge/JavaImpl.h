#pragma once
// What stands behind the Java bridge: a class implementation answers the static members of one
// Java class and constructs its objects; an object implementation answers one object's members.
// Members a class does not override throw JavaException naming the class and the member, as the
// phone's bridge does for a missing method. Implementations decide their own thread-safety.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge/AndroidJava.h"

namespace Platform {

class JavaObjectImpl {
public:
    explicit JavaObjectImpl(std::string className) : className_(std::move(className)) {}
    virtual ~JavaObjectImpl() = default;
    JavaObjectImpl(const JavaObjectImpl&) = delete;
    JavaObjectImpl& operator=(const JavaObjectImpl&) = delete;

    const std::string& ClassName() const { return className_; }

    virtual JavaValue Call(std::string_view method, const JavaArgs& args);
    virtual JavaValue Get(std::string_view field);
    virtual void Set(std::string_view field, const JavaValue& value);

private:
    std::string className_;
};

class JavaClassImpl {
public:
    explicit JavaClassImpl(std::string className) : className_(std::move(className)) {}
    virtual ~JavaClassImpl() = default;
    JavaClassImpl(const JavaClassImpl&) = delete;
    JavaClassImpl& operator=(const JavaClassImpl&) = delete;

    const std::string& ClassName() const { return className_; }

    virtual JavaValue CallStatic(std::string_view method, const JavaArgs& args);
    virtual JavaValue GetStatic(std::string_view field);
    virtual void SetStatic(std::string_view field, const JavaValue& value);
    // A new object of this class; never null (a failure throws).
    virtual std::shared_ptr<JavaObjectImpl> Construct(const JavaArgs& args);

private:
    std::string className_;
};

// A Java String[] object ("[Ljava.lang.String;"), as java.lang.reflect.Array makes them. Reading
// it as std::vector<std::string> (JavaValueAs, ArgumentAs) gives its elements.
class JavaStringArray : public JavaObjectImpl {
public:
    explicit JavaStringArray(std::vector<std::string> values);
    const std::vector<std::string>& Values() const { return values_; }

private:
    std::vector<std::string> values_;
};

// A read-only java.util.List ("java.util.ArrayList") with size() and get(int index), for
// implementations that return lists.
class JavaList : public JavaObjectImpl {
public:
    explicit JavaList(std::vector<JavaValue> items);
    const std::vector<JavaValue>& Items() const { return items_; }

    JavaValue Call(std::string_view method, const JavaArgs& args) override;

private:
    std::vector<JavaValue> items_;
};

}  // namespace Platform
