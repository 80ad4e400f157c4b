#pragma once
// What a cache entry's meta file records: a JSON object
//   {"fileVersion": 3, "mimeType": "image/png", "fileExtension": ".png"}
// ("mimeType" may be null). The entry's data file is its base path followed by `fileExtension`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Holmvane::Assets {

struct AssetMetadata {
    std::uint32_t fileVersion = 0;
    std::optional<std::string> mimeType;  // the download's Content-Type as received
    std::string fileExtension;            // "" or one of the extensions content types map to

    std::string ToJson() const;
    // Null when the text is not such an object, a member has the wrong type, or `fileExtension` is
    // not one the cache gives (a meta file can then not steer the data path elsewhere).
    static std::optional<AssetMetadata> FromJson(std::string_view text);

    friend bool operator==(const AssetMetadata&, const AssetMetadata&) = default;
};

}  // namespace Holmvane::Assets
