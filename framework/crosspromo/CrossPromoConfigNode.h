#pragma once
// The "CrossPromo" configuration node: the waterfall source to create, the settings of the four ad
// units and the limit of simultaneous creative downloads.

#include <cstdint>
#include <string>

#include "framework/core/ConfigTree.h"

namespace Holmvane::CrossPromo {

// What a click on the embedded square does after the click has been handled.
enum class EmbeddedSquareBehaviourOnClick : std::int32_t { DoNothing = 0, ShowNextVideo = 1, Hide = 2 };

// The settings every ad unit has.
struct AdUnitConfiguration {
    AdUnitConfiguration() = default;
    explicit AdUnitConfiguration(std::int32_t downloadedInAdvance)
        : adsDownloadedInAdvance(downloadedInAdvance) {}
    virtual ~AdUnitConfiguration() = default;

    std::string defaultPlacementIdentifier = "default";  // the placement of a request that names none
    std::int32_t adsDownloadedInAdvance = 1;  // ads per placement whose creatives are fetched at once

    void Read(ConfigReader& reader) {
        reader.Field("defaultPlacementIdentifier", defaultPlacementIdentifier);
        reader.Field("adsDownloadedInAdvance", adsDownloadedInAdvance);
    }
};

struct BannerAdUnitConfiguration : AdUnitConfiguration {};
struct InterstitialConfiguration : AdUnitConfiguration {};
struct RewardedConfiguration : AdUnitConfiguration {};

struct EmbeddedSquareAdUnitConfiguration : AdUnitConfiguration {
    EmbeddedSquareAdUnitConfiguration() : AdUnitConfiguration(2) {}

    EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;

    void Read(ConfigReader& reader) {
        AdUnitConfiguration::Read(reader);
        reader.Field("behaviourOnClick", behaviourOnClick);
    }
};

struct CrossPromoConfigNode : ConfigNode {
    static constexpr const char* Key = "CrossPromo";

    std::string waterfallsSource;  // full type name of the waterfall source
    EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
    BannerAdUnitConfiguration bannerConfiguration;
    InterstitialConfiguration interstitialConfiguration;
    RewardedConfiguration rewardedConfiguration;
    // Carried for other platforms' builds; this one does not consult it.
    std::string iosSchemaTranslationUrl = "https://config.vantorq.com/Schemes/com.zk.translation.csv";
    std::int32_t maximumConcurrentDownloads = 3;

    void Read(ConfigReader& reader) {
        reader.Field("waterfallsSource", waterfallsSource);
        reader.Field("embeddedSquareConfiguration", embeddedSquareConfiguration);
        reader.Field("bannerConfiguration", bannerConfiguration);
        reader.Field("interstitialConfiguration", interstitialConfiguration);
        reader.Field("rewardedConfiguration", rewardedConfiguration);
        reader.Field("iosSchemaTranslationUrl", iosSchemaTranslationUrl);
        reader.Field("maximumConcurrentDownloads", maximumConcurrentDownloads);
    }
};

}  // namespace Holmvane::CrossPromo
