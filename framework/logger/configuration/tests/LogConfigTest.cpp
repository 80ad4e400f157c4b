/*
 * Follows the "logger" node from a JSON file through the configuration tree and the loader into
 * the output records of a Logger. The fixture writes the file and builds a core, but leaves
 * StartLogger to the tests, so that they can change the file or drop the core first. Results are
 * read from the logger's records and from the captured engine log. The loader's node is shared by
 * the process, so the tests depend on Load replacing what an earlier one held.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/DebugLog.h"
#include "engine/TestSupport.h"
#include "framework/core/Core.h"
#include "framework/logger/ConsoleOutput.h"
#include "framework/logger/DefaultOutputConfig.h"
#include "framework/logger/Log.h"
#include "framework/logger/Logger.h"
#include "framework/logger/LoggerOutputInitializer.h"
#include "framework/logger/configuration/LoggerConfigurationTypes.h"
#include "framework/logger/configuration/LoggerConfiguratorOutputLoader.h"
#include "framework/logger/configuration/LoggerConfiguratorService.h"

using namespace Holmvane;
using namespace Holmvane::FilteredLogger;
using Tessel::LogType;

namespace Holmvane::Privacy {
// Supplies a call site inside Holmvane.Privacy, the category that the configuration below filters.
struct ConsentService {
    static CallSite Initialize() { return CallSite::Here(); }
};
}  // namespace Holmvane::Privacy

namespace {

// Type filter 4 lets Error alone through. Holmvane.Privacy is listed twice with different masks (1
// is Info, 4 is Error), so that a test can tell which entry wins, and the dev settings carry the
// legacy output name.
constexpr const char* ErrorsToTheEngine = R"({"logger": {
    "releaseBuildFilterSettings": {"outputType": "Holmvane.FilteredLogger.Output.TesselOutput", "typeFilter": 4},
    "devBuildFilterSettings": {"outputType": "FilteredLogger.Output.TesselOutput"},
    "predefinedCategories": {"categories": [{"category": "Holmvane"}]},
    "customCategories": [{"category": "Holmvane.Privacy", "logTypeFilter": 1}],
    "groupedCategories": [{"name": "Assets", "categories": [{"category": "Holmvane.Assets", "minimumPriority": 2}]},
                          {"name": "Again", "categories": [{"category": "Holmvane.Privacy", "logTypeFilter": 4}]}]
}})";

// A core whose configuration folder holds "logger.json", with this module's types registered,
// and a logger configured by the registered loaders.
class LogConfig : public ::testing::Test {
protected:
    LogConfig() {
        // The process-wide logger (which the configuration tree reports through) comes first, so
        // it has no loader and the loader under test is the only one holding the node.
        Log::GetLogger();
        Write(ErrorsToTheEngine);
        ReadConfiguration();
    }

    void Write(const std::string& json) {
        std::filesystem::create_directories(folder.path() / "config");
        std::ofstream(folder.path() / "config" / "logger.json") << json;
    }
    // A fresh core reading the folder as it is now.
    void ReadConfiguration() {
        core.reset();
        core.emplace(CoreOptions{.configFolder = folder.path() / "config"});
    }
    // Without a core there is no type registry to fill; the loader then finds no core either and
    // stays waiting for one.
    void StartLogger() {
        if (core) RegisterTypes(Core::Types());
        initializer = std::make_unique<LoggerOutputInitializer>(
            logger, LoggerOutputInitializer::CreateRegisteredLoaders());
        initializer->Load();
    }
    // Tests compare this pointer with the one in the logger's records, so they rely on the tree
    // giving out the same object on repeated calls.
    std::shared_ptr<LoggerConfiguratorConfigNode> Node() {
        return Core::Config().GetDeserializedPropertyTree<LoggerConfiguratorConfigNode>("logger");
    }

    // Members are destroyed from last to first: the initializer goes before the logger it was
    // given, and the core before the folder it reads.
    Tessel::DebugLogCapture debugLog;
    Tessel::Testing::TempFolder folder;
    std::optional<Core> core;
    Logger logger;
    std::unique_ptr<LoggerOutputInitializer> initializer;
};

TEST_F(LogConfig, NodeReplacesTheBuiltInOutputFromTheStart) {
    StartLogger();
    auto records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->config, Node());
    EXPECT_EQ(records[0]->output, logger.BuiltInOutputConfiguration()->output) << "shares the engine output";
    EXPECT_EQ(logger.DefaultOutputConfiguration(), records[0].get());
    EXPECT_TRUE(logger.AutogenerateCategories());
    EXPECT_EQ(initializer->loaders().size(), 1u);

    // The Info message stops at type filter 4. A count of exactly one for the Error also shows
    // that the built-in record does not write it a second time.
    logger.Log("info", 0, Severity::Info);
    logger.Log("error", 0, Severity::Error);
    EXPECT_EQ(debugLog.Count(LogType::Info, "info"), 0);
    EXPECT_EQ(debugLog.Count(LogType::Error, "error"), 1);
}

// The file gives Holmvane from the predefined group, Holmvane.Privacy from the custom list, then
// Holmvane.Assets and Holmvane.Privacy from the two groups: four names in the node's list, of
// which the logger's warning names the repeated one.
TEST_F(LogConfig, CategoriesJoinTheGroupsInOrderAndTheLoggerDropsDuplicates) {
    StartLogger();
    const std::vector<CategoryConfig>* categories = Node()->Categories();
    std::vector<std::string> names;
    for (const CategoryConfig& c : *categories) names.push_back(c.category);
    EXPECT_EQ(names, (std::vector<std::string>{"Holmvane", "Holmvane.Privacy", "Holmvane.Assets",
                                               "Holmvane.Privacy"}));
    EXPECT_EQ(Node()->Categories(), categories) << "built once";
    EXPECT_EQ(debugLog.Count(LogType::Warning, "contains duplicate categories:\nHolmvane.Privacy\n"), 1);

    // The first Holmvane.Privacy (Info only) applies, so an Error from the consent service is dropped.
    logger.Log("consent", 0, Severity::Error, nullptr, Privacy::ConsentService::Initialize());
    EXPECT_EQ(debugLog.Count(LogType::Error, "consent"), 0);
}

TEST_F(LogConfig, UpdatedNodeIsRegisteredAfresh) {
    StartLogger();
    auto node = Node();
    Write(R"({"logger": {
        "releaseBuildFilterSettings": {"typeFilter": 7, "autogenerateCategories": false},
        "customCategories": [{"category": "Holmvane.Privacy", "logTypeFilter": 4}]}})");
    // Reload refills the existing node, whose update event makes the loader raise its change event
    // with that node as both the new and the old one; the logger then registers it again.
    Core::Config().Reload();

    auto records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->config, node) << "the same node object";
    // One category remains, so neither the groups of the first file nor the list built from them
    // survive the update.
    ASSERT_EQ(records[0]->sortedCategories.size(), 1u);
    EXPECT_EQ(records[0]->sortedCategories[0].logTypeFilter, Severity::Error);
    EXPECT_FALSE(logger.AutogenerateCategories());
    logger.Log("info", 0, Severity::Info);
    EXPECT_EQ(debugLog.Count(LogType::Info, "info"), 1) << "the new type filter applies";
}

TEST_F(LogConfig, RemovingTheNodeRestoresTheBuiltInOutputAndReAddingRemovesIt) {
    StartLogger();
    auto node = Node();
    // A second configuration that leaves the built-in output in place, so whether that output is
    // there depends on the node alone.
    auto keeping = std::make_shared<DefaultOutputConfig>();
    logger.AddConfig(keeping);
    auto& loader = *initializer->loaders()[0];

    // A null new node stands for removal. Since the event is raised by hand, the loader still
    // holds its node, and that is where AutogenerateCategories gets its true from.
    loader.LoggerOutputConfigChangedFrom.Raise(nullptr, node);
    auto records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->config, keeping);
    EXPECT_EQ(records[1], logger.BuiltInOutputConfiguration()) << "back, at the end";
    EXPECT_TRUE(logger.AutogenerateCategories()) << "the loader still wants categories";

    // The reverse pair adds the node again; it goes behind the configuration that stayed, and the
    // built-in record leaves.
    loader.LoggerOutputConfigChangedFrom.Raise(node, nullptr);
    records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->config, keeping);
    EXPECT_EQ(records[1]->config, node);
}

TEST_F(LogConfig, OutputTypesResolveByNameIncludingTheLegacyName) {
    // StartLogger is not called here, so the names must be registered before they can be looked
    // up.
    RegisterTypes(Core::Types());
    // A copy, so that the changes below do not reach the node owned by the tree.
    LoggerConfiguratorConfigNode node = *Node();
    EXPECT_EQ(node.devBuildFilterSettings.OutputProviderType().fullName,
              "Holmvane.FilteredLogger.Output.TesselOutput");
    ASSERT_TRUE(node.devBuildFilterSettings.OutputProviderType().create);
    EXPECT_NE(node.devBuildFilterSettings.OutputProviderType().create(), nullptr);

    // The legacy name already resolves before this call; Validate changes the stored text. The
    // editor settings are absent from the file and hold the current name by default.
    node.Validate();
    EXPECT_EQ(node.devBuildFilterSettings.outputType, "Holmvane.FilteredLogger.Output.TesselOutput");
    EXPECT_EQ(node.editorFilterSettings.outputType, "Holmvane.FilteredLogger.Output.TesselOutput");

    node.releaseBuildFilterSettings.outputType = "Holmvane.FilteredLogger.Output.Gone";
    // An unknown name gives an output type without a create function, which callers must test
    // before calling it.
    EXPECT_FALSE(node.OutputProviderType().create);
    node.releaseBuildFilterSettings.SetOutputProviderType(OutputType::Of<Output::ConsoleOutput>());
    EXPECT_EQ(node.releaseBuildFilterSettings.outputType, "Holmvane.FilteredLogger.Output.ConsoleOutput");
}

TEST_F(LogConfig, WithoutNodeTheBuiltInOutputStays) {
    std::filesystem::remove(folder.path() / "config" / "logger.json");
    // The core has read the file already, so a new one is needed to notice that it is gone.
    ReadConfiguration();
    StartLogger();
    EXPECT_EQ(logger.OutputConfigurations(), std::vector{logger.BuiltInOutputConfiguration()});
    EXPECT_FALSE(logger.AutogenerateCategories()) << "a loader exists but supplied nothing";
    EXPECT_EQ(LoggerConfiguratorOutputLoader::HeldNode(), nullptr);

    Logger withoutLoaders;
    withoutLoaders.SetAutogenerateCategories(false);
    // With an empty list of loaders, loading sets category generation back to true, unlike above,
    // where a loader is present but holds no node.
    withoutLoaders.LoadConfigurations({});
    EXPECT_TRUE(withoutLoaders.AutogenerateCategories());
}

TEST_F(LogConfig, BadNodeIsReportedAndLeavesTheBuiltInOutput) {
    // The category is a number where a string is read, so the whole node fails and the loader ends
    // up with none.
    Write(R"({"logger": {"customCategories": [{"category": 5}]}})");
    ReadConfiguration();
    StartLogger();
    EXPECT_EQ(logger.OutputConfigurations(), std::vector{logger.BuiltInOutputConfiguration()});
    EXPECT_EQ(debugLog.Count(LogType::Error, "customCategories"), 1);
}

TEST_F(LogConfig, ServiceOffersTheHeldNode) {
    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    core->Register<ILoggerConfiguratorService, LoggerConfiguratorService>();
    StartLogger();
    auto task = core->InitializeAsync();
    // The initialization is a task; one engine step is enough for it to complete.
    engine.Step(1.0 / 60);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result());
    auto* service = Core::GetService<ILoggerConfiguratorService>();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->LoggerOutputConfig(), Node());
}

TEST_F(LogConfig, LoggerCreatedBeforeTheCoreGetsTheNodeWhenTheServiceStarts) {
    // Done while the first core still exists, because StartLogger skips the registration without
    // one.
    RegisterTypes(Core::Types());
    core.reset();
    // Load returns null here and marks the loader as waiting, so the built-in output serves for
    // now.
    StartLogger();
    EXPECT_EQ(logger.OutputConfigurations(), std::vector{logger.BuiltInOutputConfiguration()});

    Tessel::Engine engine(Tessel::Testing::OptionsIn(folder));
    ReadConfiguration();
    // The new core has a registry of its own, which must know the output type before the service
    // start loads the node.
    RegisterTypes(Core::Types());
    core->Register<ILoggerConfiguratorService, LoggerConfiguratorService>();
    // Starting the service runs the waiting loader's Load, whose event hands the node to the
    // logger and removes the built-in record.
    auto task = core->InitializeAsync();
    engine.Step(1.0 / 60);
    ASSERT_TRUE(task.IsCompleted() && task.Result());
    auto records = logger.OutputConfigurations();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->config, Node());
    EXPECT_EQ(records[0]->output, logger.BuiltInOutputConfiguration()->output);
    EXPECT_TRUE(logger.AutogenerateCategories());
}

}  // namespace
