/*
 * Runs the cross-promotion service from its configuration to the reporting of impressions and
 * clicks. Initialize reads the node, creates the waterfall source and the targets, and starts the
 * controllers before the source that looks them up. Requests for ads go to the controller of their
 * unit, while impressions and clicks run as coroutines that try the targets by priority. Those
 * coroutines work on copies of the target list and stop through the shared lifetime, so
 * Deinitialize can clear the lists while they are still waiting.
 */
#include "framework/crosspromo/CrossPromoService.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "framework/assets/IAssetsService.h"
#include "framework/core/Core.h"
#include "framework/crosspromo/Banner.h"
#include "framework/crosspromo/BannerController.h"
#include "framework/crosspromo/ClickTargets.h"
#include "framework/crosspromo/DefaultImpressionTarget.h"
#include "framework/crosspromo/EmbeddedSquare.h"
#include "framework/crosspromo/EmbeddedSquareController.h"
#include "framework/crosspromo/Interstitial.h"
#include "framework/crosspromo/InterstitialController.h"
#include "framework/crosspromo/LocalAdFilter.h"
#include "framework/crosspromo/Rewarded.h"
#include "framework/crosspromo/RewardedController.h"
#include "framework/logger/Log.h"
#include "framework/privacy/IConsentService.h"

