#pragma once
// Helpers for tests that run an engine: a temporary folder removed afterwards, and an engine whose
// persistent data lives in one.

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/Engine.h"

namespace Tessel::Testing {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tossline-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline EngineOptions OptionsIn(const TempFolder& folder) {
    EngineOptions options;
    options.persistentDataPath = folder.path() / "data";
    return options;
}

}  // namespace Tessel::Testing
