/*
 * Turns the logger's configuration node into typed settings and category lists. Read fills the
 * fields, Validate then replaces the legacy output name, and afterwards OutputProviderType
 * resolves an output and Categories merges the category lists.
 */
#include "framework/logger/configuration/LoggerConfiguratorConfigNode.h"

#include <nlohmann/json.hpp>

#include "framework/core/Core.h"

namespace Holmvane::FilteredLogger {

void from_json(const nlohmann::json& json, CategoryConfig& category) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, "a category must be a JSON object", &json);
    auto read = [&json](const char* name, auto& field) {
        // A missing or null key leaves the field as it was: {"category": "Net", "minimumPriority":
        // null} sets only the category.
        if (auto it = json.find(name); it != json.end() && !it->is_null()) it->get_to(field);
    };
    read("category", category.category);
    read("logTypeFilter", category.logTypeFilter);
    read("minimumPriority", category.minimumPriority);
    read("readOnlyCategory", category.readOnlyCategory);
}

// Without a current core, or when the name is unregistered or its type is not an ILoggerOutput,
// the result keeps the configured name with a null factory, so callers must check the factory
// before calling it.
OutputType BuildFilterSettings::OutputProviderType() const {
    Core* core = Core::Current();
    const RegisteredType* type = core ? Core::Types().Find(outputType) : nullptr;
    if (!type || !type->Implements<ILoggerOutput>()) return OutputType{outputType, nullptr};
    // The factory captures the registry's pointer, so the registered type must outlive it.
    return OutputType{type->FullName(), [type] { return type->CreateInstance<ILoggerOutput>(); }};
}

void BuildFilterSettings::Read(ConfigReader& reader) {
    reader.Field("outputType", outputType);
    reader.Field("typeFilter", typeFilter);
    reader.Field("autogenerateCategories", autogenerateCategories);
}

void CategoryGroup::Read(ConfigReader& reader) {
    reader.Field("disableNameChanges", disableNameChanges);
    reader.Field("disableCategoriesChanges", disableCategoriesChanges);
    reader.Field("name", name);
    reader.Field("categories", categories);
}

// Merges predefined, custom and grouped categories in that order on the first call, keeping
// duplicates. Later calls return the same list, so the sources must be complete before the first
// one.
const std::vector<CategoryConfig>* LoggerConfiguratorConfigNode::Categories() const {
    if (!allCategories_) {
        std::vector<CategoryConfig> all = predefinedCategories.categories;
        all.insert(all.end(), customCategories.begin(), customCategories.end());
        for (const CategoryGroup& group : groupedCategories)
            all.insert(all.end(), group.categories.begin(), group.categories.end());
        // Stored only once complete: if a copy throws, the cache stays empty and the next call
        // starts again.
        allCategories_ = std::move(all);
    }
    return &*allCategories_;
}

void LoggerConfiguratorConfigNode::Validate() {
    // Pointers let the loop change the three members themselves, not copies.
    for (BuildFilterSettings* settings :
         {&releaseBuildFilterSettings, &devBuildFilterSettings, &editorFilterSettings})
        if (settings->outputType == LegacyTesselOutputName)
            settings->outputType = BuildFilterSettings::TesselOutputName;
}

void LoggerConfiguratorConfigNode::Read(ConfigReader& reader) {
    reader.Field("releaseBuildFilterSettings", releaseBuildFilterSettings);
    reader.Field("devBuildFilterSettings", devBuildFilterSettings);
    reader.Field("editorFilterSettings", editorFilterSettings);
    reader.Field("predefinedCategories", predefinedCategories);
    reader.Field("customCategories", customCategories);
    reader.Field("groupedCategories", groupedCategories);
}

}  // namespace Holmvane::FilteredLogger
