#include "app/AdsSetup.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/AdRequestLog.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "game/DoubleCoinsOffer.h"
#include "game/EndScreenController.h"
#include "game/StateManager.h"
#include "sdk/core/ZKSDK.h"

namespace App {
namespace {

constexpr const char* InterstitialPlacement = "level_end";
constexpr const char* RewardedPlacement = "double_coins";

// Game time stands still from a full-screen ad's display to its outcome.
class FullscreenAdPause {
public:
    FullscreenAdPause() {
        using ZK::ZKSDK;
        for (auto* shown : {&ZKSDK::InterstitialDisplayEvent, &ZKSDK::VideoDisplayEvent})
            subscriptions_.Add(*shown, [this] { Pause(); });
        for (auto* ended : {&ZKSDK::InterstitialCloseEvent, &ZKSDK::InterstitialFailEvent,
                            &ZKSDK::VideoSuccessEvent, &ZKSDK::VideoCancelEvent, &ZKSDK::VideoFailEvent})
            subscriptions_.Add(*ended, [this] { Resume(); });
    }

private:
    void Pause() {
        if (paused_) return;
        paused_ = true;
        Tessel::Time::SetTimeScale(0);
    }
    void Resume() {
        if (!paused_) return;
        paused_ = false;
        Tessel::Time::SetTimeScale(1);
    }
    FacadeSubscriptions subscriptions_;
    bool paused_ = false;
};

// The banner while the level is played: asked for when aiming starts, taken away on its end
// screen. Not at the scene's start: the interstitial of the end screen left may still be up then,
// and a banner asked for during a full-screen ad is not shown (game time, and with it the level's
// start, stands still until the ad ends).
class BannerDuringPlay : public Tessel::Component {
public:
    void Start() override {
        if (auto* state = GetComponent<Game::StateManager>())
            state->OnGameStateChange.AddListener([](Game::GameState now, Game::GameState) {
                if (now == Game::GameState::BeforeShot) ZK::ZKSDK::ShowBanner();
                if (now == Game::GameState::Scores) ZK::ZKSDK::HideBanner();
            });
    }
};

// Leaving an end screen by its button brings an interstitial.
void BindInterstitial(Tessel::GameObject& screen, const std::shared_ptr<AdRequestLog>& log) {
    auto* button = screen.GetComponentInChildren<Tessel::Button>(true);
    if (!button) return;
    button->onClick().AddListener([log] { log->ShowInterstitial(InterstitialPlacement); });
}

// The win screen's offer shows a rewarded video; exactly its own outcome answers the offer. The
// subscriptions to the outcome live as long as the run (`answers`), not in the facade's static
// events they subscribe to: a handler holding them would remove itself from events already gone
// when the program ends with the video still up.
void BindRewarded(Game::DoubleCoinsOffer& offer, const std::shared_ptr<AdRequestLog>& log,
                  const std::shared_ptr<FacadeSubscriptions>& answers) {
    offer.OfferTaken += [log, answers, offer = Tessel::Ref<Game::DoubleCoinsOffer>(&offer)] {
        const auto answer = [outcome = std::weak_ptr(answers), offer](bool rewarded) {
            return [outcome, offer, rewarded] {
                if (auto subscriptions = outcome.lock()) subscriptions->Clear();  // the first answer ends it
                if (!offer) return;
                if (rewarded)
                    offer->Reward();
                else
                    offer->Decline();
            };
        };
        answers->Clear();
        answers->Add(ZK::ZKSDK::VideoSuccessEvent, answer(true));
        answers->Add(ZK::ZKSDK::VideoCancelEvent, answer(false));
        answers->Add(ZK::ZKSDK::VideoFailEvent, answer(false));
        log->ShowRewarded(RewardedPlacement);
    };
}

void BindLevel(const std::shared_ptr<AdRequestLog>& log,
               const std::shared_ptr<FacadeSubscriptions>& rewardedAnswers) {
    auto* root = Tessel::GameObject::Find("GameController");
    auto* end = root ? root->GetComponent<Game::EndScreenController>() : nullptr;
    if (!end) return;
    root->AddComponent<BannerDuringPlay>();
    for (auto* screen : {end->winScreen.Get(), end->failScreen.Get()})
        if (screen) BindInterstitial(*screen, log);
    if (auto* win = end->winScreen.Get())
        if (auto* offer = win->GetComponent<Game::DoubleCoinsOffer>())
            BindRewarded(*offer, log, rewardedAnswers);
}

}  // namespace

std::shared_ptr<AdRequestLog> SetUpAds(RunContext& context) {
    auto log = std::make_shared<AdRequestLog>();
    auto pause = std::make_shared<FullscreenAdPause>();
    auto rewardedAnswers = std::make_shared<FacadeSubscriptions>();
    context.levelBindings = [log, pause, rewardedAnswers] { BindLevel(log, rewardedAnswers); };
    context.reportSections->Provide("ads", [log] { return log->ToJson(); });
    return log;
}

}  // namespace App
