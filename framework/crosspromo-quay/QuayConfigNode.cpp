/*
 * Moves an outdated service address to the current default and builds endpoint addresses from the
 * scheme and host of whatever address is configured.
 */
#include "framework/crosspromo-quay/QuayConfigNode.h"

#include <stdexcept>

namespace Holmvane::CrossPromo::Quay {

bool QuayConfigNode::UpgradeVersion() {
    // Only an exact match is replaced, so an address somebody chose stays as it is.
    if (serviceUrl != FormerDefaultServiceUrl) return false;
    serviceUrl = DefaultServiceUrl;
    return true;
}

std::string QuayConfigNode::EndpointUrl(std::string_view path) const {
    std::size_t hostStart = 0;
    if (serviceUrl.starts_with("https://"))
        hostStart = 8;
    else if (serviceUrl.starts_with("http://"))
        hostStart = 7;
    // For an https value with host "h" followed by "/a?b", hostStart is 8 and hostEnd 9, so
    // everything from the slash on is replaced. Without a delimiter hostEnd is npos and substr
    // keeps the whole text.
    const std::size_t hostEnd = serviceUrl.find_first_of("/?#", hostStart);
    // A hostStart of 0 means that neither scheme matched; equal positions mean an empty host.
    if (hostStart == 0 || hostEnd == hostStart)
        throw std::invalid_argument(std::string("\"") + Key + "\" node: \"serviceUrl\" must be an http or " +
                                    "https address, not \"" + serviceUrl + "\"");
    return serviceUrl.substr(0, hostEnd) + "/" + std::string(path);
}

}  // namespace Holmvane::CrossPromo::Quay
