/*
 * Keeps a cached file on disk as a pair: a data file, and a meta file recording its version,
 * content type and extension. Both share a base path, and the data file's name is that path plus
 * the recorded extension. FindEntry accepts the pair only when both halves exist, and the version
 * checks, moves and deletions build on it. Replacement removes the old meta first and writes the
 * new one last, so an interrupted commit reads as a missing entry. Nothing is held in memory, so
 * lookups go to the disk again, and temporary names are fixed, so two writers must not work on one
 * base path at once.
 */
#include "framework/assets/Cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/assets/AssetsUtility.h"
#include "framework/logger/Log.h"

namespace Holmvane::Assets {
namespace {

namespace fs = std::filesystem;
using Utility::FileUtility;

std::string MetaPathOf(std::string_view basePath) {
    return std::string(basePath) + std::string(Cache::MetaExtension);
}

// Callers take an empty result to mean that the path cannot be resolved, and touch nothing.
fs::path Full(std::string_view relativePath, Cache::TargetDirectory directory) {
    return FileUtility::GetPath(fs::path(std::string(relativePath)), directory);
}

bool IsFile(std::string_view relativePath, Cache::TargetDirectory directory) {
    return FileUtility::Exists(fs::path(std::string(relativePath)), directory);
}

// Gives false both for a file that was not there and for one that could not be removed; neither
// throws. DeleteFile uses that false to try a second meta name.
bool RemoveFile(std::string_view relativePath, Cache::TargetDirectory directory) {
    const fs::path full = Full(relativePath, directory);
    std::error_code error;
    return !full.empty() && fs::remove(full, error);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Writes `bytes` to `target` through a temporary file beside it and one rename.
bool WriteReplacing(const fs::path& target, std::string_view bytes) {
    std::error_code error;
    // The error is ignored here because a missing folder makes the stream below fail to open, and
    // the check after closing catches that.
    fs::create_directories(target.parent_path(), error);
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing comes before the check because buffered bytes may reach the disk only now, and a
        // full disk would otherwise go unnoticed.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            return false;
        }
    }
    // The temporary file lies in the target's own folder, so this stays within one file system and
    // a reader finds either the old contents or the new, not a half-written file.
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

}  // namespace

// Takes either the base path or the data path. With a meta that records ".png", both "Temp/pic_5"
// and "Temp/pic_5.png" give the base path "Temp/pic_5" and the data path "Temp/pic_5.png". The
// base path reading is tried first.
std::optional<Cache::Entry> Cache::FindEntry(std::string_view relativePath, TargetDirectory directory) {
    if (auto metadata = LoadFileMeta(MetaPathOf(relativePath), directory)) {
        std::string dataPath = std::string(relativePath) + metadata->fileExtension;
        if (IsFile(dataPath, directory))
            return Entry{std::string(relativePath), std::move(dataPath), std::move(*metadata)};
        // A meta file whose data is gone settles the matter: the path is not tried again as a data
        // path.
        return std::nullopt;
    }
    // The data path with its extension: the meta file is named after the path without it.
    const std::string extension = fs::path(std::string(relativePath)).extension().string();
    // A dot inside a resource name, as in "hero.v2", must not be mistaken for a data extension. An
    // entry recorded with an extension outside the table can therefore be found by its base path
    // only.
    if (extension.empty() || !AssetsUtility::IsKnownExtension(extension)) return std::nullopt;
    const std::string_view basePath = relativePath.substr(0, relativePath.size() - extension.size());
    auto metadata = LoadFileMeta(MetaPathOf(basePath), directory);
    // The meta must name exactly this extension: asking for "hero.png" finds nothing when the
    // entry's data is "hero.jpg".
    if (!metadata || metadata->fileExtension != extension || !IsFile(relativePath, directory))
        return std::nullopt;
    return Entry{std::string(basePath), std::string(relativePath), std::move(*metadata)};
}

bool Cache::ContainsFile(std::string_view relativePath, TargetDirectory directory) {
    return FindEntry(relativePath, directory).has_value();
}

// A newer copy counts as up to date, with a warning: for a required version 5, a cached 7 gives
// true, a cached 4 gives false, and a missing entry gives false.
bool Cache::IsCachedVersionUpToDate(std::string_view relativePath, std::uint32_t requiredVersion) {
    const auto entry = FindEntry(relativePath);
    if (!entry) return false;
    if (entry->metadata.fileVersion > requiredVersion)
        Log::WarningFormat(
            "Cached resource '{0}' version is higher than required. It can cause unexpected error in future "
            "updates.",
            std::string(relativePath));
    return entry->metadata.fileVersion >= requiredVersion;
}

std::uint32_t Cache::GetFileVersion(std::string_view relativePath, TargetDirectory directory) {
    const auto entry = FindEntry(relativePath, directory);
    if (!entry)
        throw FileNotFoundException("File \"" + std::string(relativePath) +
                                    "\" could not be found in cache.");
    return entry->metadata.fileVersion;
}

// The path is the base path without extension, and the data file must already be in place:
// "Temp/pic_5" with ".png" requires "Temp/pic_5.png". An existing meta at that base path is
// replaced.
void Cache::CreateFileMeta(std::string_view relativePath, std::uint32_t version,
                           std::optional<std::string> mimeType, std::string fileExtension) {
    const std::string dataPath = std::string(relativePath) + fileExtension;
    if (!IsFile(dataPath, CacheTargetDirectory))
        throw InvalidOperationException("Meta file cannot be created for non existing file: \"" + dataPath +
                                        "\".");
    if (!SaveFileMeta(AssetMetadata{version, std::move(mimeType), std::move(fileExtension)},
                      MetaPathOf(relativePath)))
        throw InvalidOperationException("Meta file cannot be written: \"" + MetaPathOf(relativePath) + "\".");
}

std::optional<AssetMetadata> Cache::LoadFileMeta(std::string_view fileMetaPath, TargetDirectory directory) {
    const auto text = FileUtility::Read(fs::path(std::string(fileMetaPath)), directory);
    if (!text) return std::nullopt;
    return AssetMetadata::FromJson(*text);
}

bool Cache::SaveFileMeta(const AssetMetadata& metadata, std::string_view fileMetaPath,
                         TargetDirectory directory) {
    if (directory == TargetDirectory::StreamingAssets) {
        Log::Error("You can't modify Streaming Assets in runtime!");
        return false;
    }
    const fs::path full = Full(fileMetaPath, directory);
    return !full.empty() && WriteReplacing(full, metadata.ToJson());
}

// Turns a finished partial file into the entry at `basePath`, replacing the one there. Stopping
// between any two steps leaves at most a data file without a meta, which FindEntry does not
// report. Once the old entry is removed it is not restored, so a later failure leaves the base
// path without an entry.
bool Cache::CommitDownload(std::string_view partialPath, std::string_view basePath,
                           const AssetMetadata& metadata) {
    const fs::path partial = Full(partialPath, CacheTargetDirectory);
    const fs::path data = Full(std::string(basePath) + metadata.fileExtension, CacheTargetDirectory);
    if (partial.empty() || data.empty()) return false;
    // The old entry stops reading as present before its data goes.
    const auto old = FindEntry(basePath);
    RemoveFile(MetaPathOf(basePath), CacheTargetDirectory);
    // The old data may have another extension than the new. When "pic_5.jpg" gives way to
    // "pic_5.png", the rename below would not overwrite it, and only the old meta knew its name;
    // hence the lookup before that meta was removed.
    if (old) RemoveFile(old->dataPath, CacheTargetDirectory);
    std::error_code error;
    // A rename creates no folders, so the one that will hold the data must exist by now.
    fs::rename(partial, data, error);
    if (error) {
        Log::Error("Cannot move the download '" + partial.string() + "' into the cache: " + error.message());
        // The message is logged first because this call overwrites `error`.
        fs::remove(partial, error);
        return false;
    }
    if (!SaveFileMeta(metadata, MetaPathOf(basePath))) {
        fs::remove(data, error);
        return false;
    }
    return true;
}

// Works for base and data paths, and also for leftovers that are not a complete entry: a meta
// without data, data without a meta, or a partial download. Files that do not exist are passed
// over.
void Cache::DeleteFile(std::string_view relativePath, bool deleteEmptyParentDirectories) {
    if (auto entry = FindEntry(relativePath)) {
        RemoveFile(MetaPathOf(entry->basePath), CacheTargetDirectory);
        RemoveFile(entry->dataPath, CacheTargetDirectory);
    } else {
        // For "Temp/pic_5.png" this is the meta name of "Temp/pic_5". GetFilesInDirectory returns
        // such a data path even when the data itself is missing, and its meta is then reachable
        // only this way.
        const std::string stemMeta =
            (fs::path(std::string(relativePath)).parent_path() / fs::path(std::string(relativePath)).stem())
                .generic_string() +
            std::string(MetaExtension);
        if (!RemoveFile(MetaPathOf(relativePath), CacheTargetDirectory))
            RemoveFile(stemMeta, CacheTargetDirectory);
    }
    // Catches a data file that has no meta. After a complete entry was removed by its data path,
    // this finds nothing.
    RemoveFile(relativePath, CacheTargetDirectory);
    RemoveFile(std::string(relativePath) + std::string(PartialExtension), CacheTargetDirectory);
    if (deleteEmptyParentDirectories) RemoveEmptyParentDirectories(relativePath);
}

void Cache::RemoveEmptyParentDirectories(std::string_view relativePath, TargetDirectory directory) {
    // Starts at the path itself and climbs while the folders are empty. After
    // "AssetBundles/a/hd.png" is deleted, "a" goes if empty, then "AssetBundles" if that is empty
    // too. The parent of a single relative name is the empty path, which ends the loop before the
    // data folder itself.
    for (fs::path folder = fs::path(std::string(relativePath)).lexically_normal(); !folder.empty();
         folder = folder.parent_path()) {
        const fs::path full = FileUtility::GetPath(folder, directory);
        std::error_code error;
        if (full.empty()) return;
        if (!fs::exists(full, error)) continue;  // the path itself was a file just deleted
        // A folder that cannot be read counts as not empty, so the climb stops there.
        if (!fs::is_directory(full, error) || !fs::is_empty(full, error)) return;
        if (!fs::remove(full, error)) return;
    }
}

// The old path may be a base or a data path, but the new one must be a base path, since the
// recorded extension is appended to it. The data moves before the meta, so a destination without a
// meta of its own does not read as an entry until both have arrived.
bool Cache::MoveFile(std::string_view oldRelativePath, std::string_view newRelativePath,
                     TargetDirectory directory) {
    const auto entry = FindEntry(oldRelativePath, directory);
    if (!entry) return false;
    const std::string newData = std::string(newRelativePath) + entry->metadata.fileExtension;
    if (!FileUtility::Move(entry->dataPath, newData, directory)) return false;
    return FileUtility::Move(MetaPathOf(entry->basePath), MetaPathOf(newRelativePath), directory);
}

// Has three outcomes: nothing when no complete entry exists, a path with `isUpToDate` false for a
// copy that should be downloaded again, and a path with it true. A cached version 3 with 4
// required gives the second, so a caller can still fall back on the old file.
std::optional<std::string> Cache::GetCachedFilePathForUrl(std::string_view url, std::uint32_t version,
                                                          bool& isUpToDate) {
    isUpToDate = false;
    const auto cachePath = AssetsUtility::GetTemporaryCachePathForUrl(url);
    if (!cachePath.metadata || !IsFile(cachePath.path, CacheTargetDirectory)) return std::nullopt;
    if (cachePath.metadata->fileVersion < version) return cachePath.path;
    // An entry cached without an extension that its recorded content type gives (one with
    // parameters, "text/html; charset=utf-8", once gave none) is downloaded again, and so replaced
    // by a data file that has it.
    const std::optional<std::string>& mimeType = cachePath.metadata->mimeType;
    if (mimeType && cachePath.metadata->fileExtension.empty() &&
        !AssetsUtility::GetExtensionForContentType(*mimeType).empty())
        return cachePath.path;
    isUpToDate = true;
    // Lower versions have already returned, so a difference here means a higher one.
    if (cachePath.metadata->fileVersion != version)
        Log::WarningFormat(
            "Cached resource for URL '{0}' version is higher than required. It can cause unexpected error in "
            "future updates.",
            std::string(url));
    return cachePath.path;
}

std::optional<std::chrono::system_clock::time_point> Cache::GetLastAccessTimeToFile(
    std::string_view relativePath, TargetDirectory directory) {
    const fs::path full = Full(relativePath, directory);
    struct stat status {};
    if (full.empty() || ::stat(full.c_str(), &status) != 0) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_atim.tv_sec) + std::chrono::nanoseconds(status.st_atim.tv_nsec)));
}

