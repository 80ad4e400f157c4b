#pragma once
// The base address of the publisher's collection servers (impressions, subscriptions), without a
// trailing slash. The application sets it at start-up from its server setting (the embedded
// development backend unless another server was named); until then it is empty and uploads fail as
// requests to an invalid address, which are retried or logged like any network failure. Main thread.

#include <string>

namespace ZK {

class AnalyticsServer {
public:
    static const std::string& BaseUrl() { return baseUrl_; }
    static void SetBaseUrl(std::string url);
    static void ResetStaticState() { baseUrl_.clear(); }

private:
    static inline std::string baseUrl_;
};

}  // namespace ZK
