/*
 * Turns requests for a phase into events: the setter filters out repeats, then hands over to the
 * one method that raises the event and records the previous phase.
 */
#include "game/StateManager.h"

namespace Game {

const char* ToString(GameState state) {
    switch (state) {
        case GameState::StartOfGame:
            return "StartOfGame";
        case GameState::BeforeShot:
            return "BeforeShot";
        case GameState::AfterShot:
            return "AfterShot";
        case GameState::Scores:
            return "Scores";
    }
    return "0";
}

void StateManager::SetActualGameState(GameState value) {
    if (value == actualGameState) return;
    actualGameState = value;
    ChangeGameStateTo(value);
}

void StateManager::ChangeGameStateTo(GameState state) {
    if (!canChangeState) return;
    actualGameState = state;
    // lastGameState is still the old phase here. A listener that sets AfterShot while BeforeShot
    // is being announced from StartOfGame raises a nested (AfterShot, StartOfGame), not
    // (AfterShot, BeforeShot).
    OnGameStateChange.Invoke(state, lastGameState);
    lastGameState = actualGameState;
}

void StateManager::Awake() {
    // Only listeners set up with the scene are attached this early; they receive
    // (StartOfGame, StartOfGame).
    const bool wasStart = actualGameState == GameState::StartOfGame;
    actualGameState = GameState::StartOfGame;
    if (!wasStart) ChangeGameStateTo(GameState::StartOfGame);
}

void StateManager::OnDestroy() {
    OnGameStateChange.RemoveAllListeners();
}

}  // namespace Game
