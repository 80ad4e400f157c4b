/*
 * Converts a cache entry's metadata to JSON text and back. Reading is strict and reports bad input
 * as an empty result, without exceptions for malformed text, so a damaged meta file can be treated
 * like a missing one.
 */
#include "framework/assets/AssetMetadata.h"

#include <nlohmann/json.hpp>

#include "framework/assets/AssetsUtility.h"

namespace Holmvane::Assets {

std::string AssetMetadata::ToJson() const {
    nlohmann::json json{{"fileVersion", fileVersion},
                        {"mimeType", mimeType ? nlohmann::json(*mimeType) : nlohmann::json()},
                        {"fileExtension", fileExtension}};
    return json.dump();
}

std::optional<AssetMetadata> AssetMetadata::FromJson(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and is rejected by the next line.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    AssetMetadata metadata;
    const auto version = json.find("fileVersion");
    // Negative numbers, fractions and strings are rejected by type. The range is checked in 64
    // bits before narrowing; otherwise 4294967296 would silently become version 0.
    if (version == json.end() || !version->is_number_unsigned() ||
        version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    metadata.fileVersion = version->get<std::uint32_t>();
    if (const auto mime = json.find("mimeType"); mime != json.end() && !mime->is_null()) {
        if (!mime->is_string()) return std::nullopt;
        metadata.mimeType = mime->get<std::string>();
    }
    // A missing or null extension leaves the empty default, which still goes through the check
    // below.
    if (const auto extension = json.find("fileExtension"); extension != json.end() && !extension->is_null()) {
        if (!extension->is_string()) return std::nullopt;
        metadata.fileExtension = extension->get<std::string>();
    }
    if (!AssetsUtility::IsKnownExtension(metadata.fileExtension)) return std::nullopt;
    return metadata;
}

}  // namespace Holmvane::Assets
