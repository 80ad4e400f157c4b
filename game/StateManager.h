#pragma once
// Holds the level's phase. Every change goes out through OnGameStateChange as (new, previous).

#include "game/GameState.h"
#include "game/Singleton.h"

namespace Game {

class StateManager : public Singleton<StateManager> {
public:
    // Editor-set.
    GameState lastGameState = GameState::StartOfGame;
    GameStateChange OnGameStateChange;
    bool canChangeState = true;  // when false every change request is ignored

    GameState ActualGameState() const { return actualGameState; }
    // Set-if-different: the current value raises nothing.
    void SetActualGameState(GameState value);
    // Sets the phase and raises the event without comparing; lastGameState then takes the phase
    // the listeners left behind.
    void ChangeGameStateTo(GameState state);

    void Awake() override;
    void OnDestroy() override;

private:
    GameState actualGameState = GameState{0};
};

}  // namespace Game
