#pragma once
// The game's levels in the build, a recorder of the levels played and, on request, the autoplayer
// that presses for the player:
//   --autoplay quality:0.9 | time:1.2 | never   (a comma-separated list gives one plan per level)
//   --levels N                                 quit after N finished levels (also when a person plays)
//   --report FILE                              the finished levels as JSON, rewritten after each,
//                                              with the sections other subsystems add
// Each finished level is printed as one line on standard output.

#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppModules.h"

namespace App {

struct GameOptions {
    std::string autoplay;  // empty: the player presses
    int levels = 0;        // 0: play on
    std::filesystem::path report;
    // Further top-level sections of the report, each read when the report is written ("sdk").
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> reportSections;
};

void AddGameOptions(CLI::App& cli, GameOptions& options);
void SetUpGame(RunContext& context, const GameOptions& options);

}  // namespace App
