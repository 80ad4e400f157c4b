#pragma once
// The "CrossPromo.Quay" configuration node: where the queue server is, which units to ask it for,
// and the host page of every banner.

#include <string>
#include <string_view>

#include "framework/core/ConfigTree.h"

namespace Holmvane::CrossPromo::Quay {

struct QuayConfigNode : ConfigNode {
    static constexpr const char* Key = "CrossPromo.Quay";
    static constexpr std::string_view DefaultServiceUrl = "https://quay-dev.vantorq.com/";
    // The address the default had before the queue server moved to https.
    static constexpr std::string_view FormerDefaultServiceUrl = "http://quay-dev.vantorq.com/";

    std::string serviceUrl{DefaultServiceUrl};
    std::string appStoreId;                                           // carried for the editing tools only
    bool useDifferentAppIdInEditor = false;                           // editing tools only
    std::string applicationIdentifier;                                // editing tools only
    std::string editorIdfa = "11122233-0000-0000-0000-000000000000";  // editing tools only
    std::string bannerHtmlContainer = "https://creatives.vantorq.com/test/banner.html";
    bool queryForBanners = true;
    bool queryForEmbeddedSquare = true;
    bool queryForInterstitials = true;
    bool queryForRewarded = true;

    // Called by the configuration tree after every read: moves the former plain-http default to the
    // https one. True when it changed the node.
    bool UpgradeVersion();

    // `serviceUrl` with its path (and anything after it) replaced by "/" + `path`. Throws
    // std::invalid_argument naming the node, the field and the value when `serviceUrl` is no http or
    // https address with a host.
    std::string EndpointUrl(std::string_view path) const;

    void Read(ConfigReader& reader) {
        reader.Field("serviceUrl", serviceUrl);
        reader.Field("appStoreId", appStoreId);
        reader.Field("useDifferentAppIdInEditor", useDifferentAppIdInEditor);
        reader.Field("applicationIdentifier", applicationIdentifier);
        reader.Field("editorIdfa", editorIdfa);
        reader.Field("bannerHtmlContainer", bannerHtmlContainer);
        reader.Field("queryForBanners", queryForBanners);
        reader.Field("queryForEmbeddedSquare", queryForEmbeddedSquare);
        reader.Field("queryForInterstitials", queryForInterstitials);
        reader.Field("queryForRewarded", queryForRewarded);
    }
};

}  // namespace Holmvane::CrossPromo::Quay
