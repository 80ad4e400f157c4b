// The key-value store opening a file whose rows hold anything: each input is a list of rows
// (key, type, value of any SQLite storage class) written straight into the store's table. Opening
// must load exactly the rows whose value matches their type, skip the others without failing, and
// a change must save beside them; the file is never moved aside.
//
// Input, row after row: 1 byte type, 1 byte storage class, 1 byte key length, the key, 1 byte
// value length, the value bytes.

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/DebugLog.h"
#include "engine/KeyValueStore.h"
#include "fuzz/FuzzFolder.h"

namespace {

using Expected = std::variant<int, float, std::string>;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Reads the next `count` bytes, or nothing at the end of the input.
std::optional<std::string_view> Take(std::string_view& input, std::size_t count) {
    if (input.size() < count) return std::nullopt;
    const std::string_view taken = input.substr(0, count);
    input.remove_prefix(count);
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tessel::DebugLogCapture quiet;  // unreadable rows are logged; keep the console clean
    quiet.Clear();
    // One store file for the whole run, emptied before each input: its rows are all the input's.
    static const std::filesystem::path folder = Fuzz::ScratchFolder() / "store";
    static sqlite3* db = [] {
        std::filesystem::create_directories(folder);
        sqlite3* opened = nullptr;
        sqlite3_open((folder / Tessel::KeyValueStore::kFileName).c_str(), &opened);
        sqlite3_exec(
            opened,
            "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
            "PRAGMA user_version = 1;",
            nullptr, nullptr, nullptr);
        return opened;
    }();
    static sqlite3_stmt* insert = [] {
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2, ?3)", -1, &prepared, nullptr);
        return prepared;
    }();
    sqlite3_exec(db, "BEGIN; DELETE FROM kv;", nullptr, nullptr, nullptr);

    std::map<std::string, std::optional<Expected>> rows;  // what the store must answer per key
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (;;) {
        const auto header = Take(input, 3);
        if (!header) break;
        const auto key = Take(input, static_cast<unsigned char>((*header)[2]));
        const auto length = key ? Take(input, 1) : std::nullopt;
        const auto value = length ? Take(input, static_cast<unsigned char>((*length)[0])) : std::nullopt;
        if (!value) break;
        const int type = static_cast<signed char>((*header)[0]) % 5;  // the store's 1 to 3, and others
        sqlite3_bind_text(insert, 1, key->data(), static_cast<int>(key->size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, type);
        std::optional<Expected> expected;
        std::int64_t integer = 0;
        double real = 0;
        std::memcpy(&integer, value->data(), std::min<std::size_t>(8, value->size()));
        std::memcpy(&real, value->data(), std::min<std::size_t>(8, value->size()));
        switch (static_cast<unsigned char>((*header)[1]) % 5) {
            case 0:
                sqlite3_bind_int64(insert, 3, integer);
                if (type == 1 && integer >= std::numeric_limits<int>::min() &&
                    integer <= std::numeric_limits<int>::max())
                    expected = static_cast<int>(integer);
                break;
            case 1:
                sqlite3_bind_double(insert, 3, real);
                // SQLite keeps a NaN as NULL; infinities are floats; finite values beyond a float's
                // range are not.
                if (type == 2 && std::isnan(real))
                    expected = std::numeric_limits<float>::quiet_NaN();
                else if (type == 2 &&
                         (std::isinf(real) || std::fabs(real) <= std::numeric_limits<float>::max()))
                    expected = static_cast<float>(real);
                break;
            case 2:
                sqlite3_bind_text(insert, 3, value->data(), static_cast<int>(value->size()),
                                  SQLITE_TRANSIENT);
                if (type == 3) expected = std::string(*value);
                break;
            case 3:
                sqlite3_bind_blob(insert, 3, value->data(), static_cast<int>(value->size()),
                                  SQLITE_TRANSIENT);
                break;
            default:
                sqlite3_bind_null(insert, 3);
                if (type == 2) expected = std::numeric_limits<float>::quiet_NaN();  // SQLite's NaN
                break;
        }
        if (sqlite3_step(insert) == SQLITE_DONE) rows[std::string(*key)] = expected;
        sqlite3_reset(insert);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("the rows could not be written");

    auto store = Tessel::KeyValueStore::Open(folder);
    if (!store->Persistent()) Fail("the store fell back to memory for a file of rows");
    for (const auto& [key, expected] : rows) {
        if (!expected) {
            if (store->HasKey(key)) Fail("an unreadable row was loaded: " + key);
            continue;
        }
        if (!store->HasKey(key)) Fail("a readable row was not loaded: " + key);
        const bool same = std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, int>) return store->GetInt(key) == value;
                if constexpr (std::is_same_v<T, float>)
                    return std::bit_cast<std::uint32_t>(store->GetFloat(key)) ==
                           std::bit_cast<std::uint32_t>(value);
                if constexpr (std::is_same_v<T, std::string>) return store->GetString(key) == value;
            },
            *expected);
        if (!same) Fail("a row read back another value: " + key);
    }
    store->SetString("fuzz.saved", "yes");
    if (!store->Save()) Fail("a save failed");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != Tessel::KeyValueStore::kFileName &&
            !entry.path().filename().string().starts_with(std::string(Tessel::KeyValueStore::kFileName) +
                                                          "-"))
            Fail("the file was moved aside to " + entry.path().string());
    return 0;
}
