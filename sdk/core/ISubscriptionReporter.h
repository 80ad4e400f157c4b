#pragma once
// What the facade asks of the subscription reporter, a component on the facade's child object
// "SubscriptionReporter", made at start-up unless "ZK_SUB_TRACKING" is "FALSE". Main thread only.

#include "engine/Component.h"
#include "platform/InAppPurchase.h"

namespace ZK {

class ISubscriptionReporter : public Tessel::Component {
public:
    // Reports one purchase of a subscription product.
    virtual void TrackSubscription(const Platform::PurchaseEventArgs& purchase) = 0;
};

}  // namespace ZK
