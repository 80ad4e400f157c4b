#pragma once
// The application's persistent key-value settings, kept in one SQLite file.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace Tessel {

// Persistent key-value settings of the application (ints, floats, strings). Reads and writes are in
// memory and cheap; Save() makes every earlier write durable in one transaction. Main thread only.
//
// Durability: a value whose Save() returned true survives the process being killed at any later
// moment, and a kill never leaves the file unreadable. Writes not yet saved are lost on a kill.
// Power loss may lose the last saves (never the file): the store trades that for cheap commits.
class KeyValueStore {
public:
    static constexpr const char* kFileName = "settings.sqlite";

    // Opens (or creates) the store file "settings.sqlite" in `folder` (created if missing). A file that
    // is not a readable store (corrupt, not a database, wrong schema) is moved aside with a
    // ".corrupt-<UTC time>" suffix (a counter is added rather than overwrite an earlier one), the error
    // is logged naming both paths, and a fresh store is used. Never throws for a bad file; throws
    // std::runtime_error only when the folder itself cannot be created or written.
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
    // refused (logged); the values stay in memory and a later Save retries them.
    bool Save();

    const std::filesystem::path& FilePath() const;

private:
    using Value = std::variant<int, float, std::string>;

    // Lets the containers find a std::string key from a std::string_view without allocating.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using ValueMap = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
    using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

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
    void Load();
    template <class T>
    const T* Find(std::string_view key) const;
    void Assign(std::string_view key, Value value);
    void MarkChanged(std::string_view key);
    int WriteChanges();

    std::filesystem::path filePath_;
    Database db_;  // declared before the statements, which must be finalized first
    Statement upsert_;
    Statement delete_;
    Statement deleteAll_;
    ValueMap values_;
    KeySet changedKeys_;  // set or deleted since the last Save; values_ tells which
    bool deleteAllPending_ = false;
};

}  // namespace Tessel