namespace Holmvane::CrossPromo {
namespace {

// Creatives are temporary resources of the assets service, in their first version.
constexpr std::uint32_t kCreativeResourceVersion = 1;

// Fetches one creative for the download manager and reports the result through one of the two
// callbacks. With no assets service, `failed` runs before this function returns, so the caller
// must be ready for an immediate answer.
void DownloadCreative(const std::string& url, AssetsDownloadManager::Succeeded succeeded,
                      AssetsDownloadManager::Failed failed) {
    auto* assets = Core::GetService<Assets::IAssetsService>();
    if (!assets) {
        Log::Error("[CP] Cannot download " + url + ": the assets service is not registered.");
        failed();
        return;
    }
    // The lambdas hold copies of the callbacks, because the parameters are gone once this function
    // returns. A success that comes with a null request has no path to give and counts as a
    // failure.
    assets->DownloadTemporaryResource(
        url, kCreativeResourceVersion, {},
        [succeeded, failed](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            if (request)
                succeeded(request->DestinationPath());
            else
                failed();
        },
        [failed](const std::shared_ptr<Assets::IAssetFileDownloadRequest>&) { failed(); });
}

// The texts of one kind of routine (impression or click).
struct RoutineTexts {
    // Logged for a target that throws; {0} is the exception's text, and the next target is then
    // tried.
    const char* targetFailed;
    // Logged as it stands, without formatting, when the list is empty or every target declined or
    // threw.
    const char* noTarget;
    // Logged by the outer routine for an exception that did not come from a single target's
    // attempt.
    const char* unexpected;
};
constexpr RoutineTexts kImpressionTexts{"[cp] Error when processing impression.\n{0}",
                                        "[cp] Could not find suitable target for impression!",
                                        "[cp] Unexpected error while processing impression.\n {0}."};
constexpr RoutineTexts kClickTexts{"[cp] Error when processing click.\n{0}",
                                   "[cp] Could not find suitable target for invoking click!",
                                   "[cp] Unexpected error while processing click.\n {0}."};

// Offers the ad to `targets` in order until one answers true. The targets are a copy, kept alive
// for the routine; once `lifetime` ends (the service deinitialised or gone) the routine stops.
template <class Target>
Tessel::Task<> OfferToTargets(std::vector<std::shared_ptr<Target>> targets,
                              std::function<Tessel::Task<bool>(Target&)> execute, RoutineTexts texts,
                              Tessel::LifetimeToken lifetime) {
    // The loop awaits one target at a time, so a later target is not asked until the earlier one
    // has answered.
    for (const auto& target : targets) {
        bool handled = false;
        // `handled` stays false when the target throws, so one failing target does not keep the ad
        // from the others. Only exceptions derived from std::exception are caught here.
        try {
            Tessel::Task<bool> answer = execute(*target);
            handled = co_await answer;
        } catch (const std::exception& error) {
            Log::WarningFormat(texts.targetFailed, error.what());
        }
        // The lifetime is checked only after a target has answered, so the target in progress
        // finishes first. Leaving here also avoids the "no target" warning for a routine that was
        // merely stopped.
        if (handled || lifetime.IsEnded()) co_return;
    }
    Log::Warning(texts.noTarget);
}

// Creates and initialises one instance of each type registered for Target, in the registry's
// order, and sorts only afterwards. A target therefore cannot count on one of higher priority
// having been initialised before it.
template <class Target>
std::vector<std::shared_ptr<Target>> CreateTargets() {
    std::vector<std::shared_ptr<Target>> targets;
    for (const RegisteredType* type : Core::Types().ImplementationsOf<Target>()) {
        std::shared_ptr<Target> target = type->CreateInstance<Target>();
        target->Initialize();
        targets.push_back(std::move(target));
    }
    // Highest priority comes first: the click target with 80 is tried before the one with -1000,
    // which serves as the fallback. The stable sort keeps the registry's order between equal
    // priorities.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); });
    return targets;
}

// The message carries the raw number, so a value of 7 gives "adUnit: 7 is not an ad unit (0 to 3
// expected)".
[[noreturn]] void ThrowUnitOutOfRange(AdUnit adUnit) {
    throw std::out_of_range("adUnit: " + std::to_string(static_cast<std::int32_t>(adUnit)) +
                            " is not an ad unit (0 to 3 expected)");
}

}  // namespace

ServiceDependencies CrossPromoService::Dependencies() {
    return ServiceDependencies{.required = {ServiceKey::Of<Assets::IAssetsService>()},
                               .follows = {ServiceKey::Of<Privacy::IConsentService>()}};
}

// The controllers receive a reference to a service that is still being built. The filter and the
// download manager are created after them, so the controllers' constructors must not use either.
CrossPromoService::CrossPromoService()
    : embeddedSquareController_(std::make_unique<EmbeddedSquareController>(*this)),
      interstitialController_(std::make_unique<InterstitialController>(*this)),
      bannerController_(std::make_unique<BannerController>(*this)),
      rewardedController_(std::make_unique<RewardedController>(*this)),
      adFilter_(std::make_unique<LocalAdFilter>()),
      assetsDownloadManager_(std::make_unique<CrossPromo::AssetsDownloadManager>(&DownloadCreative)) {}

// Members are destroyed in reverse order of declaration, so lifetime_, declared last, ends first,
// while the targets and controllers still exist.
CrossPromoService::~CrossPromoService() = default;

// Each early exit leaves isInitialized_ as it was and still completes with true. A new step that
// can stop the start-up belongs before the flag is set.
Tessel::Task<bool> CrossPromoService::Initialize() {
    configNode_ = Core::Config().GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::Key);
    if (!configNode_) {
        Log::ErrorFormat(
            "Could not initialize Cross Promo service. The configuration node '{0}' is missing "
            "or does not read.",
            CrossPromoConfigNode::Key);
        co_return true;
    }
    assetsDownloadManager_->SetMaximumActiveDownloads(configNode_->maximumConcurrentDownloads);
    if (configNode_->waterfallsSource.empty()) {
        Log::Error("Could not initialize Cross Promo service. The waterfall source is not set!");
        co_return true;
    }
    waterfallsSource_ = Core::Types().CreateInstance<IWaterfallsSource>(configNode_->waterfallsSource);
    if (!waterfallsSource_) {
        Log::Error(
            "Could not initialize Cross Promo service. The waterfall source instance type is not "
            "assignable to IWaterfallsSource!");
        co_return true;
    }
    // Set before the targets and controllers start, so a call they make back into the service
    // already finds it initialised. If one of them throws, Deinitialize also gets past its check
    // and takes down what was started.
    isInitialized_ = true;
    impressionTargets_ = CreateTargets<IImpressionTarget>();
    clickTargets_ = CreateTargets<IClickTarget>();
    adFilter_->Initialize();
    for (IAdUnitController* controller : {embeddedSquareController_.get(), bannerController_.get(),
                                          interstitialController_.get(), rewardedController_.get()})
        controller->Initialize();
    // The source starts last because it may ask for controllers, which must be initialised by
    // then. The lookup goes through GetAdUnitController and so throws std::out_of_range for an
    // unknown unit. It captures `this`, so the source must not use it after the service is gone.
    waterfallsSource_->Initialize(
        [this](AdUnit unit) -> IAdUnitController& { return GetAdUnitController(unit); });
    co_return true;
}

