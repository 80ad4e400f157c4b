#include "engine/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/DebugLog.h"

namespace Tessel {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;  // PRAGMA user_version of a store file

// Values of the `type` column. Files on disk hold them: never renumber.
enum class StoredType : int { Int = 1, Float = 2, String = 3 };

// The file exists but is no store this code can read. Open moves it aside instead of failing.
class NotAStore : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Throws NotAStore when SQLite found the file unreadable, std::runtime_error for any other failure
// (a folder that cannot be written, a full disk).
void Check(sqlite3* db, int rc, std::string_view what, const fs::path& file) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const std::string detail = std::string(what) + ": " + sqlite3_errmsg(db);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw NotAStore(detail);
    throw std::runtime_error("KeyValueStore: cannot use " + Quoted(file) + ": " + detail);
}

void Exec(sqlite3* db, const char* sql, const fs::path& file) {
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql, file);
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql, const fs::path& file) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    // A plain SQL error here means the file's tables are not the ones this store writes.
    if (rc == SQLITE_ERROR) throw NotAStore(std::string("wrong schema: ") + sqlite3_errmsg(db));
    Check(db, rc, sql, file);
    return statement;
}

// Runs a one-row query (a PRAGMA or a count) and hands the row to `read`.
template <class Read>
auto QueryOne(sqlite3* db, const char* sql, const fs::path& file, Read read) {
    sqlite3_stmt* statement = Prepare(db, sql, file);
    const int rc = sqlite3_step(statement);
    auto result = read(statement);  // a query without a row reads as 0 or empty
    sqlite3_finalize(statement);    // keeps the step's error message for Check
    Check(db, rc, sql, file);
    return result;
}

int QueryInt(sqlite3* db, const char* sql, const fs::path& file) {
    return QueryOne(db, sql, file, [](sqlite3_stmt* row) { return sqlite3_column_int(row, 0); });
}

std::string QueryText(sqlite3* db, const char* sql, const fs::path& file) {
    return QueryOne(db, sql, file, [](sqlite3_stmt* row) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        return std::string(text ? text : "");
    });
}

// True for an empty (new) file, false for a store of this version; throws NotAStore for anything
// else. Only reads, so that a file moved aside stays exactly as it was found.
bool IsNewFile(sqlite3* db, const fs::path& file) {
    const int version = QueryInt(db, "PRAGMA user_version", file);
    if (version == 0) {
        if (QueryInt(db, "SELECT count(*) FROM sqlite_schema", file) == 0) return true;
        throw NotAStore("a database of another application (tables without a store version)");
    }
    if (version != kSchemaVersion)
        throw NotAStore("store version " + std::to_string(version) + ", expected " +
                        std::to_string(kSchemaVersion));
    const std::string integrity = QueryText(db, "PRAGMA quick_check", file);
    if (integrity != "ok") throw NotAStore("integrity check: " + integrity);
    return false;
}

std::string_view ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

// The value of a (key, type, value) row, or nothing when the row does not hold what its type says.
std::optional<std::variant<int, float, std::string>> ReadValue(sqlite3_stmt* row) {
    const int storage = sqlite3_column_type(row, 2);
    switch (static_cast<StoredType>(sqlite3_column_int(row, 1))) {
        case StoredType::Int: {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (storage == SQLITE_INTEGER && value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max())
                return static_cast<int>(value);
            break;
        }
        case StoredType::Float:
            if (storage == SQLITE_FLOAT) return static_cast<float>(sqlite3_column_double(row, 2));
            // SQLite stores a NaN as NULL.
            if (storage == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
            break;
        case StoredType::String:
            if (storage == SQLITE_TEXT) return std::string(ColumnText(row, 2));
            break;
    }
    return std::nullopt;
}

// Binds the type and value parameters (?2, ?3) of the upsert.
void BindValue(sqlite3_stmt* upsert, const std::variant<int, float, std::string>& value) {
    std::visit(
        [upsert](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) {
                sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Int));
                sqlite3_bind_int(upsert, 3, v);
            } else if constexpr (std::is_same_v<T, float>) {
                sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::Float));
                sqlite3_bind_double(upsert, 3, v);
            } else {
                sqlite3_bind_int(upsert, 2, static_cast<int>(StoredType::String));
                sqlite3_bind_text(upsert, 3, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            }
        },
        value);
}

// Steps a write statement once and readies it for the next use.
int Run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string UtcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames `file` (and its write-ahead log, which belongs to it) to a name not yet taken, and returns
// that name. Only the owning process writes this folder, so checking for the name first is enough.
fs::path MoveAside(const fs::path& file) {
    const std::string base = file.string() + ".corrupt-" + UtcTimestamp();
    std::string target = base;
    for (int counter = 1; fs::exists(target) || fs::exists(target + "-wal"); ++counter)
        target = base + "-" + std::to_string(counter);
    fs::rename(file, target);
    // Left in place, the old log would be replayed onto the fresh store.
    const fs::path wal = file.string() + "-wal";
    if (fs::exists(wal)) fs::rename(wal, target + "-wal");
    fs::remove(file.string() + "-shm");
    return target;
}

}  // namespace

