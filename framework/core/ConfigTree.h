#pragma once
// The project configuration: JSON files in the content folder's "config" directory, each holding
// top-level keys, each key one configuration node. A node is read into a struct that derives from
// ConfigNode, holds its defaults in its field initialisers and names its fields in one `Read`:
//
//     struct QuayQueryOptions : Holmvane::ConfigNode {
//         std::string serviceUrl;  // required
//         int maxAttempts = 3;
//         void Read(Holmvane::ConfigReader& r) {
//             r.Required("serviceUrl", serviceUrl);
//             r.Field("maxAttempts", maxAttempts);
//         }
//     };
//
// A field of the wrong type is one error naming the file, the key and the field; the node is then
// absent, never half-filled. A node with a `bool UpgradeVersion()` has it called after every read,
// to bring values written by an older version up to date. Main thread only.

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Event.h"
#include "engine/JsonText.h"

namespace Holmvane {

// A node that cannot be read; the message names the file, the key and the field.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of typed configuration nodes. Copying values into a node keeps its subscribers: a reload
// assigns the new values into the node callers already hold, then raises UpdatedExternally.
class ConfigNode {
public:
    ConfigNode() = default;
    ConfigNode(const ConfigNode&) {}
    ConfigNode& operator=(const ConfigNode&) { return *this; }
    virtual ~ConfigNode() = default;

    // Raised after the node's file was re-read (ConfigTree::Reload) and its values changed.
    Tessel::Event<> UpdatedExternally;
};

// Reads the fields of one JSON object into a struct. A field that is absent (or null) keeps its
// default; `Required` fields must be present. Supported field types: anything nlohmann-json
// converts (numbers, bool, strings, enums as numbers or through their own from_json), structs with
// `void Read(ConfigReader&)`, std::vector and std::optional of those (an absent optional stays
// empty, so "present" and "absent" lists can be told apart).
class ConfigReader {
public:
    // `file` and `key` name the node in error messages; `path` is the field path so far.
    ConfigReader(const nlohmann::json& object, std::string file, std::string key, std::string path = {});

    template <class V>
    void Field(std::string_view name, V& value) {
        if (const nlohmann::json* field = Find(name)) Convert(*field, value, Join(name));
    }
    template <class V>
    void Required(std::string_view name, V& value) {
        const nlohmann::json* field = Find(name);
        if (!field) Fail(Join(name), "is required but missing");
        Convert(*field, value, Join(name));
    }

    // Reads a whole node object: the entry point ConfigTree uses.
    template <class T>
    void ReadInto(T& value) {
        if (!object_.is_object())
            Fail(path_, "must be a JSON object, but is " + std::string(object_.type_name()));
        value.Read(*this);
    }

    [[noreturn]] void Fail(const std::string& fieldPath, const std::string& problem) const;

private:
    template <class V>
    void Convert(const nlohmann::json& json, V& value, const std::string& path) {
        if constexpr (requires(V v, ConfigReader & r) { v.Read(r); }) {
            ConfigReader nested(json, file_, key_, path);
            nested.ReadInto(value);
        } else if constexpr (IsOptional<V>::value) {
            typename V::value_type item{};
            Convert(json, item, path);
            value = std::move(item);
        } else if constexpr (IsVector<V>::value) {
            if (!json.is_array()) Fail(path, "must be a JSON array, but is " + std::string(json.type_name()));
            V items;
            for (std::size_t i = 0; i < json.size(); ++i) {
                typename V::value_type item{};
                Convert(json[i], item, path + "[" + std::to_string(i) + "]");
                items.push_back(std::move(item));
            }
            value = std::move(items);
        } else {
            // A number read into a number (or an enum) must fit: 1e30 is no int.
            if constexpr (std::is_enum_v<V>) {
                if (json.is_number()) CheckNumber<std::underlying_type_t<V>>(json, path);
            } else if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
                if (json.is_number()) {
                    value = CheckNumber<V>(json, path);
                    return;
                }
            }
            try {
                value = json.get<V>();
            } catch (const nlohmann::json::exception& error) {
                Fail(path, std::string("has the wrong type (") + json.type_name() + "): " + error.what());
            }
        }
    }
    template <class N>
    N CheckNumber(const nlohmann::json& json, const std::string& path) const {
        const std::optional<N> number = Tessel::JsonNumberAs<N>(json);
        if (!number) {
            if constexpr (std::is_integral_v<N>)
                Fail(path, "is out of range: " + json.dump() + " (a whole number from " +
                               std::to_string(std::numeric_limits<N>::min()) + " to " +
                               std::to_string(std::numeric_limits<N>::max()) + " expected)");
            else
                Fail(path, "is out of range: " + json.dump());
        }
        return *number;
    }
    template <class V>
    struct IsOptional : std::false_type {};
    template <class V>
    struct IsOptional<std::optional<V>> : std::true_type {};
    template <class V>
    struct IsVector : std::false_type {};
    template <class V, class A>
    struct IsVector<std::vector<V, A>> : std::true_type {};

