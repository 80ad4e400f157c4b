#pragma once
// The coin counter: "<sprite=0> <coins>", pulsing each time coins are added. The count lives as long
// as the scene; it is not stored.

#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "game/Singleton.h"

namespace Game {

class CoinsPanel : public Singleton<CoinsPanel> {
public:
    // Editor-set.
    Tessel::Ref<Tessel::Text> coinsText;

    // Adds `amount` and shows the new count; the pulse (to 1.1 and back over 0.2 s) restarts from
    // scale 1 on every call.
    void AddCoins(int amount);

    int Coins() const { return coins; }

private:
    int coins = 0;
};

}  // namespace Game
