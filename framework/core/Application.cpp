/*
 * Keeps one process-wide copy of the engine's paths and batch-mode flag behind a single mutex.
 * CacheRuntimeValues fills the copy; until it has run, the getters give false and empty paths.
 * Getters return by value, so a caller's path is unaffected by later changes. Setters alter this
 * copy alone, not the engine, and the next CacheRuntimeValues overwrites what they set.
 */
#include "framework/core/Application.h"

#include "engine/Application.h"

namespace Holmvane::Utility {

std::mutex Application::mutex_;
Application::Values Application::values_;

void Application::CacheRuntimeValues() {
    // The order must follow the fields of Values: four of them are paths, so two swapped calls
    // would still compile.
    Values fresh{Tessel::Application::isBatchMode(), Tessel::Application::dataPath(),
                 Tessel::Application::persistentDataPath(), Tessel::Application::temporaryCachePath(),
                 Tessel::Application::streamingAssetsPath()};
    // Locked only after the engine has been asked, so readers wait just for the move and see
    // either the old set or the new one.
    std::lock_guard lock(mutex_);
    values_ = std::move(fresh);
}

bool Application::IsBatchMode() {
    std::lock_guard lock(mutex_);
    return values_.isBatchMode;
}
std::filesystem::path Application::DataPath() {
    std::lock_guard lock(mutex_);
    return values_.dataPath;
}
std::filesystem::path Application::PersistentDataPath() {
    std::lock_guard lock(mutex_);
    return values_.persistentDataPath;
}
std::filesystem::path Application::TemporaryCachePath() {
    std::lock_guard lock(mutex_);
    return values_.temporaryCachePath;
}
std::filesystem::path Application::StreamingAssetsPath() {
    std::lock_guard lock(mutex_);
    return values_.streamingAssetsPath;
}
void Application::SetIsBatchMode(bool value) {
    std::lock_guard lock(mutex_);
    values_.isBatchMode = value;
}
void Application::SetDataPath(std::filesystem::path value) {
    std::lock_guard lock(mutex_);
    values_.dataPath = std::move(value);
}
void Application::SetPersistentDataPath(std::filesystem::path value) {
    std::lock_guard lock(mutex_);
    values_.persistentDataPath = std::move(value);
}
void Application::SetTemporaryCachePath(std::filesystem::path value) {
    std::lock_guard lock(mutex_);
    values_.temporaryCachePath = std::move(value);
}
void Application::SetStreamingAssetsPath(std::filesystem::path value) {
    std::lock_guard lock(mutex_);
    values_.streamingAssetsPath = std::move(value);
}

}  // namespace Holmvane::Utility
