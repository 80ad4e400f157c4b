/*
 * Turns an Initialize into a queue request and passes the ads it brings to the ad controllers.
 * Control goes from the consent status to the identifier request, or straight to the query, then
 * through the retry loop to the parsed answer and a hand-over per unit. Two lifetimes divide the
 * work: initialization_ guards the consent and identifier callbacks, while lifetime_ carries the
 * query, which therefore outlasts Deinitialize. The query receives its address, body and node at
 * the start, but the controller lookup, app id and banner width are read from the members when the
 * answer arrives.
 */
#include "framework/crosspromo-quay/QuayWaterfallSource.h"

#include <exception>

#include "engine/Application.h"
#include "engine/RetrySchedule.h"
#include "engine/web/WebClient.h"
#include "framework/core/Core.h"
#include "framework/crosspromo/BannerController.h"
#include "framework/logger/Log.h"
#include "platform/AdvertisingIdentifier.h"

namespace Holmvane::CrossPromo::Quay {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

// Fills the members first and looks at consent last: a status of Denied leads to the query within
// this very call, and the query reads the node, the app id and idfv_.
void QuayWaterfallSource::Initialize(AdControllerLookup getAdController) {
    getAdController_ = std::move(getAdController);
    configNode_ = Core::Config().GetDeserializedPropertyTree<QuayConfigNode>(QuayConfigNode::Key);
    appId_ = Tessel::Application::identifier();
    idfv_.reset();
    // Renewed before consent is handled, because the subscription and the identifier request below
    // take their guards from this token.
    initialization_.Renew();
    Log::Info("Initializing quay waterfall source");

    if (auto* consent = Core::GetService<Privacy::IConsentService>()) {
        HandleConsentStatus(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier));
    } else {
        // With no service there is no status to wait for, so the source goes on as it does for a
        // granted consent.
        Log::Warning(NoConsentServiceWarning);
        RequestIdentifierAndQuery();
    }
}

void QuayWaterfallSource::Deinitialize() {
    consent_.Unsubscribe();
    initialization_.End();
    getAdController_ = nullptr;
    // Drops this object's share of the node; a running query holds its own shared_ptr and can
    // still read the unit switches.
    configNode_.reset();
}

Tessel::Task<std::shared_ptr<IAdSignature>> QuayWaterfallSource::GetSkAdNetworkSignatureAsync(std::string,
                                                                                              AdUnit,
                                                                                              std::uint16_t) {
    return Tessel::Task<std::shared_ptr<IAdSignature>>::FromResult(std::make_shared<SignResponse>());
}

float QuayWaterfallSource::SupportedBannerWidth() const {
    // A width that was set wins whatever its number, even 0, because value_or tests for presence.
    return bannerWidth_.value_or(BannerController::GetSupportedBannerSize().width);
}

void QuayWaterfallSource::HandleConsentStatus(ConsentStatus status) {
    switch (CheckedStatus(status)) {
        case ConsentStatus::Unknown:
            // Nothing is queried yet. The next change of the identifier consent comes back through
            // OnConsentStatusChanged, unless Deinitialize has ended the token first.
            if (auto* consent = Core::GetService<Privacy::IConsentService>())
                consent_.Subscribe(
                    *consent, initialization_.Token().Guard([this](ConsentType type, ConsentStatus changed) {
                        OnConsentStatusChanged(type, changed);
                    }));
            return;
        case ConsentStatus::Granted:
            RequestIdentifierAndQuery();
            return;
        case ConsentStatus::Denied:
            QueryServiceForAds();
            return;
    }
}

void QuayWaterfallSource::OnConsentStatusChanged(ConsentType type, ConsentStatus status) {
    if (type != ConsentType::AdvertisingIdentifier) return;
    // Unsubscribing has to come first: if the new status is Unknown again, HandleConsentStatus
    // subscribes anew, and a later Unsubscribe would remove that fresh subscription. After Granted
    // or Denied none remains, so further changes start no second query.
    consent_.Unsubscribe();
    HandleConsentStatus(status);
}

void QuayWaterfallSource::RequestIdentifierAndQuery() {
    Log::Info("[quay] Get ifda and request ads");
    const bool started =
        Platform::AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(initialization_.Token().Guard(
            [this](const std::string& identifier, bool trackingEnabled, const std::string& error) {
                Log::InfoFormat("Received idfa from Tessel. {0} {1} {2}", identifier, trackingEnabled, error);
                // An empty identifier, as after a failed request, is replaced by DefaultIdfa, and
                // the query goes out either way.
                idfa_ = identifier.empty() ? std::string(DefaultIdfa) : identifier;
                QueryServiceForAds();
            }));
    // When the request did not start, the query is sent from here, with the identifier held so
    // far, instead of from the callback.
    if (!started) QueryServiceForAds();
}

// Checks what a request needs before starting one: a node, an app id, at least one switched-on
// unit and a usable service address. Each failure is logged and returns without touching query_.
void QuayWaterfallSource::QueryServiceForAds() {
    if (!configNode_) {
        Log::Error(std::string("[quay] The \"") + QuayConfigNode::Key +
                   "\" configuration node is missing or does not read; check the project configuration. "
                   "Won't query service for ads.");
        return;
    }
    if (appId_.empty()) {
        Log::Warning("[quay] App Id is not set in Quay Config Node. Won't query service for ads.");
        return;
    }
    QueuePayload payload{
        .idfa = idfa_, .idfv = idfv_, .appId = appId_, .adUnits = QueriedUnitNames(*configNode_)};
    if (payload.adUnits.empty()) {
        Log::Warning(
            "[quay] There's no ad unit for which 'Use' is marked as 'true' in the Quay Config Node. Won't "
            "query service for ads.");
        return;
    }
    std::string url;
    // EndpointUrl throws for an address it can't use. It runs outside the coroutine, whose own
    // handler doesn't cover it, so without this catch the exception would reach the caller of
    // Initialize or the platform callback.
    try {
        url = configNode_->EndpointUrl("api/queue");
    } catch (const std::exception& error) {
        Log::ErrorFormat("[quay] Exception during communication with server.\n{0}", error.what());
        return;
    }
    query_ = QueryForAdUnitsQueue(std::move(url), payload.ToJson(), configNode_);
    query_.Forget();
}

