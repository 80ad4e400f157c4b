#pragma once
// Every paid impression the mediation adapter reports: its revenue is added to the stored lifetime
// total ("ZK_LIFETIME_REVENUE", invariant text) and each lifetime-revenue milestone passed logs
// "ad_revenue_over_<milestone>" once per installation; the record, with the tracker's fields added,
// joins a stored queue ("MP_IMP_LIST", a JSON array, saved to disk after each impression) that is
// uploaded to the impression collector one record at a time, oldest first.
//
// Upload: a POST of the record's JSON to AnalyticsServer::BaseUrl() + "/send-data/v1" (mediation
// "MoPub") or "/send-data/ironsource/v1" (any other), with a fresh "request_timestamp" per attempt.
// A network error or a status other than 200 keeps the record and retries it after n³ seconds of
// scaled game time (n the consecutive failures: 1, 8, 27, ...; the wait stops while the time scale
// is 0) without limit; any 200 removes it, whatever its body says (logged). Records survive a
// restart and are uploaded after the next Initialize. At most one upload runs at a time; it ends
// quietly when the component is destroyed. Main thread only.

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "sdk/ads/IAdImpressionTracker.h"

namespace ZK {

class AdImpressionTracker : public Tessel::Component, public IAdImpressionTracker {
public:
    // One step of one record's upload: each attempt is "sent", then "retried" (a network error or a
    // status other than 200) or "acknowledged" (a 200, whatever its body says).
    struct UploadStep {
        std::string step;
        std::string path;            // of the collector, "/send-data/v1"
        std::string eventTimestamp;  // of the record, which names it with its ad unit
        std::string adUnit;
        int attempt = 1;            // of this record, from 1
        int status = 0;             // of the answer; 0 when sent, or when none arrived
        std::string detail;         // retried: what failed; acknowledged: the answer's "status"
        double retryInSeconds = 0;  // retried: the game-time wait before the next attempt
    };
    // Raised for every step, on the main thread.
    Tessel::Event<const UploadStep&> UploadStepped;

    // The request's time-out: no byte moving for this long (real time) fails the attempt, which is
    // then retried like any other failure.
    static constexpr double UploadInactivityTimeoutSeconds = 30;
    // Replaces the time-out of later attempts (tests).
    void SetUploadTimeoutSeconds(double seconds) { uploadTimeoutSeconds_ = seconds; }

    static constexpr std::string_view LifetimeRevenueKey = "ZK_LIFETIME_REVENUE";
    static constexpr std::string_view ImpressionListKey = "MP_IMP_LIST";
    static constexpr std::string_view ServerVersion = "v1";
    static constexpr std::array<double, 7> RevenueFloors = {0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 2.0};

    // Loads the stored total and queue (a queue that is not a JSON array of objects is logged and
    // replaced by an empty one)
    // and starts uploading what waits. Called once, right after the tracker was added.
    void Initialize() override;
    // Tracks one impression: `impressionDict` is the mediation plug-in's impression record (a JSON
    // object; nullopt or not an object is ignored), `revenue` the publisher's revenue if known.
    void TrackImpression(const std::optional<nlohmann::json>& impressionDict, std::string_view adMediation,
                         std::optional<double> revenue);
    // The ads provider's hand-over of a paid impression: as above.
    void TrackImpression(const nlohmann::json& record, std::string_view mediation,
                         std::optional<double> revenue) override {
        TrackImpression(std::optional<nlohmann::json>(record), mediation, revenue);
    }

    const std::deque<nlohmann::json>& ImpressionList() const { return impressionList_; }
    double LifetimeRevenue() const { return lifetimeRevenue_; }
    bool ImpressionSending() const { return impressionSending_; }
    float FailCount() const { return failCount_; }

    // The collector address of a record: by its "ad_mediation".
    static std::string EndpointFor(const nlohmann::json& record);

private:
    void AddRevenue(std::optional<double> revenue);
    void StoreImpressions();
    Tessel::Task<> SendingImpressionData();

    std::deque<nlohmann::json> impressionList_;
    float failCount_ = 0;
    bool impressionSending_ = false;
    std::size_t actualFloor_ = 0;
    double uploadTimeoutSeconds_ = UploadInactivityTimeoutSeconds;
    double lifetimeRevenue_ = 0;
    Tessel::Lifetime lifetime_;
};

}  // namespace ZK
