#pragma once
// The cross-promotion service's waterfall source on the publisher's queue server. Once per
// Initialize it waits until the advertising-identifier consent is known, reads the device's
// advertising identifier where that is allowed, asks the queue server (POST api/queue beside the
// node's serviceUrl) for the ads of the units the "CrossPromo.Quay" node switches on, and hands each
// unit's list to SetWaterfallsData of the controller the lookup answers for it. Every ad lands in
// the placement "default".
//
// The query makes at most 3 attempts, 3 seconds of real time apart; a 400 answer is not retried and
// 204 means that there are no ads. Every outcome is logged with the prefix "[quay]"; nothing throws
// to the caller after Initialize has returned.
// Deinitialize removes the consent subscription and ends a pending identifier request; a query
// already under way goes on, and its late answer finds no controller lookup: it logs that and hands
// nothing over. Destroying the source ends everything it started.
// Threading: main thread; the query resumes there after each request and wait.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "framework/crosspromo-quay/ConsentSubscription.h"
#include "framework/crosspromo-quay/QuayConfigNode.h"
#include "framework/crosspromo-quay/QuayPayloads.h"
#include "framework/crosspromo/IWaterfallsSource.h"

namespace Holmvane::CrossPromo::Quay {

class QuayWaterfallSource final : public IWaterfallsSource {
public:
    static constexpr int kAttempts = 3;
    static constexpr int kRetrySeconds = 3;

    void Initialize(AdControllerLookup getAdController) override;
    void Deinitialize() override;
    // Completes at once with an empty signature; no request is made on this platform.
    Tessel::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(
        std::string promotedAppId, AdUnit adUnit, std::uint16_t fidelityType) override;

    const AdControllerLookup& GetAdController() const { return getAdController_; }
    void SetGetAdController(AdControllerLookup lookup) { getAdController_ = std::move(lookup); }
    // The width of the banner slot, which chooses between a banner's "standard" and "ipad" image:
    // the banner controller's supported size unless another width was set.
    float SupportedBannerWidth() const;
    void SetSupportedBannerWidth(float width) { bannerWidth_ = width; }
    // The query started by the latest Initialize; invalid while none was started. It completes when
    // the query has handed its answer over or given up.
    const Tessel::Task<>& RunningQuery() const { return query_; }

private:
    void HandleConsentStatus(Privacy::ConsentStatus status);
    void OnConsentStatusChanged(Privacy::ConsentType type, Privacy::ConsentStatus status);
    void RequestIdentifierAndQuery();
    void QueryServiceForAds();
    Tessel::Task<> QueryForAdUnitsQueue(std::string url, std::string body,
                                        std::shared_ptr<const QuayConfigNode> node);
    void ProcessQueueResponse(const std::string& body, const QuayConfigNode& node);
    void HandOver(AdUnit unit, const std::vector<QueueElement>& elements, const QuayConfigNode& node);

    AdControllerLookup getAdController_;
    std::shared_ptr<QuayConfigNode> configNode_;
    std::string idfa_{DefaultIdfa};
    std::optional<std::string> idfv_;  // no vendor identifier on this platform
    std::string appId_;
    std::optional<float> bannerWidth_;
    ConsentSubscription consent_;
    Tessel::Task<> query_;
    Tessel::Lifetime initialization_;  // of the latest Initialize: ends with Deinitialize
    Tessel::Lifetime lifetime_;        // of the source: queries in flight end with it
};

}  // namespace Holmvane::CrossPromo::Quay