void CrossPromoService::Deinitialize() {
    // Comes before the check, so a source is stopped even when the service never became
    // initialised. It also goes first so that the controllers it can look up are still running
    // while it stops.
    if (waterfallsSource_) waterfallsSource_->Deinitialize();
    if (!isInitialized_) return;
    lifetime_.Renew();  // routines in flight stop after their current target
    for (const auto& target : impressionTargets_) target->Deinitialize();
    // Clearing the list drops only the service's share of each target. A routine in flight keeps
    // its own copies, so its current target stays alive, though already deinitialised.
    impressionTargets_.clear();
    for (const auto& target : clickTargets_) target->Deinitialize();
    clickTargets_.clear();
    for (IAdUnitController* controller : {embeddedSquareController_.get(), bannerController_.get(),
                                          interstitialController_.get(), rewardedController_.get()})
        controller->Deinitialize();
    adFilter_->Deinitialize();
    assetsDownloadManager_->StopAllDownloads();
    configNode_.reset();
    isInitialized_ = false;
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
    const AdUnitConfiguration* configuration = GetAdUnitConfiguration(adUnit);
    // Without a node the pointer is null and the answer is false. An unknown unit throws inside
    // GetAdUnitConfiguration, unlike in the overload below.
    return configuration && IsAdAvailable(adUnit, configuration->defaultPlacementIdentifier);
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
    if (placement.empty() || !isInitialized_) return false;
    // FindController gives null for an unknown unit, so this overload answers false instead of
    // throwing.
    IAdUnitController* controller = FindController(adUnit);
    return controller && controller->IsAdAvailableForPlacement(placement);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
    const AdUnitConfiguration* configuration = GetAdUnitConfiguration(adUnit);
    return configuration ? GetAd(adUnit, configuration->defaultPlacementIdentifier) : nullptr;
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
    // Checked before the unit is looked up, so an unknown unit gives null before initialisation
    // and std::out_of_range afterwards. An empty placement is passed on to the controller.
    if (!isInitialized_) return nullptr;
    return GetAdUnitController(adUnit).GetAdForPlacement(placement);
}

// typeid compares exact types, so a class derived from one of these four is rejected too. A new
// presenter type needs a line here as well as a case in FindController and GetAdUnitConfiguration.
AdUnit CrossPromoService::ConvertTypeToAdUnit(const std::type_info& type) {
    if (type == typeid(Banner)) return AdUnit::Banner;
    if (type == typeid(EmbeddedSquare)) return AdUnit::EmbeddedSquare;
    if (type == typeid(Interstitial)) return AdUnit::Interstitial;
    if (type == typeid(Rewarded)) return AdUnit::Rewarded;
    throw std::invalid_argument("Unsupported ad type: " + ServiceKey::ReadableName(type));
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) {
    return adFilter_ && adFilter_->CanShowAd(args);
}

void CrossPromoService::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo info) {
    // Nobody awaits the detached task, so RunImpression has to catch and log errors itself.
    RunImpression(adUnit, std::move(info)).Forget();
}

