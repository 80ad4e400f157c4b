#include "backend/RecordStore.h"

#include <sqlite3.h>

#include <stdexcept>

namespace Backend {
namespace {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("backend record store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

RecordStore::RecordStore(const std::filesystem::path& folder) {
    std::string file = ":memory:";
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
        file = (folder / "backend.sqlite").string();
    }
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("backend record store " + file + " could not be opened: " + why);
    }
    // The log stays when the store closes: the next one reads on from it, and the checkpoint that
    // moves it into the file (syncing both) happens once it has grown, in some later Add, instead of
    // at every close.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    if (sqlite3_exec(db_,
                     // A new file is made without waiting for the disk (switching it to WAL and
                     // creating the table would sync it, its journal, the log and the folder): it holds
                     // no record yet that power loss could take.
                     "PRAGMA synchronous=OFF;"
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, collection TEXT NOT NULL,"
                     " text TEXT NOT NULL, received_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
                     // From here a commit is complete once written to the log (kept across a process
                     // kill); only power loss could drop the last ones, never the file. No sync a commit.
                     "PRAGMA synchronous=NORMAL;",
                     nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_close(db_);
        throw std::runtime_error("backend record store " + file + " could not be set up: " + why);
    }
}

RecordStore::~RecordStore() {
    sqlite3_close(db_);
}

void RecordStore::Add(const std::string& collection, const std::string& text) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO records (collection, text) VALUES (?1, ?2)");
    sqlite3_bind_text(insert.get(), 1, collection.c_str(), static_cast<int>(collection.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(insert.get(), 2, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        throw std::runtime_error("backend record store: adding to '" + collection +
                                 "' failed: " + sqlite3_errmsg(db_));
}

std::vector<std::string> RecordStore::All(const std::string& collection) const {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT text FROM records WHERE collection = ?1 ORDER BY id");
    sqlite3_bind_text(select.get(), 1, collection.c_str(), static_cast<int>(collection.size()),
                      SQLITE_TRANSIENT);
    std::vector<std::string> texts;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        texts.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
    }
    return texts;
}

}  // namespace Backend
