/*
 * Walks an offer one way from untaken to taken to answered, with flags that are never reset.
 */
#include "game/DoubleCoinsOffer.h"

#include "game/CoinsPanel.h"

namespace Game {

void DoubleCoinsOffer::OnEnable() {
    // Subscribers are looked for only here, so they must be added before the screen is enabled.
    if (button) button->gameObject().SetActive(OfferTaken.HasSubscribers() && !rewarded_);
}

void DoubleCoinsOffer::Take() {
    if (taken_) return;
    taken_ = true;
    if (button) button->SetInteractable(false);
    if (label) label->SetText("Loading video...");
    // Raised last, so a subscriber may answer from inside the call without its label text being
    // overwritten.
    OfferTaken();
}

void DoubleCoinsOffer::Reward() {
    if (!taken_ || answered_) return;
    answered_ = rewarded_ = true;
    if (auto* coins = CoinsPanel::Instance()) coins->AddCoins(coins->Coins());
    if (button) button->gameObject().SetActive(false);
}

void DoubleCoinsOffer::Decline() {
    if (!taken_ || answered_) return;
    answered_ = true;
    if (label) label->SetText("No video right now");
}

}  // namespace Game