// An unknown unit skips the queue step but is still offered to the targets. `info` is a parameter
// by value and the lambda copies it again, so the caller's object may go away while a target is
// waiting.
Tessel::Task<> CrossPromoService::RunImpression(AdUnit adUnit, DisplayedAdInfo info) {
    try {
        // The placement's queue moves on before anything is reported.
        if (IAdUnitController* controller = FindController(adUnit))
            controller->AdvanceQueue(info.placementIdentifier);
        // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
        Tessel::Task<> offered = OfferToTargets<IImpressionTarget>(
            impressionTargets_,
            [adUnit, info](IImpressionTarget& target) { return target.ExecuteImpression(adUnit, info); },
            kImpressionTexts, lifetime_.Token());
        // No member is used after this point, so the routine can resume here even if the service
        // has been deinitialised meanwhile.
        co_await offered;
    } catch (const std::exception& error) {
        Log::ErrorFormat(kImpressionTexts.unexpected, error.what());
    }
}

// Works like RunImpression but leaves the placement's queue alone, since the impression has
// already moved it on or will do so. The targets and the lifetime token are taken when the offer
// is created, so a later change to clickTargets_ does not affect a click in progress.
Tessel::Task<> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
    try {
        Tessel::Task<> offered = OfferToTargets<IClickTarget>(
            clickTargets_, [adUnit, info](IClickTarget& target) { return target.ExecuteClick(adUnit, info); },
            kClickTexts, lifetime_.Token());
        co_await offered;
    } catch (const std::exception& error) {
        Log::ErrorFormat(kClickTexts.unexpected, error.what());
    }
}

// The throwing form of FindController, for callers that need a reference.
IAdUnitController& CrossPromoService::GetAdUnitController(AdUnit adUnit) {
    IAdUnitController* controller = FindController(adUnit);
    if (!controller) ThrowUnitOutOfRange(adUnit);
    return *controller;
}

IAdUnitController* CrossPromoService::FindController(AdUnit adUnit) const {
    switch (adUnit) {
        case AdUnit::EmbeddedSquare:
            return embeddedSquareController_.get();
        case AdUnit::Banner:
            return bannerController_.get();
        case AdUnit::Interstitial:
            return interstitialController_.get();
        case AdUnit::Rewarded:
            return rewardedController_.get();
    }
    // Reached only by a number cast to AdUnit that matches no enumerator. The callers decide
    // whether that null becomes false, a skipped step or an exception.
    return nullptr;
}

const AdUnitConfiguration* CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) const {
    // The unit is checked before the node, so a bad value throws even while there is no
    // configuration.
    if (!FindController(adUnit)) ThrowUnitOutOfRange(adUnit);
    if (!configNode_) return nullptr;
    switch (adUnit) {
        case AdUnit::EmbeddedSquare:
            // The pointer leads into configNode_, which Deinitialize releases, so callers should
            // read what they need and not keep it.
            return &configNode_->embeddedSquareConfiguration;
        case AdUnit::Banner:
            return &configNode_->bannerConfiguration;
        case AdUnit::Interstitial:
            return &configNode_->interstitialConfiguration;
        case AdUnit::Rewarded:
            return &configNode_->rewardedConfiguration;
    }
    return nullptr;
}

// Must run before the service's Initialize, because CreateTargets asks the registry only then. The
// order of the two click registrations does not matter, since their priorities differ.
void RegisterTypes(TypeRegistry& types) {
    types.Register<DefaultImpressionTarget, IImpressionTarget>("Holmvane.CrossPromo.DefaultImpressionTarget");
    types.Register<RedirectAndOpenStoreClickTarget, IClickTarget>(
        "Holmvane.CrossPromo.RedirectAndOpenStoreClickTarget");
    types.Register<DefaultClickTarget, IClickTarget>("Holmvane.CrossPromo.DefaultClickTarget");
    types.Register<LocalAdFilter, IAdFilter>("Holmvane.CrossPromo.LocalAdFilter");
    types.Register<EditorAdFilter, IAdFilter>("Holmvane.CrossPromo.EditorAdFilter");
}

}  // namespace Holmvane::CrossPromo
