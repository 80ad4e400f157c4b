/*
 * Checks that scopes put back the registry entry they displaced, whether nested, used for a new
 * name, or moved. The registry outlives each test, so tests that register kName directly also
 * unregister it.
 */
#include <gtest/gtest.h>

#include "platform/bridge/JavaClassRegistry.h"

namespace Platform {
namespace {

constexpr const char* kName = "com.test.Registered";

// The entry goes original, replacement, inner, and back through replacement to original as the
// scopes close.
TEST(JavaClassRegistry, ScopedClassRestoresWhatWasThereBefore) {
    auto original = std::make_shared<JavaClassImpl>(kName);
    JavaClassRegistry::Register(original);
    {
        auto replacement = std::make_shared<JavaClassImpl>(kName);
        ScopedJavaClass outer{replacement};
        EXPECT_EQ(JavaClassRegistry::Find(kName), replacement);
        {
            auto inner = std::make_shared<JavaClassImpl>(kName);
            ScopedJavaClass scoped{inner};
            EXPECT_EQ(JavaClassRegistry::Find(kName), inner);
        }
        EXPECT_EQ(JavaClassRegistry::Find(kName), replacement);
    }
    EXPECT_EQ(JavaClassRegistry::Find(kName), original);
    EXPECT_EQ(JavaClassRegistry::Unregister(kName), original);
}

// Nothing was displaced, so closing the scope removes the name instead of leaving a null entry.
TEST(JavaClassRegistry, ScopedClassUnregistersANewName) {
    {
        ScopedJavaClass scoped{std::make_shared<JavaClassImpl>("com.test.Fresh")};
        EXPECT_NE(JavaClassRegistry::Find("com.test.Fresh"), nullptr);
    }
    EXPECT_EQ(JavaClassRegistry::Find("com.test.Fresh"), nullptr);
}

TEST(JavaClassRegistry, AMovedScopeRestoresOnce) {
    auto original = std::make_shared<JavaClassImpl>(kName);
    JavaClassRegistry::Register(original);
    {
        auto replacement = std::make_shared<JavaClassImpl>(kName);
        // Growing the vector move-constructs the first scope into new storage and destroys the old
        // one. If that moved-from scope still restored, kName would already be back at original
        // while the vector lives.
        std::vector<ScopedJavaClass> scopes;
        scopes.emplace_back(replacement);
        scopes.emplace_back(std::make_shared<JavaClassImpl>("com.test.Other"));  // moves the first on growth
        EXPECT_EQ(JavaClassRegistry::Find(kName), replacement);
    }
    EXPECT_EQ(JavaClassRegistry::Find(kName), original);
    EXPECT_EQ(JavaClassRegistry::Find("com.test.Other"), nullptr);
    JavaClassRegistry::Unregister(kName);
}

}  // namespace
}  // namespace Platform
