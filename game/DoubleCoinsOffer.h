#pragma once
// The win screen's offer to double the level's coins for watching a rewarded video. The game only
// shows the button and pays out: whoever subscribes to OfferTaken shows the video and answers with
// Reward() or Decline(). Without a subscriber the button stays hidden. One payout per level.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"

namespace Game {

class DoubleCoinsOffer : public Tessel::Component {
public:
    // Editor-set: the offer's button (on its own object) and its label.
    Tessel::Ref<Tessel::Button> button;
    Tessel::Ref<Tessel::Text> label;

    // The player took the offer; raised once per level.
    Tessel::Event<> OfferTaken;

    // The button's click: raises OfferTaken and makes the button wait for the answer.
    void Take();
    // The video was watched: the coins double, the button goes.
    void Reward();
    // No reward this time: the button says so and takes no more clicks. Only the first answer to a
    // taken offer counts.
    void Decline();

    bool Taken() const { return taken_; }
    bool Rewarded() const { return rewarded_; }

    // The win screen shows: the button with it, when someone offers the video.
    void OnEnable() override;

private:
    bool taken_ = false;
    bool answered_ = false;  // the first answer to the taken offer is the only one
    bool rewarded_ = false;
};

}  // namespace Game
