/*
 * Keeps a revenue total and a queue of impression records in memory, mirrors both to the key-value
 * store and empties the queue through one upload coroutine. Initialize and TrackImpression start
 * that coroutine only while impressionSending_ is false; otherwise the running loop finds the new
 * record by itself. Initialize has to run first: an earlier TrackImpression would count from zero
 * and write over the stored total and queue.
 */
#include "sdk/analytics/AdImpressionTracker.h"

#include <algorithm>
#include <chrono>

#include "engine/DebugLog.h"
#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/KeyValueStore.h"
#include "engine/RetrySchedule.h"
#include "engine/web/WebClient.h"
#include "sdk/analytics/AnalyticsServer.h"
#include "sdk/core/AppsFlyer.h"
#include "sdk/core/Configuration.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/ZKSDK.h"

namespace ZK {

namespace {

constexpr std::string_view kPrefix = "AdImpressionTracker :: ";

// Whole seconds since the Unix epoch, as text because the records carry their timestamps as
// strings; fractions are cut off.
std::string UnixSeconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

// Replaces the decimal point, so that a floor written as "0.5" gives "ad_revenue_over_0_5".
std::string MilestoneName(double floor) {
    std::string text = RealText(floor);
    std::replace(text.begin(), text.end(), '.', '_');
    return "ad_revenue_over_" + text;
}

}  // namespace

void AdImpressionTracker::Initialize() {
    auto& store = Tessel::Store();
    lifetimeRevenue_ = 0;
    // Text that is not a number counts as a total of 0.
    if (store.HasKey(LifetimeRevenueKey))
        lifetimeRevenue_ = ParseReal(store.GetString(LifetimeRevenueKey)).value_or(0);

    impressionList_.clear();
    if (store.HasKey(ImpressionListKey)) {
        try {
            const auto stored = nlohmann::json::parse(store.GetString(ImpressionListKey));
            // Both throws land in the catch below, so a wrong shape is handled just like text that
            // is not JSON.
            if (!stored.is_array()) throw std::runtime_error("not a JSON array: " + stored.dump());
            for (const auto& record : stored) {
                if (!record.is_object())
                    throw std::runtime_error("a record is not a JSON object: " + record.dump());
                impressionList_.push_back(record);
            }
        } catch (const std::exception& error) {
            Tessel::Debug::LogError(
                std::string(kPrefix) +
                "DeserializeImpressions :: Can't Deserialize impression list :: " + error.what());
            // Drops the records read before the bad one as well: the queue is loaded whole or not
            // at all. The stored text stays until the next StoreImpressions replaces it.
            impressionList_.clear();
        }
    }
    if (!impressionSending_) SendingImpressionData().Forget();
}

void AdImpressionTracker::TrackImpression(const std::optional<nlohmann::json>& impressionDict,
                                          std::string_view adMediation, std::optional<double> revenue) {
    // Comes before AddRevenue, so an ignored impression adds no revenue either.
    if (!impressionDict || !impressionDict->is_object()) return;
    AddRevenue(revenue);

    // A copy, so the caller's object stays unchanged. The fields set below replace any of the same
    // name, and "ad_mediation" must be among them because EndpointFor reads it from the record,
    // even after a restart.
    nlohmann::json record = *impressionDict;
    record["ad_mediation"] = adMediation;
    record["app_id"] = ZKSDK::GetLocalParameter("appId");
    record["appsflyer_id"] = AppsFlyer::GetInstallationId();
    record["server_version"] = ServerVersion;
    record["event_timestamp"] = UnixSeconds();
    impressionList_.push_back(std::move(record));
    StoreImpressions();
    // One save covers both the total written by AddRevenue and the queue.
    Tessel::Store().Save();

    if (!impressionSending_) SendingImpressionData().Forget();
}

// A record without "ad_mediation" reads as empty text and takes the ironsource path.
std::string AdImpressionTracker::EndpointFor(const nlohmann::json& record) {
    const bool moPub = record.value("ad_mediation", std::string()) == "MoPub";
    return AnalyticsServer::BaseUrl() + (moPub ? "/send-data/" : "/send-data/ironsource/") +
           std::string(ServerVersion);
}

void AdImpressionTracker::AddRevenue(std::optional<double> revenue) {
    if (revenue) lifetimeRevenue_ += *revenue;
    // A loop, because one impression can pass several floors: going from 0.05 to 0.35 logs 0.1,
    // 0.2 and 0.3. The comparison is strict, so a total equal to a floor does not pass it.
    // actualFloor_ is not stored and starts at 0 in a new session, so floors passed earlier are
    // walked again; LogEventOnce keeps them from being logged twice.
    while (actualFloor_ < RevenueFloors.size() && lifetimeRevenue_ > RevenueFloors[actualFloor_]) {
        FirebaseBinding::LogEventOnce(MilestoneName(RevenueFloors[actualFloor_]));
        ++actualFloor_;
    }
    Tessel::Store().SetString(LifetimeRevenueKey, RealText(lifetimeRevenue_));
}

// Rewrites the whole queue each time and removes the key once the queue is empty. Nothing is saved
// to disk here; both callers do that afterwards.
void AdImpressionTracker::StoreImpressions() {
    auto& store = Tessel::Store();
    if (impressionList_.empty()) {
        if (store.HasKey(ImpressionListKey)) store.DeleteKey(ImpressionListKey);
        return;
    }
    auto list = nlohmann::json::array();
    for (const auto& record : impressionList_) list.push_back(record);
    store.SetString(ImpressionListKey, list.dump());
}

Tessel::Task<> AdImpressionTracker::SendingImpressionData() {
    co_await Tessel::BindLifetime(lifetime_.Token());
    impressionSending_ = true;
    const auto retry = Tessel::RetrySchedule::Cubic(Tessel::Clock::Scaled);
    int attempt = 0;
    while (!impressionList_.empty()) {
        // The reference stays valid while TrackImpression appends during the wait, since push_back
        // on a deque does not move existing elements.
        nlohmann::json& record = impressionList_.front();
        record["request_timestamp"] = UnixSeconds();
        const std::string url = EndpointFor(record);
        UploadStep step{.step = "sent",
                        .path = url.substr(AnalyticsServer::BaseUrl().size()),
                        .eventTimestamp = Tessel::JsonTextMember(record, "event_timestamp").value_or(""),
                        .adUnit = Tessel::JsonTextMember(record, "adunit_id").value_or(""),
                        .attempt = ++attempt};
        UploadStepped(step);
        Tessel::WebRequest request{.method = Tessel::WebMethod::Post,
                                   .url = url,
                                   .headers = {{"Content-Type", "application/json"}},
                                   .body = record.dump(),
                                   .inactivityTimeoutSeconds = uploadTimeoutSeconds_};
        auto pending = Tessel::WebClient::Get().Send(std::move(request));
        const Tessel::WebResponse response = co_await pending;
        step.status = response.status;

        // The record stays at the front, so a failing one holds back those behind it. After two
        // failures and a success, attempt has run 1, 2, 3, while failCount_ gave the waits for 1
        // and 2 and is then back at 0.
        if (response.error != Tessel::WebError::None || response.status != 200) {
            ++failCount_;
            step.step = "retried";
            step.detail =
                response.errorText.empty() ? "status " + std::to_string(response.status) : response.errorText;
            step.retryInSeconds = retry.DelaySeconds(failCount_);
            Tessel::Debug::LogWarning(std::string(kPrefix) + "SendingImpressionData :: upload failed (" +
                                      step.detail + "), retrying in " + RealText(step.retryInSeconds) + " s");
            UploadStepped(step);
            co_await retry.Wait(failCount_);
            continue;
        }

        failCount_ = 0;
        step.step = "acknowledged";
        // Parsing fails on a body that is not JSON, and value() throws when the answer is not an
        // object or a field is not a string. The catch absorbs these, so the record is still
        // removed below.
        try {
            const auto answer = nlohmann::json::parse(response.body);
            step.detail = answer.value("status", std::string());
            if (step.detail != "ok")
                Tessel::Debug::LogError(std::string(kPrefix) + "SendingImpressionData :: Server Error :: " +
                                        answer.value("message", std::string()));
            else
                Tessel::Debug::Log(std::string(kPrefix) + "SendingImpressionData :: OK");
        } catch (const std::exception& error) {
            step.detail = "unreadable answer";
            Tessel::Debug::LogError(
                std::string(kPrefix) +
                "SendingImpressionData :: Can't Deserialize server response :: " + error.what());
        }
        // Removed and saved before the step is raised, so a listener sees the shortened queue. If
        // the process dies between the answer and the save, the record is uploaded again after the
        // next start.
        impressionList_.pop_front();
        StoreImpressions();
        Tessel::Store().Save();
        attempt = 0;
        UploadStepped(step);
    }
    // Nothing suspends between finding the queue empty and this line, so no record can slip in and
    // be left without an upload.
    impressionSending_ = false;
}

}  // namespace ZK
