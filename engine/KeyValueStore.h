#pragma once
// The application's persistent key-value settings, kept in one SQLite file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Tessel {

// Persistent key-value settings of the application (ints, floats, strings). Reads and writes are in
// memory and cheap (one hash lookup, no allocation for a key already held); Save() makes every
// earlier write durable in one transaction. Main thread only.
//
// Durability: a value whose Save() returned true survives the process being killed at any later
// moment, and a kill never leaves the file unreadable. Writes not yet saved are lost on a kill.
// Power loss may lose the last saves (never the file): the store trades that for cheap commits.
// Creating a new file does not wait for the disk (it holds no saved value yet); closing the store
// does, as it moves its log into the file.
//
// Sharing: another process may use the same file. A write waits for the other's transaction up to
// kBusyTimeoutMs; a Save that still finds the file busy fails and keeps its changes.
class KeyValueStore {
public:
    static constexpr const char* kFileName = "settings.sqlite";
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (or creates) the store file "settings.sqlite" in `folder` (created if missing). Never
    // throws; every problem is logged naming the file:
    // - A row whose value cannot be read (a type this build does not know, an int out of range) is
    //   left in the file untouched and not loaded; every other row is.
    // - A store written by a newer build is read as far as its rows allow and never written: the
    //   settings live in memory only (see Persistent).
    // - A file that is no store at all (corrupt, not a database, another application's tables) is
    //   moved aside with a ".corrupt-<UTC time>" suffix (a counter is added rather than overwrite an
    //   earlier one) and a fresh store is used.
    // - A folder or file that cannot be created, read or written (read-only, full, a folder where the
    //   file should be) leaves the store in memory only, holding what could still be read.
    static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& folder);
    ~KeyValueStore();  // does NOT save implicitly (the engine saves on quit)
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Each getter answers `fallback` when the key is missing or holds a value of another type.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    // A setter replaces whatever the key held, whatever its type.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    // Writes every change since the last successful Save in one transaction. False when the disk
    // refused or the store is in memory only (logged); the values stay in memory and a later Save
    // retries them.
    bool Save();

    // True while some change has not been written by a Save (a process that ends now loses it).
    bool HasUnsavedChanges() const;
    // False when the store keeps its settings in memory only (see Open); Save then always fails.
    bool Persistent() const;

    const std::filesystem::path& FilePath() const;

private:
    // No value (std::monostate): the key was deleted and the deletion is not saved yet.
    using Value = std::variant<std::monostate, int, float, std::string>;
    struct Slot {
        Value value;
        bool changed = false;  // set or deleted since the last Save
    };

    // Lets the containers find a std::string key from a std::string_view without allocating.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using ValueMap = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    struct DatabaseCloser {
        void operator()(sqlite3* db) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    // Opens, checks and loads the file; throws when it cannot (see Open).
    explicit KeyValueStore(std::filesystem::path filePath);
    // A store in memory only, holding the rows that can still be read from the file.
    KeyValueStore(std::filesystem::path filePath, std::string notSavedReason);
    void Load(sqlite3* db);
    void PrepareWrites();
    template <class T>
    const T* Find(std::string_view key) const;
    // The key's slot, entered without a value (as if deleted) when the key is new.
    ValueMap::value_type& SlotFor(std::string_view key);
    void MarkChanged(ValueMap::value_type& slot);
    int WriteChanges();
    void ForgetChanges();

    std::filesystem::path filePath_;
    Database db_;  // declared before the statements, which must be finalized first
    Statement upsert_;
    Statement delete_;
    Statement deleteAll_;
    ValueMap values_;
    std::vector<ValueMap::value_type*> changed_;  // the slots marked changed; nodes never move
    bool deleteAllPending_ = false;
    std::string notSavedReason_;  // why the store is in memory only; empty when it is not
    bool notSavedLogged_ = false;
};

}  // namespace Tessel
