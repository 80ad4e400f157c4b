#include "engine/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

#include "engine/DebugLog.h"

namespace Tessel {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;  // PRAGMA user_version of a store file

// Values of the `type` column. Files on disk hold them: never renumber.
enum class StoredType : int { Int = 1, Float = 2, String = 3 };

constexpr std::chrono::milliseconds kOpenRetryPause{10};  // while another process holds the file

// The file exists but is no store this code can read. Open moves it aside instead of failing.
class NotAStore : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another process held the file for longer than the busy time-out.
class BusyFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Throws NotAStore when SQLite found the file unreadable, std::runtime_error for any other failure
// (a folder that cannot be written, a full disk, a file still busy after the time-out).
void Check(sqlite3* db, int rc, std::string_view what, const fs::path& file) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    const std::string detail = std::string(what) + ": " + sqlite3_errmsg(db);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw NotAStore(detail);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw BusyFile("cannot use " + Quoted(file) + ": " + detail);
    throw std::runtime_error("cannot use " + Quoted(file) + ": " + detail);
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

std::string QueryText(sqlite3* db, const char* sql, const fs::path& file) {
    return QueryOne(db, sql, file, [](sqlite3_stmt* row) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        return std::string(text ? text : "");
    });
}

// The store version of the file, 0 for an empty (new) file; throws NotAStore for a database of
// another application. Only reads, so that a file moved aside stays exactly as it was found.
int StoreVersion(sqlite3* db, const fs::path& file) {
    // One statement reads both from one snapshot, even while another process creates the table.
    const auto [version, tables] = QueryOne(
        db, "SELECT (SELECT user_version FROM pragma_user_version), (SELECT count(*) FROM sqlite_schema)",
        file, [](sqlite3_stmt* row) {
            return std::pair{sqlite3_column_int(row, 0), sqlite3_column_int(row, 1)};
        });
    if (version == 0 && tables != 0)
        throw NotAStore("a database of another application (tables without a store version)");
    if (version < 0) throw NotAStore("store version " + std::to_string(version));
    return version;
}

// Creates the table unless another process on the same folder did so first.
void CreateTablesIfEmpty(sqlite3* db, const fs::path& file) {
    Exec(db, "BEGIN IMMEDIATE", file);
    try {
        if (StoreVersion(db, file) == 0)
            Exec(db,
                 "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                 "PRAGMA user_version = 1;",
                 file);
        Exec(db, "COMMIT", file);
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// In WAL mode with synchronous=NORMAL a commit is complete once written to the log: the OS keeps it
// across a process kill, and a kill in the middle of a commit leaves that commit out whole. Only
// power loss could drop the last commits, and even then the file stays readable.
void SetJournalMode(sqlite3* db, const fs::path& file) {
    Exec(db, "PRAGMA synchronous = NORMAL", file);
    Exec(db, "PRAGMA journal_mode = WAL", file);
}

// A new file holds no saved value that power loss could take: it is switched to WAL and given its
// table without waiting for the disk (that would sync the file, its journal, its log and the folder:
// tens of milliseconds on a busy disk). SetJournalMode then rules every commit.
void CreateStore(sqlite3* db, const fs::path& file) {
    Exec(db, "PRAGMA synchronous = OFF", file);
    Exec(db, "PRAGMA journal_mode = WAL", file);
    CreateTablesIfEmpty(db, file);
}

std::string_view ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, column))};
}

// The value of a (key, type, value) row, or nothing when the row does not hold what its type says.
std::optional<std::variant<std::monostate, int, float, std::string>> ReadValue(sqlite3_stmt* row) {
    const int storage = sqlite3_column_type(row, 2);
    const sqlite3_int64 type = sqlite3_column_int64(row, 1);  // all 64 bits: 2^32 + 1 is no Int
    if (type < static_cast<int>(StoredType::Int) || type > static_cast<int>(StoredType::String))
        return std::nullopt;
    switch (static_cast<StoredType>(type)) {
        case StoredType::Int: {
            const sqlite3_int64 value = sqlite3_column_int64(row, 2);
            if (storage == SQLITE_INTEGER && value >= std::numeric_limits<int>::min() &&
                value <= std::numeric_limits<int>::max())
                return static_cast<int>(value);
            break;
        }
        case StoredType::Float:
            // Another writer's double beyond a float's range is no float value (infinities are).
            if (storage == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(row, 2);
                if (std::isinf(value) || std::fabs(value) <= std::numeric_limits<float>::max())
                    return static_cast<float>(value);
            }
            // SQLite stores a NaN as NULL.
            if (storage == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
            break;
        case StoredType::String:
            if (storage == SQLITE_TEXT) return std::string(ColumnText(row, 2));
            break;
    }
    return std::nullopt;
}

// The storage class of a column, as it appears in a log line.
const char* StorageName(int storage) {
    switch (storage) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "a blob";
        default:
            return "null";
    }
}

