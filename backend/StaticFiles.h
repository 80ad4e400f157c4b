#pragma once
// The backend's static file area: files below one folder, served with the content type of their
// extension. Paths that would leave the folder are not served.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Backend {

// "image/png", "image/jpeg", "video/mp4", "application/json", "text/html; charset=utf-8", ...;
// "application/octet-stream" for an unknown extension (bundles among them). Case-insensitive.
std::string ContentTypeFor(const std::filesystem::path& file);

struct StaticFile {
    std::string contentType;
    std::string bytes;
};

// The file at `relativePath` below `root`, or nullopt when it is missing, is not a regular file or
// lies outside `root` (an absolute path, "..", a link out of the folder).
std::optional<StaticFile> ReadStaticFile(const std::filesystem::path& root, std::string_view relativePath);

}  // namespace Backend
