#pragma once
// A running engine whose persistent data and streaming assets live in a temporary folder, with the
// framework's paths cached from it, and helpers to look at the files a test left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stb_image_write.h>
#include <nlohmann/json.hpp>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/TestSupport.h"
#include "framework/assets/AssetsService.h"
#include "framework/core/Application.h"
#include "framework/core/Core.h"
#include "framework/core/ScriptletHost.h"
#include "framework/core/ThreadUtility.h"

namespace Holmvane::Assets::Testing {

// The file's bytes; empty when it does not exist.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

// Writes `bytes` as the whole file, making its folders.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A PNG of `width` x `height` opaque grey pixels.
inline std::string PngBytes(int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 128);
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, width, height, 4, pixels.data(), width * 4);
    return png;
}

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
        Testing::WriteFile(path, bytes);
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Persistent(relative)); }

    Tessel::Testing::TempFolder folder_;
    Tessel::Engine engine_{AssetsEngineOptions(folder_)};
    Tessel::DebugLogCapture log_;
};

// The framework core with its host and the assets service, over a "CoreAssets" node a test writes.
class AssetsServiceFixture : public EngineWithCache {
protected:
    // Starts the core; the service has cleaned the cache when this returns.
    IAssetsService& StartService(const nlohmann::json& node) {
        const auto config = folder_.path() / "config";
        std::filesystem::create_directories(config);
        std::ofstream(config / "assets.json") << nlohmann::json{{"CoreAssets", node}}.dump(2);
        core_.emplace(CoreOptions{.configFolder = config});
        core_->Register<ScriptletHost>();
        core_->Register<IAssetsService, AssetsService>();
        auto started = core_->InitializeAsync();
        for (int frame = 0; frame < 10 && !started.IsCompleted(); ++frame) engine_.Step(1.0 / 60);
        EXPECT_TRUE(started.IsCompleted() && started.Result());
        return *Core::GetService<IAssetsService>();
    }
    // Steps frames until `done` holds, at most `maxFrames`; whether it held.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 200) {
        for (int frame = 0; frame < maxFrames && !done(); ++frame) engine_.Step(1.0 / 60);
        return done();
    }
    std::filesystem::path Package(const std::string& relative) const {
        return engine_.Options().streamingAssetsPath / relative;
    }

    std::optional<Core> core_;
};

}  // namespace Holmvane::Assets::Testing
