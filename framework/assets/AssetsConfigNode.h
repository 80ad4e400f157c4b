#pragma once
// The "CoreAssets" configuration node: the content server, the download time-out, how long unused
// temporary files are kept, and the configured resources with their variants.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/ConfigTree.h"

namespace Holmvane::Assets {

struct AssetsServerConfig {
    std::string url;  // base address of a content server

    void Read(ConfigReader& reader) { reader.Field("url", url); }
};

struct AssetsResourceVariant {
    std::string identifier;    // empty for a resource's default variant
    std::string resourceName;  // the engine's name of the loaded bundle
    std::uint32_t requiredVersion = 1;
    std::string serverRelativePath;
    AssetsServerConfig customServerConfig;  // used when its url is not empty
    std::string streamingAssetsPath;        // a copy inside the application package; may be empty
    std::uint32_t versionInStreamingAssets = 1;

    void Read(ConfigReader& reader) {
        reader.Field("identifier", identifier);
        reader.Field("resourceName", resourceName);
        reader.Field("requiredVersion", requiredVersion);
        reader.Field("serverRelativePath", serverRelativePath);
        reader.Field("customServerConfig", customServerConfig);
        reader.Field("streamingAssetsPath", streamingAssetsPath);
        reader.Field("versionInStreamingAssets", versionInStreamingAssets);
    }
};

struct AssetsResource {
    std::string identifier;  // callers' name of the resource and its cache folder
    AssetsResourceVariant defaultVariant;
    std::vector<AssetsResourceVariant> variants;

    bool HasVariants() const { return !variants.empty(); }
    // Without variants the default variant; else the first variant, in list order, that is among
    // `defaultVariants`. Throws std::invalid_argument when none is.
    const AssetsResourceVariant& GetVariant(const std::vector<std::string>& defaultVariants) const;
    // The first of GetVariants() with that identifier. Throws std::invalid_argument without one.
    const AssetsResourceVariant& GetVariant(std::string_view variantIdentifier) const;
    // `variants`, or the default variant alone when there are none.
    std::vector<const AssetsResourceVariant*> GetVariants() const;

    void Read(ConfigReader& reader) {
        reader.Required("identifier", identifier);
        reader.Field("defaultVariant", defaultVariant);
        reader.Field("variants", variants);
    }
};

struct AssetsConfigNode : ConfigNode {
    static constexpr const char* Key = "CoreAssets";

    std::int32_t timeout = 60000;                  // milliseconds, for every download
    std::int32_t temporaryResourcesRetention = 7;  // days an unused temporary file is kept
    AssetsServerConfig serverConfig;
    std::vector<AssetsResource> resources;

    std::chrono::hours TemporaryResourcesRetentionTimeSpan() const {
        return std::chrono::hours(24) * temporaryResourcesRetention;
    }
    // Throws std::invalid_argument naming the resource when none has that identifier.
    const AssetsResource& FindResource(std::string_view name) const;

    void Read(ConfigReader& reader) {
        reader.Field("timeout", timeout);
        reader.Field("temporaryResourcesRetention", temporaryResourcesRetention);
        reader.Field("serverConfig", serverConfig);
        reader.Field("resources", resources);
    }
};

// The concrete node class; it adds nothing.
struct AssetsConfig : AssetsConfigNode {};

}  // namespace Holmvane::Assets