void KeyValueStore::DatabaseCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void KeyValueStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& folder) {
    fs::create_directories(folder);  // throws std::filesystem::filesystem_error, a std::runtime_error
    const fs::path filePath = folder / kFileName;
    try {
        return std::unique_ptr<KeyValueStore>(new KeyValueStore(filePath));
    } catch (const NotAStore& unreadable) {
        const fs::path moved = MoveAside(filePath);
        Debug::LogError("KeyValueStore: " + Quoted(filePath) + " is not a readable store (" +
                        unreadable.what() + "); moved it to " + Quoted(moved) + " and started a fresh store");
    }
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(filePath));
}

KeyValueStore::KeyValueStore(std::filesystem::path filePath) : filePath_(std::move(filePath)) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        filePath_.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    db_.reset(db);
    Check(db, rc, "open", filePath_);
    const bool isNew = IsNewFile(db, filePath_);
    if (!isNew) Load();
    // In WAL mode with synchronous=NORMAL a commit is complete once written to the log: the OS keeps
    // it across a process kill, and a kill in the middle of a commit leaves that commit out whole.
    // Only power loss could drop the last commits, and even then the file stays readable.
    Exec(db, "PRAGMA journal_mode = WAL", filePath_);
    Exec(db, "PRAGMA synchronous = NORMAL", filePath_);
    if (isNew)
        Exec(db,
             "BEGIN;"
             "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
             "PRAGMA user_version = 1;"
             "COMMIT;",
             filePath_);
    upsert_.reset(Prepare(db,
                          "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                          filePath_));
    delete_.reset(Prepare(db, "DELETE FROM kv WHERE key = ?1", filePath_));
    deleteAll_.reset(Prepare(db, "DELETE FROM kv", filePath_));
}

KeyValueStore::~KeyValueStore() = default;

void KeyValueStore::Load() {
    const Statement select(Prepare(db_.get(), "SELECT key, type, value FROM kv", filePath_));
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const std::string_view key = ColumnText(select.get(), 0);
        std::optional<Value> value = ReadValue(select.get());
        if (!value) throw NotAStore("key '" + std::string(key) + "' holds an unreadable value");
        values_.emplace(key, std::move(*value));
    }
    Check(db_.get(), rc, "reading the values", filePath_);
}

template <class T>
const T* KeyValueStore::Find(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : std::get_if<T>(&found->second);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return values_.contains(key);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    const auto found = values_.find(key);
    if (found == values_.end()) return;  // neither in memory nor, after the next Save, on disk
    values_.erase(found);
    MarkChanged(key);
}

void KeyValueStore::DeleteAll() {
    values_.clear();
    changedKeys_.clear();
    deleteAllPending_ = true;
}

int KeyValueStore::GetInt(std::string_view key, int fallback) const {
    const int* value = Find<int>(key);
    return value ? *value : fallback;
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
    const float* value = Find<float>(key);
    return value ? *value : fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(fallback);
}

void KeyValueStore::SetInt(std::string_view key, int value) {
    Assign(key, value);
}
void KeyValueStore::SetFloat(std::string_view key, float value) {
    Assign(key, value);
}
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    Assign(key, std::string(value));
}

void KeyValueStore::Assign(std::string_view key, Value value) {
    const auto found = values_.find(key);
    if (found != values_.end())
        found->second = std::move(value);
    else
        values_.emplace(key, std::move(value));
    MarkChanged(key);
}

void KeyValueStore::MarkChanged(std::string_view key) {
    if (!changedKeys_.contains(key)) changedKeys_.emplace(key);
}

bool KeyValueStore::Save() {
    if (!deleteAllPending_ && changedKeys_.empty()) return true;
    if (const int rc = WriteChanges(); rc != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db_.get());
        if (!sqlite3_get_autocommit(db_.get()))
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        Debug::LogError("KeyValueStore: could not save " + Quoted(filePath_) + " (" + reason +
                        "); the changes are kept for the next Save");
        return false;
    }
    changedKeys_.clear();
    deleteAllPending_ = false;
    return true;
}

// Writes the changes in one transaction; answers the first failing SQLite result, or SQLITE_OK.
int KeyValueStore::WriteChanges() {
    sqlite3* db = db_.get();
    if (const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return rc;
    if (deleteAllPending_)
        if (const int rc = Run(deleteAll_.get()); rc != SQLITE_OK) return rc;
    for (const std::string& key : changedKeys_) {
        const auto found = values_.find(key);
        sqlite3_stmt* statement = found != values_.end() ? upsert_.get() : delete_.get();
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (found != values_.end()) BindValue(statement, found->second);
        if (const int rc = Run(statement); rc != SQLITE_OK) return rc;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

const std::filesystem::path& KeyValueStore::FilePath() const {
    return filePath_;
}

}  // namespace Tessel