// The parameters are taken by value so that they live in the coroutine's frame across its
// suspensions; references to the caller's locals would dangle after the first one.
Tessel::Task<> QuayWaterfallSource::QueryForAdUnitsQueue(std::string url, std::string body,
                                                         std::shared_ptr<const QuayConfigNode> node) {
    // Bound before the first request, because the code after each wait uses members of the source.
    co_await Tessel::BindLifetime(lifetime_.Token());
    const auto retries = Tessel::RetrySchedule::Fixed(kRetrySeconds, kAttempts, Tessel::Clock::Realtime);
    try {
        // Leaves through a return or an exception, not through a loop condition. With 3 attempts
        // that all fail, it waits after attempts 1 and 2, and attempt 3 ends in the error below.
        for (int attempt = 1;; ++attempt) {
            Log::InfoFormat("Querying {0} on attempt {1} of {2}", url, attempt, kAttempts);
            // The address and body are not moved into the request, since a later attempt sends
            // them again.
            auto pending = Tessel::WebClient::Get().Send(
                {.method = Tessel::WebMethod::Post,
                 .url = url,
                 .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                 .body = body});
            const Tessel::WebResponse answer = co_await pending;
            // The same body would be refused again, so repeating it is pointless. Other
            // unsuccessful statuses, 404 as well as 500, go on to the retry.
            if (answer.status == 400) {
                Log::Error("[quay] Bad Request. No retry attempts will be made.\nRequest sent:" + body +
                           "\nResponse received:" + answer.body);
                co_return;
            }
            if (answer.Succeeded()) {
                // Sorted out before parsing: a 204 has no body, and an empty body would be
                // reported as a null answer.
                if (answer.status == 204)
                    Log::Info(
                        "[quay] queue request was successful, but no content is available for this app.");
                else
                    ProcessQueueResponse(answer.body, *node);
                co_return;
            }
            Log::WarningFormat(
                "[quay] Could not fetch data from server on attempt {0} of {1}. Http return code: {2}. "
                "Waiting "
                "{3} seconds to retry.",
                attempt, kAttempts, answer.status, kRetrySeconds);
            if (!retries.AllowsAttempt(attempt + 1)) {
                Log::ErrorFormat("[quay] Could not fetch queue data after {0} failed attempts.", kAttempts);
                co_return;
            }
            co_await retries.Wait(attempt);
        }
    } catch (const std::exception& error) {
        // Also reached when ParseQueueResponse rejects a successful answer. The exception has left
        // the loop by then, so a malformed body is not asked for again.
        Log::ErrorFormat("[quay] Exception during communication with server.\n{0}", error.what());
    }
}

void QuayWaterfallSource::ProcessQueueResponse(const std::string& body, const QuayConfigNode& node) {
    const std::optional<QueueResponse> response = ParseQueueResponse(body);
    if (!response) {
        Log::Warning("[quay] Queue response was successful, but the response body is null!");
        return;
    }
    // A foreign app id is only reported; the ads are handed over all the same.
    if (response->appId != appId_)
        Log::WarningFormat(
            "[quay] Queue response has a different app id than queried!. Queried: `{0}` Got: `{1}`", appId_,
            response->appId);

    struct Unit {
        bool queried;
        // Refers into `response`, which outlives the loop, so the element lists are not copied.
        const std::optional<std::vector<QueueElement>>& elements;
        AdUnit unit;
        const char* name;
    };
    const QueueAdUnits& units = response->queueAdUnits;
    for (const Unit& unit :
         {Unit{node.queryForBanners, units.banner, AdUnit::Banner, "banners"},
          Unit{node.queryForEmbeddedSquare, units.video, AdUnit::EmbeddedSquare, "embedded squares"},
          Unit{node.queryForInterstitials, units.interstitial, AdUnit::Interstitial, "interstitials"},
          Unit{node.queryForRewarded, units.rewarded, AdUnit::Rewarded, "rewarded"}}) {
        // The node decides, not the answer: an array for a switched-off unit is ignored without a
        // log line.
        if (!unit.queried) continue;
        // An absent array and an empty one are treated alike. The controller is not called, so an
        // empty answer doesn't replace the waterfall it has.
        if (unit.elements && !unit.elements->empty())
            HandOver(unit.unit, *unit.elements, node);
        else
            Log::WarningFormat("[quay] Response for {0} was successful, but the queue is empty!", unit.name);
    }
}

void QuayWaterfallSource::HandOver(AdUnit unit, const std::vector<QueueElement>& elements,
                                   const QuayConfigNode& node) {
    // The lookup is empty once Deinitialize has run, which is how a late answer ends here.
    if (!getAdController_) {
        Log::Error("[quay] Could not communicate with Ad Controller to set waterfalls data");
        return;
    }
    // The slot width is read now, not when the query was sent. A slot 728 wide gets the "ipad"
    // image, one exactly 700 wide still the "standard" one.
    getAdController_(unit).SetWaterfallsData(
        ToWaterfallEntries(unit, elements, node.bannerHtmlContainer, SupportedBannerWidth()));
}

}  // namespace Holmvane::CrossPromo::Quay
