/*
 * Turns a path from a request into file bytes plus a content type, or into nullopt for every
 * refusal. The path is first checked as text, then resolved on disk, links included, and the
 * resolved file is compared with the resolved root before it is opened. The content type comes
 * from a fixed table keyed by lower-case extension.
 */
#include "backend/StaticFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace Backend {

std::string ContentTypeFor(const std::filesystem::path& file) {
    static const std::map<std::string, std::string, std::less<>> types = {
        {".css", "text/css; charset=utf-8"},
        {".gif", "image/gif"},
        {".htm", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {".jpeg", "image/jpeg"},
        {".jpg", "image/jpeg"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".mp4", "video/mp4"},
        {".png", "image/png"},
        {".txt", "text/plain; charset=utf-8"},
        {".webp", "image/webp"},
    };
    // The extension keeps its dot, as the table's keys do; a name without one gives "", which is
    // not in the table.
    std::string extension = file.extension().string();
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto found = types.find(extension);
    return found != types.end() ? found->second : "application/octet-stream";
}

std::optional<StaticFile> ReadStaticFile(const std::filesystem::path& root, std::string_view relativePath) {
    if (root.empty()) return std::nullopt;
    const std::filesystem::path relative(relativePath);
    if (relative.empty() || relative.is_absolute()) return std::nullopt;
    // Refuses ".." even where it would stay inside, as in "a/../b.png".
    for (const auto& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code error;
    // The root is resolved too, so that a root reached through a link still matches its files'
    // resolved paths.
    const auto base = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    const auto file = std::filesystem::canonical(base / relative, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // A link may point elsewhere: the resolved file must still lie below the root.
    auto [rootEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // Whole path components are compared, so "/srv/files2/a" does not pass for a file below
    // "/srv/files".
    if (rootEnd != base.end()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return StaticFile{ContentTypeFor(file), std::string(std::istreambuf_iterator<char>(in), {})};
}

}  // namespace Backend
