#pragma once
// The device cache of downloaded files. An entry is a base path (relative, "/"-separated) with a
// meta file, base path + ".meta", and a data file, base path + the meta's `fileExtension`; it is
// present only when both exist and the meta file reads. Files are replaced by writing the new one
// beside the old under a temporary name and renaming it into place, and the meta file is written
// last, so a process killed at any point leaves no entry that reads as complete with data it does
// not hold. Paths are relative to the persistent data folder unless a folder is given; a path that
// leaves its folder is refused (FileUtility). Any thread, but one writer per entry at a time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/AssetMetadata.h"
#include "framework/core/FileUtility.h"

namespace Holmvane::Assets {

class FileNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Cache {
public:
    using TargetDirectory = Utility::TargetDirectory;
    static constexpr std::string_view MetaExtension = ".meta";
    // Suffix of a download still being written; never part of an entry.
    static constexpr std::string_view PartialExtension = ".download";
    static constexpr TargetDirectory CacheTargetDirectory = TargetDirectory::PersistentDataPath;

    struct Entry {
        std::string basePath;
        std::string dataPath;  // basePath + metadata.fileExtension
        AssetMetadata metadata;
    };
    // The entry named by `relativePath`: its base path, or its data path with the extension.
    static std::optional<Entry> FindEntry(std::string_view relativePath,
                                          TargetDirectory directory = CacheTargetDirectory);

    static bool ContainsFile(std::string_view relativePath, TargetDirectory directory = CacheTargetDirectory);
    // False without the entry; else whether its version is at least `requiredVersion` (a higher one
    // logs a warning).
    static bool IsCachedVersionUpToDate(std::string_view relativePath, std::uint32_t requiredVersion);
    // Throws FileNotFoundException when the entry is not present.
    static std::uint32_t GetFileVersion(std::string_view relativePath,
                                        TargetDirectory directory = CacheTargetDirectory);

    // Writes the meta file of the data file `relativePath` + `fileExtension`. Throws
    // InvalidOperationException when that file does not exist.
    static void CreateFileMeta(std::string_view relativePath, std::uint32_t version,
                               std::optional<std::string> mimeType, std::string fileExtension);
    // Null when the meta file is missing or does not read.
    static std::optional<AssetMetadata> LoadFileMeta(std::string_view fileMetaPath,
                                                     TargetDirectory directory = CacheTargetDirectory);
    // Replaces the meta file in one rename; false when it cannot be written.
    static bool SaveFileMeta(const AssetMetadata& metadata, std::string_view fileMetaPath,
                             TargetDirectory directory = CacheTargetDirectory);

    // Makes the finished download at `partialPath` the entry at `basePath`: the old meta and data
    // files go, the new file is renamed to basePath + the extension, then the meta file is written.
    // False (the partial file removed) when the disk refuses.
    static bool CommitDownload(std::string_view partialPath, std::string_view basePath,
                               const AssetMetadata& metadata);

    // Deletes the entry's meta and data files (also a meta file named after the path without its
    // extension), then, when asked, the folders left empty above it.
    static void DeleteFile(std::string_view relativePath, bool deleteEmptyParentDirectories);
    // From the path itself upwards to the top of the relative path, deletes each folder that is
    // empty; stops at the first one that is not or cannot be deleted.
    static void RemoveEmptyParentDirectories(std::string_view relativePath,
                                             TargetDirectory directory = CacheTargetDirectory);
    // Moves an entry (data and meta file) to another base path; only when it is present. Refused
    // (error logged) when the new data path is occupied.
    static bool MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                         TargetDirectory directory = CacheTargetDirectory);

    // The data path of a URL's temporary entry, or null without one; `isUpToDate` tells whether its
    // version is at least `version` (a higher one logs a warning) and its data file has an
    // extension when its recorded content type gives one (an entry without it is outdated).
    static std::optional<std::string> GetCachedFilePathForUrl(std::string_view url, std::uint32_t version,
                                                              bool& isUpToDate);

    static std::optional<std::chrono::system_clock::time_point> GetLastAccessTimeToFile(
        std::string_view relativePath, TargetDirectory directory = CacheTargetDirectory);
    // Sets the file's last access to now: cleaning by access time must not depend on how the file
    // system updates it on reads.
    static void MarkAccessed(std::string_view relativePath, TargetDirectory directory = CacheTargetDirectory);

    // The data path of every entry below the folder (a meta file that does not read gives its base
    // path, so that cleaning can remove it); empty when the folder does not exist.
    static std::vector<std::string> GetFilesInDirectory(std::string_view relativePathToSearch);
    // Deletes downloads left half-written below the folder (a process ended during a transfer).
    static void DeletePartialDownloads(std::string_view relativePathToSearch);
};

}  // namespace Holmvane::Assets
