/*
 * Records ad requests and follows each one to its end. The Show methods append an entry before
 * they call the SDK, and the facade's static events then mark the newest open entry of their kind
 * as displayed or ended. The state shared by these paths is outcomeFrame: while it is empty the
 * request is open, and once set it closes the request to display and outcome events but lets
 * analytics events of that same frame still join it. ToJson turns the list into the report's form.
 */
#include "app/AdRequestLog.h"

#include <sstream>
#include <variant>

#include "engine/DebugLog.h"
#include "engine/Time.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/ads/RewardedMechanism.h"
#include "sdk/core/FirebaseBinding.h"
#include "sdk/core/ZKSDK.h"

namespace App {
namespace {

// The separator starts as "(" and becomes ", " after the first parameter, so the loop needs no
// special first case. Without parameters only the name comes back.
std::string Describe(const std::string& name, const ZK::EventParameters& parameters) {
    std::ostringstream text;
    text << name;
    const char* separator = "(";
    for (const auto& [key, value] : parameters) {
        text << separator << key << '=';
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // bool is tested first because a stream would print it as 1 or 0. A monostate has
                // no stream output, so such a parameter appears as its key and "=" alone.
                if constexpr (std::is_same_v<T, bool>)
                    text << (v ? "true" : "false");
                else if constexpr (!std::is_same_v<T, std::monostate>)
                    text << v;
            },
            value);
        separator = ", ";
    }
    // The opening parenthesis is written inside the loop, so it needs closing only if the loop
    // ran.
    if (!parameters.empty()) text << ')';
    return text.str();
}

}  // namespace

AdRequestLog::AdRequestLog() {
    using ZK::ZKSDK;
    // The handlers capture this. They are removed when facade_ is destroyed together with the log.
    const auto on = [this](Tessel::Event<>& event, std::function<void()> handler) {
        facade_.Add(event, std::move(handler));
    };
    on(ZKSDK::InterstitialDisplayEvent, [this] { Displayed("interstitial"); });
    on(ZKSDK::InterstitialCloseEvent, [this] { End("interstitial", "closed"); });
    on(ZKSDK::InterstitialFailEvent, [this] { End("interstitial", "failed"); });
    on(ZKSDK::VideoDisplayEvent, [this] { Displayed("rewarded"); });
    // The first "rewarded" is the kind of ad, the second is the outcome.
    on(ZKSDK::VideoSuccessEvent, [this] { End("rewarded", "rewarded"); });
    on(ZKSDK::VideoCancelEvent, [this] { End("rewarded", "canceled"); });
    on(ZKSDK::VideoFailEvent, [this] { End("rewarded", "failed"); });
    // An event belongs to the latest request still open, or ended in this frame (the facade reports
    // some outcomes to analytics right after raising them); one naming its ad type only to a
    // request of that kind (a load's fill is no request's).
    analyticsToken_ = ZK::FirebaseBinding::EventLogged +=
        [this](const std::string& name, const ZK::EventParameters& parameters) {
            // Stays empty when no parameter "ad_type" holds a string; the event may then join a
            // request of either kind.
            std::string kind;
            for (const auto& [key, value] : parameters)
                if (key == "ad_type" && std::holds_alternative<std::string>(value))
                    kind = std::get<std::string>(value);
            // Newest first, and the first match takes the event. A request that ended in frame 120
            // still accepts an event logged in frame 120, but not one in frame 121. An event that
            // matches no request is dropped.
            for (auto request = requests_.rbegin(); request != requests_.rend(); ++request) {
                if (request->outcomeFrame && *request->outcomeFrame != Tessel::Time::frameCount()) continue;
                if (!kind.empty() && request->kind != kind) continue;
                request->events.push_back(Describe(name, parameters));
                return;
            }
        };
}

AdRequestLog::~AdRequestLog() {
    // This token has to be removed by hand, because facade_ holds only the events without
    // arguments.
    ZK::FirebaseBinding::EventLogged -= analyticsToken_;
}

void AdRequestLog::ShowInterstitial(const std::string& placement) {
    // Appended before the SDK is called, so that an event raised during the call already finds its
    // request.
    requests_.push_back({.kind = "interstitial", .placement = placement});
    ZK::ZKSDK::ShowInterstitial(placement);
    auto* sdk = ZK::ZKSDK::Instance();
    // Without an SDK instance the mechanism is null too, so the test below stops at !mechanism and
    // does not reach sdk->NoAds().
    auto* mechanism = sdk ? dynamic_cast<ZK::InterstitialMechanism*>(sdk->InterstitialMechanism()) : nullptr;
    // The facade skips the request with ads switched off, or without a mechanism.
    if (!mechanism || sdk->NoAds()) {
        requests_.back().outcome = "skipped";
        requests_.back().outcomeFrame = Tessel::Time::frameCount();
        return;
    }
    Served(ZK::ToString(mechanism->LastTurn()));
}

void AdRequestLog::ShowRewarded(const std::string& placement) {
    requests_.push_back({.kind = "rewarded", .placement = placement});
    ZK::ZKSDK::ShowRewarded(placement);
    auto* sdk = ZK::ZKSDK::Instance();
    auto* mechanism = sdk ? dynamic_cast<ZK::RewardedMechanism*>(sdk->RewardedMechanism()) : nullptr;
    // NoAds is not consulted here, unlike for interstitials: only a missing mechanism makes a
    // rewarded request "skipped".
    if (!mechanism) {
        requests_.back().outcome = "skipped";
        requests_.back().outcomeFrame = Tessel::Time::frameCount();
        return;
    }
    Served(ZK::ToString(mechanism->LastTurn()));
}

void AdRequestLog::Served(const std::string& turn) {
    // Works on the last entry, so it must follow the push_back of the Show method that calls it.
    Request& request = requests_.back();
    request.turn = turn;
    Tessel::Debug::Log("ad request: " + request.kind + " \"" + request.placement + "\" goes to " + turn);
}

// The pointer leads into the vector and may dangle after the next push_back, so use it at once and
// don't keep it.
AdRequestLog::Request* AdRequestLog::Open(const std::string& kind) {
    for (auto request = requests_.rbegin(); request != requests_.rend(); ++request)
        if (request->kind == kind && !request->outcomeFrame) return &*request;
    return nullptr;
}

void AdRequestLog::Displayed(const std::string& kind) {
    if (auto* request = Open(kind)) {
        request->displayed = true;
        Tessel::Debug::Log("ad shown: " + kind + " \"" + request->placement + "\"");
    }
}

// Setting outcomeFrame closes the request, so Open passes it over from here on. An outcome with no
// open request of its kind is ignored.
void AdRequestLog::End(const std::string& kind, const std::string& outcome) {
    if (auto* request = Open(kind)) {
        request->outcome = outcome;
        request->outcomeFrame = Tessel::Time::frameCount();
        Tessel::Debug::Log("ad " + outcome + ": " + kind + " \"" + request->placement + "\"");
    }
}

nlohmann::json AdRequestLog::ToJson() const {
    // Created as an array explicitly, so a run without requests gives [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& request : requests_)
        list.push_back({{"kind", request.kind},
                        {"placement", request.placement},
                        {"turn", request.turn},
                        {"displayed", request.displayed},
                        {"outcome", request.outcome},
                        {"analyticsEvents", request.events}});
    return list;
}

}  // namespace App
