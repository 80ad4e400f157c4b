#pragma once
// The level's phase and the event that announces its changes.

#include <cstdint>

#include "engine/Event.h"

namespace Game {

// 0 (no name) is the state manager's value before its start-up.
enum class GameState : std::int32_t {
    StartOfGame = 1,  // the level has just been loaded; the intro camera is live
    BeforeShot = 2,   // aiming: the gauge swings and the thrower winds up
    AfterShot = 3,    // the thrown body is in flight and its distance is counted
    Scores = 4,       // the level is over; the end screen is up
};

const char* ToString(GameState state);  // "StartOfGame", ...; "0" for the unnamed value

// Listeners take (new phase, previous phase).
using GameStateChange = Tessel::SceneEvent<GameState, GameState>;

}  // namespace Game
