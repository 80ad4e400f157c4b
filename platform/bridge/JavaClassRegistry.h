#pragma once
// The process-wide map from Java class name to its implementation, which AndroidJavaClass and
// AndroidJavaObject look classes up in. Thread-safe.

#include <memory>
#include <string_view>

#include "platform/bridge/JavaImpl.h"

namespace Platform {

class JavaClassRegistry {
public:
    // Registers `impl` under its ClassName(), replacing (and returning) what was there before.
    static std::shared_ptr<JavaClassImpl> Register(std::shared_ptr<JavaClassImpl> impl);
    // Removes the class and returns it; nullptr when none was registered.
    static std::shared_ptr<JavaClassImpl> Unregister(std::string_view className);
    static std::shared_ptr<JavaClassImpl> Find(std::string_view className);
    // Removes every class, as at program start. For tests that start a new run.
    static void ResetStaticState();
};

// Registers a class for its lifetime and then restores whatever was registered under that name
// before (or nothing). For tests.
class ScopedJavaClass {
public:
    explicit ScopedJavaClass(std::shared_ptr<JavaClassImpl> impl);
    ~ScopedJavaClass();
    ScopedJavaClass(ScopedJavaClass&& other) noexcept;
    ScopedJavaClass(const ScopedJavaClass&) = delete;
    ScopedJavaClass& operator=(const ScopedJavaClass&) = delete;
    ScopedJavaClass& operator=(ScopedJavaClass&&) = delete;

private:
    std::string className_;  // empty once moved from
    std::shared_ptr<JavaClassImpl> previous_;
};

}  // namespace Platform
