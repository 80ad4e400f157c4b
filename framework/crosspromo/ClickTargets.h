#pragma once
// The service's own click targets. RedirectAndOpenStoreClickTarget (priority 80) resolves the
// click address's redirects by hand and opens where they lead, the store application for an app
// store page; DefaultClickTarget (priority -1000) opens the click address as it is. Main thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Lifetime.h"
#include "framework/crosspromo/ICrossPromoTargets.h"

namespace Holmvane::CrossPromo {

// Opens `clickTrackingUrl`; declines (at once) an ad without one.
class DefaultClickTarget final : public IClickTarget {
public:
    std::int32_t Priority() const override { return -1000; }
    Tessel::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;
};

// Requests the click address without following redirects and follows 302 answers by hand, at most
// kMaximumRequests requests, until an answer other than 302 or an address on the app store's web
// host. Opens the address reached; an app store page opens as "market://details" with the page's
// query. Declines, without a message, an ad without a click address, a failed request (an answer
// of 400 or above included), a relative or non-web Location, a chain longer than the cap, and
// every click before Initialize().
class RedirectAndOpenStoreClickTarget final : public IClickTarget {
public:
    static constexpr std::string_view kStoreWebHost = "play.google.com";
    static constexpr int kMaximumRequests = 10;

    std::int32_t Priority() const override { return 80; }
    void Initialize() override { initialized_ = true; }
    void Deinitialize() override { initialized_ = false; }
    Tessel::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

    // What is opened for `address`: the store application's text for an app store page, else the
    // address itself.
    static std::string TextToOpen(const std::string& address);

private:
    bool initialized_ = false;
    Tessel::Lifetime lifetime_;  // clicks in flight end quietly with the target
};

}  // namespace Holmvane::CrossPromo
