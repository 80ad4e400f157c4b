#pragma once
// An engine on a fresh temporary data folder, for gameplay tests; the folder goes with it.

#include <filesystem>
#include <string>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"

namespace Game {

struct TempDir {
    Tessel::Testing::TempFolder folder;
    std::filesystem::path path = folder.path();
};

class TestEngine : public TempDir, public Tessel::Engine {
public:
    explicit TestEngine(std::string locale = "en-US")
        : Tessel::Engine(Tessel::EngineOptions{.persistentDataPath = path, .locale = std::move(locale)}) {}
};

}  // namespace Game
