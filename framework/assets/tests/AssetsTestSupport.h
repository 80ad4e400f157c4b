#pragma once
// A running engine whose persistent data and streaming assets live in a temporary folder, with the
// framework's paths cached from it, and helpers to look at the files a test left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "framework/core/Application.h"
#include "framework/core/ThreadUtility.h"

namespace Holmvane::Assets::Testing {

inline Tessel::EngineOptions AssetsEngineOptions(const Tessel::Testing::TempFolder& folder) {
    Tessel::EngineOptions options = Tessel::Testing::OptionsIn(folder);
    options.streamingAssetsPath = folder.path() / "package";
    return options;
}

class EngineWithCache : public ::testing::Test {
protected:
    EngineWithCache() {
        Utility::ThreadUtility::SetMainThreadId();
        Utility::Application::CacheRuntimeValues();
    }

    std::filesystem::path Persistent(const std::string& relative) const {
        return engine_.Options().persistentDataPath / relative;
    }
    void WriteFile(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The file's bytes; empty when it does not exist.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return std::move(bytes).str();
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Persistent(relative)); }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{AssetsEngineOptions(folder_)};
};

}  // namespace Holmvane::Assets::Testing
