#pragma once
// What the backend keeps from its clients (uploaded events, reports), as text records grouped in
// named collections, in one SQLite file. Thread-safe: the server's threads share it.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace Backend {

class RecordStore {
public:
    // Opens (or creates) "backend.sqlite" in `folder` (created if missing); an empty folder keeps the
    // records in memory. Throws std::runtime_error naming the file when it cannot be opened.
    explicit RecordStore(const std::filesystem::path& folder);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Durable when it returns. Throws std::runtime_error when the write fails.
    void Add(const std::string& collection, const std::string& text);
    // The texts of `collection` in the order they were added.
    std::vector<std::string> All(const std::string& collection) const;

private:
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace Backend
