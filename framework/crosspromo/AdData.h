#pragma once
// One queued cross-promotion ad: the promoted application, its creatives (remote addresses and,
// once downloaded, local paths) and its tracking addresses. Any field may be empty (absent).

#include <string>

namespace Holmvane::CrossPromo {

struct AdData {
    std::string internalIdentifier;
    std::string name;
    std::string remoteHostAssetUrl;
    std::string remoteContentAssetUrl;
    std::string impressionUrl;
    std::string clickUrl;
    std::string localContentAssetUrl;  // written by the download manager
    std::string localHostAssetUrl;     // written by the download manager
    std::string creationId;
    std::string mediaType;

    // A creative is ready when the ad has none or its file is on the device.
    bool HostAssetReady() const { return remoteHostAssetUrl.empty() || !localHostAssetUrl.empty(); }
    bool ContentAssetReady() const { return remoteContentAssetUrl.empty() || !localContentAssetUrl.empty(); }
    bool IsReady() const { return HostAssetReady() && ContentAssetReady(); }
};

}  // namespace Holmvane::CrossPromo
