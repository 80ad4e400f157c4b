/*
 * Exercises the static Log functions on the process-wide logger, then the two outputs and the
 * severity flags on their own. A test registers a TestConfig whose output writes into the
 * fixture's recording, while the engine log capture shows whether the built-in output wrote as
 * well. Because the logger outlives the single test, what a test adds has to be taken out again.
 */
#include <gtest/gtest.h>

#include "engine/DebugLog.h"
#include "engine/GameObject.h"
#include "engine/TestSupport.h"
#include "framework/logger/ConsoleOutput.h"
#include "framework/logger/Log.h"
#include "framework/logger/LogEvents.h"
#include "framework/logger/TesselOutput.h"
#include "framework/logger/tests/LoggerTestSupport.h"

using namespace Holmvane;
using namespace Holmvane::FilteredLogger;
using namespace Holmvane::FilteredLogger::Testing;
using Tessel::LogType;

namespace Holmvane::Assets {
// Logs as framework code does, so that its messages carry this type's categories.
struct AssetCache {
    // The message and the query below both start in this type, so a filter on
    // Holmvane.Assets.AssetCache applies to both.
    static void LoadResource() { Log::Info("loading"); }
    static bool CanLog() { return Log::CanDisplayLog(Severity::Info); }
};
}  // namespace Holmvane::Assets

namespace {

// The process-wide logger, with no loader registered: the built-in configuration alone.
class LogFacade : public ::testing::Test {
protected:
    // Some tests have removed their configuration themselves, so RemoveConfig is also called for
    // ones that are no longer registered.
    void TearDown() override {
        for (const auto& config : added) Log::RemoveConfig(config.get());
    }
    // The filter is set before the logger sees the configuration, and the pointer is kept for
    // TearDown.
    std::shared_ptr<TestConfig> Add(Severity typeFilter = DefaultTypeFilter) {
        auto config = std::make_shared<TestConfig>(RecordingType(recording));
        config->typeFilter = typeFilter;
        Log::AddConfig(config);
        added.push_back(config);
        return config;
    }