    const nlohmann::json* Find(std::string_view name) const;  // null when absent or null
    std::string Join(std::string_view name) const;

    const nlohmann::json& object_;
    std::string file_;
    std::string key_;
    std::string path_;
};

class ConfigTree {
public:
    ConfigTree() = default;  // no configuration: every key is absent
    // Reads every "*.json" in `folder` (sorted by file name). A file that is not a JSON object is
    // logged as an error naming it and contributes no keys; a key defined by two files is logged
    // and the first file wins.
    explicit ConfigTree(std::filesystem::path folder);

    // Re-reads the folder. Nodes already handed out whose values changed are refreshed in place and
    // raise UpdatedExternally; one that no longer reads is logged and is absent from then on.
    void Reload();

    bool HasKey(std::string_view key) const;

    // The node stored under `key`, read as T; the same object for every call with the same key and
    // type. Null when the configuration has no such key or the node does not read (error logged).
    template <class T>
    std::shared_ptr<T> GetDeserializedPropertyTree(std::string_view key) {
        static_assert(std::is_base_of_v<ConfigNode, T>, "configuration nodes derive from ConfigNode");
        auto entry = entries_.find(key);
        if (entry == entries_.end()) return nullptr;
        auto& cached = entry->second.nodes[std::type_index(typeid(T))];
        if (cached.node) return std::static_pointer_cast<T>(cached.node);

        auto node = std::make_shared<T>();
        if (!Deserialize(entry->second, std::string(key), *node)) {
            entry->second.nodes.erase(std::type_index(typeid(T)));
            return nullptr;
        }
        cached.node = node;
        cached.refresh = [weak = std::weak_ptr<T>(node), k = std::string(key)](const Entry& source) {
            auto held = weak.lock();
            if (!held) return false;
            T fresh;
            if (!Deserialize(source, k, fresh)) return false;
            *held = fresh;
            return true;
        };
        return node;
    }

private:
    struct Entry;
    struct CachedNode {
        std::shared_ptr<ConfigNode> node;
        // Re-reads the node from its entry into the held object; false when it no longer reads.
        std::function<bool(const Entry&)> refresh;
    };
    struct Entry {
        std::filesystem::path file;
        nlohmann::json value;
        std::map<std::type_index, CachedNode> nodes;
    };

    template <class T>
    static bool Deserialize(const Entry& entry, const std::string& key, T& node) {
        try {
            ConfigReader reader(entry.value, entry.file.filename().string(), key);
            reader.ReadInto(node);
            // A versioned node brings values written by an older version up to date.
            if constexpr (requires { node.UpgradeVersion(); }) node.UpgradeVersion();
            return true;
        } catch (const ConfigError& error) {
            LogError(error.what());
            return false;
        }
    }
    static void LogError(const std::string& message);
    std::map<std::string, Entry, std::less<>> ReadFolder() const;

    std::filesystem::path folder_;
    std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace Holmvane