// Binds the type and value parameters (?2, ?3) of the upsert.
void BindValue(sqlite3_stmt* upsert, const std::variant<std::monostate, int, float, std::string>& value) {
    std::visit(
        [upsert](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // Deleted keys go through the delete statement, never here.
            } else if constexpr (std::is_same_v<T, int>) {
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
    const fs::path filePath = folder / kFileName;
    std::string reason;
    try {
        std::error_code folderError;
        fs::create_directories(folder, folderError);
        if (folderError)
            throw std::runtime_error("cannot use " + Quoted(filePath) + ": the folder cannot be created (" +
                                     folderError.message() + ")");
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            try {
                return std::unique_ptr<KeyValueStore>(new KeyValueStore(filePath));
            } catch (const NotAStore& unreadable) {
                const fs::path moved = MoveAside(filePath);
                Debug::LogError("KeyValueStore: " + Quoted(filePath) + " is not a readable store (" +
                                unreadable.what() + "); moved it to " + Quoted(moved) +
                                " and started a fresh store");
                return std::unique_ptr<KeyValueStore>(new KeyValueStore(filePath));
            } catch (const BusyFile&) {
                // Another process holds the file. SQLite answers some steps of opening (switching
                // the journal while the other creates the file) without waiting: wait here instead.
                if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kBusyTimeoutMs))
                    throw;
                std::this_thread::sleep_for(kOpenRetryPause);
            }
        }
    } catch (const std::exception& error) {
        reason = error.what();
    }
    Debug::LogError("KeyValueStore: " + reason +
                    "; the settings are kept in memory only and will not be saved");
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(filePath, reason));
}

KeyValueStore::KeyValueStore(std::filesystem::path filePath) : filePath_(std::move(filePath)) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        filePath_.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    db_.reset(db);
    Check(db, rc, "open", filePath_);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int version = StoreVersion(db, filePath_);
    if (version == 0) {
        CreateStore(db, filePath_);
        version = StoreVersion(db, filePath_);
    }
    if (version > kSchemaVersion) {
        // A newer build's file: read what this build understands and leave the file as it is.
        notSavedReason_ = Quoted(filePath_) + " was written by a newer version (store version " +
                          std::to_string(version) + ", this build writes " + std::to_string(kSchemaVersion) +
                          ")";
        Debug::LogError("KeyValueStore: " + notSavedReason_ +
                        "; its values are read but changes are kept in memory only and will not be saved");
        try {
            Load(db);
        } catch (const std::exception& error) {
            Debug::LogError("KeyValueStore: could not read the values of " + Quoted(filePath_) + ": " +
                            error.what());
        }
        db_.reset();
        return;
    }
    const std::string integrity = QueryText(db, "PRAGMA quick_check", filePath_);
    if (integrity != "ok") throw NotAStore("integrity check: " + integrity);
    Load(db);
    SetJournalMode(db, filePath_);
    PrepareWrites();
}

