/*
 * Keeps the running coin total and its label in step.
 */
#include "game/CoinsPanel.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"

namespace Game {

void CoinsPanel::AddCoins(int amount) {
    Tessel::Transform& label = coinsText->transform();
    // Without this and the scale reset, a pulse cut short at 1.05 would make that the next one's
    // resting size.
    Tessel::Tween::Kill(coinsText->gameObject());
    label.SetLocalScale(Tessel::Vector3::One());
    Tessel::Tween::Scale(label, 1.1f, 0.1f).SetLoops(2, Tessel::LoopType::Yoyo);
    coins += amount;
    coinsText->SetText("<sprite=0> " + std::to_string(coins));
}

}  // namespace Game