    // Destruction runs from last to first, so the configurations go before the recording that
    // their outputs write to.
    Tessel::DebugLogCapture debugLog;
    Recording recording;
    std::vector<std::shared_ptr<TestConfig>> added;
};

TEST_F(LogFacade, WithoutLoaderEveryMessageGoesToTheEngineLogAsGiven) {
    EXPECT_TRUE(Log::IsCreated());
    Log::Warning("x");
    // A value that is not text is turned into text: 42 arrives as "42".
    Log::Error(42);
    Log::Info([] { return std::string("built"); });
    std::vector<Tessel::LogEntry> entries = debugLog.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(entries[0].message, "x");
    EXPECT_EQ(entries[1].type, LogType::Error);
    EXPECT_EQ(entries[1].message, "42");
    EXPECT_EQ(entries[2].type, LogType::Info);
    EXPECT_EQ(entries[2].message, "built");
    EXPECT_TRUE(Log::AutogenerateCategories());
}

TEST_F(LogFacade, SeveritiesNoOutputAcceptsEndAtTheCallAndReturnWithAnOutput) {
    std::shared_ptr<TestConfig> errorsOnly = Add(Severity::Error);  // the built-in output leaves
    // Shows whether the builder ran; when no output accepts Info, the message must not even be
    // built.
    bool built = false;
    Log::Info([&] {
        built = true;
        return std::string("dropped");
    });
    Log::InfoFormat("{0}", "dropped");
    Log::Warning("dropped");
    Log::Error("kept");
    EXPECT_FALSE(built);
    Log::RemoveConfig(errorsOnly.get());  // the built-in output comes back
    Log::Info("back");
    // "back" is missing here because it was logged after the removal, and so went to the engine
    // log.
    EXPECT_EQ(recording.Messages(), std::vector<std::string>{"kept"});
    EXPECT_EQ(debugLog.Count(LogType::Info, "back"), 1);
    for (LogType type : {LogType::Info, LogType::Warning}) EXPECT_EQ(debugLog.Count(type, "dropped"), 0);
}

TEST_F(LogFacade, OverloadsPassPriorityContextAndFormat) {
    Tessel::Testing::TempFolder folder;
    // An engine with an empty scene is set up so that a real game object can serve as the context.
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    engine.AddScene("Empty", [](Tessel::Scene&) {});
    engine.LoadScene(0);
    Tessel::GameObject& popup = Tessel::GameObject::Create("Popup");
    Add();

    // These calls and the table below are matched by index, so a call added here needs its row at
    // the same place.
    Log::Info("plain");
    Log::Info("priority", 5);
    Log::Warning("context", popup);
    Log::Error("both", 6, popup);
    Log::Warning([] { return std::string("builder"); }, 7, popup);
    Log::InfoFormat("{0} {1}", "A", "B");
    // The leading 2 is the priority and not an argument, so the message is built from 1, 2, 3 and
    // reads "1-2-3".
    Log::WarningFormat(2, "{0}-{1}-{2}", 1, 2, 3);
    // One decimal of 2.25 is expected as "2.3": the half is rounded up, not to the even digit.
    Log::ErrorFormat(popup, "{0:F1}", 2.25);
    Log::InfoFormat(3, popup, "{0}{1}{2}{3}", "a", "b", "c", "d");
    const FormatArg array[] = {"x", "y"};
    Log::InfoFormat(4, "{1}{0}", std::span<const FormatArg>(array));
    // Without arguments the text is passed on as it is, placeholder included.
    Log::InfoFormat("{0} unformatted");
    LogEvents::Error("event");

    struct Expected {
        const char* message;
        Severity severity;
        std::uint32_t priority;
        bool withContext;
    };
    const Expected expected[] = {
        {"plain", Severity::Info, 0, false},
        {"priority", Severity::Info, 5, false},
        {"context", Severity::Warning, 0, true},
        {"both", Severity::Error, 6, true},
        {"builder", Severity::Warning, 7, true},
        {"A B", Severity::Info, 0, false},
        {"1-2-3", Severity::Warning, 2, false},
        {"2.3", Severity::Error, 0, true},
        {"abcd", Severity::Info, 3, true},
        {"yx", Severity::Info, 4, false},
        {"{0} unformatted", Severity::Info, 0, false},
        {"event", Severity::Error, 0, false},
    };
    // An assertion that ends the test, since the loop would otherwise index past the end of a
    // shorter recording.
    ASSERT_EQ(recording.Count(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Written& w = recording.written[i];
        EXPECT_EQ(w.message, expected[i].message);
        EXPECT_EQ(w.severity, expected[i].severity) << expected[i].message;
        EXPECT_EQ(w.priority, expected[i].priority) << expected[i].message;
        EXPECT_EQ(w.context, expected[i].withContext ? &popup : nullptr) << expected[i].message;
    }
    EXPECT_TRUE(debugLog.Entries().empty()) << "the test configuration disabled the built-in output";
}

TEST_F(LogFacade, CategoriesComeFromTheCallingCode) {
    auto config = Add();
    // Info passes the type filter but not this category's mask, so the message from AssetCache is
    // dropped while the one from the test itself, which has other categories, arrives.
    config->categories = std::vector{CategoryConfig{"Holmvane.Assets.AssetCache", Severity::Error}};
    Log::RemoveConfig(config.get());  // categories are read when a configuration is registered
    Log::AddConfig(config);

    Assets::AssetCache::LoadResource();
    Log::Info("from the test");
    EXPECT_EQ(recording.Messages(), std::vector<std::string>{"from the test"});
    EXPECT_FALSE(Assets::AssetCache::CanLog());
    EXPECT_TRUE(Log::CanDisplayLog(Severity::Info));
}

TEST_F(LogFacade, CanDisplayLogAsksTheDefaultOrTheNamedConfiguration) {
    auto errorsOnly = Add(Severity::Error);
    // Adding the configuration made it the default one, so its Error filter answers here.
    EXPECT_FALSE(Log::CanDisplayLog(Severity::Info));
    // The 7 is a priority; the severity follows it.
    EXPECT_TRUE(Log::CanDisplayLog(7, Severity::Error));
    EXPECT_FALSE(Log::CanDisplayLog(*errorsOnly, Severity::Warning));
    TestConfig unregistered(RecordingType(recording));
    // A filter of None accepts nothing, so the true below can only come from the configuration not
    // being registered.
    unregistered.typeFilter = Severity::None;
    EXPECT_TRUE(Log::CanDisplayLog(unregistered, Severity::Warning)) << "not registered: passes";
}

TEST(LogOutputs, EngineOutputWritesEachSeverityOnceWithItsLevel) {
    Tessel::DebugLogCapture debugLog;
    Output::TesselOutput output;
    output.Log("warning", 0, Severity::Warning);
    output.Log("error", 0, Severity::Error, nullptr);
    output.Log("info", 0, Severity::Info);
    // None and All are not single severities and write nothing, so five calls leave three entries.
    output.Log("none", 0, Severity::None);
    output.Log("all", 0, Severity::All);
    std::vector<Tessel::LogEntry> entries = debugLog.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, LogType::Warning);
    EXPECT_EQ(entries[0].message, "warning");
    EXPECT_EQ(entries[1].type, LogType::Error);
    EXPECT_EQ(entries[2].type, LogType::Info);
}

TEST(LogOutputs, ConsoleOutputWritesLinesOfSingleSeveritiesToStandardOutput) {
    Output::ConsoleOutput output;
    ::testing::internal::CaptureStdout();
    output.Log("one", 0, Severity::Info);
    output.Log("two", 0, Severity::Error, nullptr);
    // A combined mask is not one severity, so no third line appears.
    output.Log("mask", 0, Severity::Info | Severity::Error);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "one\ntwo\n");
}

// The flags stand for Info, Warning and Error in this order: true, false, true gives Info | Error,
// and no flag set gives None.
TEST(LogOutputs, SeverityFilterFromFlags) {
    EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter(true, false, true), Severity::Info | Severity::Error);
    EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter({false, true, false}), Severity::Warning);
    EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter(false, false, false), Severity::None);
}

}  // namespace
