// KeyValueStore beside plain SQLite prepared statements on the same table, file system and settings
// (the ratio shows what the in-memory map and the change tracking cost or save), and its in-memory
// gets and sets beside a std::unordered_map.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for one benchmark run, removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "kvstore-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::vector<std::string> MakeKeys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("settings.level" + std::to_string(i) + ".best_score");
    return keys;
}

// The reference: the store's table and journal settings, used through prepared statements directly.
class RawSqlite {
public:
    RawSqlite(const fs::path& file, const char* synchronous) {
        Check(sqlite3_open_v2(file.c_str(), &db_,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
              "open");
        Exec("PRAGMA journal_mode = WAL");
        Exec((std::string("PRAGMA synchronous = ") + synchronous).c_str());
        Exec("CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
        upsert_ = Prepare(
            "INSERT INTO kv(key, type, value) VALUES(?1, 1, ?2) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        select_ = Prepare("SELECT type, value FROM kv WHERE key = ?1");
    }
    ~RawSqlite() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    // Writes every key with `firstValue + its index` in one transaction.
    void UpsertAll(const std::vector<std::string>& keys, int firstValue) {
        Exec("BEGIN IMMEDIATE");
        for (const std::string& key : keys) {
            sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert_, 2, firstValue++);
            if (sqlite3_step(upsert_) != SQLITE_DONE) Check(SQLITE_ERROR, "upsert");
            sqlite3_reset(upsert_);
        }
        Exec("COMMIT");
    }

    int Select(const std::string& key) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int value = sqlite3_step(select_) == SQLITE_ROW ? sqlite3_column_int(select_, 1) : 0;
        sqlite3_reset(select_);
        return value;
    }

private:
    void Check(int rc, const char* what) {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_));
    }
    void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), sql);
        return statement;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// N keys set, then one Save: every key is changed each round, so every key is written.
void BM_KeyValueStore_SetAndSave(benchmark::State& state) {
    const TemporaryFolder folder;
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    auto store = Tessel::KeyValueStore::Open(folder.Path());
    int round = 0;
    for (auto _ : state) {
        int value = round++;
        for (const std::string& key : keys) store->SetInt(key, value++);
        if (!store->Save()) state.SkipWithError("Save failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyValueStore_SetAndSave)->Arg(10)->Arg(100)->Arg(1000);

// The same N upserts in one transaction; the second argument is synchronous (1 = NORMAL, as the
// store uses, 2 = FULL, which also syncs the log on every commit).
void BM_RawSqlite_PreparedUpsert(benchmark::State& state) {
    const TemporaryFolder folder;
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    RawSqlite db(folder.Path() / "raw.sqlite", state.range(1) == 2 ? "FULL" : "NORMAL");
    int round = 0;
    for (auto _ : state) db.UpsertAll(keys, round++);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSqlite_PreparedUpsert)->ArgsProduct({{10, 100, 1000}, {1, 2}});

// One GetInt of every key of a store holding N keys.
void BM_KeyValueStore_Get(benchmark::State& state) {
    const TemporaryFolder folder;
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    auto store = Tessel::KeyValueStore::Open(folder.Path());
    for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i));
    store->Save();
    for (auto _ : state)
        for (const std::string& key : keys) benchmark::DoNotOptimize(store->GetInt(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyValueStore_Get)->Arg(10)->Arg(100)->Arg(1000);

// One prepared select of every key of a table holding N keys.
void BM_RawSqlite_PreparedSelect(benchmark::State& state) {
    const TemporaryFolder folder;
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    RawSqlite db(folder.Path() / "raw.sqlite", "NORMAL");
    db.UpsertAll(keys, 0);
    for (auto _ : state)
        for (const std::string& key : keys) benchmark::DoNotOptimize(db.Select(key));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawSqlite_PreparedSelect)->Arg(10)->Arg(100)->Arg(1000);

// The in-memory side beside the container it is built on: N keys held, each set (or read) once per
// round. The reference is a std::unordered_map<std::string, int> with the same keys, looked up by
// std::string_view where the store is (a transparent hash, no allocation).
struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using ReferenceMap = std::unordered_map<std::string, int, StringViewHash, std::equal_to<>>;

ReferenceMap MakeReferenceMap(const std::vector<std::string>& keys) {
    ReferenceMap map;
    for (std::size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], static_cast<int>(i));
    return map;
}

// Sets of keys the store already holds, as a game sets its settings between saves (no Save: the
// cost of the change tracking is in the figure, not the disk).
void BM_KeyValueStore_SetInMemory(benchmark::State& state) {
    const TemporaryFolder folder;
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    auto store = Tessel::KeyValueStore::Open(folder.Path());
    for (const std::string& key : keys) store->SetInt(key, 0);
    int value = 0;
    for (auto _ : state)
        for (const std::string& key : keys) store->SetInt(key, ++value);
    benchmark::DoNotOptimize(store->GetInt(keys.front()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyValueStore_SetInMemory)->Arg(10)->Arg(100)->Arg(1000);

void BM_UnorderedMap_Assign(benchmark::State& state) {
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    ReferenceMap map = MakeReferenceMap(keys);
    int value = 0;
    for (auto _ : state)
        for (const std::string& key : keys) map.find(std::string_view(key))->second = ++value;
    benchmark::DoNotOptimize(map);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMap_Assign)->Arg(10)->Arg(100)->Arg(1000);

void BM_UnorderedMap_Find(benchmark::State& state) {
    const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
    const ReferenceMap map = MakeReferenceMap(keys);
    for (auto _ : state)
        for (const std::string& key : keys) benchmark::DoNotOptimize(map.find(std::string_view(key))->second);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnorderedMap_Find)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
