#pragma once
// Where an ads provider hands every paid impression: the impression-revenue tracker (the ad
// analytics side implements it, and passes the revenue on to attribution). Main thread only.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ZK {

class IAdImpressionTracker {
public:
    virtual ~IAdImpressionTracker() = default;
    // Called once, when the provider starts.
    virtual void Initialize() = 0;
    // `record` is the impression's complete key-value record as the mediation plug-in delivered it;
    // `revenue` the publisher revenue, absent when the plug-in reported none.
    virtual void TrackImpression(const nlohmann::json& record, std::string_view mediation,
                                 std::optional<double> revenue) = 0;
};

}  // namespace ZK
