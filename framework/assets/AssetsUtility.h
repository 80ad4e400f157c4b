#pragma once
// Where cache entries live and how their names are made. Every path is relative to the
// application's persistent data folder and uses "/" between its parts. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "framework/assets/AssetMetadata.h"

namespace Holmvane::Assets {

class AssetsUtility {
public:
    static constexpr std::string_view ResourcesRelativePath = "AssetBundles";
    static constexpr std::string_view TemporaryFilesRelativePath = "Temp";

    // "AssetBundles/" + `relativePath` without leading separators.
    static std::string GetFilePathInCache(std::string_view relativePath);
    // The cache path of a configured resource's variant: "AssetBundles/<resource>[/<variant>]".
    static std::string GetVariantCachePath(std::string_view resourceIdentifier,
                                           std::string_view variantIdentifier);

    // The base path of a URL's temporary entry, "Temp/<file name>_<hash>", with the data file's
    // path when a readable meta file exists.
    struct TemporaryCachePath {
        std::string basePath;
        std::string path;                       // basePath + the meta's extension, else basePath
        std::optional<AssetMetadata> metadata;  // the meta file's contents, when readable
    };
    static TemporaryCachePath GetTemporaryCachePathForUrl(std::string_view url);

    // The 32-bit hash that names a URL's cache files, over its UTF-16 code units; the same on
    // every run and device.
    static std::int32_t GetUrlHash(std::string_view url);
    // The URL's file name (after the last "/" or "\", up to its last "."), made safe for a file
    // system: characters other than letters, digits and "._-~%+=@,()" become "_", at most 64 bytes.
    static std::string GetUrlFileStem(std::string_view url);

    // `baseUri` without trailing "/", one "/", `relativeUri` without leading "/". Throws
    // std::invalid_argument "Server url cannot be empty." for an empty base.
    static std::string CombineUri(std::string_view baseUri, std::string_view relativeUri);

    // The extension a download answered with `contentType` is given ("" for unmapped types). Only
    // the media type counts, in any case: "text/html; charset=utf-8" gives ".html".
    static std::string_view GetExtensionForContentType(std::optional<std::string_view> contentType);
    static bool IsKnownExtension(std::string_view extension);
};

}  // namespace Holmvane::Assets
