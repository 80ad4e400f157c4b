#pragma once
// The engine's application paths and batch-mode flag, copied once at start-up so that any thread
// can read them (the engine's own Application facade is main-thread only).

#include <filesystem>
#include <mutex>

namespace Holmvane::Utility {

class Application {
public:
    static constexpr bool ApplicationIsPlaying = true;
    static constexpr bool IsDevelopmentBuild = false;

    // Start-up hook (main thread, engine running): copies the engine's values.
    static void CacheRuntimeValues();

    static bool IsBatchMode();
    static std::filesystem::path DataPath();
    static std::filesystem::path PersistentDataPath();
    static std::filesystem::path TemporaryCachePath();
    static std::filesystem::path StreamingAssetsPath();
    static void SetIsBatchMode(bool value);
    static void SetDataPath(std::filesystem::path value);
    static void SetPersistentDataPath(std::filesystem::path value);
    static void SetTemporaryCachePath(std::filesystem::path value);
    static void SetStreamingAssetsPath(std::filesystem::path value);

private:
    struct Values {
        bool isBatchMode = false;
        std::filesystem::path dataPath, persistentDataPath, temporaryCachePath, streamingAssetsPath;
    };
    // Paths are not trivially copyable, so a mutex (never contended after start-up) guards them.
    static std::mutex mutex_;
    static Values values_;
};

}  // namespace Holmvane::Utility
