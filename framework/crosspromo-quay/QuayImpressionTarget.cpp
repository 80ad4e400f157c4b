/*
 * Turns a displayed ad into one event posted to the queue server. Initialize gathers the
 * identifiers and follows the consent service, whose changes only ever trigger a new identifier
 * request. ExecuteImpression looks at the consents again for each display, picks the identifier to
 * send and hands a complete payload to SendRequest. That method reads the configuration, posts the
 * event and turns failures into log lines.
 */
#include "framework/crosspromo-quay/QuayImpressionTarget.h"

#include <exception>

#include "engine/Application.h"
#include "engine/web/WebClient.h"
#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/crosspromo-quay/QuayConfigNode.h"
#include "framework/logger/Log.h"
#include "platform/AdvertisingIdentifier.h"

namespace Holmvane::CrossPromo::Quay {

using Privacy::ConsentStatus;
using Privacy::ConsentType;

void QuayImpressionTarget::Initialize() {
    appId_ = Tessel::Application::identifier();
    idfv_.reset();
    auto* consent = Core::GetService<Privacy::IConsentService>();
    if (!consent) {
        Log::Warning(NoConsentServiceWarning);
        RequestIdentifier();
        return;
    }
    // The current status is handled by hand because the subscription reports only changes that
    // come after it.
    OnConsentStatusChanged(ConsentType::AdvertisingIdentifier,
                           consent->GetConsentStatus(ConsentType::AdvertisingIdentifier));
    consent_.Subscribe(*consent, lifetime_.Token().Guard([this](ConsentType type, ConsentStatus status) {
        OnConsentStatusChanged(type, status);
    }));
}

void QuayImpressionTarget::Deinitialize() {
    consent_.Unsubscribe();
}

void QuayImpressionTarget::OnConsentStatusChanged(ConsentType type, ConsentStatus status) {
    // The event covers every consent type, while only this one decides whether the identifier may
    // be requested.
    if (type != ConsentType::AdvertisingIdentifier) return;
    try {
        // A status other than Granted leaves idfa_ as it was. Withdrawal takes effect in
        // ExecuteImpression, which checks the consent for each event.
        if (CheckedStatus(status) == ConsentStatus::Granted) RequestIdentifier();
    } catch (const std::out_of_range& error) {
        Exceptions::Throw(error);
    }
}

void QuayImpressionTarget::RequestIdentifier() {
    // The answer arrives later, so impressions reported before it carry the previous value, at
    // first DefaultIdfa. Guard ties the callback, which captures this, to the target's lifetime.
    Platform::AdvertisingIdentifier::RequestAdvertisingIdentifierAsync(lifetime_.Token().Guard(
        [this](const std::string& identifier, bool, const std::string&) { idfa_ = identifier; }));
}

Tessel::Task<bool> QuayImpressionTarget::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (!adInfo.impressionTrackingUrl.empty()) co_return false;
    // Works on a copy: replacing it below leaves the stored identifier in place for when consent
    // is granted again.
    std::string idfa = idfa_;
    if (auto* consent = Core::GetService<Privacy::IConsentService>()) {
        // The two consents treat Unknown differently. For analytics only Denied stops the event;
        // for the advertising identifier anything but Granted swaps in the default.
        if (consent->GetConsentStatus(ConsentType::Analytics) == ConsentStatus::Denied) co_return false;
        if (CheckedStatus(consent->GetConsentStatus(ConsentType::AdvertisingIdentifier)) !=
            ConsentStatus::Granted)
            idfa = DefaultIdfa;
    }
    // EventPlacementName throws for a value outside the enum. That happens before SendRequest and
    // its handler, so it fails this task.
    EventPayload payload{.idfa = std::move(idfa),
                         .idfv = idfv_,
                         .appId = appId_,
                         .adUnitType = std::string(EventPlacementName(adUnit)),
                         .promotedAppName = adInfo.promotedAppName,
                         .promotedAppId = adInfo.promotedAppId,
                         .promotedAppType = adInfo.promotedMediaType,
                         .clickTrackingUrl = adInfo.clickTrackingUrl,
                         .assetUrl = adInfo.creationId};
    co_await SendRequest(std::move(payload));
    // Reached even when the request failed, since SendRequest logs the failure and completes
    // normally.
    co_return true;
}

Tessel::Task<> QuayImpressionTarget::SendRequest(EventPayload payload) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    try {
        auto node = Core::Config().GetDeserializedPropertyTree<QuayConfigNode>(QuayConfigNode::Key);
        // Thrown only to reach the handler below, so a missing node is logged like any other
        // client-side failure.
        if (!node)
            throw std::invalid_argument(std::string("the \"") + QuayConfigNode::Key +
                                        "\" configuration node is missing or does not read");
        auto pending =
            Tessel::WebClient::Get().Send({.method = Tessel::WebMethod::Post,
                                           .url = node->EndpointUrl("api/event"),
                                           .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                                           .body = payload.ToJson()});
        const Tessel::WebResponse answer = co_await pending;
        if (answer.Succeeded()) co_return;
        // These two mean that the server did answer, so status and body are worth logging, as an
        // error. Other values mean that the request did not get through, which is only a warning.
        if (answer.error == Tessel::WebError::HttpStatus || answer.error == Tessel::WebError::None)
            Log::ErrorFormat("[quay] Impression event failed server-side.\nHttp code:{0}\nMessage:\n{1}",
                             answer.status, answer.body);
        else
            Log::WarningFormat("[quay] Failed to send impression event.\nException:{0}\nMessage:\n{1}",
                               Tessel::ToString(answer.error), answer.errorText);
    } catch (const std::exception& error) {
        // typeid on a reference to a polymorphic type yields the thrown type, not std::exception.
        Log::ErrorFormat("[quay] Impression event failed client-side.\nException:{0}\nMessage:\n{1}",
                         ServiceKey::ReadableName(typeid(error)), error.what());
    }
}

}  // namespace Holmvane::CrossPromo::Quay
