#pragma once
// What one played level came to, as the headless runner prints and stores it.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/GameState.h"

namespace Game {

struct PhaseChange {
    GameState state;
    double time;  // seconds of game time since the level's scene was built
};

enum class LevelOutcome { Win, Fail, Unfinished };

struct LevelReport {
    int levelIndex = 0;                 // build index of the level's scene
    std::optional<float> quality;       // the gauge's result, when the player pressed
    std::optional<double> releaseTime;  // wind-up seconds until the body left the hand
    float distance = 0;                 // beyond the zero line, when the level ended
    LevelOutcome outcome = LevelOutcome::Unfinished;
    double levelTime = 0;  // seconds from the scene build to the end screen
    std::vector<PhaseChange> phases;
};

const char* ToString(LevelOutcome outcome);  // "win", "fail", "unfinished"
// One line: "level 0  quality 0.93  release 4.82 s  distance 31.20  win  time 11.05 s".
std::string FormatLine(const LevelReport& report);
nlohmann::json ToJson(const std::vector<LevelReport>& reports);

}  // namespace Game
