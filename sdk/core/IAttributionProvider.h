#pragma once
// What the facade asks of the attribution provider, a component on the facade's child object
// "AppsFlyerProvider": it is created once the analytics consent is answered, and the ads start only
// after it has raised ReceivedConversionData (conversion data, its failure, or its time-out) or
// already has conversion data. Main thread only.

#include <map>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "platform/InAppPurchase.h"

namespace ZK {

class IAttributionProvider : public Tessel::Component {
public:
    // Conversion data arrived, failed or timed out; may be raised again by data that arrives late.
    Tessel::Event<> ReceivedConversionData;

    virtual void SetHasGdprConsent(bool hasConsent) = 0;
    // Starts the attribution plug-in with the application id and the developer key.
    virtual void Initialize(const std::string& appId, const std::string& devKey) = 0;
    // Set once ReceivedConversionData was raised.
    virtual bool HasConversionData() const = 0;
    // Extra values sent with the attribution data ({"mediation": "MP"}).
    virtual void SetAdditionalData(const std::map<std::string, std::string>& data) = 0;
    virtual void TrackAndVerifyPurchase(const Platform::PurchaseEventArgs& purchase) = 0;
};

}  // namespace ZK
