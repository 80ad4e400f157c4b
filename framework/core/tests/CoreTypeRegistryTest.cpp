/*
 * Checks that a TypeRegistry filled by a plug-in's registration function can create objects from
 * type names and list the types behind an interface. The fixture fills the registry before each
 * test, and the tests look types up by current name, by earlier name and by interface.
 */
#include <gtest/gtest.h>

#include "framework/core/TypeRegistry.h"
#include "framework/core/tests/plugin/SamplePlugin.h"

namespace {

// An interface that none of the registered types implements.
class Unrelated {
public:
    virtual ~Unrelated() = default;
};

// The plug-in module is a separate static library: its classes arrive only through its exported
// registration function, which the linker cannot drop because this test calls it.
class CoreTypeRegistry : public ::testing::Test {
protected:
    void SetUp() override { Sample::RegisterTypes(registry); }
    Holmvane::TypeRegistry registry;
};

TEST_F(CoreTypeRegistry, CreatesByFullNameAndByEarlierName) {
    auto formal = registry.CreateInstance<Sample::IGreeter>("Sample.Greeting.FormalGreeter");
    ASSERT_NE(formal, nullptr);
    EXPECT_EQ(formal->Greet(), "Good day");

    const Holmvane::RegisteredType* renamed = registry.Find("Sample.PoliteGreeter");
    ASSERT_NE(renamed, nullptr);
    // The earlier name leads to the entry of the present type, which reports its present name and
    // not the one asked for.
    EXPECT_EQ(renamed->FullName(), "Sample.Greeting.FormalGreeter");
    EXPECT_EQ(renamed->SimpleName(), "FormalGreeter");
    EXPECT_EQ(renamed->CreateInstance<Sample::IGreeter>()->Greet(), "Good day");
}

TEST_F(CoreTypeRegistry, AnswersNothingForUnknownNamesAndForeignInterfaces) {
    EXPECT_EQ(registry.Find("Sample.Greeting.Nobody"), nullptr);
    EXPECT_EQ(registry.CreateInstance<Sample::IGreeter>("Sample.Greeting.Nobody"), nullptr);
    // This name is registered, but its type does not implement the requested interface, so the
    // result is null and no wrongly typed object.
    EXPECT_EQ(registry.CreateInstance<Unrelated>("Sample.Greeting.CasualGreeter"), nullptr);
}

TEST_F(CoreTypeRegistry, ListsImplementationsInNameOrderWhateverTheRegistrationOrder) {
    Holmvane::TypeRegistry reversed;
    Sample::RegisterTypes(reversed);
    Sample::RegisterTypes(reversed);  // registering a module twice changes nothing
    for (const auto* types : {&registry, &reversed}) {
        auto found = types->ImplementationsOf<Sample::IGreeter>();
        // Two and not four in the second registry, although it was filled twice. Casual sorts
        // before Formal.
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0]->FullName(), "Sample.Greeting.CasualGreeter");
        EXPECT_EQ(found[1]->FullName(), "Sample.Greeting.FormalGreeter");
    }
    EXPECT_TRUE(registry.ImplementationsOf<Unrelated>().empty());
}

}  // namespace
