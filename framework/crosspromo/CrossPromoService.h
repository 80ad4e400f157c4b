#pragma once
// The cross-promotion service: house ads for the publisher's other applications in four ad units
// (embedded square, banner, interstitial, rewarded). It owns one controller per unit, the ad
// filter, the impression and click targets, the creative download manager and the waterfall
// source named by the "CrossPromo" configuration node, and answers requests for ads:
//
//     auto* service = Holmvane::Core::GetService<Holmvane::CrossPromo::CrossPromoService>();
//     if (auto ad = service ? service->GetAd<Holmvane::CrossPromo::Interstitial>() : nullptr) ad->Show();
//
// A framework service: it requires the assets service (creatives are its temporary resources) and
// starts after the consent service. Until it is initialised, when its initialisation stopped, and
// after its deinitialisation, every request answers that there is no ad. Main thread only; the
// impression and click routines resume on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Lifetime.h"
#include "engine/Task.h"
#include "framework/core/Service.h"
#include "framework/core/TypeRegistry.h"
#include "framework/crosspromo/AssetsDownloadManager.h"
#include "framework/crosspromo/CrossPromoConfigNode.h"
#include "framework/crosspromo/CrossPromoTypes.h"
#include "framework/crosspromo/IAd.h"
#include "framework/crosspromo/IAdUnitController.h"
#include "framework/crosspromo/ICrossPromoTargets.h"
#include "framework/crosspromo/IWaterfallsSource.h"

namespace Holmvane::CrossPromo {

class CrossPromoService : public IService {
public:
    // Required: the assets service. Follows: the consent service.
    static ServiceDependencies Dependencies();

    // Creates the four controllers, the filter and the download manager (limit 3); the download
    // manager fetches through the assets service's temporary resources (version 1).
    CrossPromoService();
    ~CrossPromoService() override;
    CrossPromoService(const CrossPromoService&) = delete;
    CrossPromoService& operator=(const CrossPromoService&) = delete;

    // Reads the "CrossPromo" node, creates the waterfall source it names through the type registry,
    // creates and initialises every registered impression and click target (highest priority
    // first), the filter and the controllers, then starts the source. A missing node, an empty
    // source name or a name that is no waterfall source is logged as an error and leaves the service
    // uninitialised; the framework's start-up goes on either way (completes with true).
    Tessel::Task<bool> Initialize() override;
    // Stops the waterfall source (also after a stopped initialisation), then deinitialises targets,
    // controllers and filter, drops the waiting downloads and the configuration. A later
    // Initialize() starts again.
    void Deinitialize() override;
    bool IsInitialized() const { return isInitialized_; }

    // Whether the unit's placement (the unit's default placement when none is named) has a ready
    // ad. False for an empty placement, and whenever the service is not initialised.
    bool IsAdAvailable(AdUnit adUnit);
    bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
    // For a presenter type (Banner, EmbeddedSquare, Interstitial, Rewarded); any other type throws
    // std::invalid_argument, even for an empty placement.
    template <class T>
    bool IsAdAvailable() {
        return IsAdAvailable(ConvertTypeToAdUnit<T>());
    }
    template <class T>
    bool IsAdAvailable(const std::string& placement) {
        const AdUnit unit = ConvertTypeToAdUnit<T>();
        return IsAdAvailable(unit, placement);
    }

    // A new handle for the next ready ad of the placement (the unit's default placement when none
    // is named); null when there is none or the service is not initialised. Does not advance the
    // placement's queue: the impression does.
    std::shared_ptr<IAd> GetAd(AdUnit adUnit);
    std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
    // Typed forms: null also when the handle is not a T.
    template <class T>
    std::shared_ptr<T> GetAd() {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>()));
    }
    template <class T>
    std::shared_ptr<T> GetAd(const std::string& placement) {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>(), placement));
    }

    // The unit of a presenter type; std::invalid_argument "Unsupported ad type: <name>" otherwise.
    static AdUnit ConvertTypeToAdUnit(const std::type_info& type);
    template <class T>
    static AdUnit ConvertTypeToAdUnit() {
        return ConvertTypeToAdUnit(typeid(T));
    }

    // The filter's answer; false without a filter.
    bool CanShowAd(const AdFilterArgs& args);

    // Advances the placement's queue, then offers the impression to the targets in order until one
    // reports it. Returns at once; the outcome is only logged.
    void ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info);
    // Offers the click to the targets in order until one handles it. Always completes normally:
    // failures are logged.
    Tessel::Task<> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);

    // The unit's controller; std::out_of_range naming "adUnit" for a value outside the enumeration.
    IAdUnitController& GetAdUnitController(AdUnit adUnit);
    // The unit's settings from the node; null while there is no node (before initialisation and
    // after deinitialisation). std::out_of_range naming "adUnit" for a value outside the enumeration.
    const AdUnitConfiguration* GetAdUnitConfiguration(AdUnit adUnit) const;

    // The node read at initialisation; null before and after.
    const CrossPromoConfigNode* ConfigNode() const { return configNode_.get(); }
    IWaterfallsSource* WaterfallsSource() const { return waterfallsSource_.get(); }
    void SetWaterfallsSource(std::unique_ptr<IWaterfallsSource> source) {
        waterfallsSource_ = std::move(source);
    }
    // The targets in the order they are tried (empty while not initialised).
    const std::vector<std::shared_ptr<IImpressionTarget>>& ImpressionTargets() const {
        return impressionTargets_;
    }
    const std::vector<std::shared_ptr<IClickTarget>>& ClickTargets() const { return clickTargets_; }
    CrossPromo::AssetsDownloadManager& AssetsDownloadManager() { return *assetsDownloadManager_; }
    IAdFilter& AdFilter() { return *adFilter_; }

private:
    Tessel::Task<> RunImpression(AdUnit adUnit, DisplayedAdInfo info);
    IAdUnitController* FindController(AdUnit adUnit) const;

    std::shared_ptr<CrossPromoConfigNode> configNode_;
    std::unique_ptr<IAdUnitController> embeddedSquareController_;
    std::unique_ptr<IAdUnitController> interstitialController_;
    std::unique_ptr<IAdUnitController> bannerController_;
    std::unique_ptr<IAdUnitController> rewardedController_;
    std::unique_ptr<IAdFilter> adFilter_;
    std::unique_ptr<IWaterfallsSource> waterfallsSource_;
    std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets_;
    std::vector<std::shared_ptr<IClickTarget>> clickTargets_;
    bool isInitialized_ = false;
    std::unique_ptr<CrossPromo::AssetsDownloadManager> assetsDownloadManager_;
    // Impression and click routines in flight end quietly with the service and at deinitialisation;
    // each keeps the targets it tries alive.
    Tessel::Lifetime lifetime_;
};

// Registers the service's own targets under their full type names ("Holmvane.CrossPromo.X"), so
// that the service finds them.
void RegisterTypes(TypeRegistry& types);

}  // namespace Holmvane::CrossPromo