void Cache::MarkAccessed(std::string_view relativePath, TargetDirectory directory) {
    const fs::path full = Full(relativePath, directory);
    // The first element is the access time and the second the modification time, which is left
    // alone. The access time is set explicitly because file systems are often mounted so that
    // reading does not update it reliably.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    if (!full.empty()) ::utimensat(AT_FDCWD, full.c_str(), times, 0);
}

// Lists entries by their meta files, as data paths that start with the searched folder. Data
// without a meta is not listed, and the data's existence is not checked. An unreadable meta yields
// the bare base path, which DeleteFile can still use to remove it.
std::vector<std::string> Cache::GetFilesInDirectory(std::string_view relativePathToSearch) {
    std::vector<std::string> files;
    const fs::path root = Full(relativePathToSearch, CacheTargetDirectory);
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error)) return files;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A file named with nothing but the meta extension has no base name and is skipped.
        if (!it->is_regular_file(error) || !EndsWith(name, MetaExtension) ||
            name.size() == MetaExtension.size())
            continue;
        std::string metaPath =
            (fs::path(std::string(relativePathToSearch)) / it->path().lexically_relative(root))
                .generic_string();
        std::string basePath = metaPath.substr(0, metaPath.size() - MetaExtension.size());
        const auto metadata = LoadFileMeta(metaPath);
        files.push_back(basePath + (metadata ? metadata->fileExtension : std::string()));
    }
    return files;
}

// A partial file of a running download looks the same as an abandoned one, so this must run while
// nothing is downloading into the folder.
void Cache::DeletePartialDownloads(std::string_view relativePathToSearch) {
    const fs::path root = Full(relativePathToSearch, CacheTargetDirectory);
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error)) return;
    // Paths are collected first because deleting during the walk leaves it unspecified what the
    // iterator still visits.
    std::vector<fs::path> partial;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error) && EndsWith(it->path().filename().string(), PartialExtension))
            partial.push_back(it->path());
    for (const fs::path& file : partial) fs::remove(file, error);
}

}  // namespace Holmvane::Assets
