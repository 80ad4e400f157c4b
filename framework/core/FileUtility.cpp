/*
 * Turns a path and a folder choice into a full path and carries out file operations on it. The
 * operations get their path from GetPath and treat an empty result as a refusal, returning before
 * they touch the disk. Those that modify files ask RefuseStreamingAssets even earlier. Failures of
 * the file system come back as false or an empty optional, read from error codes and stream
 * states.
 */
#include "framework/core/FileUtility.h"

#include <fstream>
#include <sstream>

#include "framework/core/Application.h"
#include "framework/logger/Log.h"

namespace Holmvane::Utility {
namespace {

std::filesystem::path Folder(TargetDirectory directory) {
    switch (directory) {
        case TargetDirectory::DataPath:
            return Application::DataPath();
        case TargetDirectory::PersistentDataPath:
            return Application::PersistentDataPath();
        case TargetDirectory::Cache:
            return Application::TemporaryCachePath();
        case TargetDirectory::StreamingAssets:
            return Application::StreamingAssetsPath();
        case TargetDirectory::Global:
            break;
    }
    return {};
}

bool RefuseStreamingAssets(TargetDirectory directory) {
    if (directory != TargetDirectory::StreamingAssets) return false;
    Log::Error("You can't modify Streaming Assets in runtime!");
    return true;
}

}  // namespace

std::filesystem::path FileUtility::GetPath(const std::filesystem::path& path, TargetDirectory directory) {
    if (directory == TargetDirectory::Global) return path;
    // Normalising first leaves ".." only at the front of a relative path: "a/../b.txt" becomes
    // "b.txt" and passes, while "a/../../b.txt" becomes "../b.txt" and is refused.
    std::filesystem::path relative = path.lexically_normal();
    // The empty test comes first because begin() of an empty path must not be dereferenced.
    if (path.empty() || relative.is_absolute() || relative.has_root_name() || *relative.begin() == "..") {
        Log::Error("File path '" + path.string() + "' leaves its folder; refused.");
        return {};
    }
    return Folder(directory) / relative;
}

bool FileUtility::Exists(const std::filesystem::path& path, TargetDirectory directory) {
    std::filesystem::path full = GetPath(path, directory);
    std::error_code error;
    return !full.empty() && std::filesystem::is_regular_file(full, error);
}

std::optional<std::string> FileUtility::Read(const std::filesystem::path& path, TargetDirectory directory) {
    std::filesystem::path full = GetPath(path, directory);
    if (full.empty()) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    // An empty file inserts nothing and sets the fail bit on bytes, yet str() still gives an empty
    // string, so it stays distinct from an unreadable file.
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool FileUtility::Write(const std::filesystem::path& path, std::string_view bytes,
                        TargetDirectory directory) {
    if (RefuseStreamingAssets(directory)) return false;
    std::filesystem::path full = GetPath(path, directory);
    if (full.empty()) return false;
    std::error_code error;
    if (full.has_parent_path()) std::filesystem::create_directories(full.parent_path(), error);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the stream state tested next. A
    // file that could not be opened, perhaps for want of its folder, fails the same test.
    out.close();
    if (!out) Log::Error("Cannot write file '" + full.string() + "'.");
    return static_cast<bool>(out);
}

bool FileUtility::Move(const std::filesystem::path& from, const std::filesystem::path& to,
                       TargetDirectory directory) {
    if (RefuseStreamingAssets(directory)) return false;
    std::filesystem::path source = GetPath(from, directory), target = GetPath(to, directory);
    if (source.empty() || target.empty()) return false;
    std::error_code error;
    // On POSIX systems rename replaces an existing file, so an occupied target has to be turned
    // away beforehand.
    if (std::filesystem::exists(target, error)) {
        Log::Error("Cannot move file to the occupied path.");
        return false;
    }
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // Sets error anew, so a failure to create the folders shows only through the rename itself.
    std::filesystem::rename(source, target, error);
    if (error) Log::Error("Cannot move file '" + source.string() + "': " + error.message());
    return !error;
}

bool FileUtility::Delete(const std::filesystem::path& path, TargetDirectory directory) {
    if (RefuseStreamingAssets(directory)) return false;
    std::filesystem::path full = GetPath(path, directory);
    if (full.empty()) return false;
    std::error_code error;
    // A missing file is not an error for remove, so deleting one that is not there answers true.
    std::filesystem::remove(full, error);
    return !error;
}

}  // namespace Holmvane::Utility