KeyValueStore::KeyValueStore(std::filesystem::path filePath, std::string notSavedReason)
    : filePath_(std::move(filePath)), notSavedReason_(std::move(notSavedReason)) {
    // Whatever an earlier run saved still counts for this one, as far as the file can be read.
    sqlite3* db = nullptr;
    const std::string uri = "file:" + filePath_.string() + "?immutable=1";
    const int rc = sqlite3_open_v2(uri.c_str(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    const Database readOnly(db);
    if (rc != SQLITE_OK) return;
    try {
        if (StoreVersion(db, filePath_) != 0) Load(db);
    } catch (const std::exception&) {
        values_.clear();  // nothing more to read; the error that matters is already logged
    }
}

void KeyValueStore::PrepareWrites() {
    sqlite3* db = db_.get();
    upsert_.reset(Prepare(db,
                          "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3) "
                          "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                          filePath_));
    delete_.reset(Prepare(db, "DELETE FROM kv WHERE key = ?1", filePath_));
    deleteAll_.reset(Prepare(db, "DELETE FROM kv", filePath_));
}

KeyValueStore::~KeyValueStore() = default;

void KeyValueStore::Load(sqlite3* db) {
    const Statement select(Prepare(db, "SELECT key, type, value FROM kv", filePath_));
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const std::string_view key = ColumnText(select.get(), 0);
        std::optional<Value> value = ReadValue(select.get());
        if (!value) {
            // Left where it is: a newer build may know the type, and a later Set replaces it.
            Debug::LogError(
                "KeyValueStore: " + Quoted(filePath_) + ": the value of key '" + std::string(key) + "' " +
                "cannot be read (type " + std::to_string(sqlite3_column_int64(select.get(), 1)) + ", " +
                StorageName(sqlite3_column_type(select.get(), 2)) + "); the key is left unread in the file");
            continue;
        }
        values_.emplace(key, Slot{std::move(*value)});
    }
    Check(db, rc, "reading the values", filePath_);
}

template <class T>
const T* KeyValueStore::Find(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : std::get_if<T>(&found->second.value);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    const auto found = values_.find(key);
    return found != values_.end() && !std::holds_alternative<std::monostate>(found->second.value);
}

void KeyValueStore::DeleteKey(std::string_view key) {
    const auto found = values_.find(key);
    // A key never held is neither in memory nor, after the next Save, on disk.
    if (found == values_.end() || std::holds_alternative<std::monostate>(found->second.value)) return;
    found->second.value = std::monostate{};
    MarkChanged(*found);
}

void KeyValueStore::DeleteAll() {
    values_.clear();
    changed_.clear();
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

// Each setter assigns into the slot's value where it is: a value of the same type is overwritten
// without a temporary variant, and a string reuses the room of the string it replaces.
void KeyValueStore::SetInt(std::string_view key, int value) {
    auto& slot = SlotFor(key);
    slot.second.value = value;
    MarkChanged(slot);
}
void KeyValueStore::SetFloat(std::string_view key, float value) {
    auto& slot = SlotFor(key);
    slot.second.value = value;
    MarkChanged(slot);
}
void KeyValueStore::SetString(std::string_view key, std::string_view value) {
    auto& slot = SlotFor(key);
    if (auto* text = std::get_if<std::string>(&slot.second.value))
        text->assign(value);
    else
        slot.second.value.emplace<std::string>(value);
    MarkChanged(slot);
}

KeyValueStore::ValueMap::value_type& KeyValueStore::SlotFor(std::string_view key) {
    const auto found = values_.find(key);
    return found != values_.end() ? *found : *values_.emplace(key, Slot{}).first;
}

void KeyValueStore::MarkChanged(ValueMap::value_type& slot) {
    if (slot.second.changed) return;
    slot.second.changed = true;
    changed_.push_back(&slot);
}

bool KeyValueStore::Save() {
    if (!HasUnsavedChanges()) return true;
    if (!db_) {
        if (!notSavedLogged_) Debug::LogError("KeyValueStore: the changes are not saved: " + notSavedReason_);
        notSavedLogged_ = true;
        return false;
    }
    if (const int rc = WriteChanges(); rc != SQLITE_OK) {
        const std::string reason = sqlite3_errmsg(db_.get());
        if (!sqlite3_get_autocommit(db_.get()))
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        Debug::LogError("KeyValueStore: could not save " + Quoted(filePath_) + " (" + reason +
                        "); the changes are kept for the next Save");
        return false;
    }
    ForgetChanges();
    return true;
}

// Writes the changes in one transaction; answers the first failing SQLite result, or SQLITE_OK.
int KeyValueStore::WriteChanges() {
    sqlite3* db = db_.get();
    if (const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return rc;
    if (deleteAllPending_)
        if (const int rc = Run(deleteAll_.get()); rc != SQLITE_OK) return rc;
    for (const ValueMap::value_type* slot : changed_) {
        const std::string& key = slot->first;
        const bool deleted = std::holds_alternative<std::monostate>(slot->second.value);
        sqlite3_stmt* statement = deleted ? delete_.get() : upsert_.get();
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (!deleted) BindValue(statement, slot->second.value);
        if (const int rc = Run(statement); rc != SQLITE_OK) return rc;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// After a successful Save: nothing is changed any more, and deleted keys leave the map.
void KeyValueStore::ForgetChanges() {
    for (ValueMap::value_type* slot : changed_) {
        slot->second.changed = false;
        if (std::holds_alternative<std::monostate>(slot->second.value))
            values_.erase(values_.find(slot->first));
    }
    changed_.clear();
    deleteAllPending_ = false;
}

bool KeyValueStore::HasUnsavedChanges() const {
    return deleteAllPending_ || !changed_.empty();
}

bool KeyValueStore::Persistent() const {
    return db_ != nullptr;
}

const std::filesystem::path& KeyValueStore::FilePath() const {
    return filePath_;
}

}  // namespace Tessel
