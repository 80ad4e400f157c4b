/*
 * Strips trailing slashes from the base address, so that callers can append paths beginning with
 * one.
 */
#include "sdk/analytics/AnalyticsServer.h"

namespace ZK {

void AnalyticsServer::SetBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    baseUrl_ = std::move(url);
}

}  // namespace ZK
