#pragma once
// An engine on a fresh temporary data folder, for gameplay tests; the folder goes with it.

#include <filesystem>
#include <random>
#include <string>

#include "engine/DebugLog.h"
#include "engine/Engine.h"

namespace Game {

inline std::filesystem::path FreshTempDir() {
    std::random_device random;
    auto dir = std::filesystem::temp_directory_path() / ("tossline-game-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct TempDir {
    std::filesystem::path path = FreshTempDir();
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

class TestEngine : public TempDir, public Tessel::Engine {
public:
    explicit TestEngine(std::string locale = "en-US")
        : Tessel::Engine(Tessel::EngineOptions{.persistentDataPath = path, .locale = std::move(locale)}) {}
};

}  // namespace Game
