/*
 * Checks how the text a compiler gives for a function becomes a list of categories, running from
 * the outermost namespace through the type to the method. Real call sites come first, so the
 * parser is tried on the compiler that builds the test; fixed strings then cover other spellings.
 * The last test asks the cached variant from several threads at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "framework/logger/CallSite.h"

using Holmvane::FilteredLogger::CallSite;
using Holmvane::FilteredLogger::CategoriesOf;
using Holmvane::FilteredLogger::GenerateCategories;
using Categories = std::vector<std::string>;

// Call sites in the shapes framework code logs from; each answers where it was called.
namespace Holmvane::Privacy {
struct ConsentPopup {
    CallSite Initialize() const { return CallSite::Here(); }
    static CallSite Create() { return CallSite::Here(); }
    // The site lies in the lambda's own call operator, yet the categories must name FromLambda,
    // the member around it.
    CallSite FromLambda() const {
        auto inner = [](int) { return CallSite::Here(); };
        return inner(1);
    }
    ConsentPopup() = default;
    // A constructor returns nothing, so the site is handed out through the pointer, which must not
    // be null.
    explicit ConsentPopup(CallSite* constructedAt) { *constructedAt = CallSite::Here(); }
};
template <class T>
struct Queue {
    CallSite Push(const T&) { return CallSite::Here(); }
    template <class U>
    std::vector<U> Convert() {
        // The site is stored because the return value is taken: the point is a return type with
        // template brackets in front of the function name.
        last = CallSite::Here();
        return {};
    }
    CallSite last;
};
}  // namespace Holmvane::Privacy
// Without a namespace the list holds the type name alone, and the method is left out.
struct StateManager {
    CallSite Start() { return CallSite::Here(); }
};
CallSite FreeFunction() {
    return CallSite::Here();
}

namespace {

const Categories ConsentInitialize = {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.ConsentService",
                                      "Holmvane.Privacy.ConsentService.Initialize"};
const Categories PopupInitialize = {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.ConsentPopup",
                                    "Holmvane.Privacy.ConsentPopup.Initialize"};

TEST(LogCategory, RealCallSitesGiveNamespaceTypeAndMethod) {
    Holmvane::Privacy::ConsentPopup service;
    Holmvane::Privacy::Queue<int> queue;
    // Called for its effect on queue.last, which the table below reads; Push leaves that field
    // alone.
    queue.Convert<double>();
    CallSite constructed;
    Holmvane::Privacy::ConsentPopup built(&constructed);

    struct Case {
        const char* what;
        CallSite site;
        Categories expected;
    };
    const Case cases[] = {
        {"member", service.Initialize(), PopupInitialize},
        {"static member",
         Holmvane::Privacy::ConsentPopup::Create(),
         {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.ConsentPopup",
          "Holmvane.Privacy.ConsentPopup.Create"}},
        {"lambda inside a member",
         service.FromLambda(),
         {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.ConsentPopup",
          "Holmvane.Privacy.ConsentPopup.FromLambda"}},
        {"constructor",
         constructed,
         {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.ConsentPopup",
          "Holmvane.Privacy.ConsentPopup.ConsentPopup"}},
        {"class template",
         queue.Push(1),
         {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.Queue", "Holmvane.Privacy.Queue.Push"}},
        {"member template with a templated return type",
         queue.last,
         {"Holmvane", "Holmvane.Privacy", "Holmvane.Privacy.Queue", "Holmvane.Privacy.Queue.Convert"}},
        {"type without namespace", StateManager{}.Start(), {"StateManager"}},
        {"function outside any type", FreeFunction(), {}},
        {"unknown call site", CallSite{}, {}},
    };
    for (const Case& c : cases) {
        // An unknown call site has no function text, so the empty list is used without calling the
        // parser.
        Categories actual = c.site.function ? GenerateCategories(c.site.function) : Categories{};
        EXPECT_EQ(actual, c.expected) << c.what << ": " << (c.site.function ? c.site.function : "(none)");
    }
}

TEST(LogCategory, CompilerNamesAreParsedWhateverTheirDecoration) {
    struct Case {
        const char* function;
        Categories expected;
    };
    // Return types, parameters, qualifiers, template arguments and lambda suffixes must not change
    // the result, and an anonymous namespace drops out, leaving Helper. In operator() and
    // operator<, the bracket characters belong to the name: they open neither a parameter list nor
    // template arguments.
    const Case cases[] = {
        {"void Holmvane::Privacy::ConsentService::Initialize()", ConsentInitialize},
        {"Tessel::Task<bool> Holmvane::Privacy::ConsentService::Initialize() const", ConsentInitialize},
        {"const std::map<std::string, int>& Holmvane::Privacy::ConsentService::Initialize(int, char) &&",
         ConsentInitialize},
        {"static void Holmvane::Privacy::ConsentService<T, U>::Initialize(std::function<void(int)>) [with T "
         "= int; U "
         "= std::pair<int, int>]",
         ConsentInitialize},
        {"Holmvane::Privacy::ConsentService::Initialize()::<lambda(const std::string&)>", ConsentInitialize},
        {"void {anonymous}::Helper::Run()", {"Helper"}},
        {"void (anonymous namespace)::Helper::Run()", {"Helper"}},
        {"bool Holmvane::Text::Less::operator()(int, int) const",
         {"Holmvane", "Holmvane.Text", "Holmvane.Text.Less", "Holmvane.Text.Less.operator()"}},
        {"bool Holmvane::Id::operator<(const Holmvane::Id&) const",
         {"Holmvane", "Holmvane.Id", "Holmvane.Id.operator<"}},
        {"void StateManager::Start()", {"StateManager"}},
        {"int main()", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(GenerateCategories(c.function), c.expected) << c.function;
}

TEST(LogCategory, CacheAnswersTheSameListToEveryThread) {
    const char* function = "void Holmvane::Privacy::ConsentService::Initialize()";
    // Sized before the threads start, so that each one writes its own slot and the vector never
    // moves. The index is captured by value because the loop goes on changing it.
    std::vector<const Categories*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &CategoriesOf(function); });
    for (auto& thread : threads) thread.join();
    // Addresses are compared, not contents: the threads must have received references to one and
    // the same cached list.
    for (const Categories* list : seen) EXPECT_EQ(list, seen[0]);
    EXPECT_EQ(*seen[0], ConsentInitialize);
}

}  // namespace
