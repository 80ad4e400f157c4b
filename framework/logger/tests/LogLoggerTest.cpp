/*
 * Checks which outputs a logger hands a message to and what it does on the way there. The filter
 * cases register one configuration and watch whether a message arrives, depending on severity,
 * category and priority. The registration cases follow the list of records as configurations come
 * and go, including the built-in output that steps aside and returns. The dispatch cases count how
 * often a message is built or formatted, and then log from several threads while the list changes.
 * Recordings receive the output, and the captured debug log shows what the built-in output writes.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/DebugLog.h"
#include "framework/logger/Logger.h"
#include "framework/logger/TesselOutput.h"
#include "framework/logger/tests/LoggerTestSupport.h"

using namespace Holmvane;
using namespace Holmvane::FilteredLogger;
using namespace Holmvane::FilteredLogger::Testing;

// Call sites of the category cases.
namespace Holmvane::Privacy {
// Here() has to be called inside these bodies, because the place of the call supplies the names
// that categories are matched against, in this case Holmvane.Privacy.ConsentService. Called from a
// test body, it would describe the test.
struct ConsentService {
    static CallSite Initialize() { return CallSite::Here(); }
    static CallSite AskForConsentAsync() { return CallSite::Here(); }
};
}  // namespace Holmvane::Privacy
namespace Holmvane::Assets {
// Shares the Holmvane root with ConsentService but not the deeper levels, so a category for the
// root reaches it and one for Privacy doesn't.
struct AssetsService {
    static CallSite LoadResource() { return CallSite::Here(); }
};
}  // namespace Holmvane::Assets
namespace Game::Levels {
// Lies outside the Holmvane root, so none of the categories used here match it.
struct LevelLoader {
    static CallSite Load() { return CallSite::Here(); }
};
}  // namespace Game::Levels

namespace {

// With the default minimumPriority of 0 no message is refused for its priority, since priorities
// are unsigned.
CategoryConfig Category(std::string name, Severity filter = DefaultTypeFilter,
                        std::uint32_t minimumPriority = 0) {
    return CategoryConfig{std::move(name), filter, minimumPriority, false};
}

// A logger with only the configurations a test registers (the built-in one leaves as the first
// disabling configuration arrives); the debug log is captured so nothing reaches the console.
class LogFilter : public ::testing::Test {
protected:
    // Fills in the configuration before AddConfig, because the logger reads its filter at
    // registration and later changes would go unnoticed. An empty optional means there is no
    // category list at all.
    std::shared_ptr<TestConfig> Register(std::optional<std::vector<CategoryConfig>> categories,
                                         Severity typeFilter = DefaultTypeFilter) {
        auto config = std::make_shared<TestConfig>(RecordingType(recording));
        config->categories = std::move(categories);
        config->typeFilter = typeFilter;
        logger.AddConfig(config);
        return config;
    }
    // Logs one message and reports whether exactly one more was recorded, so a message written
    // twice counts as a failure too. This relies on a single registered record and on the logger
    // writing before Log returns. The default call site {} stands for an unknown one.
    bool Passes(Severity severity, CallSite site, std::uint32_t priority = 0) {
        std::size_t before = recording.Count();
        logger.Log("m", priority, severity, nullptr, site);
        return recording.Count() == before + 1;
    }

    // The order matters: members are destroyed in reverse, so the logger goes first, while the
    // recording its outputs refer to is still alive. The capture comes before the logger so that
    // it is already in place when the logger is built.
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    Logger logger;
};

TEST_F(LogFilter, TypeFilterOfTheConfigurationDecidesFirst) {
    Register(std::nullopt, Severity::Error);
    EXPECT_FALSE(Passes(Severity::Info, {}));
    EXPECT_FALSE(Passes(Severity::Warning, {}));
    EXPECT_TRUE(Passes(Severity::Error, {}));
}

TEST_F(LogFilter, DeepestMatchingCategoryDecides) {
    // The root demands Error, while the entry for ConsentService keeps the default filter. An Info
    // message from ConsentService matches both and must follow the deeper one.
    Register(std::vector{Category("Holmvane", Severity::Error), Category("Holmvane.Privacy.ConsentService")});
    logger.SetAutogenerateCategories(true);
    EXPECT_TRUE(Passes(Severity::Info, Privacy::ConsentService::Initialize()));
    EXPECT_TRUE(Passes(Severity::Info, Privacy::ConsentService::AskForConsentAsync()));
    // Only the root entry matches this call site, so Info is refused and Error passes.
    EXPECT_FALSE(Passes(Severity::Info, Assets::AssetsService::LoadResource()));
    EXPECT_TRUE(Passes(Severity::Error, Assets::AssetsService::LoadResource()));
    EXPECT_TRUE(Passes(Severity::Info, Game::Levels::LevelLoader::Load())) << "no category matches";
    EXPECT_TRUE(Passes(Severity::Info, {})) << "unknown call site";

    // With generation off the call site yields no category, so the root's Error filter no longer
    // applies and Info gets through.
    logger.SetAutogenerateCategories(false);
    EXPECT_TRUE(Passes(Severity::Info, Assets::AssetsService::LoadResource()));
}

TEST_F(LogFilter, MinimumPriorityOfACategory) {
    Register(std::vector{Category("Holmvane.Assets", DefaultTypeFilter, 1)});
    // The minimum is inclusive: 0 is refused and 1 passes. Call sites outside the category are not
    // held to it.
    EXPECT_FALSE(Passes(Severity::Info, Assets::AssetsService::LoadResource(), 0));
    EXPECT_TRUE(Passes(Severity::Info, Assets::AssetsService::LoadResource(), 1));
    EXPECT_TRUE(Passes(Severity::Info, Privacy::ConsentService::Initialize(), 0));
}

TEST_F(LogFilter, DuplicateCategoriesWarnOnceAndTheFirstEntryApplies) {
    // Holmvane.Assets appears three times but is named once in a single warning. The first entry
    // differs from the others in its filter, so the last check can tell which one was kept.
    Register(std::vector{Category("Holmvane.Assets", Severity::Error), Category("Holmvane"),
                         Category("Holmvane.Assets", Severity::Info), Category("Holmvane.Assets")});
    std::vector<std::string> warnings = debugLog.Messages(Tessel::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(
        warnings[0],
        "Output config 'Holmvane.FilteredLogger.Testing.TestConfig' contains duplicate categories:\n"
        "Holmvane.Assets\n"
        "First found category will be used and duplicates will be removed. Remove duplicates from config to "
        "get rid of this warning.");
    // The newest record is at the back of the list. Its sortedCategories holds the cleaned list,
    // while the configuration itself isn't consulted here.
    std::vector<CategoryConfig> kept = logger.OutputConfigurations().back()->sortedCategories;
    EXPECT_EQ(kept, (std::vector{Category("Holmvane.Assets", Severity::Error), Category("Holmvane")}));
    EXPECT_FALSE(Passes(Severity::Info, Assets::AssetsService::LoadResource()));
}

TEST_F(LogFilter, CategoriesAreSortedDeepestFirstKeepingTheOrderOfEqualDepth) {
    Register(
        std::vector{Category("B"), Category("A.x..y"), Category("C"), Category("A.b.c"), Category("D.e")});
    std::vector<std::string> names;
    for (const CategoryConfig& c : logger.OutputConfigurations().back()->sortedCategories)
        names.push_back(c.category);
    // B and C have equal depth and keep their given order, while D.e moves ahead of both. A.x..y
    // leads whether or not its empty part counts as a level, since it also precedes A.b.c in the
    // input.
    EXPECT_EQ(names, (std::vector<std::string>{"A.x..y", "A.b.c", "D.e", "B", "C"}));
}

TEST(LogRegistration, SameObjectTwiceWarnsAndKeepsOneRecord) {
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    Logger logger;
    auto config = std::make_shared<TestConfig>(RecordingType(recording));
    logger.AddConfig(config);
    logger.AddConfig(config);
    EXPECT_EQ(debugLog.Count(Tessel::LogType::Warning, "You are trying to load already loaded config."), 0)
        << "the built-in output left with the first registration";
    // The warning goes through the logger's own outputs. The first registration has removed the
    // built-in one, so the text lands in the recording and not in the debug log.
    EXPECT_EQ(recording.Messages(),
              std::vector<std::string>{"You are trying to load already loaded config."});
    EXPECT_EQ(logger.OutputConfigurations().size(), 1u);

    // The copy has the same settings and names the same output type but lives at another address,
    // so it gets a record of its own.
    auto equalContents = std::make_shared<TestConfig>(*config);
    logger.AddConfig(equalContents);
    EXPECT_EQ(logger.OutputConfigurations().size(), 2u)
        << "identity, not contents, makes a configuration the same";
}

TEST(LogRegistration, BuiltInOutputLeavesWithTheFirstDisablingConfigAndReturnsAtTheEnd) {
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    Logger logger;
    // Kept so that later checks can tell that the very same record returns, not a new one.
    auto builtIn = logger.BuiltInOutputConfiguration();
    EXPECT_EQ(logger.OutputConfigurations(), std::vector{builtIn});
    // The built-in record is in the list from the start, yet there is no default until a
    // configuration is registered.
    EXPECT_EQ(logger.DefaultOutputConfiguration(), nullptr);

    auto keeping = std::make_shared<TestConfig>(RecordingType(recording));
    keeping->disableBuiltInOutput = false;
    logger.AddConfig(keeping);
    EXPECT_EQ(logger.OutputConfigurations().size(), 2u);
    EXPECT_EQ(logger.DefaultOutputConfiguration(), builtIn.get());

    auto first = std::make_shared<TestConfig>(RecordingType(recording));
    auto second = std::make_shared<TestConfig>(RecordingType(recording));
    logger.AddConfig(first);
    logger.AddConfig(second);
    // The built-in record has left, so keeping moves up to index 0. The default is first, although
    // keeping was registered earlier.
    auto records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->config, keeping);
    EXPECT_EQ(logger.DefaultOutputConfiguration()->config, first);

    logger.RemoveConfig(first.get());
    EXPECT_EQ(logger.DefaultOutputConfiguration()->config, second);
    EXPECT_EQ(logger.OutputConfigurations().size(), 2u)
        << "another configuration still disables the built-in one";

    logger.RemoveConfig(second.get());
    records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 2u);
    // The built-in record comes back at the end of the list, behind keeping, and becomes the
    // default again.
    EXPECT_EQ(records[1], builtIn);
    EXPECT_EQ(logger.DefaultOutputConfiguration(), builtIn.get());

    // The shared pointer still holds the object, so the address is valid and merely unknown to the
    // logger.
    logger.RemoveConfig(second.get());  // not registered any more: nothing happens
    EXPECT_EQ(logger.OutputConfigurations().size(), 2u);
    EXPECT_TRUE(debugLog.Entries().empty());
}

TEST(LogRegistration, ConfigurationsNamingOneOutputTypeShareItsOutput) {
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    Logger logger;
    auto engineOutput = std::make_shared<TestConfig>(OutputType::Of<Output::TesselOutput>());
    logger.AddConfig(engineOutput);
    // This configuration disables the built-in record and takes index 0, but it names the same
    // output type and so reuses the existing output object.
    EXPECT_EQ(logger.OutputConfigurations()[0]->output, logger.BuiltInOutputConfiguration()->output);

    logger.AddConfig(std::make_shared<TestConfig>(RecordingType(recording)));
    logger.AddConfig(std::make_shared<TestConfig>(RecordingType(recording)));
    // Both configurations name one type, so its factory ran once. Each record still writes for
    // itself, which is why the shared output receives the message twice.
    EXPECT_EQ(recording.outputsCreated, 1);
    logger.Log("once per record", 0, Severity::Info);
    EXPECT_EQ(recording.Count(), 2u);
}

TEST(LogRegistration, UnknownOutputTypeIsReportedAndWritesNothing) {
    Tessel::DebugLogCapture debugLog;
    Logger logger;
    // The name comes with a null factory, so no output can be created for it.
    auto config = std::make_shared<TestConfig>(OutputType{"Holmvane.FilteredLogger.Output.Missing", nullptr});
    // Keeps the built-in output registered, so that the warning and the later message have
    // somewhere to appear.
    config->disableBuiltInOutput = false;
    logger.AddConfig(config);
    EXPECT_EQ(debugLog.Count(Tessel::LogType::Warning, "'Holmvane.FilteredLogger.Output.Missing'"), 1);
    logger.Log("still fine", 0, Severity::Info);
    EXPECT_EQ(debugLog.Count(Tessel::LogType::Info, "still fine"), 1);
}

TEST(LogDispatch, BuilderRunsOncePerAcceptingOutputAndNeverWithoutOne) {
    Tessel::DebugLogCapture debugLog;
    Recording a, b;
    Logger logger;
    // The two type names must differ. Outputs are shared by type, so under one name both records
    // would write to the same recording.
    auto first = std::make_shared<TestConfig>(RecordingType(a, "Tests.A"));
    auto second = std::make_shared<TestConfig>(RecordingType(b, "Tests.B"));
    second->typeFilter = Severity::Error;
    logger.AddConfig(first);
    logger.AddConfig(second);

    int calls = 0;
    auto build = [&] {
        ++calls;
        return std::string("built");
    };
    logger.Log(MessageBuilder(build), 0, Severity::Error);
    // Both records accept Error and each runs the builder. Info then reaches only the first
    // record, which makes three calls in all.
    EXPECT_EQ(calls, 2);
    logger.Log(MessageBuilder(build), 0, Severity::Info);
    EXPECT_EQ(calls, 3);
    first->typeFilter = Severity::None;
    logger.RemoveConfig(first.get());  // a configuration's filter is read when it is registered
    logger.AddConfig(first);
    logger.Log(MessageBuilder(build), 0, Severity::Info);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(a.Messages(), (std::vector<std::string>{"built", "built"}));
    EXPECT_EQ(b.Messages(), std::vector<std::string>{"built"});
}

TEST(LogDispatch, FormatsOnlyForAcceptingOutputs) {
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    Logger logger;
    auto config = std::make_shared<TestConfig>(RecordingType(recording));
    config->typeFilter = Severity::Error;
    logger.AddConfig(config);

    // The format asks for a second argument that isn't there, so formatting it would throw.
    // Silence at Info proves that the refused message was never formatted.
    EXPECT_NO_THROW(logger.LogFormat(MessageArgs("{1}", "only one"), 0, Severity::Info)) << "not formatted";
    // The exception leaves the logger and reaches the caller, and nothing is recorded for this
    // message, as the count of three below confirms.
    EXPECT_THROW(logger.LogFormat(MessageArgs("{1}", "only one"), 0, Severity::Error), FormatException);
    logger.LogFormat(MessageArgs("{0} {1}", "A", "B"), 0, Severity::Error);
    logger.LogFormat(MessageArgs("{0} stays"), 0, Severity::Error);
    logger.Log(12.5, 3, Severity::Error);
    ASSERT_EQ(recording.Count(), 3u);
    EXPECT_EQ(recording.Messages(), (std::vector<std::string>{"A B", "{0} stays", "12.5"}));
    EXPECT_EQ(recording.written[2].priority, 3u);
}

// An argument whose text form counts its calls and logs a message of its own meanwhile.
struct LoggingArgument {
    // Pointers, so that a copy of the argument still counts in the test's own variable and logs to
    // the same logger.
    Logger* logger;
    int* calls;
    std::string ToString() const {
        ++*calls;
        // Enters the logger again on the same thread while the outer message is being formatted. A
        // plain mutex held during formatting would deadlock here, and a shared text buffer would
        // be overwritten.
        logger->LogFormat(MessageArgs("inner {0}", 1), 0, Severity::Warning);
        return "argument";
    }
};

TEST(LogDispatch, FormatsOnceForEveryAcceptingOutputEvenWhenAnArgumentLogs) {
    Tessel::DebugLogCapture debugLog;
    Recording a, b;
    Logger logger;
    logger.AddConfig(std::make_shared<TestConfig>(RecordingType(a, "Tests.A")));
    logger.AddConfig(std::make_shared<TestConfig>(RecordingType(b, "Tests.B")));

    int calls = 0;
    LoggingArgument argument{&logger, &calls};
    logger.LogFormat(MessageArgs("outer {0} {1}", argument, "end"), 0, Severity::Info);
    EXPECT_EQ(calls, 1) << "one formatting for both outputs";
    // The inner message is written while the outer one is being formatted; neither spoils the other.
    const std::vector<std::string> expected{"inner 1", "outer argument end"};
    EXPECT_EQ(a.Messages(), expected);
    EXPECT_EQ(b.Messages(), expected);
    // Formatting the argument also logs the inner message again, before the outer one, so the text
    // to check is at the back.
    logger.Log(argument, 0, Severity::Error);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(a.Messages().back(), "argument");
    EXPECT_EQ(b.Messages().back(), "argument");
}

TEST(LogDispatch, LoggingStaysSafeWhileConfigurationsChange) {
    Tessel::DebugLogCapture debugLog;
    Recording steady, changing;
    Logger logger;
    // Stays registered throughout, so every worker message must reach it whatever happens to the
    // other record.
    logger.AddConfig(std::make_shared<TestConfig>(RecordingType(steady, "Tests.Steady")));
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    constexpr int PerThread = 2000;
    for (int t = 0; t < 3; ++t) {
        loggers.emplace_back([&] {
            for (int i = 0; i < PerThread; ++i)
                logger.Log("from a worker", 0, Severity::Info, nullptr,
                           Privacy::ConsentService::Initialize());
        });
    }
    // Each round adds a record and removes it again while the workers log. The categories make the
    // logger read per-record data that a careless removal could free under it.
    for (int i = 0; i < 300; ++i) {
        auto config = std::make_shared<TestConfig>(RecordingType(changing, "Tests.Changing"));
        config->categories = std::vector{Category("Holmvane.Privacy"), Category("Holmvane")};
        logger.AddConfig(config);
        logger.RemoveConfig(config.get());
    }
    // The workers use locals of this test by reference, so they must finish before it returns, and
    // the counts are final only after the join.
    for (auto& thread : loggers) thread.join();
    EXPECT_EQ(steady.Count(), 3u * PerThread) << "the steady output saw every message";
    // How many messages meet the short-lived record depends on scheduling, so only the upper bound
    // is fixed: at most one such record exists at a time.
    EXPECT_LE(changing.Count(), 3u * PerThread);
}

}  // namespace
