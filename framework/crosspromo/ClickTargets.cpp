/*
 * Turns a click address into something the platform can open. The redirecting target parses the
 * address, requests it, and replaces it with each 302 Location until the chain ends or reaches the
 * store host, then converts store pages to the store application's form. Answering false means
 * that nothing was opened, which leaves the click to the next target.
 */
#include "framework/crosspromo/ClickTargets.h"

#include <optional>

#include "engine/web/WebClient.h"
#include "platform/UrlOpener.h"

namespace Holmvane::CrossPromo {
namespace {

struct WebAddress {
    std::string host;
    std::string query;  // from the question mark on, without the fragment; empty when none
};

// The host and query of an absolute http or https address; nullopt for anything else.
std::optional<WebAddress> ParseWebAddress(const std::string& address) {
    std::size_t rest = 0;
    if (address.starts_with("http://")) {
        rest = 7;
    } else if (address.starts_with("https://")) {
        rest = 8;
    } else {
        return std::nullopt;
    }
    // A port, path, query or fragment ends the host. If none follows, the search gives npos and
    // substr simply takes the rest of the text.
    const std::size_t hostEnd = address.find_first_of(":/?#", rest);
    WebAddress parsed{.host = address.substr(rest, hostEnd - rest)};
    if (parsed.host.empty()) return std::nullopt;
    if (const std::size_t question = address.find('?', rest); question != std::string::npos) {
        parsed.query = address.substr(question, address.find('#', question) - question);
    }
    return parsed;
}

}  // namespace

Tessel::Task<bool> DefaultClickTarget::ExecuteClick(AdUnit, DisplayedAdInfo adInfo) {
    if (adInfo.clickTrackingUrl.empty()) co_return false;
    Platform::UrlOpener::Open(adInfo.clickTrackingUrl);
    co_return true;
}

std::string RedirectAndOpenStoreClickTarget::TextToOpen(const std::string& address) {
    const auto parsed = ParseWebAddress(address);
    if (parsed && parsed->host.find(kStoreWebHost) != std::string::npos)
        return "market://details" + parsed->query;
    return address;
}

Tessel::Task<bool> RedirectAndOpenStoreClickTarget::ExecuteClick(AdUnit, DisplayedAdInfo adInfo) {
    co_await Tessel::BindLifetime(lifetime_.Token());
    if (!initialized_ || !ParseWebAddress(adInfo.clickTrackingUrl)) co_return false;
    std::string target = adInfo.clickTrackingUrl;
    for (int requests = 0;; ++requests) {
        // Checked before sending: after ten requests that were all redirected elsewhere, the
        // eleventh pass declines. A tenth answer that leads to the store still succeeds, because
        // the loop breaks first.
        if (requests == kMaximumRequests) co_return false;
        auto pending = Tessel::WebClient::Get().Send({.url = target, .followRedirects = false});
        const Tessel::WebResponse answer = co_await pending;
        if (answer.error != Tessel::WebError::None) co_return false;
        // Any other status ends the chain, and the address just requested is the one opened.
        if (answer.status != 302) break;
        const auto location = answer.Header("Location");
        if (!location) co_return false;
        const auto next = ParseWebAddress(*location);
        if (!next) co_return false;  // relative or not a web address
        target = *location;
        // The store page itself is not requested; its address is enough to build the text to open.
        if (next->host.find(kStoreWebHost) != std::string::npos) break;
    }
    Platform::UrlOpener::Open(TextToOpen(target));
    co_return true;
}

}  // namespace Holmvane::CrossPromo
