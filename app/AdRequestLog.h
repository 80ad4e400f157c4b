#pragma once
// The ads the game asked for in this run, in order: what was asked (interstitial or rewarded, and
// its placement), who served it (the provider, a house ad, or nobody), how it ended (closed,
// rewarded, canceled, failed; "pending" while open) and the analytics events the SDK sent from
// the request to the end of the frame of its outcome. Each request, display and outcome is also
// written to the debug log ("ad request: interstitial "level_end" goes to provider", "ad shown:
// ...", "ad closed: ..."). Lives as long as the run; main thread only.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Event.h"

namespace App {

// Subscriptions to the facade's static events (or any event without arguments), removed with
// their owner.
class FacadeSubscriptions {
public:
    FacadeSubscriptions() = default;
    FacadeSubscriptions(const FacadeSubscriptions&) = delete;
    FacadeSubscriptions& operator=(const FacadeSubscriptions&) = delete;
    ~FacadeSubscriptions() { Clear(); }
    void Add(Tessel::Event<>& event, std::function<void()> handler) {
        tokens_.emplace_back(&event, event += std::move(handler));
    }
    void Clear() {
        for (auto& [event, token] : tokens_) *event -= token;
        tokens_.clear();
    }

private:
    std::vector<std::pair<Tessel::Event<>*, Tessel::EventToken>> tokens_;
};

class AdRequestLog {
public:
    struct Request {
        std::string kind;  // "interstitial" or "rewarded"
        std::string placement;
        std::string turn = "none";  // "provider", "house" or "none"
        bool displayed = false;
        std::string outcome = "pending";
        std::vector<std::string> events;  // "ad(ad_type=interstitial, ad_location=level_end)"
        std::optional<std::int64_t> outcomeFrame;
    };

    AdRequestLog();
    ~AdRequestLog();
    AdRequestLog(const AdRequestLog&) = delete;
    AdRequestLog& operator=(const AdRequestLog&) = delete;

    // Asks the SDK for the ad and records the request with its turn.
    void ShowInterstitial(const std::string& placement);
    void ShowRewarded(const std::string& placement);

    const std::vector<Request>& Requests() const { return requests_; }
    nlohmann::json ToJson() const;

private:
    Request* Open(const std::string& kind);
    void Served(const std::string& turn);
    void Displayed(const std::string& kind);
    void End(const std::string& kind, const std::string& outcome);

    std::vector<Request> requests_;
    FacadeSubscriptions facade_;
    Tessel::EventToken analyticsToken_;
};

}  // namespace App
