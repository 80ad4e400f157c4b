/*
 * Carries out the shared part of an ad shown in a native web view: it guards and logs a show, then
 * turns the view's answers into events and service calls. The outcome of a show comes back
 * separately through OnExecuted, which reports the impression before it raises Shown. A click runs
 * as a coroutine bound to the handle's lifetime, and its failures end in the log.
 */
#include "framework/crosspromo/WebViewAd.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "framework/core/Core.h"
#include "framework/core/Exceptions.h"
#include "framework/crosspromo/CrossPromoService.h"
#include "framework/logger/Log.h"

namespace Holmvane::CrossPromo {

WebViewAd::WebViewAd(AdUnit unit, std::string identifier, std::string localHostAssetUrl,
                     std::string localContentAssetUrl, DisplayedAdInfo info)
    : unit_(unit),
      identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {}

std::string WebViewAd::DisplayContent() const {
    return nlohmann::json{{"$asset_path_0$", localContentAssetUrl_}}.dump();
}

bool WebViewAd::CanBeUsed() const {
    if (!isDestroyed_) return true;
    // The policy may log and return instead of throwing; the false below is then what stops the
    // show.
    Exceptions::Throw(std::logic_error(kDisposedMessage));
    return false;
}

bool WebViewAd::BeginShow(std::string_view kind) const {
    if (!CanBeUsed()) return false;
    // Paths and the JSON content may hold braces: the text is logged as it is, unformatted.
    Log::Info("[CP] Show " + std::string(kind) + " with id " + identifier_ + ".\nHost asset " +
              localHostAssetUrl_ + "\nContents:" + DisplayContent());
    return true;
}

void WebViewAd::OnExecuted(bool success) {
    if (success) {
        // First, so that a Shown listener already finds ImpressionTracked() true.
        Impress();
        Shown.Raise();
    } else {
        ShowFailed.Raise();
    }
}

void WebViewAd::Impress() {
    if (impressionTracked_) return;
    // Set before the service is called, so a nested Impress() returns at once. Without a service
    // the impression still counts as tracked and is not retried.
    impressionTracked_ = true;
    if (auto* service = Core::GetService<CrossPromoService>())
        service->ExecuteImpression(unit_, currentlyDisplayedAdInfo_);
}

void WebViewAd::Click() {
    // Nobody awaits the forgotten task, which is why ClickRoutine catches and logs standard
    // exceptions itself.
    ClickRoutine(lifetime_.Token()).Forget();
}

Tessel::Task<> WebViewAd::ClickRoutine(Tessel::LifetimeToken lifetime) {
    co_await Tessel::BindLifetime(lifetime);  // a handle dropped meanwhile raises nothing
    try {
        auto* service = Core::GetService<CrossPromoService>();
        if (!service) throw std::logic_error("The cross-promotion service is not available.");
        // Named: GCC 12 destroys the temporaries of a co_await expression (the info copy) twice.
        Tessel::Task<> click = service->ExecuteClickAsync(unit_, currentlyDisplayedAdInfo_);
        co_await click;
        Clicked.Raise();
    } catch (const std::exception& error) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", error.what());
    }
}

}  // namespace Holmvane::CrossPromo
