#pragma once
// Files addressed by a path relative to one of the application's folders. Paths given for a folder
// other than Global must stay inside it (no absolute paths, no ".." leaving it): such a path is
// refused with an error, so that a name from outside cannot reach other files. Thread-safe (uses the
// folders cached by Utility::Application).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Holmvane::Utility {

enum class TargetDirectory : std::int32_t {
    Global = 0,              // the path as given
    DataPath = 1,            // the application's data (content) folder
    PersistentDataPath = 2,  // the application's persistent data folder
    Cache = 3,               // the temporary cache folder
    StreamingAssets = 4,     // read-only files inside the application package
};

class FileUtility {
public:
    // The full path; empty when `path` would leave the folder (error logged).
    static std::filesystem::path GetPath(const std::filesystem::path& path, TargetDirectory directory);

    static bool Exists(const std::filesystem::path& path, TargetDirectory directory);
    // The file's bytes unchanged; empty when it cannot be read.
    static std::optional<std::string> Read(const std::filesystem::path& path, TargetDirectory directory);
    // Writes the bytes, creating missing folders. Refused for StreamingAssets.
    static bool Write(const std::filesystem::path& path, std::string_view bytes, TargetDirectory directory);
    // Moves a file within `directory`. Refused onto an existing file and for StreamingAssets.
    static bool Move(const std::filesystem::path& from, const std::filesystem::path& to,
                     TargetDirectory directory);
    // Deletes a file; true when it is gone. Refused for StreamingAssets.
    static bool Delete(const std::filesystem::path& path, TargetDirectory directory);
};

}  // namespace Holmvane::Utility
