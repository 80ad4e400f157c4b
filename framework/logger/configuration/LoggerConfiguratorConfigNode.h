#pragma once
// The logger's configuration node (key "logger"): per kind of build the output type, the severity
// mask and whether categories come from the call site, and the category filters. It always
// replaces the built-in configuration. This program is a release build, so
// releaseBuildFilterSettings decide.
//
//   "logger": {
//     "releaseBuildFilterSettings": {"outputType": "Holmvane.FilteredLogger.Output.TesselOutput",
//                                    "typeFilter": 6, "autogenerateCategories": true},
//     "customCategories": [{"category": "Holmvane.Privacy", "logTypeFilter": 4}],
//     "groupedCategories": [{"name": "Assets", "categories": [{"category": "Holmvane.Assets",
//     "minimumPriority": 1}]}]
//   }

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/ConfigTree.h"
#include "framework/logger/ILoggerOutputConfig.h"

namespace Holmvane::FilteredLogger {

// Read as {"category", "logTypeFilter", "minimumPriority", "readOnlyCategory"}, absent fields
// keeping their defaults.
void from_json(const nlohmann::json& json, CategoryConfig& category);

struct BuildFilterSettings {
    static constexpr const char* TesselOutputName = "Holmvane.FilteredLogger.Output.TesselOutput";

    std::string outputType = TesselOutputName;  // full type name of the output
    Severity typeFilter = DefaultTypeFilter;
    bool autogenerateCategories = true;

    // `outputType` looked up in the type registry of the current core (earlier names resolve too);
    // an output type that creates nothing when the name is unknown or no core exists.
    OutputType OutputProviderType() const;
    void SetOutputProviderType(const OutputType& type) { outputType = type.fullName; }

    void Read(ConfigReader& reader);
};

struct CategoryGroup {
    CategoryGroup() = default;
    // A group whose name is locked; `disableCategoriesChanges` locks its list too.
    explicit CategoryGroup(std::string name, bool disableCategoriesChanges = false)
        : disableNameChanges(true),
          disableCategoriesChanges(disableCategoriesChanges),
          name(std::move(name)) {}

    bool disableNameChanges = false;  // editing hints of the configuration tools
    bool disableCategoriesChanges = false;
    std::string name;
    std::vector<CategoryConfig> categories;

    void Read(ConfigReader& reader);
};

class LoggerConfiguratorConfigNode : public ConfigNode, public ILoggerOutputConfig {
public:
    static constexpr const char* Key = "logger";
    static constexpr const char* DefaultFileName = "Logger Config Node";
    static constexpr const char* LegacyTesselOutputName = "FilteredLogger.Output.TesselOutput";

    BuildFilterSettings releaseBuildFilterSettings;
    BuildFilterSettings devBuildFilterSettings;
    BuildFilterSettings editorFilterSettings;
    CategoryGroup predefinedCategories{"Predefined Categories", true};
    std::vector<CategoryConfig> customCategories;
    std::vector<CategoryGroup> groupedCategories;

    const BuildFilterSettings& CurrentBuildFilterSettings() const { return releaseBuildFilterSettings; }

    // The predefined group's categories, then customCategories, then each group's in list order;
    // built on first request and kept (duplicates included: the logger removes them).
    const std::vector<CategoryConfig>* Categories() const override;
    Severity TypeFilter() const override { return CurrentBuildFilterSettings().typeFilter; }
    OutputType OutputProviderType() const override {
        return CurrentBuildFilterSettings().OutputProviderType();
    }
    bool DisableBuiltInOutput() const override { return true; }

    // Rewrites the legacy name of the engine output in all three settings to its current name.
    void Validate();

    void Read(ConfigReader& reader);

private:
    mutable std::optional<std::vector<CategoryConfig>> allCategories_;  // not read from the file
};

}  // namespace Holmvane::FilteredLogger
