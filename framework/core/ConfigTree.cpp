/*
 * Merges the JSON files of a folder into one map from top-level key to value, and can re-read them
 * while callers keep the nodes they hold. ReadFolder builds a new map without touching the current
 * one, which lets the constructor and Reload share it. The ConfigReader functions serve the
 * header's templates: Find looks up a field, Join builds its dotted path, and Fail puts that path
 * into the ConfigError.
 */
#include "framework/core/ConfigTree.h"

#include <algorithm>

#include "framework/logger/Log.h"

namespace Holmvane {

// The object is held by reference, so the JSON must outlive the reader.
ConfigReader::ConfigReader(const nlohmann::json& object, std::string file, std::string key, std::string path)
    : object_(object), file_(std::move(file)), key_(std::move(key)), path_(std::move(path)) {}

void ConfigReader::Fail(const std::string& fieldPath, const std::string& problem) const {
    std::string message = "Config file '" + file_ + "', key '" + key_ + "'";
    if (!fieldPath.empty()) message += ", field '" + fieldPath + "'";
    throw ConfigError(message + ": " + problem);
}

const nlohmann::json* ConfigReader::Find(std::string_view name) const {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(name);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

std::string ConfigReader::Join(std::string_view name) const {
    // Inside "retry", the field "max" becomes "retry.max"; at the top level the name stands alone.
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
}

ConfigTree::ConfigTree(std::filesystem::path folder) : folder_(std::move(folder)) {
    entries_ = ReadFolder();
}

bool ConfigTree::HasKey(std::string_view key) const {
    return entries_.contains(key);
}

void ConfigTree::LogError(const std::string& message) {
    Log::Error(message);
}

std::map<std::string, ConfigTree::Entry, std::less<>> ConfigTree::ReadFolder() const {
    std::map<std::string, Entry, std::less<>> entries;
    std::error_code error;
    // A default-constructed tree has an empty folder, so reloading it also ends here with no keys.
    // The error_code overload keeps a missing folder from throwing.
    if (folder_.empty() || !std::filesystem::is_directory(folder_, error)) return entries;

    // Every "*.json" entry, also one that is not a regular file: a folder in its place is an error.
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(folder_, error))
        if (item.path().extension() == ".json") files.push_back(item.path());
    // Directory order is unspecified; sorting makes the winner of a duplicate key the same on each
    // run.
    std::sort(files.begin(), files.end());

    for (const auto& file : files) {
        nlohmann::json document;
        try {
            document = Tessel::ReadJsonFile(file, "Config file '" + file.filename().string() + "'");
        } catch (const Tessel::JsonError& error) {
            LogError(std::string(error.what()) + "; its keys are ignored.");
            continue;
        }
        if (!document.is_object()) {
            LogError("Config file '" + file.filename().string() +
                     "' is not a JSON object of configuration keys; its keys are ignored.");
            continue;
        }
        for (auto& [key, value] : document.items()) {
            if (auto existing = entries.find(key); existing != entries.end()) {
                LogError("Config key '" + key + "' is defined in '" +
                         existing->second.file.filename().string() + "' and again in '" +
                         file.filename().string() + "'; the first is used.");
                continue;
            }
            entries.emplace(key, Entry{file, value, {}});
        }
    }
    return entries;
}

void ConfigTree::Reload() {
    auto fresh = ReadFolder();
    // Shared pointers keep the refreshed nodes alive while their handlers run, even if a handler
    // reloads the tree again.
    std::vector<std::shared_ptr<ConfigNode>> updated;
    for (auto& [key, entry] : fresh) {
        auto old = entries_.find(key);
        if (old == entries_.end()) continue;
        // Compares the JSON values, not the files, so a key moved unchanged to another file raises
        // nothing.
        bool changed = old->second.value != entry.value;
        // A node whose refresh fails is not carried over, and its holder keeps the previous
        // values.
        for (auto& [type, cached] : old->second.nodes) {
            if (!changed) {
                entry.nodes.emplace(type, std::move(cached));
            } else if (cached.refresh(entry)) {
                // Must come before the move below, which empties `cached`.
                updated.push_back(cached.node);
                entry.nodes.emplace(type, std::move(cached));
            }
        }
    }
    entries_ = std::move(fresh);
    // Raised once the tree is consistent, so handlers may read any node again.
    for (const auto& node : updated) node->UpdatedExternally.Raise();
}

}  // namespace Holmvane
